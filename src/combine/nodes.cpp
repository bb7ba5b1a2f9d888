// Merging cut points into nodes: a spatial index over the cut points finds the
// neighbours within the tolerance, union-find joins them.
#include "combine/nodes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geometry/memory_budget.h"
#include "geometry/parallel.h"
#include "geometry/predicates.h"
#include "geometry/segment.h"
#include "geometry/settings.h"
#include "geometry/spatial_index.h"

namespace polyarc {

namespace {

std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t k) {
  while (parent[k] != k) {
    parent[k] = parent[parent[k]];  // path halving
    k = parent[k];
  }
  return k;
}

// The root with the smaller index wins, so every root is its set's first cut
// point.
void unite(std::vector<std::uint32_t>& parent, std::uint32_t x, std::uint32_t y) {
  x = findRoot(parent, x);
  y = findRoot(parent, y);
  if (x == y) return;
  if (x < y) {
    parent[y] = x;
  } else {
    parent[x] = y;
  }
}

double distance(Point2 a, Point2 b) { return std::sqrt(distanceSquared(a, b)); }

// B runs with A along an overlap: arcs that turn the same way, straight
// segments (or a segment along an arc) that point the same way.
bool runsWithA(const Polyline& a, const Polyline& b, const OverlapRecord& o) {
  if (o.firstSegment >= a.vertices.size() || o.secondSegment >= b.vertices.size()) return true;
  const BulgeVertex& as = a.vertices[o.firstSegment];
  const BulgeVertex& bs = b.vertices[o.secondSegment];
  const BulgeVertex& ae = segmentEnd(a, o.firstSegment);
  const BulgeVertex& be = segmentEnd(b, o.secondSegment);
  if (!isStraightSegment(as, ae) && !isStraightSegment(bs, be)) return (as.bulge < 0) == (bs.bulge < 0);
  return dot(position(ae) - position(as), position(be) - position(bs)) > 0.0;
}

// Cut points closer than tolerance united through a spatial index of their
// boxes; works for any coordinates (a NaN one overlaps nothing).
void mergeThroughIndex(const std::vector<ContactPoint>& cuts, double tolerance, std::vector<std::uint32_t>& parent) {
  const auto count = static_cast<std::uint32_t>(cuts.size());
  SpatialIndex index = makeSpatialIndex(count);
  for (const ContactPoint& c : cuts) {
    addBox(index, c.point.x - tolerance, c.point.y - tolerance, c.point.x + tolerance, c.point.y + tolerance);
  }
  finishIndex(index);
  std::vector<std::uint32_t> stack;
  for (std::uint32_t k = 0; k < count; ++k) {
    const Point2 p = cuts[k].point;
    visitBox(index, BoundingBox{p.x, p.y, p.x, p.y}, stack, [&](std::uint32_t other) {
      if (other != k && distance(p, cuts[other].point) < tolerance) unite(parent, k, other);
      return true;
    });
  }
}

// The same on a grid of cells of the tolerance's size, sorted by cell: two
// points closer than the tolerance lie in the same or neighbouring cells.
// False (and nothing united) when a coordinate is not finite or too far out
// in cells for 64-bit cell numbers.
bool mergeOnGrid(const std::vector<ContactPoint>& cuts, double tolerance, std::vector<std::uint32_t>& parent) {
  constexpr double kCellRange = 4.0e18;
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return false;
  struct Cell {
    std::int64_t x;
    std::int64_t y;
    std::uint32_t cut;
  };
  std::vector<Cell> cells;
  cells.reserve(cuts.size());
  for (std::uint32_t k = 0; k < cuts.size(); ++k) {
    const double cx = std::floor(cuts[k].point.x / tolerance);
    const double cy = std::floor(cuts[k].point.y / tolerance);
    if (!(std::fabs(cx) < kCellRange) || !(std::fabs(cy) < kCellRange)) return false;
    cells.push_back(Cell{static_cast<std::int64_t>(cx), static_cast<std::int64_t>(cy), k});
  }
  auto before = [](const Cell& u, const Cell& v) {
    if (u.x != v.x) return u.x < v.x;
    if (u.y != v.y) return u.y < v.y;
    return u.cut < v.cut;
  };
  parallelSort(cells, before);  // a total order: the same on every thread count
  // Where the run of each column dx begins: the first cell not before
  // (c.x + dx, c.y - 1), which only moves on as c does.
  std::vector<Cell>::const_iterator runStart[3] = {cells.begin(), cells.begin(), cells.begin()};
  for (const Cell& c : cells) {
    const Point2 p = cuts[c.cut].point;
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      // The cells (c.x + dx, c.y - 1 .. c.y + 1) are one run of the order.
      const Cell from{c.x + dx, c.y - 1, 0};
      auto& it0 = runStart[static_cast<std::size_t>(dx + 1)];
      while (it0 != cells.end() && before(*it0, from)) ++it0;
      for (auto it = it0; it != cells.end() && it->x == c.x + dx && it->y <= c.y + 1; ++it) {
        if (it->cut != c.cut && distance(p, cuts[it->cut].point) < tolerance) unite(parent, c.cut, it->cut);
      }
    }
  }
  return true;
}

