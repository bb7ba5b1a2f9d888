// Slicing a closed raw offset at its self-intersections, keeping the pieces
// that stay clear of the input.
#include "offset/slicing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "geometry/cut_order.h"
#include "geometry/intersect.h"
#include "geometry/intersection_search.h"
#include "geometry/measures.h"
#include "geometry/memory_budget.h"
#include "geometry/segment.h"
#include "geometry/settings.h"
#include "offset/nodes.h"

namespace polyarc {

namespace {

// The source as the distance queries see it: its segments, their index and,
// when known, their circles and families.
struct SourceView {
  const SpatialIndex& index;
  const Polyline& source;
  const std::vector<ArcCircle>* circles = nullptr;
  const FamilyIndex* families = nullptr;
};

SourceView viewOf(const ClearanceSource& clearance) {
  return SourceView{clearance.index, clearance.source, clearance.circles, clearance.families};
}

bool sourceWithin(const SourceView& view, Point2 point, double radius, std::vector<std::uint32_t>& stack);
bool crossesSource(const SourceView& view, const BulgeVertex& a, const BulgeVertex& b,
                   std::vector<std::uint32_t>& stack);

// The distance tests of one slicing call.
struct ClearanceTest {
  SourceView view;
  double distance;
  double tolerance;
  std::vector<std::uint32_t>& stack;
  const KiteSet* kites;

  bool clear(Point2 p) const {
    if (sourceWithin(view, p, std::abs(distance) - tolerance, stack)) return false;
    return kites == nullptr || !insideAnyKite(*kites, p, tolerance, stack);
  }
  bool crosses(const BulgeVertex& a, const BulgeVertex& b) const { return crossesSource(view, a, b, stack); }
};

// An upper bound on the length of the segment from s to e: an arc of bulge b
// is r 4 atan|b| long with r = chord (1 + b^2) / (4 |b|), and atan|b| <= |b|.
double segmentLengthBound(const BulgeVertex& s, const BulgeVertex& e) {
  return std::sqrt(distanceSquared(position(s), position(e))) * (1.0 + s.bulge * s.bulge);
}

// Whether a piece stays clear of the source, judged from the points inside
// it: its inner vertices and the middles of its first and last segments (a
// piece of one segment has no inner vertex), and no segment of it touches the
// source. Its ends sit on cut points, where the raw offset meets itself at
// about the distance, and so decide nothing. Every point of a segment lies
// within half its length of a tested point, which is farther than
// |distance| - tolerance from the source: only a segment longer than twice
// that (less the slack of the crossing test) can reach the source between
// them, so only those are tested for crossings, and for their middles: a
// long segment whose ends lie at the distance can still dip inside it
// between them without meeting the source, where it runs beside another
// stretch's offset that it only touches within the tolerance at its ends (an
// arc that turns nearly straight back along its chord) and so is cut nowhere.
bool pieceIsClear(const ClearanceTest& test, const Polyline& piece) {
  const std::vector<BulgeVertex>& c = piece.vertices;
  const std::size_t m = c.size();
  if (m < 2) return false;
  if (!test.clear(segmentMidpoint(c[0], c[1]))) return false;
  if (m > 2 && !test.clear(segmentMidpoint(c[m - 2], c[m - 1]))) return false;
  for (std::size_t i = 1; i + 1 < m; ++i) {
    if (!test.clear(position(c[i]))) return false;
  }
  const double reach = 2.0 * (std::abs(test.distance) - test.tolerance - pointTolerance());
  for (std::size_t i = 0; i + 1 < m; ++i) {
    if (segmentLengthBound(c[i], c[i + 1]) < reach) continue;
    if (i > 0 && i + 2 < m && !test.clear(segmentMidpoint(c[i], c[i + 1]))) return false;
    if (test.crosses(c[i], c[i + 1])) return false;
  }
  return true;
}

// The cut raw offset under construction: the sorted cuts with their nodes.
struct CutRaw {
  const Polyline& raw;
  const std::vector<CutPoint>& cuts;
  const CutNodes& nodes;
  bool open;

