// Merging cut points into nodes: a grid of tolerance-sized cells for the
// neighbours, union-find for the groups.
#include "offset/nodes.h"

#include <algorithm>
#include <cmath>

#include "geometry/memory_budget.h"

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
  // nodeOfPoint, parent, idOfRoot, the cells and at most one node point each.
  chargeMemory(std::uint64_t{n} * (3 * sizeof(std::uint32_t) + 3 * sizeof(std::int64_t) + sizeof(Point2)));
  nodes.nodeOfPoint.assign(n, 0);
  std::vector<std::uint32_t> parent(n);
  for (std::uint32_t i = 0; i < n; ++i) parent[i] = i;
  // The neighbours come from a grid of cells twice as wide as the tolerance
  // (so that rounding in the cell numbers cannot push a neighbour two cells
  // away): a point's neighbours lie in its own cell or the eight around it. The finite
  // points are sorted by cell, so each column of three cells is one run of
  // the sorted list. The groups are the connected sets of neighbours, so they
  // do not depend on the order in which pairs are found.
  struct Cell {
    std::int64_t x;
    std::int64_t y;
    std::uint32_t point;
  };
  const double size = tolerance > 0 ? 2.0 * tolerance : 1.0;
  auto cellOf = [&](double c) {
    // Clamped far out: two points within the tolerance still get cells at
    // most one apart.
    return static_cast<std::int64_t>(std::floor(std::clamp(c / size, -0x1.0p62, 0x1.0p62)));
  };
  std::vector<Cell> cells;
  cells.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const Point2 p = points[i];
    if (std::isfinite(p.x) && std::isfinite(p.y)) cells.push_back(Cell{cellOf(p.x), cellOf(p.y), i});
  }
  auto before = [](const Cell& a, const Cell& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.point < b.point;
  };
  std::sort(cells.begin(), cells.end(), before);
  const double tol2 = tolerance * tolerance;
  for (const Cell& c : cells) {
    const Point2 p = points[c.point];
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      const Cell from{c.x + dx, c.y - 1, 0};
      auto it = std::lower_bound(cells.begin(), cells.end(), from, before);
      for (; it != cells.end() && it->x == from.x && it->y <= c.y + 1; ++it) {
        const std::uint32_t j = it->point;
        if (j == c.point || !(distanceSquared(p, points[j]) <= tol2)) continue;
        std::uint32_t a = findRoot(parent, c.point);
        std::uint32_t b = findRoot(parent, j);
        // The smaller index stays the root, so a group's first point stands
        // for it.
        if (a < b) parent[b] = a;
        if (b < a) parent[a] = b;
      }
    }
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
