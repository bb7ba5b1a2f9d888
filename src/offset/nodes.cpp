// Merging cut points into nodes: spatial index for the neighbours, union-find
// for the groups.
#include "offset/nodes.h"

#include "geometry/spatial_index.h"

namespace polyarc {

namespace {

std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];  // path halving
    i = parent[i];
  }
  return i;
}

}  // namespace

CutNodes mergeIntoNodes(const std::vector<Point2>& points, double tolerance) {
  const std::uint32_t n = static_cast<std::uint32_t>(points.size());
  CutNodes nodes;
  nodes.nodeOfPoint.assign(n, 0);
  std::vector<std::uint32_t> parent(n);
  for (std::uint32_t i = 0; i < n; ++i) parent[i] = i;
  SpatialIndex index = makeSpatialIndex(n);
  for (const Point2& p : points) addBox(index, p.x, p.y, p.x, p.y);
  finishIndex(index);
  const double tol2 = tolerance * tolerance;
  std::vector<std::uint32_t> stack;
  for (std::uint32_t i = 0; i < n; ++i) {
    const Point2 p = points[i];
    visitBox(index, boxAround(p, tolerance), stack, [&](std::uint32_t j) {
      if (j != i && distanceSquared(p, points[j]) <= tol2) {
        std::uint32_t a = findRoot(parent, i);
        std::uint32_t b = findRoot(parent, j);
        // The smaller index stays the root, so the groups' first points do
        // not depend on the order of the visits.
        if (a < b) parent[b] = a;
        if (b < a) parent[a] = b;
      }
      return true;
    });
  }
  std::vector<std::uint32_t> idOfRoot(n, 0xFFFFFFFFu);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t r = findRoot(parent, i);
    if (idOfRoot[r] == 0xFFFFFFFFu) {
      idOfRoot[r] = static_cast<std::uint32_t>(nodes.nodePoints.size());
      nodes.nodePoints.push_back(points[r]);
    }
    nodes.nodeOfPoint[i] = idOfRoot[r];
  }
  return nodes;
}

}  // namespace polyarc