  Point2 nodePoint(std::size_t cut) const { return nodes.nodePoints[nodes.nodeOfPoint[cut]]; }
  Point2 rawPoint(std::size_t cut) const { return cuts[cut].onRaw; }
  std::uint32_t node(std::size_t cut) const { return nodes.nodeOfPoint[cut]; }
};

// Ends piece c, whose last vertex lies on segment j before its first cut, at
// that cut's node.
std::uint32_t endAtCut(const CutRaw& cr, Polyline& c, std::uint32_t j, std::size_t cut) {
  const double pointTol = pointTolerance();
  const Point2 q = cr.rawPoint(cut);
  BulgeVertex a = splitSegment(c.vertices.back(), segmentEnd(cr.raw, j), q).firstPieceStart;
  c.vertices.back() = a;
  addOrReplaceVertex(c, makeVertex(q, 0.0), pointTol);
  c.vertices.back().x = q.x;
  c.vertices.back().y = q.y;
  return cr.node(cut);
}

// Walks piece c, whose last vertex lies on segment j past that segment's
// cuts, along the raw offset to the next cut (or the last vertex of an open
// raw offset) and returns the node it ends at.
std::uint32_t walkOn(const CutRaw& cr, Polyline& c, std::uint32_t j) {
  const double pointTol = pointTolerance();
  const std::vector<BulgeVertex>& v = cr.raw.vertices;
  const std::size_t n = v.size();
  for (std::size_t step = 0; step <= n; ++step) {
    std::uint32_t next = nextIndex(j, n);
    addOrReplaceVertex(c, v[next], pointTol);
    if (cr.open && next + 1 == n) return kOpenEnd;
    j = next;
    std::size_t first = firstCutOf(cr.cuts, j);
    if (first < cr.cuts.size()) return endAtCut(cr, c, j, first);
  }
  return kOpenEnd;  // never reached: a closed walk meets the cut it started from
}

struct PieceEnds {
  std::uint32_t startNode = kOpenEnd;
  std::uint32_t endNode = kOpenEnd;
};

// Keeps piece c from startNode to endNode when it is clear of the source and
// no sliver loop (which a chain through its node would otherwise pick up).
// The piece is judged as it lies on the raw offset, and only then are its
// ends moved onto their nodes: a node can form up to the near-touch reach
// away (on the stretch a vertex nearly touches), and an end segment moved
// there can dip closer to the source by half that, though the raw offset
// does not.
void keepPiece(const ClearanceTest& test, const CutRaw& cr, std::int32_t startIndex, PieceEnds ends, Polyline&& c,
               std::vector<OffsetSlice>& slices) {
  const std::uint32_t startNode = ends.startNode;
  const std::uint32_t endNode = ends.endNode;
  if (c.vertices.size() < 2) return;
  if (startNode == endNode && startNode != kOpenEnd && isSliverLoop(c, test.tolerance)) return;
  if (!pieceIsClear(test, c)) return;
  if (startNode != kOpenEnd) {
    c.vertices.front().x = cr.nodes.nodePoints[startNode].x;
    c.vertices.front().y = cr.nodes.nodePoints[startNode].y;
  }
  if (endNode != kOpenEnd) {
    c.vertices.back().x = cr.nodes.nodePoints[endNode].x;
    c.vertices.back().y = cr.nodes.nodePoints[endNode].y;
  }
  chargeGrowth(slices);
  chargeMemory(c.vertices.capacity() * sizeof(BulgeVertex));
  OffsetSlice slice;
  slice.startIndex = startIndex;
  slice.startNode = startNode;
  slice.endNode = endNode;
  slice.polyline = std::move(c);
  slices.push_back(std::move(slice));
}

// A piece's first vertex: v (position and bulge of the rest of the segment)
// at its cut point.
Polyline startAt(BulgeVertex v, Point2 cut) {
  v.x = cut.x;
  v.y = cut.y;
  Polyline c;
  c.vertices.push_back(v);
  return c;
}

// The pieces of segment k between consecutive cuts cuts[begin..end).
void appendPiecesBetweenCuts(const ClearanceTest& test, const CutRaw& cr, std::uint32_t k, std::size_t begin,
                             std::size_t end, std::vector<OffsetSlice>& slices) {
  const BulgeVertex& ve = segmentEnd(cr.raw, k);
  BulgeVertex w = splitSegment(cr.raw.vertices[k], ve, cr.rawPoint(begin)).secondPieceStart;
  for (std::size_t i = begin + 1; i < end; ++i) {
    SegmentSplit split = splitSegment(w, ve, cr.rawPoint(i));
    w = split.secondPieceStart;  // the walk along the segment advances whether or not the piece survives
    if (cr.node(i - 1) == cr.node(i)) continue;  // both cuts are one node: no piece between them
    Polyline c = startAt(split.firstPieceStart, cr.rawPoint(i - 1));
    c.vertices.push_back(makeVertex(cr.rawPoint(i), 0.0));
    keepPiece(test, cr, static_cast<std::int32_t>(k), PieceEnds{cr.node(i - 1), cr.node(i)}, std::move(c), slices);
  }
}

}  // namespace

bool isSliverLoop(const Polyline& loop, double tolerance) {
  const double area = std::abs(enclosedArea(loop));
  // A cheap bound on the length first: an arc is at most (1 / b + b) pi / 2
  // times its chord (at most pi / 2 times within a half turn).
  const std::vector<BulgeVertex>& v = loop.vertices;
  double bound = 0.0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const BulgeVertex& s = v[i];
    double chord = std::sqrt(distanceSquared(position(s), position(v[nextIndex(i, v.size())])));
    double b = std::abs(s.bulge);
    bound += chord * (b == 0.0 ? 1.0 : (b <= 1.0 ? 0.5 * kPi : 0.5 * kPi * (1.0 / b + b)));
  }
  const double width = tolerance * kSliverWidthInTolerances;
  if (area > width * bound) return false;
  return !(area > width * pathLength(loop));
}

double pathArea(const Polyline& p, bool closing) {
  const std::vector<BulgeVertex>& v = p.vertices;
  const std::size_t n = v.size();
  const std::size_t segments = closing ? n : (n == 0 ? 0 : n - 1);
  double area = 0.0;
  for (std::size_t i = 0; i < segments; ++i) {
    const BulgeVertex& s = v[i];
    const BulgeVertex& e = v[nextIndex(i, n)];
    area += 0.5 * (s.x * e.y - e.x * s.y);
    double b = s.bulge;
    double chord = std::sqrt(distanceSquared(position(s), position(e)));
    if (b == 0.0 || chord == 0.0) continue;
    // The circular segment between chord and arc: r^2 (sweep - sin sweep) / 2,
    // signed like the sweep; r = chord (1 / |b| + |b|) / 4.
    double sweep = 4.0 * std::atan(b);
    double r = 0.25 * chord * (1.0 / std::abs(b) + std::abs(b));
    area += 0.5 * r * r * (sweep - std::sin(sweep));
  }
  return area;
}

double enclosedArea(const Polyline& p) { return pathArea(p, true); }

namespace {

// Node merges found among the pieces, applied at once.
struct NodeMerges {
  std::vector<std::uint32_t> parent;
  std::vector<bool> dropped;  // per slice
  bool any = false;