// Nodes from a partition of the cut points, each given by the first cut point
// of its set (setOf[k] <= k): ids in the order of those first cut points.
ContactNodes labelled(const std::vector<std::uint32_t>& setOf, const std::vector<ContactPoint>& cuts) {
  ContactNodes nodes;
  const std::size_t count = cuts.size();
  std::vector<std::uint32_t> idOfFirst(count, UINT32_MAX);
  nodes.nodeOfCut.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t first = setOf[k];
    if (idOfFirst[first] == UINT32_MAX) {
      idOfFirst[first] = static_cast<std::uint32_t>(nodes.points.size());
      nodes.points.push_back(cuts[first].point);
      nodes.spread.push_back(0.0);
    }
    const std::uint32_t id = idOfFirst[first];
    nodes.nodeOfCut[k] = id;
    const double d = distance(nodes.points[id], cuts[k].point);
    if (d > nodes.spread[id]) nodes.spread[id] = d;
  }
  return nodes;
}

// How far a crossing may lie from the segments it names: a few tolerances, or
// a thousandth of the segment's chord where rounding in the intersection of
// long arcs reaches farther.
constexpr double kOnSegment = 16.0;
constexpr double kOnSegmentOfChord = 1e-3;

bool onSegment(const Polyline& p, std::uint32_t segment, Point2 q, double tolerance) {
  if (segment >= p.vertices.size()) return false;
  const BulgeVertex& s = p.vertices[segment];
  const BulgeVertex& e = segmentEnd(p, segment);
  const double reach = std::max(kOnSegment * tolerance, kOnSegmentOfChord * distance(position(s), position(e)));
  const Point2 c = closestPointOnSegment(s, e, q);
  // A NaN distance compares false, and the point is kept for the engine to
  // pass through as it always has.
  return !(distance(c, q) > reach);
}

// True where q is, within the tolerance, a vertex of `touching` lying on the
// interior of the straight segment `segment` of `other`, with both straight
// neighbours of that vertex well to one side of it: the boundaries graze
// there without crossing, and a cut would pinch a narrow neck of the result
// into two loops that touch.
bool grazesWithoutCrossing(const Polyline& other, std::uint32_t segment, const Polyline& touching,
                           std::uint32_t touchingSegment, Point2 q, double tolerance) {
  const std::size_t n = touching.vertices.size();
  if (segment >= other.vertices.size() || touchingSegment >= n || n < 3) return false;
  const BulgeVertex& s = other.vertices[segment];
  const BulgeVertex& e = segmentEnd(other, segment);
  if (s.bulge != 0.0 || distance(position(s), q) <= tolerance || distance(position(e), q) <= tolerance) return false;
  std::uint32_t v = touchingSegment;
  if (!(distance(position(touching.vertices[v]), q) <= tolerance)) {
    v = nextIndex(v, n);
    if (!(distance(position(touching.vertices[v]), q) <= tolerance)) return false;
  }
  const std::uint32_t before = prevIndex(v, n);
  const std::uint32_t after = nextIndex(v, n);
  if (touching.vertices[before].bulge != 0.0 || touching.vertices[v].bulge != 0.0) return false;
  const double dBefore = lineDistance(position(s), position(e), position(touching.vertices[before]));
  const double dAfter = lineDistance(position(s), position(e), position(touching.vertices[after]));
  return (dBefore > tolerance && dAfter > tolerance) || (dBefore < -tolerance && dAfter < -tolerance);
}

}  // namespace