  std::uint32_t root(std::uint32_t i) {
    while (parent[i] != i) {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  }
  void unite(std::uint32_t a, std::uint32_t b) {
    a = root(a);
    b = root(b);
    // The lower id stands for both, so the result does not depend on order.
    if (a < b) parent[b] = a;
    if (b < a) parent[a] = b;
    any = true;
  }
};

NodeMerges startMerges(std::size_t sliceCount, std::size_t nodeCount) {
  NodeMerges m;
  m.parent.resize(nodeCount);
  for (std::uint32_t i = 0; i < nodeCount; ++i) m.parent[i] = i;
  m.dropped.assign(sliceCount, false);
  return m;
}

bool betweenNodes(const OffsetSlice& s, std::size_t nodeCount) {
  return s.startNode != kOpenEnd && s.endNode != kOpenEnd && s.startNode < nodeCount && s.endNode < nodeCount &&
         s.startNode != s.endNode;
}

// Moves the surviving pieces onto the merged nodes (ids and end points) and
// drops those that then return to their node as sliver loops.
void applyMerges(std::vector<OffsetSlice>& slices, std::size_t first, const std::vector<Point2>& nodePoints,
                 NodeMerges& m, double tolerance) {
  if (!m.any) return;
  const std::size_t nodeCount = nodePoints.size();
  std::size_t out = first;
  for (std::size_t i = first; i < slices.size(); ++i) {
    if (m.dropped[i]) continue;
    OffsetSlice& s = slices[i];
    if (s.startNode != kOpenEnd && s.startNode < nodeCount) {
      s.startNode = m.root(s.startNode);
      Point2 p = nodePoints[s.startNode];
      s.polyline.vertices.front().x = p.x;
      s.polyline.vertices.front().y = p.y;
    }
    if (s.endNode != kOpenEnd && s.endNode < nodeCount) {
      s.endNode = m.root(s.endNode);
      Point2 p = nodePoints[s.endNode];
      s.polyline.vertices.back().x = p.x;
      s.polyline.vertices.back().y = p.y;
    }
    if (s.startNode == s.endNode && s.startNode != kOpenEnd && isSliverLoop(s.polyline, tolerance)) continue;
    if (out != i) slices[out] = std::move(s);
    ++out;
  }
  slices.resize(out);
}

}  // namespace

void collapseShortPieces(std::vector<OffsetSlice>& slices, std::size_t first, const std::vector<Point2>& nodePoints,
                         double tolerance) {
  const std::size_t nodeCount = nodePoints.size();
  NodeMerges m = startMerges(slices.size(), nodeCount);
  const double shortest = kShortPieceInTolerances * tolerance;
  for (std::size_t i = first; i < slices.size(); ++i) {
    const OffsetSlice& s = slices[i];
    if (!betweenNodes(s, nodeCount)) continue;
    const std::vector<BulgeVertex>& v = s.polyline.vertices;
    // The ends' distance bounds the length from below: most pieces stop here.
    if (!(distanceSquared(position(v.front()), position(v.back())) < shortest * shortest)) continue;
    if (!(pathLength(s.polyline) < shortest)) continue;
    m.unite(s.startNode, s.endNode);
    m.dropped[i] = true;
  }
  applyMerges(slices, first, nodePoints, m, tolerance);
}

void collapseSliverTriangles(std::vector<OffsetSlice>& slices, std::size_t first, const std::vector<Point2>& nodePoints,
                             double tolerance) {
  const std::size_t nodeCount = nodePoints.size();
  const double reach = kSliverTriangleInTolerances * tolerance;
  // The short pieces between two nodes, grouped by start node.
  std::vector<std::size_t> order;
  for (std::size_t i = first; i < slices.size(); ++i) {
    const OffsetSlice& s = slices[i];
    if (!betweenNodes(s, nodeCount)) continue;
    const std::vector<BulgeVertex>& v = s.polyline.vertices;
    if (distanceSquared(position(v.front()), position(v.back())) < reach * reach) order.push_back(i);
  }
  if (order.size() < 3) return;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return slices[a].startNode < slices[b].startNode; });
  std::vector<std::uint32_t> starts;
  starts.reserve(order.size());
  for (std::size_t i : order) starts.push_back(slices[i].startNode);
  // The run of order whose pieces leave node.
  auto leaving = [&](std::uint32_t node) {
    auto range = std::equal_range(starts.begin(), starts.end(), node);
    return std::make_pair(order.begin() + (range.first - starts.begin()),
                          order.begin() + (range.second - starts.begin()));
  };
  NodeMerges m = startMerges(slices.size(), nodeCount);
  const double width = tolerance * kSliverWidthInTolerances;
  for (std::size_t a : order) {
    if (m.dropped[a]) continue;
    const std::uint32_t s0 = slices[a].startNode;
    const std::uint32_t s1 = slices[a].endNode;
    auto [b0, b1] = leaving(s1);
    for (auto ib = b0; ib != b1 && !m.dropped[a]; ++ib) {
      const std::size_t b = *ib;
      const std::uint32_t s2 = slices[b].endNode;
      if (m.dropped[b] || s2 == s0 || s2 == s1) continue;
      auto [c0, c1] = leaving(s2);
      for (auto ic = c0; ic != c1; ++ic) {
        const std::size_t c = *ic;
        if (m.dropped[c] || slices[c].endNode != s0) continue;
        double area = pathArea(slices[a].polyline, false) + pathArea(slices[b].polyline, false) +
                      pathArea(slices[c].polyline, false);
        double length =
            pathLength(slices[a].polyline) + pathLength(slices[b].polyline) + pathLength(slices[c].polyline);
        if (std::abs(area) > width * length) continue;
        m.unite(s0, s1);
        m.unite(s1, s2);
        m.dropped[a] = true;
        m.dropped[b] = true;
        m.dropped[c] = true;
        break;
      }
    }
  }
  applyMerges(slices, first, nodePoints, m, tolerance);
}

void dropCoincidentPieces(std::vector<OffsetSlice>& slices, std::size_t first, double tolerance) {
  const std::size_t n = slices.size() - first;
  if (n < 2) return;
  // Pieces between two different nodes, by (start, end).
  std::vector<std::size_t> order;
  for (std::size_t i = first; i < slices.size(); ++i) {
    const OffsetSlice& s = slices[i];
    if (s.startNode != s.endNode && s.startNode != kOpenEnd && s.endNode != kOpenEnd) order.push_back(i);
  }
  auto key = [&](std::size_t i) { return std::make_pair(slices[i].startNode, slices[i].endNode); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<bool> dropped(slices.size(), false);
  std::vector<double> area(slices.size(), 0.0);
  std::vector<double> length(slices.size(), -1.0);
  auto measure = [&](std::size_t i) {
    if (length[i] < 0) {
      area[i] = pathArea(slices[i].polyline, false);
      length[i] = pathLength(slices[i].polyline);
    }
  };
  const double width = tolerance * kSliverWidthInTolerances;
  // First the pieces that run there and back: a piece back the other way
  // that closes a sliver with this one leaves neither in the result.
  for (std::size_t i : order) {
    if (dropped[i]) continue;
    const auto back = std::make_pair(slices[i].endNode, slices[i].startNode);
    auto lo =
        std::lower_bound(order.begin(), order.end(), back,
                         [&](std::size_t x, const std::pair<std::uint32_t, std::uint32_t>& k) { return key(x) < k; });
    for (auto it = lo; it != order.end() && key(*it) == back; ++it) {
      const std::size_t j = *it;
      if (dropped[j]) continue;
      measure(i);
      measure(j);
      if (!(std::abs(area[i] + area[j]) > width * (length[i] + length[j]))) {
        dropped[i] = true;
        dropped[j] = true;
        break;
      }
    }
  }
  // Then one stretch found twice: of the pieces along the same way within the
  // tolerance of each other, the first is kept.
  for (std::size_t a = 0; a < order.size(); ++a) {
    const std::size_t i = order[a];
    if (dropped[i]) continue;
    for (std::size_t b = a + 1; b < order.size() && key(order[b]) == key(i); ++b) {
      const std::size_t j = order[b];
      if (dropped[j]) continue;
      measure(i);
      measure(j);
      if (!(std::abs(area[i] - area[j]) > width * (length[i] + length[j]))) dropped[j] = true;
    }
  }
  std::size_t out = first;
  for (std::size_t i = first; i < slices.size(); ++i) {
    if (dropped[i]) continue;
    if (out != i) slices[out] = std::move(slices[i]);
    ++out;
  }
  slices.resize(out);
}

namespace {

// How far past the query radius a box may lie and still be looked at: the
// rounding of boxes and closest points, so that pruning by distance drops no
// segment that the closest-point test would find within the radius.
double nearSlack(Point2 p, double radius) {
  return pointTolerance() + 1e-12 * (std::abs(p.x) + std::abs(p.y) + std::abs(radius));
}

// True when some segment of source comes within radius of point (its closest
// point no farther than radius). The query stops at the first such segment.
// Whether the arc from s to e (circle its circle, or null to work it out)
// lies wholly farther than radius + slack from p, told from its circle
// alone: a bound far cheaper than the closest point, which is what a query
// among many nested or concentric arcs mostly needs. The slack grows with
// the circle, whose centre and radius lose precision as the arc flattens.
bool arcCircleFar(const BulgeVertex& s, const BulgeVertex& e, const ArcCircle* circle, Point2 p, double radius,
                  double slack) {
  ArcCircle own;
  if (circle == nullptr) {
    if (isStraightSegment(s, e)) return false;
    own = circleOfArc(s, e);
    circle = &own;
  }
  if (!std::isfinite(circle->radius)) return false;
  const double fromCentre = std::sqrt(distanceSquared(p, circle->center));
  return std::abs(fromCentre - circle->radius) > radius + slack + 1e-9 * (circle->radius + fromCentre);
}

// True when some segment of source comes within radius of point (its closest
// point no farther than radius). The query stops at the first such segment.
// The test of one source segment in a distance query: within records that
// some segment comes within radius of point.
struct NearTest {
  const SourceView& view;
  Point2 point;
  double radius;
  double slack;
  bool within = false;

  bool operator()(std::uint32_t i) {
    const Polyline& source = view.source;
    const BulgeVertex& s = source.vertices[i];
    const BulgeVertex& e = segmentEnd(source, i);
    if (arcCircleFar(s, e, view.circles == nullptr ? nullptr : &(*view.circles)[i], point, radius, slack)) return true;
    Point2 closest = closestPointOnSegment(s, e, point);
    if (!(distanceSquared(closest, point) > radius * radius)) {
      within = true;
      return false;
    }
    return true;
  }
};

// sourceWithin among families: every segment that visitNear would find lies
// in the square about the point; of the families, only members whose levels
// meet that square are looked at.
bool sourceWithinFamilies(const SourceView& view, Point2 point, double radius, std::vector<std::uint32_t>& stack) {
  NearTest test{view, point, radius, nearSlack(point, radius)};
  const double r = radius + test.slack;
  const BoundingBox square{point.x - r, point.y - r, point.x + r, point.y + r};
  visitFamilyIndex(*view.families, view.index, FamilyQuery{SegmentShape{}, square, 0.0}, stack,
                   [&test](std::uint32_t i) { return test(i); });
  return test.within;
}

bool sourceWithin(const SourceView& view, Point2 point, double radius, std::vector<std::uint32_t>& stack) {
  if (view.families != nullptr && view.families->parts) return sourceWithinFamilies(view, point, radius, stack);
  NearTest test{view, point, radius, nearSlack(point, radius)};
  visitNear(view.index, point, radius, test.slack, stack, [&test](std::uint32_t i) { return test(i); });
  return test.within;
}

// Whether the segment from a to b meets source segment i.
bool meetsSourceSegment(const SourceView& view, const BulgeVertex& a, const BulgeVertex& b, std::uint32_t i) {
  const BulgeVertex& s = view.source.vertices[i];
  return intersectSegments(a, b, s, segmentEnd(view.source, i)).kind != SegmentIntersectKind::NoPoints;
}

bool crossesSourceFamilies(const SourceView& view, const BulgeVertex& a, const BulgeVertex& b,
                           std::vector<std::uint32_t>& stack) {
  bool crosses = false;
  visitFamilyIndex(*view.families, view.index, FamilyQuery{segmentShape(a, b), segmentBounds(a, b), a.bulge}, stack,
                   [&](std::uint32_t i) { return !(crosses = meetsSourceSegment(view, a, b, i)); });
  return crosses;
}

// True when the segment from a to b meets a segment of the source whose box
// overlaps its own.
bool crossesSource(const SourceView& view, const BulgeVertex& a, const BulgeVertex& b,
                   std::vector<std::uint32_t>& stack) {
  if (view.families != nullptr && view.families->parts) return crossesSourceFamilies(view, a, b, stack);
  bool crosses = false;
  visitBox(view.index, segmentBounds(a, b), stack, [&](std::uint32_t i) {
    if (meetsSourceSegment(view, a, b, i)) {
      crosses = true;
      return false;
    }
    return true;
  });
  return crosses;
}

}  // namespace

std::vector<ArcCircle> sourceCircles(const Polyline& source) {
  const std::size_t count = segmentCount(source);
  std::vector<ArcCircle> circles(count);
  const double inf = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < count; ++i) {
    const BulgeVertex& s = source.vertices[i];
    const BulgeVertex& e = segmentEnd(source, i);
    ArcCircle c{inf, Point2{0.0, 0.0}};
    if (!isStraightSegment(s, e)) c = circleOfArc(s, e);
    if (!std::isfinite(c.radius) || !std::isfinite(c.center.x) || !std::isfinite(c.center.y)) c.radius = inf;
    circles[i] = c;
  }
  return circles;
}

bool pointClearOfSource(const SpatialIndex& sourceIndex, const Polyline& source, Point2 point, double distance,
                        double tolerance, std::vector<std::uint32_t>& stack) {
  return !sourceWithin(SourceView{sourceIndex, source}, point, std::abs(distance) - tolerance, stack);
}

bool segmentCrossesSource(const SpatialIndex& sourceIndex, const Polyline& source, const BulgeVertex& a,
                          const BulgeVertex& b, std::vector<std::uint32_t>& stack) {
  return crossesSource(SourceView{sourceIndex, source}, a, b, stack);
}