ContactSet collectContacts(const IntersectionResults& results, const Polyline& a, const Polyline& b, double tolerance) {
  ContactSet set;
  std::vector<ContactPoint>& cuts = set.cuts;
  chargeReserve(cuts, results.intersects.size() + 2 * results.overlaps.size());
  cuts.reserve(results.intersects.size() + 2 * results.overlaps.size());
  for (const IntersectionRecord& r : results.intersects) {
    // A crossing of two nearly identical circles can land anywhere on them;
    // only a point on both segments cuts them.
    if (!onSegment(a, r.firstSegment, r.point, tolerance) || !onSegment(b, r.secondSegment, r.point, tolerance)) {
      ++set.offSegment;
      continue;
    }
    if (grazesWithoutCrossing(a, r.firstSegment, b, r.secondSegment, r.point, tolerance) ||
        grazesWithoutCrossing(b, r.secondSegment, a, r.firstSegment, r.point, tolerance)) {
      continue;
    }
    cuts.push_back(ContactPoint{r.firstSegment, r.secondSegment, r.point});
  }
  chargeReserve(set.spans, results.overlaps.size());
  set.spans.reserve(results.overlaps.size());
  for (const OverlapRecord& o : results.overlaps) {
    const auto first = static_cast<std::uint32_t>(cuts.size());
    cuts.push_back(ContactPoint{o.firstSegment, o.secondSegment, o.point1});
    cuts.push_back(ContactPoint{o.firstSegment, o.secondSegment, o.point2});
    set.spans.push_back(SharedSpan{first, first + 1, runsWithA(a, b, o)});
  }
  return set;
}

ContactNodes mergeContacts(const std::vector<ContactPoint>& cuts, double tolerance) {
  const auto count = static_cast<std::uint32_t>(cuts.size());
  // parent, the grid's cells, idOfFirst and the nodes (at most one per cut).
  chargeMemory(std::uint64_t{count} *
               (4 * sizeof(std::uint32_t) + 3 * sizeof(std::int64_t) + sizeof(Point2) + sizeof(double)));
  std::vector<std::uint32_t> parent(count);
  std::iota(parent.begin(), parent.end(), std::uint32_t{0});
  if (count > 1 && !mergeOnGrid(cuts, tolerance, parent)) mergeThroughIndex(cuts, tolerance, parent);
  for (std::uint32_t k = 0; k < count; ++k) parent[k] = findRoot(parent, k);
  return labelled(parent, cuts);
}

bool joinContactNodes(ContactNodes& nodes, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs,
                      const std::vector<ContactPoint>& cuts) {
  const auto nodeCount = static_cast<std::uint32_t>(nodes.points.size());
  std::vector<std::uint32_t> parent(nodeCount);
  std::iota(parent.begin(), parent.end(), std::uint32_t{0});
  bool joined = false;
  for (const auto& [x, y] : pairs) {
    if (x >= nodeCount || y >= nodeCount || findRoot(parent, x) == findRoot(parent, y)) continue;
    unite(parent, x, y);
    joined = true;
  }
  if (!joined) return false;
  // Back to cut points: each cut point's set is named by its node's root.
  std::vector<std::uint32_t> firstCutOfNode(nodeCount, UINT32_MAX);
  for (std::uint32_t k = 0; k < cuts.size(); ++k) {
    const std::uint32_t root = findRoot(parent, nodes.nodeOfCut[k]);
    if (firstCutOfNode[root] == UINT32_MAX) firstCutOfNode[root] = k;
  }
  std::vector<std::uint32_t> cutParent(cuts.size());
  for (std::uint32_t k = 0; k < cuts.size(); ++k) cutParent[k] = firstCutOfNode[findRoot(parent, nodes.nodeOfCut[k])];
  nodes = labelled(cutParent, cuts);
  return true;
}

}  // namespace polyarc