namespace {

// Squared distance from p to the straight segment from u to v.
double chordDistanceSquared(Point2 p, Point2 u, Point2 v) {
  const double dx = v.x - u.x;
  const double dy = v.y - u.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((p.x - u.x) * dx + (p.y - u.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return distanceSquared(p, Point2{u.x + t * dx, u.y + t * dy});
}

// A stretch of a raw offset segment being sorted into what lies wholly
// within reach of the source and what may not; startNear and endNear say
// whether its ends lie within reach (unknown ends count as near).
struct TrimPiece {
  BulgeVertex s;
  BulgeVertex e;
  bool startNear = true;
  bool endNear = true;
};

enum class PieceVerdict : std::uint8_t { Within, CentreClear, Unsure };

// Whether the piece lies wholly within reach of the source. Two proofs,
// tried on each source segment near the piece's chord middle c: the
// segment comes within reach - rho of c, rho bounding every point's
// distance from c; or the piece's control points (its ends and, for an arc,
// where its end tangents meet: the piece lies in their hull) all lie within
// reach - sagitta of the segment's chord, whose neighbourhood is convex
// (every point of a chord lies within the sagitta of its arc). The query
// stops at the first proof; CentreClear when no segment comes within reach
// of c at all.
PieceVerdict judgePiece(const ClearanceSource& clearance, const TrimPiece& piece, double reach,
                        std::vector<std::uint32_t>& stack) {
  const Polyline& source = clearance.source;
  const BulgeVertex& a = piece.s;
  const BulgeVertex& b = piece.e;
  const Point2 c{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
  const double half = 0.5 * std::sqrt(distanceSquared(position(a), position(b)));
  const double rho = half * std::max(1.0, std::abs(a.bulge)) * (1.0 + 1e-9);
  Point2 controls[3] = {position(a), position(b), c};
  if (a.bulge != 0.0) {
    const Point2 mid = segmentMidpoint(a, b);
    const double f = 2.0 / (1.0 - a.bulge * a.bulge);
    controls[2] = Point2{c.x + (mid.x - c.x) * f, c.y + (mid.y - c.y) * f};
  }
  // The nearest segment first: the radius shrinks to the nearest distance
  // found so far, which also gives the best disc proof.
  bool centreNear = false;
  bool within = false;
  const double slack = nearSlack(c, reach);
  visitShrinking(clearance.index, c, reach, slack, stack, [&](std::uint32_t i) {
    const BulgeVertex& u = source.vertices[i];
    const BulgeVertex& v = segmentEnd(source, i);
    const ArcCircle* circle = clearance.circles == nullptr ? nullptr : &(*clearance.circles)[i];
    if (arcCircleFar(u, v, circle, c, reach, slack)) return reach;
    const double d2 = distanceSquared(closestPointOnSegment(u, v, c), c);
    const double current = std::sqrt(d2);
    if (!(current <= reach)) return reach;
    centreNear = true;
    if (current + rho < reach) {
      within = true;
      return -1.0;
    }
    const double bu = std::abs(u.bulge);
    if (bu > 1.0) return current;
    const double chordLength = std::sqrt(distanceSquared(position(u), position(v)));
    const double r = reach - 0.5 * chordLength * bu * (1.0 + 1e-9);
    if (!(r > 0.0)) return current;
    const double r2 = r * r;
    for (const Point2& q : controls) {
      if (!(chordDistanceSquared(q, position(u), position(v)) < r2)) return current;
    }
    within = true;
    return -1.0;
  });
  if (within) return PieceVerdict::Within;
  return centreNear ? PieceVerdict::Unsure : PieceVerdict::CentreClear;
}

// Most pieces a raw segment is judged in before the rest is kept unsorted.
constexpr int kTrimPieces = 48;

// Arcs are judged in pieces of at most an eighth of a turn (bulge
// tan(pi / 16)), whose end tangents meet near them.
constexpr double kTrimBulge = 0.19891236737965800691;

// Reused buffers of the trimming.
struct TrimScratch {
  std::vector<std::uint32_t> stack;
  std::vector<TrimPiece> queue;
  std::vector<std::int8_t> vertexNear;  // per raw vertex: -1 not yet known
};

bool vertexNear(const ClearanceSource& clearance, const Polyline& raw, std::size_t i, double reach,
                TrimScratch& scratch) {
  std::int8_t& known = scratch.vertexNear[i];
  if (known < 0) {
    known = sourceWithin(viewOf(clearance), position(raw.vertices[i]), reach, scratch.stack) ? 1 : 0;
  }
  return known == 1;
}

// The box of the part of raw segment i that may lie beyond reach of the
// source, found by halving the segment (breadth first, up to kTrimPieces
// judged pieces); false when all of it lies within reach. The box holds
// every such piece, widened by the point tolerance, and never exceeds the
// segment's own box.
bool trimmedSegmentBox(const ClearanceSource& clearance, const Polyline& raw, std::uint32_t i, double reach,
                       TrimScratch& scratch, BoundingBox& box) {
  const BulgeVertex& s0 = raw.vertices[i];
  const BulgeVertex& e0 = segmentEnd(raw, i);
  const BoundingBox whole = segmentBounds(s0, e0);
  box = whole;
  std::vector<TrimPiece>& queue = scratch.queue;
  queue.clear();
  queue.push_back(TrimPiece{s0, e0, true, true});
  bool any = false;
  BoundingBox kept{0, 0, 0, 0};
  const double widen = pointTolerance();
  auto keep = [&](const TrimPiece& piece) {
    BoundingBox b = segmentBounds(piece.s, piece.e);
    b = BoundingBox{b.minX - widen, b.minY - widen, b.maxX + widen, b.maxY + widen};
    if (!any) {
      kept = b;
    } else {
      kept = BoundingBox{std::min(kept.minX, b.minX), std::min(kept.minY, b.minY), std::max(kept.maxX, b.maxX),
                         std::max(kept.maxY, b.maxY)};
    }
    any = true;
  };
  int judged = 0;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const TrimPiece piece = queue[head];
    PieceVerdict verdict = PieceVerdict::Unsure;
    const bool arc = piece.s.bulge != 0.0;
    const bool wide = arc && std::abs(piece.s.bulge) > kTrimBulge;
    const double half = 0.5 * std::sqrt(distanceSquared(position(piece.s), position(piece.e)));
    const double rho = half * std::max(1.0, std::abs(piece.s.bulge));
    if (head == 0) {
      // A segment whose two ends lie beyond reach is kept whole without a
      // closer look: the common case of a segment of the result.
      const std::size_t n = raw.vertices.size();
      const bool nearStart = vertexNear(clearance, raw, i, reach, scratch);
      const bool nearEnd = vertexNear(clearance, raw, nextIndex(i, n), reach, scratch);
      if (!nearStart && !nearEnd) {
        keep(piece);
        continue;
      }
      queue[head].startNear = nearStart;
      queue[head].endNear = nearEnd;
    }
    if (!wide) {
      if (judged >= kTrimPieces) {
        keep(piece);
        continue;
      }
      ++judged;
      verdict = judgePiece(clearance, piece, reach, scratch.stack);
      if (verdict == PieceVerdict::Within) continue;
      if (verdict == PieceVerdict::CentreClear && (rho < reach || (!queue[head].startNear && !queue[head].endNear))) {
        keep(piece);
        continue;
      }
      if (!(half > widen)) {
        keep(piece);
        continue;
      }
    }
    const TrimPiece current = queue[head];
    SegmentSplit split;
    if (arc) {
      split = halveArc(current.s, current.e);
    } else {
      const Point2 m{0.5 * (current.s.x + current.e.x), 0.5 * (current.s.y + current.e.y)};
      split = splitSegment(current.s, current.e, m);
    }
    // A line's middle is its chord middle, just judged; an arc's is unknown.
    const bool middleNear = arc || verdict != PieceVerdict::CentreClear;
    queue.push_back(TrimPiece{split.firstPieceStart, split.secondPieceStart, current.startNear, middleNear});
    queue.push_back(TrimPiece{split.secondPieceStart, current.e, middleNear, current.endNear});
  }
  if (!any) return false;
  box = BoundingBox{std::max(whole.minX, kept.minX), std::max(whole.minY, kept.minY), std::min(whole.maxX, kept.maxX),
                    std::min(whole.maxY, kept.maxY)};
  return true;
}

// Mean number of other segment boxes a raw segment's box overlaps above
// which the raw offset is crowded enough for trimming to pay: below it the
// crossing searches cost about as much as the trimming would.
constexpr double kCrowdedOverlaps = 24.0;

// Whether the segment boxes of raw overlap each other kCrowdedOverlaps times
// on average, estimated from about 256 evenly spread segments (each count
// capped, so that the estimate stays cheap on the most crowded drawings).
bool crowded(const SpatialIndex& index, const Polyline& raw) {
  const std::size_t count = segmentCount(raw);
  const std::size_t step = std::max<std::size_t>(1, count / 256);
  constexpr std::size_t kCap = 1024;
  std::vector<std::uint32_t> stack;
  std::size_t samples = 0;
  std::size_t overlaps = 0;
  for (std::size_t i = 0; i < count; i += step) {
    const BoundingBox b = segmentBounds(raw.vertices[i], segmentEnd(raw, i));
    std::size_t hits = 0;
    visitBox(index, b, stack, [&](std::uint32_t) { return ++hits < kCap; });
    overlaps += hits - 1;  // not itself
    ++samples;
  }
  return static_cast<double>(overlaps) > kCrowdedOverlaps * static_cast<double>(samples);
}

}  // namespace

SpatialIndex buildCrossingIndex(const ClearanceSource& clearance, const Polyline& raw, bool& pruned) {
  pruned = false;
  const std::size_t count = segmentCount(raw);
  const double tol = offsetTolerance();
  const double reach = std::abs(clearance.distance) - tol - kPruneMarginInTolerances * std::max(tol, joinTolerance());
  SpatialIndex full = buildSegmentIndex(raw);
  if (!(reach > 0.0) || count == 0 || !crowded(full, raw)) return full;
  std::vector<std::uint32_t> kept;
  std::vector<BoundingBox> boxes;
  kept.reserve(count);
  boxes.reserve(count);
  TrimScratch scratch;
  scratch.stack.reserve(64);
  scratch.vertexNear.assign(raw.vertices.size(), -1);
  bool trimmed = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    BoundingBox b;
    const bool any = trimmedSegmentBox(clearance, raw, i, reach, scratch, b);
    const BoundingBox whole = segmentBounds(raw.vertices[i], segmentEnd(raw, i));
    if (!any) {
      trimmed = true;
      continue;
    }
    if (b.minX != whole.minX || b.minY != whole.minY || b.maxX != whole.maxX || b.maxY != whole.maxY) trimmed = true;
    kept.push_back(i);
    boxes.push_back(b);
  }
  if (!trimmed) return full;
  pruned = true;
  SpatialIndex index = makeSpatialIndex(static_cast<std::uint32_t>(kept.size()));
  for (const BoundingBox& b : boxes) addBox(index, b.minX, b.minY, b.maxX, b.maxY);
  finishIndex(index);
  // The lowest level holds item numbers: make them segment numbers.
  for (std::uint32_t p = 0; p < index.numItems; ++p) index.indices[p] = kept[index.indices[p]];
  return index;
}

void addCutPoint(std::vector<CutPoint>& cuts, const Polyline& raw, std::uint32_t segment, Point2 p) {
  // A crossing is accepted within the tolerance of both segments, so its
  // point can lie off this one (a line ending just short of an arc): the cut
  // splits the segment at the point of it nearest to the crossing.
  const BulgeVertex& s = raw.vertices[segment];
  const BulgeVertex& e = segmentEnd(raw, segment);
  Point2 on = closestPointOnSegment(s, e, p);
  if (!std::isfinite(on.x) || !std::isfinite(on.y)) on = p;
  chargeGrowth(cuts);
  cuts.push_back(CutPoint{segment, cutOrderKey(s, e, on), p, on});
}

void sortCutPoints(std::vector<CutPoint>& cuts) {
  std::stable_sort(cuts.begin(), cuts.end(), [](const CutPoint& a, const CutPoint& b) {
    if (a.segment != b.segment) return a.segment < b.segment;
    return lessNanLast(a.along, b.along);
  });
}

std::size_t firstCutOf(const std::vector<CutPoint>& cuts, std::uint32_t segment) {
  auto it = std::lower_bound(cuts.begin(), cuts.end(), segment,
                             [](const CutPoint& c, std::uint32_t s) { return c.segment < s; });
  if (it == cuts.end() || it->segment != segment) return cuts.size();
  return static_cast<std::size_t>(it - cuts.begin());
}

void appendCutPieces(const ClearanceSource& clearance, const Polyline& raw, std::vector<CutPoint>& cuts,
                     std::vector<OffsetSlice>& slices) {
  if (cuts.empty() || raw.vertices.size() < 2) return;
  sortCutPoints(cuts);
  std::vector<Point2> points;
  chargeReserve(points, cuts.size());
  points.reserve(cuts.size());
  for (const CutPoint& c : cuts) points.push_back(c.point);
  const CutNodes nodes = mergeIntoNodes(points, joinTolerance());
  std::vector<std::uint32_t> stack;
  stack.reserve(8);
  ClearanceTest test{viewOf(clearance), clearance.distance, offsetTolerance(), stack, clearance.kites};
  const CutRaw cr{raw, cuts, nodes, !raw.closed};
  const std::size_t firstSlice = slices.size();

  if (cr.open) {
    // The piece from the first vertex to the first cut.
    Polyline c;
    c.vertices.push_back(raw.vertices[0]);
    std::size_t first = firstCutOf(cuts, 0);
    std::uint32_t endNode = first < cuts.size() ? endAtCut(cr, c, 0, first) : walkOn(cr, c, 0);
    keepPiece(test, cr, 0, PieceEnds{kOpenEnd, endNode}, std::move(c), slices);
  }
  std::size_t begin = 0;
  while (begin < cuts.size()) {
    std::uint32_t k = cuts[begin].segment;
    std::size_t end = begin + 1;
    while (end < cuts.size() && cuts[end].segment == k) ++end;
    if (end - begin >= 2) appendPiecesBetweenCuts(test, cr, k, begin, end, slices);
    // The piece from the segment's last cut onwards.
    const std::size_t last = end - 1;
    BulgeVertex from = splitSegment(raw.vertices[k], segmentEnd(raw, k), cr.rawPoint(last)).secondPieceStart;
    Polyline c = startAt(from, cr.rawPoint(last));
    std::uint32_t endNode = walkOn(cr, c, k);
    keepPiece(test, cr, static_cast<std::int32_t>(k), PieceEnds{cr.node(last), endNode}, std::move(c), slices);
    begin = end;
  }
  collapseShortPieces(slices, firstSlice, nodes.nodePoints, test.tolerance);
  dropCoincidentPieces(slices, firstSlice, test.tolerance);
  collapseSliverTriangles(slices, firstSlice, nodes.nodePoints, test.tolerance);
}

void appendWholeRawOffset(const ClearanceSource& clearance, const Polyline& raw, std::vector<OffsetSlice>& slices) {
  const std::size_t n = raw.vertices.size();
  if (n < 2) return;
  std::vector<std::uint32_t> stack;
  stack.reserve(8);
  ClearanceTest test{viewOf(clearance), clearance.distance, offsetTolerance(), stack, clearance.kites};
  // Nothing cuts the raw offset, so it lies wholly inside or wholly outside
  // the distance: one point well inside it decides, the middle of its middle
  // segment, with vertex 0 for a closed one (which no cut marks as an end).
  const std::size_t mid = (segmentCount(raw) - 1) / 2;
  if (!test.clear(segmentMidpoint(raw.vertices[mid], segmentEnd(raw, mid)))) return;
  if (raw.closed && !test.clear(position(raw.vertices[0]))) return;
  OffsetSlice slice;
  slice.startIndex = -1;
  chargeReserve(slice.polyline.vertices, n + 1);
  slice.polyline.vertices.reserve(n + 1);
  slice.polyline.vertices = raw.vertices;
  if (raw.closed) {
    slice.polyline.vertices.push_back(makeVertex(position(raw.vertices[0]), 0.0));
    slice.startNode = 0;
    slice.endNode = 0;
  }
  slices.push_back(std::move(slice));
}

namespace {

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool sameCut(const CutPoint& a, const CutPoint& b) {
  return a.segment == b.segment && sameBits(a.along, b.along) && sameBits(a.point.x, b.point.x) &&
         sameBits(a.point.y, b.point.y) && sameBits(a.onRaw.x, b.onRaw.x) && sameBits(a.onRaw.y, b.onRaw.y);
}

constexpr std::uint32_t kNoCut = 0xFFFFFFFFu;

// A cut's key as sortCutPoints compares keys: all NaNs alike, zero of
// either sign alike.
std::uint64_t keyBits(double along) {
  if (std::isnan(along)) return 0x7FF8000000000000u;
  return along == 0.0 ? 0u : std::bit_cast<std::uint64_t>(along);
}

bool samePlace(const CutPoint& a, const CutPoint& b) {
  return a.segment == b.segment && keyBits(a.along) == keyBits(b.along);
}

// The slot of c's place: the one that holds a cut there, or the empty one
// where it would go.
std::size_t slotOf(const LastCuts& last, const std::vector<CutPoint>& cuts, const CutPoint& c) {
  std::uint64_t h = (keyBits(c.along) ^ (std::uint64_t{c.segment} << 32 | c.segment)) * 0x9E3779B97F4A7C15u;
  h ^= h >> 29;
  const std::size_t mask = last.slots.size() - 1;
  std::size_t s = static_cast<std::size_t>(h) & mask;
  while (last.slots[s] != kNoCut && !samePlace(cuts[last.slots[s]], c)) s = (s + 1) & mask;
  return s;
}

// Makes cut i the last at its place.
void noteCut(LastCuts& last, const std::vector<CutPoint>& cuts, std::uint32_t i) {
  if (2 * (last.used + 1) > last.slots.size()) {
    std::vector<std::uint32_t> old;
    old.swap(last.slots);
    const std::size_t size = std::max<std::size_t>(64, 2 * old.size());
    chargeMemory(std::uint64_t{size} * sizeof(std::uint32_t));
    last.slots.assign(size, kNoCut);
    for (const std::uint32_t k : old) {
      if (k != kNoCut) last.slots[slotOf(last, cuts, cuts[k])] = k;
    }
  }
  const std::size_t s = slotOf(last, cuts, cuts[i]);
  if (last.slots[s] == kNoCut) ++last.used;
  last.slots[s] = i;
}

}  // namespace

LastCuts lastCutsOfLines(const Polyline& raw, const std::vector<CutPoint>& cuts) {
  LastCuts last;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    if (raw.vertices[cuts[i].segment].bulge == 0.0) noteCut(last, cuts, static_cast<std::uint32_t>(i));
  }
  return last;
}

void dropIfRepeated(const Polyline& raw, LastCuts& last, std::vector<CutPoint>& cuts) {
  const CutPoint& c = cuts.back();
  if (raw.vertices[c.segment].bulge != 0.0) return;
  if (!last.slots.empty()) {
    const std::uint32_t i = last.slots[slotOf(last, cuts, c)];
    if (i != kNoCut && sameCut(cuts[i], c)) {
      cuts.pop_back();
      return;
    }
  }
  noteCut(last, cuts, static_cast<std::uint32_t>(cuts.size() - 1));
}

void appendNearVertexCuts(const Polyline& raw, const SpatialIndex& rawIndex, double tolerance,
                          std::vector<CutPoint>& cuts) {
  const std::size_t n = raw.vertices.size();
  const std::size_t segments = segmentCount(raw);
  if (segments < 3) return;
  std::vector<std::uint32_t> stack;
  const double reach = kNearVertexInTolerances * tolerance;
  const double tol2 = reach * reach;
  // The vertices are looked up in runs of consecutive ones, one index query
  // for each run's box: the raw offset runs on from vertex to vertex, so a
  // run's neighbours are mostly the same segments.
  constexpr std::size_t kRun = 8;
  struct Touch {
    std::uint32_t vertex;
    std::uint32_t segment;
    Point2 at;
  };
  std::vector<Touch> touches;
  // A vertex that lies on many collinear lines cuts each of them at one
  // point many times over, and is cut as many times at one point itself:
  // the copies are left out.
  LastCuts last = lastCutsOfLines(raw, cuts);
  auto appendTouchCuts = [&](const std::vector<Touch>& run) {
    for (const Touch& t : run) {
      // Both cuts at the nearest point, so that they are one node whatever
      // the merging distance; the vertex's own pieces move there by at most
      // the reach. The vertex is cut on the segment it starts (the last
      // one's segment for the end of an open raw offset).
      const bool atEnd = t.vertex + 1 == n && !raw.closed;
      const std::uint32_t own = atEnd ? t.vertex - 1 : t.vertex;
      addCutPoint(cuts, raw, t.segment, t.at);
      dropIfRepeated(raw, last, cuts);
      addCutPoint(cuts, raw, own, t.at);
      cuts.back().onRaw = position(raw.vertices[t.vertex]);
      cuts.back().along = cutOrderKey(raw.vertices[own], segmentEnd(raw, own), cuts.back().onRaw);
      dropIfRepeated(raw, last, cuts);
    }
  };
  for (std::size_t first = 0; first < n; first += kRun) {
    const std::size_t end = std::min(n, first + kRun);
    BoundingBox box = boxAround(position(raw.vertices[first]), reach);
    for (std::size_t i = first + 1; i < end; ++i) {
      const BulgeVertex& v = raw.vertices[i];
      box.minX = std::min(box.minX, v.x - reach);
      box.minY = std::min(box.minY, v.y - reach);
      box.maxX = std::max(box.maxX, v.x + reach);
      box.maxY = std::max(box.maxY, v.y + reach);
    }
    visitBox(rawIndex, box, stack, [&](std::uint32_t j) {
      const BulgeVertex& s = raw.vertices[j];
      const BulgeVertex& e = segmentEnd(raw, j);
      // Every point of the segment lies within half its chord times
      // max(1, |bulge|) of the chord's middle (its sagitta is |bulge| times
      // half the chord): vertices farther than that plus the reach are
      // passed over without the closest point.
      const Point2 middle{0.5 * (s.x + e.x), 0.5 * (s.y + e.y)};
      const double half = 0.5 * std::sqrt(distanceSquared(position(s), position(e)));
      const double bound = half * std::max(1.0, std::abs(s.bulge)) * (1.0 + 1e-9) + reach;
      for (std::size_t i = first; i < end; ++i) {
        // The segments that meet at vertex i.
        const bool atStart = i == 0 && !raw.closed;
        const bool atEnd = i + 1 == n && !raw.closed;
        const std::size_t before = atStart ? segments : prevIndex(i, n);
        const std::size_t after = atEnd ? segments : i;
        if (j == before || j == after) continue;
        const Point2 v = position(raw.vertices[i]);
        if (!(distanceSquared(v, middle) <= bound * bound)) continue;
        Point2 q = closestPointOnSegment(s, e, v);
        if (distanceSquared(q, v) <= tol2) chargeGrowth(touches);
        if (distanceSquared(q, v) <= tol2) touches.push_back(Touch{static_cast<std::uint32_t>(i), j, q});
      }
      return true;
    });
    // By vertex, each vertex's segments in the order the index gives them.
    std::stable_sort(touches.begin(), touches.end(),
                     [](const Touch& a, const Touch& b) { return a.vertex < b.vertex; });
    appendTouchCuts(touches);
    touches.clear();
  }
}

std::vector<OffsetSlice> sliceAtIntersections(const Polyline& source, const Polyline& rawOffset, double distance,
                                              const KiteSet* kites) {
  std::vector<OffsetSlice> slices;
  if (rawOffset.vertices.size() < 2) return slices;
  const SourceQueries queries(source);
  const ClearanceSource clearance{source, queries.index, distance, kites, &queries.circles, &queries.families};
  bool pruned = false;
  SpatialIndex rawIndex = buildCrossingIndex(clearance, rawOffset, pruned);
  if (pruned && rawIndex.numItems == 0) return slices;  // all of it lies inside the distance
  std::vector<IntersectionRecord> records;
  findSelfIntersections(rawOffset, rawIndex, records);
  if (pruned && records.empty()) {
    // Nothing crosses outside the pruned stretches: the whole raw offset is
    // judged as it would be unpruned, from all its crossings.
    rawIndex = buildSegmentIndex(rawOffset);
    findSelfIntersections(rawOffset, rawIndex, records);
  }
  // Every crossing cuts both of its segments.
  std::vector<CutPoint> cuts;
  chargeReserve(cuts, 2 * records.size());
  cuts.reserve(2 * records.size());
  for (const IntersectionRecord& r : records) {
    addCutPoint(cuts, rawOffset, r.firstSegment, r.point);
    addCutPoint(cuts, rawOffset, r.secondSegment, r.point);
  }
  // Near touches matter only between crossings: a raw offset that nowhere
  // crosses itself is one loop whatever touches it has within the tolerance.
  if (!cuts.empty()) appendNearVertexCuts(rawOffset, rawIndex, joinTolerance(), cuts);
  if (cuts.empty()) {
    appendWholeRawOffset(clearance, rawOffset, slices);
    return slices;
  }
  appendCutPieces(clearance, rawOffset, cuts, slices);
  return slices;
}

}  // namespace polyarc
