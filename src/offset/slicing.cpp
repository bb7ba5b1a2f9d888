// Slicing a closed raw offset at its self-intersections, keeping the pieces
// that stay clear of the input.
#include "offset/slicing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "geometry/cut_order.h"
#include "geometry/intersect.h"
#include "geometry/intersection_search.h"
#include "geometry/measures.h"
#include "geometry/memory_budget.h"
#include "geometry/parallel.h"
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
  const PencilIndex* pencil = nullptr;  // null when the source has none
  const ArcCircle* hole = nullptr;      // null when not known

  // Whether the disc of radius r about p lies inside the hole, so that no
  // segment comes within r of p.
  bool insideHole(Point2 p, double r) const {
    return hole != nullptr && std::sqrt(distanceSquared(p, hole->center)) + r < hole->radius;
  }

  // Every segment is asked once, by the pencil's angles or its own index:
  // the box index and families are passed over.
  bool byPencil() const { return pencil != nullptr; }
};

SourceView viewOf(const ClearanceSource& clearance) {
  const PencilIndex* pencil = clearance.pencil != nullptr && !clearance.pencil->empty() ? clearance.pencil : nullptr;
  return SourceView{clearance.index, clearance.source, clearance.circles, clearance.families, pencil, clearance.hole};
}

bool sourceWithin(const SourceView& view, Point2 point, double radius, std::vector<std::uint32_t>& stack);
bool crossesSource(const SourceView& view, const BulgeVertex& a, const BulgeVertex& b,
                   std::vector<std::uint32_t>& stack);

// A source segment a run of tests may meet, with a copy of its box.
struct RunCandidate {
  std::uint32_t segment;
  double box[4];
};

// The source segments whose boxes meet region, kept from one run for the
// next: runs follow the raw offset, and a run whose query box lies inside
// the region finds among them every segment its own query would.
struct RunCache {
  BoundingBox region;
  bool valid = false;
  // The last region about a run held too many segments: runs ask for their
  // own boxes alone until one finds few.
  bool dense = false;
  std::vector<RunCandidate> candidates;
};

// The distance tests of one slicing call.
struct ClearanceTest {
  SourceView view;
  double distance;
  double tolerance;
  std::vector<std::uint32_t>& stack;
  const KiteSet* kites;
  // When given, the item position of each source segment in view.index,
  // and a buffer: pieces are then judged run by run (pieceIsClearInRuns).
  const std::vector<std::uint32_t>* positions = nullptr;
  RunCache* cache = nullptr;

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

// pieceIsClear with the index asked once for each run of the piece's
// segments (below), where the test was given the source's item positions.
bool pieceIsClearInRuns(const ClearanceTest& test, const Polyline& piece);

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
// At a distance within the tolerance no meeting is tested: every point then
// lies within the tolerance of the distance, and a raw offset that close may
// touch the source anywhere (a join that merged its ends within the
// tolerance).
bool pieceIsClear(const ClearanceTest& test, const Polyline& piece) {
  const std::vector<BulgeVertex>& c = piece.vertices;
  const std::size_t m = c.size();
  if (m < 2) return false;
  if (test.positions != nullptr) return pieceIsClearInRuns(test, piece);
  if (!test.clear(segmentMidpoint(c[0], c[1]))) return false;
  if (m > 2 && !test.clear(segmentMidpoint(c[m - 2], c[m - 1]))) return false;
  for (std::size_t i = 1; i + 1 < m; ++i) {
    if (!test.clear(position(c[i]))) return false;
  }
  const double reach = 2.0 * (std::abs(test.distance) - test.tolerance - pointTolerance());
  const bool meetingsCount = std::abs(test.distance) > test.tolerance;
  for (std::size_t i = 0; i + 1 < m; ++i) {
    if (segmentLengthBound(c[i], c[i + 1]) < reach) continue;
    if (i > 0 && i + 2 < m && !test.clear(segmentMidpoint(c[i], c[i + 1]))) return false;
    if (meetingsCount && test.crosses(c[i], c[i + 1])) return false;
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
// raw offset) and returns the node it ends at. That cut is target, the first
// cut of the first segment after j that has any (cuts.size() for none): the
// cuts are sorted by segment, so the segments walked over before it have
// none.
std::uint32_t walkOn(const CutRaw& cr, Polyline& c, std::uint32_t j, std::size_t target) {
  const double pointTol = pointTolerance();
  const std::vector<BulgeVertex>& v = cr.raw.vertices;
  const std::size_t n = v.size();
  const std::uint32_t stop = target < cr.cuts.size() ? cr.cuts[target].segment : kOpenEnd;
  for (std::size_t step = 0; step <= n; ++step) {
    std::uint32_t next = nextIndex(j, n);
    addOrReplaceVertex(c, v[next], pointTol);
    if (cr.open && next + 1 == n) return kOpenEnd;
    j = next;
    if (j == stop) return endAtCut(cr, c, j, target);
  }
  return kOpenEnd;  // never reached: a closed walk meets the cut it started from
}

// The cut that ends the walk from a segment whose cuts end just before cut
// stop: that one, or on a closed raw offset the first of all.
std::size_t nextWalkTarget(const CutRaw& cr, std::size_t stop) {
  if (stop < cr.cuts.size()) return stop;
  return cr.open ? cr.cuts.size() : 0;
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

// The pieces of segment k between consecutive cuts cuts[begin..end). A split
// within the point tolerance of the walk's start moves that start onto the
// cut with its bulge unchanged, taking the rest of an arc off its circle by
// about as much; a run of cuts that close together (a raw offset crossing
// itself again and again within the tolerance) would add those moves up, so
// once they pass the point tolerance the rest of the arc is split afresh
// from the segment's own start.
void appendPiecesBetweenCuts(const ClearanceTest& test, const CutRaw& cr, std::uint32_t k, std::size_t begin,
                             std::size_t end, std::vector<OffsetSlice>& slices) {
  const BulgeVertex& vs = cr.raw.vertices[k];
  const BulgeVertex& ve = segmentEnd(cr.raw, k);
  const double pointTol = pointTolerance();
  const bool arc = !isStraightSegment(vs, ve);
  // How far the walk's start has moved off the arc's circle, at most.
  auto shiftOf = [&](const BulgeVertex& from, Point2 q) {
    return arc && nearlyEqual(from, q, pointTol) ? std::sqrt(distanceSquared(position(from), q)) : 0.0;
  };
  BulgeVertex w = splitSegment(vs, ve, cr.rawPoint(begin)).secondPieceStart;
  double shifted = shiftOf(vs, cr.rawPoint(begin));
  for (std::size_t i = begin + 1; i < end; ++i) {
    const Point2 q = cr.rawPoint(i);
    SegmentSplit split = splitSegment(w, ve, q);
    shifted += shiftOf(w, q);
    if (shifted > pointTol) {
      split.secondPieceStart = splitSegment(vs, ve, q).secondPieceStart;
      shifted = shiftOf(vs, q);
    }
    w = split.secondPieceStart;  // the walk along the segment advances whether or not the piece survives
    if (cr.node(i - 1) == cr.node(i)) continue;  // both cuts are one node: no piece between them
    Polyline c = startAt(split.firstPieceStart, cr.rawPoint(i - 1));
    c.vertices.push_back(makeVertex(q, 0.0));
    keepPiece(test, cr, static_cast<std::int32_t>(k), PieceEnds{cr.node(i - 1), cr.node(i)}, std::move(c), slices);
  }
}

// The first cut at or after cut i that is its segment's first.
std::size_t segmentRunStart(const std::vector<CutPoint>& cuts, std::size_t i) {
  while (i > 0 && i < cuts.size() && cuts[i - 1].segment == cuts[i].segment) ++i;
  return i;
}

// The pieces that start at the cuts [begin, end) (whole segments' cuts): those
// between consecutive cuts of a segment, and the one from its last cut on.
void appendPiecesOfCutSegments(const ClearanceTest& test, const CutRaw& cr, std::size_t begin, std::size_t end,
                               std::vector<OffsetSlice>& slices) {
  const std::vector<CutPoint>& cuts = cr.cuts;
  const Polyline& raw = cr.raw;
  while (begin < end) {
    std::uint32_t k = cuts[begin].segment;
    std::size_t stop = begin + 1;
    while (stop < cuts.size() && cuts[stop].segment == k) ++stop;
    if (stop - begin >= 2) appendPiecesBetweenCuts(test, cr, k, begin, stop, slices);
    // The piece from the segment's last cut onwards.
    const std::size_t last = stop - 1;
    BulgeVertex from = splitSegment(raw.vertices[k], segmentEnd(raw, k), cr.rawPoint(last)).secondPieceStart;
    Polyline c = startAt(from, cr.rawPoint(last));
    std::uint32_t endNode = walkOn(cr, c, k, nextWalkTarget(cr, stop));
    keepPiece(test, cr, static_cast<std::int32_t>(k), PieceEnds{cr.node(last), endNode}, std::move(c), slices);
    begin = stop;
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
  // The short pieces between nodes, found side by side.
  const std::vector<std::size_t> shortOnes = indicesWhere<std::size_t>(first, slices.size(), [&](std::size_t i) {
    const OffsetSlice& s = slices[i];
    if (!betweenNodes(s, nodeCount)) return false;
    const std::vector<BulgeVertex>& v = s.polyline.vertices;
    // The ends' distance bounds the length from below: most pieces stop here.
    if (!(distanceSquared(position(v.front()), position(v.back())) < shortest * shortest)) return false;
    return pathLength(s.polyline) < shortest;
  });
  for (const std::size_t i : shortOnes) {
    const OffsetSlice& s = slices[i];
    // Short pieces in a row must not chain nodes into one that reaches far.
    if (!nodesWithinReach(nodePoints[m.root(s.startNode)], nodePoints[m.root(s.endNode)], tolerance)) continue;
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
  std::vector<std::size_t> order = indicesWhere<std::size_t>(first, slices.size(), [&](std::size_t i) {
    const OffsetSlice& s = slices[i];
    if (!betweenNodes(s, nodeCount)) return false;
    const std::vector<BulgeVertex>& v = s.polyline.vertices;
    return distanceSquared(position(v.front()), position(v.back())) < reach * reach;
  });
  if (order.size() < 3) return;
  parallelStableSort(order, [&](std::size_t a, std::size_t b) { return slices[a].startNode < slices[b].startNode; });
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
  parallelStableSort(order, [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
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

// sourceWithin by the pencil: its members nearest in angle first (near the
// centre, the first of them is within), then the other segments.
bool sourceWithinPencil(const SourceView& view, Point2 point, double radius, std::vector<std::uint32_t>& stack) {
  NearTest test{view, point, radius, nearSlack(point, radius)};
  const double reach = radius + test.slack;
  if (visitPencilNear(*view.pencil, point, reach, [&test, reach](std::uint32_t i) { return test(i) ? reach : -1.0; }) <
      0.0) {
    return true;
  }
  visitNear(view.pencil->rest, point, radius, test.slack, stack, [&test](std::uint32_t i) { return test(i); });
  return test.within;
}

// The box of the points within r of p that lie outside the hole (widened by
// a margin for rounding): every segment that comes within r of p lies there.
// False where that gives nothing smaller than the square about p: the disc
// holds the hole, misses it or shares its centre.
bool boxOutsideHole(const ArcCircle& hole, Point2 p, double r, BoundingBox& box) {
  const Point2 o = hole.center;
  const double big = hole.radius;
  const Point2 v{p.x - o.x, p.y - o.y};
  const double d = std::sqrt(v.x * v.x + v.y * v.y);
  if (!(d > 0.0) || !(d + r > big) || !(d + big > r) || !(d < r + big)) return false;
  const Point2 u{v.x / d, v.y / d};
  const Point2 w{-u.y, u.x};
  // Where the two circles cross: a along u from the hole's centre, h across;
  // h^2 = big^2 - a^2 written from the three lengths, as a product of sums.
  const double a = (d * d + big * big - r * r) / (2.0 * d);
  const double h2 = (big + a) * (r - big + d) * (r + big - d) / (2.0 * d);
  if (!(h2 >= 0.0)) return false;
  const double h = std::sqrt(h2);
  const double margin = 1e-9 * (std::abs(o.x) + std::abs(o.y) + std::abs(p.x) + std::abs(p.y) + r + big + h);
  const Point2 foot{o.x + a * u.x, o.y + a * u.y};
  box = BoundingBox{std::min(foot.x + h * w.x, foot.x - h * w.x), std::min(foot.y + h * w.y, foot.y - h * w.y),
                    std::max(foot.x + h * w.x, foot.x - h * w.x), std::max(foot.y + h * w.y, foot.y - h * w.y)};
  const auto add = [&box](Point2 q) {
    box =
        BoundingBox{std::min(box.minX, q.x), std::min(box.minY, q.y), std::max(box.maxX, q.x), std::max(box.maxY, q.y)};
  };
  // The region's outline: the disc's circle outside the hole, and the
  // hole's circle inside the disc; each adds its points furthest along the
  // axes that it holds.
  const Point2 axes[4] = {{1.0, 0.0}, {-1.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}};
  for (const Point2& e : axes) {
    const Point2 q{p.x + r * e.x, p.y + r * e.y};
    if (std::sqrt(distanceSquared(q, o)) >= big - margin) add(q);
    const Point2 t{o.x + big * e.x, o.y + big * e.y};
    if (std::sqrt(distanceSquared(t, p)) <= r + margin) add(t);
  }
  box = BoundingBox{box.minX - margin, box.minY - margin, box.maxX + margin, box.maxY + margin};
  return true;
}

bool sourceWithin(const SourceView& view, Point2 point, double radius, std::vector<std::uint32_t>& stack) {
  if (view.insideHole(point, radius + nearSlack(point, radius))) return false;
  if (view.byPencil()) return sourceWithinPencil(view, point, radius, stack);
  if (view.families != nullptr && view.families->parts) return sourceWithinFamilies(view, point, radius, stack);
  NearTest test{view, point, radius, nearSlack(point, radius)};
  if (BoundingBox lens; view.hole != nullptr && boxOutsideHole(*view.hole, point, radius + test.slack, lens)) {
    visitNearIn(view.index, point, radius, test.slack, lens, stack, [&test](std::uint32_t i) { return test(i); });
  } else {
    visitNear(view.index, point, radius, test.slack, stack, [&test](std::uint32_t i) { return test(i); });
  }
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

// The pencil's members that may come within the tolerance of the segment's
// box, by the angle the box subtends, then the other segments by their boxes.
bool crossesSourcePencil(const SourceView& view, const BulgeVertex& a, const BulgeVertex& b,
                         std::vector<std::uint32_t>& stack) {
  bool crosses = false;
  const BoundingBox box = segmentBounds(a, b);
  const double reach = pointTolerance() + 16.0 * zeroTolerance();
  const auto meets = [&](std::uint32_t i) { return !(crosses = meetsSourceSegment(view, a, b, i)); };
  if (a.bulge == 0.0) {
    visitPencilLine(*view.pencil, position(a), position(b), box, reach, meets);
  } else {
    visitPencilBox(*view.pencil, box, reach, meets);
  }
  if (crosses) return true;
  visitBox(view.pencil->rest, box, stack,
           [&](std::uint32_t i) { return !(crosses = meetsSourceSegment(view, a, b, i)); });
  return crosses;
}

// True when the segment from a to b meets a segment of the source whose box
// overlaps its own.
bool crossesSource(const SourceView& view, const BulgeVertex& a, const BulgeVertex& b,
                   std::vector<std::uint32_t>& stack) {
  if (view.byPencil()) return crossesSourcePencil(view, a, b, stack);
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

// True when NearTest would find source segment i farther than radius from
// p, told from the distance to the segment's line or circle, a lower bound on
// the distance to the segment, with a margin above the rounding of both that
// bound and the closest point (whose distance from p, for a point beside an
// arc, is this same bound, and otherwise the distance to an end). Cheaper
// than the closest point, and tight enough to pass over the segment a
// point was moved from, which lies at the full distance: false where it
// cannot tell.
bool provedBeyond(const SourceView& view, std::uint32_t i, Point2 p, double radius) {
  const BulgeVertex& s = view.source.vertices[i];
  const BulgeVertex& e = segmentEnd(view.source, i);
  const Point2 ps = position(s);
  const Point2 pe = position(e);
  const double scale =
      std::abs(p.x) + std::abs(p.y) + std::abs(ps.x) + std::abs(ps.y) + std::abs(pe.x) + std::abs(pe.y);
  if (isStraightSegment(s, e)) {
    const Point2 u = pe - ps;
    const double uu = dot(u, u);
    if (!(uu > 0.0)) return false;
    const double lower = std::abs(u.x * (p.y - ps.y) - u.y * (p.x - ps.x)) / std::sqrt(uu);
    return lower > radius + 1e-12 * scale;
  }
  if (view.circles == nullptr || hasZeroChord(s, e)) return false;
  const ArcCircle& circle = (*view.circles)[i];
  if (!std::isfinite(circle.radius) || !(circle.radius > 0.0)) return false;
  // As closestPointOnSegment moves a point beside the arc: by its power over
  // len + r, the power written from the arc's ends.
  const Point2 v = p - circle.center;
  const double len = std::sqrt(v.x * v.x + v.y * v.y);
  const double b = s.bulge;
  const double lambda = (1.0 - b) * (1.0 + b) / (2.0 * b);
  const double ends = (p.x - ps.x) * (p.x - pe.x) + (p.y - ps.y) * (p.y - pe.y);
  const double side = lambda * ((pe.x - ps.x) * (p.y - ps.y) - (pe.y - ps.y) * (p.x - ps.x));
  const double sum = len + circle.radius;
  const double shift = std::abs((ends - side) / sum);
  const double rounding =
      1e-12 * scale + 1e-12 * (std::abs(ends) + std::abs(side)) / sum + shift * (1e-12 + 1e-12 * scale / circle.radius);
  return shift > radius + rounding;
}

// Most segments of a piece judged together, and most candidates one run may
// gather before its tests go back to their own queries (a long segment's box
// can meet much of the source); a region gathered for the runs to come,
// about the run's query box widened by its larger side, may hold more.
constexpr std::size_t kRunSegments = 8;
constexpr std::size_t kRunCandidates = 96;
constexpr std::size_t kRegionCandidates = 256;

// The tests of pieceIsClear for the piece's segments from..to - 1 and the
// tested points among them, with the index asked once: the run's candidates
// are the source segments whose boxes meet the run's box (its tested points
// and crossing-tested segments) widened by the radius, and each test takes
// from them exactly the segments its own query would visit (boxes met, and
// for a point, boxes within the radius and slack), so every answer is the
// one the test's own query gives. False when some test fails.
bool runIsClear(const ClearanceTest& test, const Polyline& piece, std::size_t from, std::size_t to) {
  const std::vector<BulgeVertex>& c = piece.vertices;
  const std::size_t m = c.size();
  const double radius = std::abs(test.distance) - test.tolerance;
  const double reach = 2.0 * (std::abs(test.distance) - test.tolerance - pointTolerance());
  Point2 points[2 * kRunSegments + 2];
  std::size_t count = 0;
  if (from == 0) points[count++] = segmentMidpoint(c[0], c[1]);
  if (m > 2 && to == m - 1) points[count++] = segmentMidpoint(c[m - 2], c[m - 1]);
  // The piece's inner vertices after from, up to to.
  for (std::size_t i = from + 1; i <= std::min(to, m - 2); ++i) points[count++] = position(c[i]);
  std::uint32_t crossing[kRunSegments];
  BoundingBox crossingBox[kRunSegments];
  std::size_t crossings = 0;
  double minX = std::numeric_limits<double>::infinity();
  double minY = minX;
  double maxX = -minX;
  double maxY = -minX;
  auto cover = [&](double x0, double y0, double x1, double y1) {
    minX = std::min(minX, x0);
    minY = std::min(minY, y0);
    maxX = std::max(maxX, x1);
    maxY = std::max(maxY, y1);
  };
  for (std::size_t k = 0; k < count; ++k) cover(points[k].x, points[k].y, points[k].x, points[k].y);
  for (std::size_t i = from; i < to; ++i) {
    if (segmentLengthBound(c[i], c[i + 1]) < reach) continue;
    // A long inner segment's middle, as pieceIsClear tests it.
    if (i > 0 && i + 2 < m) {
      points[count] = segmentMidpoint(c[i], c[i + 1]);
      cover(points[count].x, points[count].y, points[count].x, points[count].y);
      ++count;
    }
    if (!(radius > 0.0)) continue;  // within the tolerance no meeting counts
    const BoundingBox b = segmentBounds(c[i], c[i + 1]);
    crossingBox[crossings] = b;
    crossing[crossings++] = static_cast<std::uint32_t>(i);
    cover(b.minX, b.minY, b.maxX, b.maxY);
  }
  const SourceView& view = test.view;
  const double* boxes = view.index.boxes.data();
  const std::vector<std::uint32_t>& positions = *test.positions;
  RunCache& cache = *test.cache;
  std::vector<RunCandidate>& candidates = cache.candidates;
  // The source segments whose boxes meet region, into candidates; false when
  // there are more than cap.
  auto gather = [&](const BoundingBox& region, std::size_t cap) {
    candidates.clear();
    bool all = true;
    visitBox(view.index, region, test.stack, [&](std::uint32_t i) {
      if (candidates.size() == cap) {
        all = false;
        return false;
      }
      const double* box = boxes + 4 * static_cast<std::size_t>(positions[i]);
      candidates.push_back(RunCandidate{i, {box[0], box[1], box[2], box[3]}});
      return true;
    });
    cache.region = region;
    cache.valid = all;
    return all;
  };
  bool many = false;
  const double widen = radius > 0.0 ? radius : 0.0;
  const BoundingBox q{minX - widen, minY - widen, maxX + widen, maxY + widen};
  if (count + crossings > 0) {
    const BoundingBox& r = cache.region;
    const bool inside = cache.valid && q.minX >= r.minX && q.minY >= r.minY && q.maxX <= r.maxX && q.maxY <= r.maxY;
    if (!inside) {
      const double grow = std::max(q.maxX - q.minX, q.maxY - q.minY);
      const BoundingBox wide{q.minX - grow, q.minY - grow, q.maxX + grow, q.maxY + grow};
      bool gathered = false;
      if (!cache.dense) {
        gathered = gather(wide, kRegionCandidates);
        cache.dense = !gathered;
      }
      if (!gathered) {
        many = !gather(q, kRunCandidates);
        if (!many && 4 * candidates.size() < kRunCandidates) cache.dense = false;
      }
    }
  }
  if (many) {
    for (std::size_t k = 0; k < count; ++k) {
      if (!test.clear(points[k])) return false;
    }
    for (std::size_t k = 0; k < crossings; ++k) {
      if (test.crosses(c[crossing[k]], c[crossing[k] + 1])) return false;
    }
    return true;
  }
  if (count + crossings == 0) return true;
  // The candidates whose boxes meet the run's query box: all that any of
  // its tests may visit.
  std::uint16_t shortlist[kRegionCandidates];
  std::size_t listed = 0;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const double* b = candidates[k].box;
    shortlist[listed] = static_cast<std::uint16_t>(k);
    listed += (b[0] <= q.maxX) & (b[1] <= q.maxY) & (q.minX <= b[2]) & (q.minY <= b[3]);
  }
  for (std::size_t k = 0; k < count; ++k) {
    const Point2 p = points[k];
    if (radius >= 0.0) {
      NearTest near{view, p, radius, nearSlack(p, radius)};
      const double within = radius + near.slack;
      const double within2 = within * within;
      const double x0 = p.x - radius;
      const double y0 = p.y - radius;
      const double x1 = p.x + radius;
      const double y1 = p.y + radius;
      for (std::size_t l = 0; l < listed; ++l) {
        const RunCandidate& candidate = candidates[shortlist[l]];
        const double* b = candidate.box;
        if (!((b[0] <= x1) & (b[1] <= y1) & (x0 <= b[2]) & (y0 <= b[3]))) continue;  // boxOverlaps
        if (boxDistanceSquared(b, p.x, p.y) > within2) continue;
        if (provedBeyond(view, candidate.segment, p, radius)) continue;
        if (!near(candidate.segment)) return false;
      }
    }
    if (test.kites != nullptr && insideAnyKite(*test.kites, p, test.tolerance, test.stack)) return false;
  }
  for (std::size_t k = 0; k < crossings; ++k) {
    const BulgeVertex& a = c[crossing[k]];
    const BulgeVertex& b = c[crossing[k] + 1];
    const BoundingBox& sb = crossingBox[k];
    for (std::size_t l = 0; l < listed; ++l) {
      const RunCandidate& candidate = candidates[shortlist[l]];
      if (boxOverlaps(candidate.box, sb.minX, sb.minY, sb.maxX, sb.maxY) &&
          meetsSourceSegment(view, a, b, candidate.segment)) {
        return false;
      }
    }
  }
  return true;
}

// pieceIsClear run by run: nearby tests share one index query, where each
// of them asked the index on its own before.
bool pieceIsClearInRuns(const ClearanceTest& test, const Polyline& piece) {
  const std::size_t m = piece.vertices.size();
  for (std::size_t from = 0; from + 1 < m; from += kRunSegments) {
    if (!runIsClear(test, piece, from, std::min(m - 1, from + kRunSegments))) return false;
  }
  return true;
}

// The item position of each segment in the source's own index, for
// ClearanceTest; empty where the families or a pencil answer the queries (or
// the index is not one item per segment).
std::vector<std::uint32_t> itemPositions(const ClearanceSource& clearance) {
  std::vector<std::uint32_t> positions;
  const SpatialIndex& index = clearance.index;
  const std::size_t count = segmentCount(clearance.source);
  if ((clearance.families != nullptr && clearance.families->parts) || viewOf(clearance).byPencil() ||
      index.numItems != count || count == 0) {
    return positions;
  }
  chargeReserve(positions, count);
  positions.assign(count, std::numeric_limits<std::uint32_t>::max());
  for (std::uint32_t p = 0; p < index.numItems; ++p) {
    const std::uint32_t i = index.indices[p];
    if (i >= count || positions[i] != std::numeric_limits<std::uint32_t>::max()) return {};
    positions[i] = p;
  }
  return positions;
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

ArcCircle sourceHole(const Polyline& source) {
  const std::size_t count = segmentCount(source);
  ArcCircle hole{0.0, Point2{0.0, 0.0}};
  if (count == 0) return hole;
  BoundingBox box = segmentBounds(source.vertices[0], segmentEnd(source, 0));
  for (std::size_t i = 1; i < count; ++i) {
    const BoundingBox b = segmentBounds(source.vertices[i], segmentEnd(source, i));
    box = BoundingBox{std::min(box.minX, b.minX), std::min(box.minY, b.minY), std::max(box.maxX, b.maxX),
                      std::max(box.maxY, b.maxY)};
  }
  const Point2 middle{0.5 * (box.minX + box.maxX), 0.5 * (box.minY + box.maxY)};
  double nearest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < count; ++i) {
    const BulgeVertex& s = source.vertices[i];
    const BulgeVertex& e = segmentEnd(source, i);
    nearest = std::min(nearest, std::sqrt(distanceSquared(closestPointOnSegment(s, e, middle), middle)));
  }
  // The closest points and the distances to the hole's centre are rounded:
  // room for that and for the point tolerance.
  const double scale = std::max({std::abs(box.minX), std::abs(box.minY), std::abs(box.maxX), std::abs(box.maxY)});
  const double radius = nearest - pointTolerance() - 1e-9 * scale;
  if (std::isfinite(radius) && radius > 0.0 && std::isfinite(middle.x) && std::isfinite(middle.y)) {
    hole = ArcCircle{radius, middle};
  }
  return hole;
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

// The stretch of a straight piece proved within reach of one straight
// source segment, as parameters along the piece (from < to when any).
struct ProvedStretch {
  double from = 0.0;
  double to = 0.0;
};

// The stretch of the straight piece from p to q that lies within r of the
// straight segment from u to v: the line meets the segment's neighbourhood
// (a slab capped by two discs, convex) in one interval, which is shrunk a
// little and then checked at both ends, as the chord proof checks its
// control points; false when no checked stretch is found.
bool stretchWithin(Point2 p, Point2 q, Point2 u, Point2 v, double r, ProvedStretch& out) {
  const Point2 d{q.x - p.x, q.y - p.y};
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  const auto add = [&](double t0, double t1) {
    if (!(t0 <= t1)) return;
    lo = std::min(lo, t0);
    hi = std::max(hi, t1);
  };
  const double a = dot(d, d);
  if (!(a > 0.0)) return false;
  for (const Point2 centre : {u, v}) {
    const Point2 f{p.x - centre.x, p.y - centre.y};
    const double b = 2.0 * dot(f, d);
    const double disc = b * b - 4.0 * a * (dot(f, f) - r * r);
    if (!(disc > 0.0)) continue;
    const double root = std::sqrt(disc);
    add((-b - root) / (2.0 * a), (-b + root) / (2.0 * a));
  }
  const Point2 w{v.x - u.x, v.y - u.y};
  const double lw2 = dot(w, w);
  if (lw2 > 0.0) {
    const double lw = std::sqrt(lw2);
    const Point2 f{p.x - u.x, p.y - u.y};
    // Across the segment's line, then along it.
    const double n0 = cross(w, f) / lw;
    const double dn = cross(w, d) / lw;
    const double s0 = dot(f, w) / lw2;
    const double ds = dot(d, w) / lw2;
    double t0 = -std::numeric_limits<double>::infinity();
    double t1 = -t0;
    const auto clip = [&](double base, double rate, double low, double high) {
      if (rate == 0.0) {
        if (!(low < base && base < high)) t1 = t0 - 1.0;
        return;
      }
      double x = (low - base) / rate;
      double y = (high - base) / rate;
      if (x > y) std::swap(x, y);
      t0 = std::max(t0, x);
      t1 = std::min(t1, y);
    };
    clip(n0, dn, -r, r);
    clip(s0, ds, 0.0, 1.0);
    add(t0, t1);
  }
  lo = std::max(lo, 0.0);
  hi = std::min(hi, 1.0);
  if (!(lo < hi)) return false;
  const double r2 = r * r;
  const auto at = [&](double t) { return Point2{p.x + t * d.x, p.y + t * d.y}; };
  for (const double shrink : {1e-9, 1e-4}) {
    const double m = shrink * (hi - lo);
    const double from = lo > 0.0 ? lo + m : 0.0;
    const double to = hi < 1.0 ? hi - m : 1.0;
    if (!(from < to)) return false;
    if (chordDistanceSquared(at(from), u, v) < r2 && chordDistanceSquared(at(to), u, v) < r2) {
      out = ProvedStretch{from, to};
      return true;
    }
  }
  return false;
}

// The members of a pencil a piece is judged by: the few nearest in angle to
// the piece's middle c (the nearest of them gives the best disc proof), then
// a few of those whose rays come within reach of all the piece's control
// points (the only ones that can give the chord proof). Near the centre
// every member comes within reach of c, and none but these can prove more.
constexpr std::size_t kPencilNearest = 4;
constexpr std::size_t kPencilChords = 4;

template <class Consider>
bool judgeByPencil(const PencilIndex& pencil, Point2 c, const Point2 (&controls)[3], double reach,
                   Consider&& consider) {
  std::size_t visited = 0;
  bool proved = false;
  visitPencilNear(pencil, c, reach, [&](std::uint32_t i) {
    const double next = consider(i);
    if (!(next >= 0.0)) {
      proved = true;
      return -1.0;
    }
    return ++visited < kPencilNearest ? reach : -1.0;
  });
  if (proved) return true;
  // The rays within reach of a control point q lie within the angle
  // subtendedHalfAngle of q's direction: the chord proof needs a ray in all
  // three such angles.
  const Point2 q0{controls[0].x - pencil.centre.x, controls[0].y - pencil.centre.y};
  const double base = std::atan2(q0.y, q0.x);
  double lo = -kPi;
  double hi = kPi;
  for (const Point2& p : controls) {
    const Point2 q{p.x - pencil.centre.x, p.y - pencil.centre.y};
    const double half = subtendedHalfAngle(vectorLength(q), reach + pencil.slack);
    if (!(half < 0.5 * kPi + 1e-6)) continue;  // within reach of the centre: any ray
    double at = std::atan2(q.y, q.x) - base;
    if (at > kPi) at -= 2.0 * kPi;
    if (at < -kPi) at += 2.0 * kPi;
    lo = std::max(lo, at - half);
    hi = std::min(hi, at + half);
  }
  if (!(lo <= hi)) return false;
  const double middle = base + 0.5 * (lo + hi);
  const Point2 toward{pencil.centre.x + std::cos(middle), pencil.centre.y + std::sin(middle)};
  visited = 0;
  visitPencilNear(pencil, toward, 2.0, [&](std::uint32_t i) {
    const double next = consider(i);
    if (!(next >= 0.0)) {
      proved = true;
      return -1.0;
    }
    return ++visited < kPencilChords ? 2.0 : -1.0;
  });
  return proved;
}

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
                        std::vector<std::uint32_t>& stack, ProvedStretch* stretch = nullptr) {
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
  const SourceView view = viewOf(clearance);
  if (view.insideHole(c, reach + slack)) return PieceVerdict::CentreClear;
  const auto consider = [&](std::uint32_t i) {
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
    if (stretch != nullptr && u.bulge == 0.0) {
      // The longest stretch one straight source segment proves, should no
      // segment prove the whole piece.
      ProvedStretch found;
      if (stretchWithin(position(a), position(b), position(u), position(v), reach, found) &&
          found.to - found.from > stretch->to - stretch->from) {
        *stretch = found;
      }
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
  };
  if (view.byPencil()) {
    if (judgeByPencil(*view.pencil, c, controls, reach + slack, consider)) return PieceVerdict::Within;
    if (!within) {
      double radius = reach;
      visitShrinking(view.pencil->rest, c, radius, slack, stack, consider);
    }
  } else if (BoundingBox lens; view.hole != nullptr && boxOutsideHole(*view.hole, c, reach + slack, lens)) {
    // Segments outside lens lie beyond reach: the consider below passes
    // over them unchanged, so the query gives what it gives without it.
    visitShrinkingIn(clearance.index, c, reach, slack, lens, stack, consider);
  } else if (view.families != nullptr && view.families->parts) {
    // Among long parallel lines or nested arcs every box near c holds c, and
    // a nearest-first walk over the boxes would take each: the families give
    // the members that meet the square about c, each tried for both proofs.
    const double r = reach + slack;
    const BoundingBox square{c.x - r, c.y - r, c.x + r, c.y + r};
    visitFamilyIndex(*view.families, view.index, FamilyQuery{SegmentShape{}, square, 0.0}, stack,
                     [&consider](std::uint32_t i) { return consider(i) >= 0.0; });
  } else {
    visitShrinking(clearance.index, c, reach, slack, stack, consider);
  }
  if (within) return PieceVerdict::Within;
  return centreNear ? PieceVerdict::Unsure : PieceVerdict::CentreClear;
}

// The least share of a piece a proved stretch must cover for the piece to be
// cut at its ends rather than halved.
constexpr double kStretchShare = 0.25;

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
      // Beside a pencil, a straight piece near its centre is proved inside
      // in stretches that shrink towards the centre: the piece is cut where
      // the stretch one ray proves ends, not halved.
      ProvedStretch stretch;
      const bool byStretch = !arc && viewOf(clearance).byPencil();
      verdict = judgePiece(clearance, piece, reach, scratch.stack, byStretch ? &stretch : nullptr);
      if (verdict == PieceVerdict::Within) continue;
      if (byStretch && verdict == PieceVerdict::Unsure && stretch.to - stretch.from >= kStretchShare) {
        const TrimPiece current = queue[head];
        const auto at = [&](double t) {
          return BulgeVertex{current.s.x + t * (current.e.x - current.s.x),
                             current.s.y + t * (current.e.y - current.s.y), 0.0};
        };
        if (stretch.from > 0.0) queue.push_back(TrimPiece{current.s, at(stretch.from), current.startNear, true});
        if (stretch.to < 1.0) queue.push_back(TrimPiece{at(stretch.to), current.e, true, current.endNear});
        continue;
      }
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

SpatialIndex buildSourceIndex(const Polyline& source) {
  // Fewer segments than this, or more than one kind in every four, are
  // indexed one by one.
  constexpr std::size_t kKindsMinimum = 256;
  constexpr std::size_t kSegmentsPerKind = 4;
  const std::size_t count = segmentCount(source);
  if (count < kKindsMinimum || count > std::numeric_limits<std::uint32_t>::max()) return buildSegmentIndex(source);
  const std::vector<BulgeVertex>& v = source.vertices;
  const bool few = fewDistinctKeys(count, kSegmentsPerKind, [&](std::size_t i) {
    const BulgeVertex& s = v[i];
    const BulgeVertex& e = v[nextIndex(i, v.size())];
    const double words[5] = {s.x, s.y, s.bulge, e.x, e.y};
    return hashOfWords(words, 5);
  });
  if (!few) return buildSegmentIndex(source);
  auto key = [&](std::uint32_t i) {
    const BulgeVertex& s = v[i];
    const BulgeVertex& e = v[nextIndex(i, v.size())];
    return std::array<std::uint64_t, 5>{std::bit_cast<std::uint64_t>(s.x), std::bit_cast<std::uint64_t>(s.y),
                                        std::bit_cast<std::uint64_t>(s.bulge), std::bit_cast<std::uint64_t>(e.x),
                                        std::bit_cast<std::uint64_t>(e.y)};
  };
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  chargeMemory(std::uint64_t{count} * sizeof(std::uint32_t));
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto ka = key(a);
    const auto kb = key(b);
    return ka != kb ? ka < kb : a < b;
  });
  std::vector<std::uint32_t> kept;
  for (std::size_t k = 0; k < count; ++k) {
    if (k == 0 || key(order[k]) != key(order[k - 1])) kept.push_back(order[k]);
  }
  if (kept.size() * kSegmentsPerKind > count) return buildSegmentIndex(source);
  std::sort(kept.begin(), kept.end());
  SpatialIndex index = makeSpatialIndex(static_cast<std::uint32_t>(kept.size()));
  for (const std::uint32_t i : kept) {
    const BoundingBox b = segmentBounds(v[i], v[nextIndex(i, v.size())]);
    addBox(index, b.minX, b.minY, b.maxX, b.maxY);
  }
  finishIndex(index);
  // The lowest level holds item numbers: make them segment numbers.
  for (std::uint32_t p = 0; p < index.numItems; ++p) index.indices[p] = kept[index.indices[p]];
  return index;
}

namespace {

CutPoint makeCutPoint(const Polyline& raw, std::uint32_t segment, Point2 p) {
  // A crossing is accepted within the tolerance of both segments, so its
  // point can lie off this one (a line ending just short of an arc): the cut
  // splits the segment at the point of it nearest to the crossing.
  const BulgeVertex& s = raw.vertices[segment];
  const BulgeVertex& e = segmentEnd(raw, segment);
  Point2 on = closestPointOnSegment(s, e, p);
  if (!std::isfinite(on.x) || !std::isfinite(on.y)) on = p;
  return CutPoint{segment, cutOrderKey(s, e, on), p, on};
}

}  // namespace

void addCutPoint(std::vector<CutPoint>& cuts, const Polyline& raw, std::uint32_t segment, Point2 p) {
  chargeGrowth(cuts);
  cuts.push_back(makeCutPoint(raw, segment, p));
}

void sortCutPoints(std::vector<CutPoint>& cuts) {
  parallelStableSort(cuts, [](const CutPoint& a, const CutPoint& b) {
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
  const std::vector<std::uint32_t> positions = itemPositions(clearance);
  RunCache cache;
  if (!positions.empty()) {
    cache.candidates.reserve(kRegionCandidates);
    test.positions = &positions;
    test.cache = &cache;
  }
  const CutRaw cr{raw, cuts, nodes, !raw.closed};
  const std::size_t firstSlice = slices.size();

  if (cr.open) {
    // The piece from the first vertex to the first cut.
    Polyline c;
    c.vertices.push_back(raw.vertices[0]);
    std::size_t first = firstCutOf(cuts, 0);
    std::uint32_t endNode = first < cuts.size() ? endAtCut(cr, c, 0, first) : walkOn(cr, c, 0, 0);
    keepPiece(test, cr, 0, PieceEnds{kOpenEnd, endNode}, std::move(c), slices);
  }
  // The pieces of the segments whose cuts start in each chunk of the cuts,
  // judged side by side and kept in the order of the cuts.
  std::vector<std::vector<OffsetSlice>> parts(chunkCount(cuts.size()));
  forEachChunk(cuts.size(), [&](std::size_t from, std::size_t to, std::size_t chunk) {
    std::vector<std::uint32_t> chunkStack;
    chunkStack.reserve(8);
    ClearanceTest chunkTest{test.view, test.distance, test.tolerance, chunkStack, test.kites};
    // Each chunk gathers its own runs' candidates.
    RunCache chunkCache;
    if (test.positions != nullptr) {
      chunkCache.candidates.reserve(kRegionCandidates);
      chunkTest.positions = test.positions;
      chunkTest.cache = &chunkCache;
    }
    appendPiecesOfCutSegments(chunkTest, cr, segmentRunStart(cuts, from), segmentRunStart(cuts, to), parts[chunk]);
  });
  appendChunks(parts, slices);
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

// Whether cut i is a copy of the last cut noted at its place.
bool repeatsLastCut(const LastCuts& last, const std::vector<CutPoint>& cuts, std::uint32_t i) {
  if (last.slots.empty()) return false;
  const std::uint32_t k = last.slots[slotOf(last, cuts, cuts[i])];
  return k != kNoCut && sameCut(cuts[k], cuts[i]);
}

// Drops the copies among cuts[first..] as dropIfRepeated would, one cut at
// a time, with the cuts before first noted as lastCutsOfLines notes them: a
// cut can only copy one on its own segment, so the segments are taken in
// chunks side by side, each chunk with its own table, seeing its cuts in
// their order.
void dropRepeatedCuts(const Polyline& raw, std::size_t first, std::vector<CutPoint>& cuts) {
  const std::size_t segments = std::max<std::size_t>(1, segmentCount(raw));
  const std::size_t chunks = chunkCount(cuts.size());
  const std::size_t perChunk = (segments + chunks - 1) / chunks;
  // The cut numbers by chunk, in order within each.
  std::vector<std::uint32_t> begin(chunks + 1, 0);
  for (const CutPoint& c : cuts) ++begin[c.segment / perChunk + 1];
  for (std::size_t k = 0; k < chunks; ++k) begin[k + 1] += begin[k];
  std::vector<std::uint32_t> order;
  chargeReserve(order, cuts.size());
  order.resize(cuts.size());
  std::vector<std::uint32_t> fill(begin.begin(), begin.end() - 1);
  for (std::uint32_t i = 0; i < cuts.size(); ++i) order[fill[cuts[i].segment / perChunk]++] = i;
  std::vector<std::uint8_t> dropped(cuts.size(), 0);
  parallelFor(chunks, [&](std::size_t k) {
    LastCuts last;
    for (std::uint32_t at = begin[k]; at < begin[k + 1]; ++at) {
      const std::uint32_t i = order[at];
      if (raw.vertices[cuts[i].segment].bulge != 0.0) continue;
      if (i >= first && repeatsLastCut(last, cuts, i)) {
        dropped[i] = 1;
        continue;
      }
      noteCut(last, cuts, i);
    }
  });
  std::size_t out = first;
  for (std::size_t i = first; i < cuts.size(); ++i) {
    if (dropped[i]) continue;
    if (out != i) cuts[out] = cuts[i];
    ++out;
  }
  cuts.resize(out);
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

namespace {

// The box of each segment as a crossing index holds it, widened by a reach:
// the index keeps only the part of a segment not proved to lie inside the
// distance, and a vertex that touches a segment on no such part (or that
// lies on none itself) cuts nothing a kept piece ends at. For an index of
// whole segments every true touch passes.
struct HeldBoxes {
  std::vector<BoundingBox> boxes;  // empty (inverted) for a segment with no item
  double reach = 0.0;

  bool near(std::size_t j, Point2 v) const {
    if (j >= boxes.size()) return false;
    const BoundingBox& b = boxes[j];
    return b.minX - reach <= v.x && v.x <= b.maxX + reach && b.minY - reach <= v.y && v.y <= b.maxY + reach;
  }
  // Whether vertex i lies within reach of what the index holds of one of
  // the segments that meet there.
  bool vertexHeld(const Polyline& raw, std::size_t i) const {
    const std::size_t n = raw.vertices.size();
    const Point2 v = position(raw.vertices[i]);
    const bool hasBefore = raw.closed || i > 0;
    const bool hasAfter = raw.closed || i + 1 < n;
    return (hasBefore && near(prevIndex(i, n), v)) || (hasAfter && near(i, v));
  }
};

HeldBoxes heldBoxes(const SpatialIndex& index, std::size_t segments, double reach) {
  const double inf = std::numeric_limits<double>::infinity();
  HeldBoxes held;
  held.reach = 2.0 * reach + pointTolerance();
  chargeMemory(std::uint64_t{segments} * sizeof(BoundingBox));
  held.boxes.assign(segments, BoundingBox{inf, inf, -inf, -inf});
  for (std::uint32_t p = 0; p < index.numItems; ++p) {
    const std::uint32_t j = index.indices[p];
    const double* b = index.boxes.data() + 4 * static_cast<std::size_t>(p);
    if (j < segments) held.boxes[j] = BoundingBox{b[0], b[1], b[2], b[3]};
  }
  return held;
}

// The fewest vertices worth grouping by place, and at most one place for
// every kVerticesPerPlace vertices, or the vertices are asked one by one.
constexpr std::size_t kPlacesMinimum = 256;
constexpr std::size_t kVerticesPerPlace = 4;

bool touchesWithin(const BulgeVertex& s, const BulgeVertex& e, Point2 v, double reach, Point2& q) {
  // Every point of the segment lies within half its chord times
  // max(1, |bulge|) of the chord's middle (its sagitta is |bulge| times
  // half the chord): vertices farther than that plus the reach are passed
  // over without the closest point.
  const Point2 middle{0.5 * (s.x + e.x), 0.5 * (s.y + e.y)};
  const double half = 0.5 * std::sqrt(distanceSquared(position(s), position(e)));
  const double bound = half * std::max(1.0, std::abs(s.bulge)) * (1.0 + 1e-9) + reach;
  if (!(distanceSquared(v, middle) <= bound * bound)) return false;
  q = closestPointOnSegment(s, e, v);
  return distanceSquared(q, v) <= reach * reach;
}

// The ring about an arc's circle outside which no point lies within reach
// of the arc: the arc's points, its ends included, lie on the circle, so a
// point at d from the centre lies at least |d - radius| from all of them.
// Many vertices lie in the disc about a wide arc's chord (the arcs of nested
// circles, each over all the smaller ones) and would each take the closest
// point. Only for clearly bent arcs, whose circle is well conditioned; the
// slack covers the rounding of the circle and the distances many times over.
struct ArcRing {
  Point2 centre;
  double radius = 0.0;
  double slack = -1.0;  // negative: no ring, nothing is outside

  bool outside(Point2 v) const {
    if (!(slack >= 0.0)) return false;
    const double d = std::sqrt(distanceSquared(v, centre));
    return std::abs(d - radius) > slack + 1e-9 * (radius + d);
  }
};

ArcRing arcRing(const BulgeVertex& s, const BulgeVertex& e, double reach) {
  ArcRing ring;
  if (!(std::abs(s.bulge) >= 0.01) || hasZeroChord(s, e)) return ring;
  const ArcCircle circle = circleOfArc(s, e);
  if (!std::isfinite(circle.radius) || !std::isfinite(circle.center.x) || !std::isfinite(circle.center.y)) {
    return ring;
  }
  ring.centre = circle.center;
  ring.radius = circle.radius;
  ring.slack = reach;
  return ring;
}

// The wide arcs of a raw offset that share a centre with many others (the
// raw offsets of nested arcs about one point): their boxes each hold the
// vertices of all the smaller ones, so a box query pairs about n^2 of them.
// Kept apart from the other segments, by centre and sorted by radius, a
// vertex finds the few whose circles pass within reach of it. The others
// are in an index of their own, with the boxes of the crossing index; each
// segment's rank is its place in that index's visiting order, which every
// box query keeps, so the touches come in the same order either way.
struct WideArcFamilies {
  struct Family {
    Point2 centre;
    std::uint32_t begin = 0;  // into radii and members
    std::uint32_t end = 0;
  };
  bool active = false;
  std::vector<Family> families;
  std::vector<double> radii;  // by family, ascending
  std::vector<std::uint32_t> members;
  double spread = 0.0;  // how far a member's centre may lie from its family's
  SpatialIndex rest;
  std::vector<std::uint32_t> restSegment;  // by item of rest
  std::vector<std::uint32_t> rank;         // by segment
};

// Fewest members of a family, most families, and how many times the reach
// an arc's box must span to be wide.
constexpr std::size_t kFamilyMinimum = 32;
constexpr std::size_t kFamiliesMost = 64;
constexpr double kWideInReaches = 256.0;

WideArcFamilies wideArcFamilies(const Polyline& raw, const SpatialIndex& index, const HeldBoxes& held, double reach) {
  WideArcFamilies wide;
  const std::size_t segments = held.boxes.size();
  if (segments < 4 * kFamilyMinimum || !(held.reach > 0.0)) return wide;
  // At most one item for each segment, or the index's visits do not map one
  // to one.
  std::vector<std::uint8_t> seen(segments, 0);
  for (std::uint32_t p = 0; p < index.numItems; ++p) {
    const std::uint32_t j = index.indices[p];
    if (j >= segments || seen[j]) return wide;
    seen[j] = 1;
  }
  const double cell = held.reach;
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::uint32_t>> byCell;
  std::vector<ArcRing> rings(segments);
  for (std::uint32_t j = 0; j < segments; ++j) {
    const BoundingBox& b = held.boxes[j];
    if (!seen[j]) continue;
    if (!(std::max(b.maxX - b.minX, b.maxY - b.minY) > kWideInReaches * held.reach)) continue;
    const ArcRing ring = arcRing(raw.vertices[j], segmentEnd(raw, j), reach);
    if (!(ring.slack >= 0.0)) continue;
    const double qx = std::floor(ring.centre.x / cell);
    const double qy = std::floor(ring.centre.y / cell);
    if (!(std::abs(qx) < 1e15 && std::abs(qy) < 1e15)) continue;
    rings[j] = ring;
    byCell[{static_cast<std::int64_t>(qx), static_cast<std::int64_t>(qy)}].push_back(j);
  }
  std::vector<std::uint8_t> inFamily(segments, 0);
  for (const auto& entry : byCell) {
    const std::vector<std::uint32_t>& js = entry.second;
    if (js.size() < kFamilyMinimum) continue;
    if (wide.families.size() == kFamiliesMost) return WideArcFamilies{};
    WideArcFamilies::Family f;
    f.centre = rings[js.front()].centre;
    f.begin = static_cast<std::uint32_t>(wide.members.size());
    std::vector<std::uint32_t> sorted = js;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return rings[a].radius < rings[b].radius; });
    for (const std::uint32_t j : sorted) {
      wide.members.push_back(j);
      wide.radii.push_back(rings[j].radius);
      inFamily[j] = 1;
    }
    f.end = static_cast<std::uint32_t>(wide.members.size());
    wide.families.push_back(f);
  }
  if (wide.families.empty()) return WideArcFamilies{};
  chargeMemory(std::uint64_t{segments} * (2 * sizeof(std::uint32_t) + sizeof(ArcRing)));
  wide.spread = 2.0 * cell;
  // The visiting order of the crossing index.
  wide.rank.assign(segments, 0);
  {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::uint32_t> stack;
    std::uint32_t r = 0;
    visitBox(index, BoundingBox{-inf, -inf, inf, inf}, stack, [&](std::uint32_t j) {
      wide.rank[j] = r++;
      return true;
    });
    if (r != index.numItems) return WideArcFamilies{};
  }
  std::uint32_t restCount = 0;
  for (std::uint32_t j = 0; j < segments; ++j) restCount += seen[j] && !inFamily[j] ? 1u : 0u;
  wide.rest = makeSpatialIndex(restCount);
  for (std::uint32_t j = 0; j < segments; ++j) {
    if (!seen[j] || inFamily[j]) continue;
    const BoundingBox& b = held.boxes[j];
    addBox(wide.rest, b.minX, b.minY, b.maxX, b.maxY);
    wide.restSegment.push_back(j);
  }
  finishIndex(wide.rest);
  wide.active = true;
  return wide;
}

// appendNearVertexCuts for a raw offset whose vertices stand at a few places
// (the same position, bit for bit) many times over, as a path running back
// and forth along one line gives: each place asks the index once, each
// segment it touches is cut there once, and each vertex there is cut once
// for each distinct nearest point, instead of once for every pair of a
// vertex and a segment. The cuts are those of the vertex by vertex pass,
// less copies. False, having added nothing, for vertices that mostly stand
// apart.
bool appendNearPlaceCuts(const Polyline& raw, const SpatialIndex& rawIndex, double reach, LastCuts& last,
                         std::vector<CutPoint>& cuts) {
  const std::size_t n = raw.vertices.size();
  const std::size_t segments = segmentCount(raw);
  if (n < kPlacesMinimum) return false;
  const bool few = fewDistinctKeys(n, kVerticesPerPlace, [&](std::size_t i) {
    const double words[2] = {raw.vertices[i].x, raw.vertices[i].y};
    return hashOfWords(words, 2);
  });
  if (!few) return false;
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  auto bits = [&](std::uint32_t i) {
    return std::make_pair(std::bit_cast<std::uint64_t>(raw.vertices[i].x),
                          std::bit_cast<std::uint64_t>(raw.vertices[i].y));
  };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto ka = bits(a);
    const auto kb = bits(b);
    if (ka != kb) return ka < kb;
    return a < b;
  });
  std::vector<std::uint32_t> begins;  // into order, by the place's lowest vertex
  for (std::uint32_t k = 0; k < n; ++k) {
    if (k == 0 || bits(order[k]) != bits(order[k - 1])) begins.push_back(k);
  }
  if (begins.size() * kVerticesPerPlace > n) return false;
  std::vector<std::uint32_t> ends(begins.size());
  for (std::size_t g = 0; g < begins.size(); ++g) {
    ends[g] = g + 1 < begins.size() ? begins[g + 1] : static_cast<std::uint32_t>(n);
  }
  std::vector<std::uint32_t> places(begins.size());
  for (std::uint32_t g = 0; g < places.size(); ++g) places[g] = g;
  std::stable_sort(places.begin(), places.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return order[begins[a]] < order[begins[b]]; });
  // Whether segment j meets vertex i there (the segments that meet at i are
  // its own).
  auto apart = [&](std::uint32_t i, std::uint32_t j) {
    const bool atStart = i == 0 && !raw.closed;
    const bool atEnd = i + 1 == n && !raw.closed;
    const std::size_t before = atStart ? segments : prevIndex(i, n);
    const std::size_t after = atEnd ? segments : i;
    return j != before && j != after;
  };
  struct Touch {
    std::uint32_t segment;
    Point2 at;
    std::uint32_t seen;  // visiting order
  };
  std::vector<Touch> touches;
  std::vector<std::uint32_t> stack;
  for (const std::uint32_t g : places) {
    const std::uint32_t* vertex = order.data() + begins[g];
    const std::uint32_t count = ends[g] - begins[g];
    const Point2 v = position(raw.vertices[vertex[0]]);
    touches.clear();
    visitBox(rawIndex, boxAround(v, reach), stack, [&](std::uint32_t j) {
      Point2 q;
      if (touchesWithin(raw.vertices[j], segmentEnd(raw, j), v, reach, q)) {
        chargeGrowth(touches);
        touches.push_back(Touch{j, q, static_cast<std::uint32_t>(touches.size())});
      }
      return true;
    });
    if (touches.empty()) continue;
    // A segment meets at most two vertices: one of the first three is apart.
    auto anyApart = [&](std::uint32_t j) {
      for (std::uint32_t k = 0; k < std::min<std::uint32_t>(count, 3); ++k) {
        if (apart(vertex[k], j)) return true;
      }
      return false;
    };
    for (const Touch& t : touches) {
      if (!anyApart(t.segment)) continue;
      addCutPoint(cuts, raw, t.segment, t.at);
      dropIfRepeated(raw, last, cuts);
    }
    // The touches by nearest point, each point's first seen first.
    std::stable_sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) {
      const auto ka = std::make_pair(std::bit_cast<std::uint64_t>(a.at.x), std::bit_cast<std::uint64_t>(a.at.y));
      const auto kb = std::make_pair(std::bit_cast<std::uint64_t>(b.at.x), std::bit_cast<std::uint64_t>(b.at.y));
      return ka < kb;
    });
    struct Group {
      std::uint32_t begin;
      std::uint32_t end;
    };
    std::vector<Group> groups;
    for (std::uint32_t k = 0; k < touches.size();) {
      std::uint32_t e = k + 1;
      while (e < touches.size() && sameBits(touches[e].at.x, touches[k].at.x) &&
             sameBits(touches[e].at.y, touches[k].at.y)) {
        ++e;
      }
      groups.push_back(Group{k, e});
      k = e;
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const Group& a, const Group& b) { return touches[a.begin].seen < touches[b.begin].seen; });
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t i = vertex[k];
      const bool atEnd = i + 1 == n && !raw.closed;
      const std::uint32_t own = atEnd ? i - 1 : i;
      for (const Group& grp : groups) {
        // At most two segments of a group meet vertex i.
        bool met = false;
        for (std::uint32_t t = grp.begin; t < std::min(grp.end, grp.begin + 3) && !met; ++t) {
          met = apart(i, touches[t].segment);
        }
        if (!met) continue;
        addCutPoint(cuts, raw, own, touches[grp.begin].at);
        cuts.back().onRaw = position(raw.vertices[i]);
        cuts.back().along = cutOrderKey(raw.vertices[own], segmentEnd(raw, own), cuts.back().onRaw);
        dropIfRepeated(raw, last, cuts);
      }
    }
  }
  return true;
}

}  // namespace

void appendNearVertexCuts(const Polyline& raw, const SpatialIndex& rawIndex, double tolerance,
                          std::vector<CutPoint>& cuts, bool byPlaces) {
  const std::size_t n = raw.vertices.size();
  const std::size_t segments = segmentCount(raw);
  if (segments < 3) return;
  const double reach = kNearVertexInTolerances * tolerance;
  const double tol2 = reach * reach;
  // The vertices are looked up in runs of consecutive ones, one index query
  // for each run's box: the raw offset runs on from vertex to vertex, so a
  // run's neighbours are mostly the same segments.
  constexpr std::size_t kRun = 8;
  // A vertex within the reach of a segment, and its two cuts.
  struct Touch {
    std::uint32_t vertex;
    CutPoint onSegment;
    CutPoint onOwn;
  };
  // A vertex that lies on many collinear lines cuts each of them at one
  // point many times over, and is cut as many times at one point itself:
  // the copies are left out (on several threads, by dropRepeatedCuts).
  const std::size_t chunks = chunkCount(n);
  LastCuts last;
  if (byPlaces || chunks == 1) last = lastCutsOfLines(raw, cuts);
  if (byPlaces && appendNearPlaceCuts(raw, rawIndex, reach, last, cuts)) return;
  const HeldBoxes held = heldBoxes(rawIndex, segments, reach);
  const WideArcFamilies wide = wideArcFamilies(raw, rawIndex, held, reach);
  // The touches of the vertices first to first + kRun, by vertex.
  auto gatherRunTouches = [&](std::size_t first, std::vector<std::uint32_t>& stack, std::vector<Touch>& touches) {
    const std::size_t end = std::min(n, first + kRun);
    const std::size_t from = touches.size();
    const double inf = std::numeric_limits<double>::infinity();
    BoundingBox box{inf, inf, -inf, -inf};
    // The run's vertices that lie on a held stretch, in order, each with
    // the segments that meet there: asked once here, not for every segment
    // the query visits.
    struct RunVertex {
      std::size_t i;
      std::size_t before;
      std::size_t after;
      Point2 v;
    };
    RunVertex heldHere[kRun];
    std::size_t heldCount = 0;
    for (std::size_t i = first; i < end; ++i) {
      if (!held.vertexHeld(raw, i)) continue;
      const BulgeVertex& v = raw.vertices[i];
      box.minX = std::min(box.minX, v.x - reach);
      box.minY = std::min(box.minY, v.y - reach);
      box.maxX = std::max(box.maxX, v.x + reach);
      box.maxY = std::max(box.maxY, v.y + reach);
      const bool atStart = i == 0 && !raw.closed;
      const bool atEnd = i + 1 == n && !raw.closed;
      heldHere[heldCount++] = RunVertex{i, atStart ? segments : prevIndex(i, n), atEnd ? segments : i, position(v)};
    }
    if (!(box.minX <= box.maxX)) return;  // no vertex of the run lies on a held stretch
    // Segment j against the run's held vertices hFrom to hTo.
    auto tryPair = [&](std::uint32_t j, std::size_t hFrom, std::size_t hTo) {
      const BulgeVertex& s = raw.vertices[j];
      const BulgeVertex& e = segmentEnd(raw, j);
      // Every point of the segment lies within half its chord times
      // max(1, |bulge|) of the chord's middle (its sagitta is |bulge| times
      // half the chord): vertices farther than that plus the reach are
      // passed over without the closest point.
      // The bound and the ring are worked out for the first vertex that
      // needs them: most segments the query visits are near no vertex.
      const Point2 middle{0.5 * (s.x + e.x), 0.5 * (s.y + e.y)};
      double bound = -1.0;
      bool ringMade = false;
      ArcRing ring;
      for (std::size_t h = hFrom; h < hTo; ++h) {
        const std::size_t i = heldHere[h].i;
        if (j == heldHere[h].before || j == heldHere[h].after) continue;
        const Point2 v = heldHere[h].v;
        if (!held.near(j, v)) continue;
        if (bound < 0.0) {
          const double half = 0.5 * std::sqrt(distanceSquared(position(s), position(e)));
          bound = half * std::max(1.0, std::abs(s.bulge)) * (1.0 + 1e-9) + reach;
        }
        if (!(distanceSquared(v, middle) <= bound * bound)) continue;
        if (!ringMade) {
          ring = arcRing(s, e, reach);
          ringMade = true;
        }
        if (ring.outside(v)) continue;
        const bool atEnd = i + 1 == n && !raw.closed;
        Point2 q = closestPointOnSegment(s, e, v);
        if (!(distanceSquared(q, v) <= tol2)) continue;
        // Both cuts at the nearest point, so that they are one node whatever
        // the merging distance; the vertex's own pieces move there by at
        // most the reach. The vertex is cut on the segment it starts (the
        // last one's segment for the end of an open raw offset).
        const std::uint32_t own = static_cast<std::uint32_t>(atEnd ? i - 1 : i);
        Touch t{static_cast<std::uint32_t>(i), makeCutPoint(raw, j, q), makeCutPoint(raw, own, q)};
        t.onOwn.onRaw = v;
        t.onOwn.along = cutOrderKey(raw.vertices[own], segmentEnd(raw, own), v);
        chargeGrowth(touches);
        touches.push_back(t);
      }
    };
    if (!wide.active) {
      visitBox(rawIndex, box, stack, [&](std::uint32_t j) {
        tryPair(j, 0, heldCount);
        return true;
      });
      // By vertex, each vertex's segments in the order the index gives them.
      std::stable_sort(touches.begin() + static_cast<std::ptrdiff_t>(from), touches.end(),
                       [](const Touch& a, const Touch& b) { return a.vertex < b.vertex; });
      return;
    }
    visitBox(wide.rest, box, stack, [&](std::uint32_t item) {
      tryPair(wide.restSegment[item], 0, heldCount);
      return true;
    });
    // The family members the run's box query would visit (their boxes
    // overlap it) whose circles pass near a vertex.
    for (std::size_t h = 0; h < heldCount; ++h) {
      const Point2 v = heldHere[h].v;
      for (const WideArcFamilies::Family& f : wide.families) {
        const double d = std::sqrt(distanceSquared(v, f.centre));
        const double margin = wide.spread + reach + 1e-8 * (d + wide.radii[f.end - 1]);
        const auto radii = wide.radii.begin();
        const auto lo = std::lower_bound(radii + f.begin, radii + f.end, d - margin);
        const auto hi = std::upper_bound(lo, radii + f.end, d + margin);
        for (auto k = lo; k != hi; ++k) {
          const std::uint32_t j = wide.members[static_cast<std::size_t>(k - radii)];
          const BoundingBox& b = held.boxes[j];
          const double stored[4] = {b.minX, b.minY, b.maxX, b.maxY};
          if (!boxOverlaps(stored, box.minX, box.minY, box.maxX, box.maxY)) continue;
          tryPair(j, h, h + 1);
        }
      }
    }
    // By vertex, each vertex's segments in the order the crossing index
    // would give them.
    std::stable_sort(touches.begin() + static_cast<std::ptrdiff_t>(from), touches.end(),
                     [&](const Touch& a, const Touch& b) {
                       if (a.vertex != b.vertex) return a.vertex < b.vertex;
                       return wide.rank[a.onSegment.segment] < wide.rank[b.onSegment.segment];
                     });
  };
  const std::size_t runs = (n + kRun - 1) / kRun;
  if (chunks == 1) {
    std::vector<std::uint32_t> stack;
    std::vector<Touch> touches;
    for (std::size_t r = 0; r < runs; ++r) {
      gatherRunTouches(r * kRun, stack, touches);
      for (const Touch& t : touches) {
        chargeGrowth(cuts);
        cuts.push_back(t.onSegment);
        dropIfRepeated(raw, last, cuts);
        chargeGrowth(cuts);
        cuts.push_back(t.onOwn);
        dropIfRepeated(raw, last, cuts);
      }
      touches.clear();
    }
    return;
  }
  // The touches are found side by side and their cuts added in vertex order
  // after, as one thread adds them run by run; then the copies among them
  // are dropped.
  std::vector<std::vector<Touch>> parts(chunks);
  forEachChunk(
      runs,
      [&](std::size_t from, std::size_t to, std::size_t chunk) {
        std::vector<std::uint32_t> stack;
        for (std::size_t r = from; r < to; ++r) gatherRunTouches(r * kRun, stack, parts[chunk]);
      },
      chunks);
  const std::size_t before = cuts.size();
  std::vector<std::size_t> at(chunks + 1, before);
  for (std::size_t c = 0; c < chunks; ++c) at[c + 1] = at[c] + 2 * parts[c].size();
  chargeReserve(cuts, at[chunks]);
  cuts.resize(at[chunks]);
  parallelFor(chunks, [&](std::size_t c) {
    std::size_t k = at[c];
    for (const Touch& t : parts[c]) {
      cuts[k++] = t.onSegment;
      cuts[k++] = t.onOwn;
    }
    std::vector<Touch>().swap(parts[c]);
  });
  dropRepeatedCuts(raw, before, cuts);
}

namespace {

// Whether |distance| is a good share (a sixty-fourth or more) of the size of
// source's first segments' span, which stands for the drawing's.
bool deepOffset(const Polyline& source, double distance) {
  const std::vector<BulgeVertex>& v = source.vertices;
  if (v.size() < 2) return false;
  double minX = v[0].x;
  double minY = v[0].y;
  double maxX = v[0].x;
  double maxY = v[0].y;
  for (const BulgeVertex& x : v) {
    minX = std::min(minX, x.x);
    minY = std::min(minY, x.y);
    maxX = std::max(maxX, x.x);
    maxY = std::max(maxY, x.y);
  }
  return 64.0 * std::abs(distance) > std::max(maxX - minX, maxY - minY);
}

// Drops the crossings that lie on a pruned stretch of either of their
// segments: outside the box the crossing index keeps for it. Two segments
// whose kept boxes overlap are tested whole, and where long segments fan
// out from one place (the sides of petals about one centre) their boxes
// overlap far from the place they cross, which lies deep inside the
// distance: about n^2 crossings that cut nothing a kept piece ends at.
void dropCrossingsOnPrunedStretches(const Polyline& raw, const SpatialIndex& crossingIndex,
                                    std::vector<IntersectionRecord>& records) {
  const std::size_t count = segmentCount(raw);
  if (records.empty() || count == 0) return;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<BoundingBox> kept(count, BoundingBox{inf, inf, -inf, -inf});
  chargeReserve(kept, count);
  for (std::uint32_t p = 0; p < crossingIndex.numItems; ++p) {
    const std::uint32_t i = crossingIndex.indices[p];
    const double* b = crossingIndex.boxes.data() + 4 * static_cast<std::size_t>(p);
    if (i < count) kept[i] = BoundingBox{b[0], b[1], b[2], b[3]};
  }
  // A crossing is accepted within the tolerance of both segments: room for
  // that and more.
  const double w = 4.0 * pointTolerance() + 16.0 * zeroTolerance();
  const auto onKept = [&](std::uint32_t i, Point2 q) {
    if (i >= count) return true;
    const BoundingBox& b = kept[i];
    return !(q.x < b.minX - w || q.x > b.maxX + w || q.y < b.minY - w || q.y > b.maxY + w);
  };
  std::size_t out = 0;
  for (const IntersectionRecord& r : records) {
    if (onKept(r.firstSegment, r.point) && onKept(r.secondSegment, r.point)) records[out++] = r;
  }
  records.resize(out);
}

// The radius of a disc about centre every point of which lies within reach
// of the source, from its straight segments that start or end within slack
// of the centre (rays out of it): a point at r from the centre lies at most
// r sin(g / 2) from the line of the nearest ray, g the widest angle between
// neighbouring rays, and beside it while r stays within the shortest ray.
// 0 when the rays leave a quarter turn or more open.
double deepRadiusAboutCentre(const Polyline& source, Point2 centre, double slack, double reach) {
  const std::size_t count = segmentCount(source);
  if (!(slack >= 0.0) || !(reach > 2.0 * slack)) return 0.0;
  std::vector<double> angles;
  double shortest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < count; ++i) {
    const BulgeVertex& s = source.vertices[i];
    const BulgeVertex& e = segmentEnd(source, i);
    if (s.bulge != 0.0) continue;
    const Point2 a = position(s);
    const Point2 b = position(e);
    const bool fromA = pointDistance(a, centre) <= slack;
    const bool fromB = pointDistance(b, centre) <= slack;
    if (fromA == fromB) continue;
    const Point2 u = fromA ? Point2{b.x - a.x, b.y - a.y} : Point2{a.x - b.x, a.y - b.y};
    shortest = std::min(shortest, vectorLength(u));
    chargeGrowth(angles);
    angles.push_back(std::atan2(u.y, u.x));
  }
  if (angles.size() < 8) return 0.0;
  std::sort(angles.begin(), angles.end());
  double widest = angles.front() + 2.0 * kPi - angles.back();
  for (std::size_t k = 1; k < angles.size(); ++k) widest = std::max(widest, angles[k] - angles[k - 1]);
  if (!(widest < 0.5 * kPi) || !std::isfinite(shortest)) return 0.0;
  // Room for rounding in the angles and the distances.
  const double r = (reach - 2.0 * slack) / (std::sin(0.5 * widest) * (1.0 + 1e-9) + 1e-12);
  return std::max(0.0, std::min(r, shortest - slack) * (1.0 - 1e-9));
}

// Drops the records nearer the centre than radius.
void dropRecordsNear(Point2 centre, double radius, std::vector<IntersectionRecord>& records) {
  std::size_t out = 0;
  for (const IntersectionRecord& r : records) {
    if (!(pointDistance(r.point, centre) < radius)) records[out++] = r;
  }
  records.resize(out);
}

}  // namespace

std::vector<OffsetSlice> sliceAtIntersections(const Polyline& source, const Polyline& rawOffset, double distance,
                                              const KiteSet* kites) {
  std::vector<OffsetSlice> slices;
  if (rawOffset.vertices.size() < 2) return slices;
  const SourceQueries queries(source);
  ClearanceSource clearance{source,           queries.index,     distance,       kites,
                            &queries.circles, &queries.families, &queries.pencil};
  // Deep offsets ask about points far inside a round drawing, at about the
  // distance of much of it; shallow ones ask near the drawing, where a hole
  // about its middle tells nothing and costs a pass over it.
  ArcCircle hole;
  if (deepOffset(source, distance)) {
    hole = sourceHole(source);
    if (hole.radius > 0.0) clearance.hole = &hole;
  }
  bool pruned = false;
  SpatialIndex rawIndex = buildCrossingIndex(clearance, rawOffset, pruned);
  if (pruned && rawIndex.numItems == 0) return slices;  // all of it lies inside the distance
  std::vector<IntersectionRecord> records;
  const bool once = cutsOncePerPlace(kites);
  // Where the source's rays fill a disc about the pencil's centre, every
  // crossing in it lies inside the distance and cuts no kept piece: with
  // sharp corners the moved sides meet at spikes reaching across the centre,
  // and all of them cross each other there.
  double deep = 0.0;
  if (!queries.pencil.empty()) {
    const double tol = offsetTolerance();
    const double reach = std::abs(distance) - tol - kPruneMarginInTolerances * std::max(tol, joinTolerance());
    deep = deepRadiusAboutCentre(source, queries.pencil.centre, queries.pencil.slack, reach);
  }
  auto searchWith = [&](bool keptOnly, double deepWithin) {
    // The sides of the source's pencil, moved by the distance, pass about
    // that far from its centre; with keptOnly, of their crossings only those
    // on kept stretches stay (dropCrossingsOnPrunedStretches, same slack).
    const CentreHint hint{queries.pencil.centre, std::abs(distance) + queries.pencil.slack, keptOnly,
                          4.0 * pointTolerance() + 16.0 * zeroTolerance(), deepWithin};
    if (once && !queries.pencil.empty()) {
      findSelfCutsAboutCentre(rawOffset, rawIndex, hint, records);
    } else if (once) {
      findSelfCuts(rawOffset, rawIndex, records);
    } else if (deepWithin > 0.0) {
      findSelfIntersectionsAboutCentre(rawOffset, rawIndex, hint, records);
    } else {
      findSelfIntersections(rawOffset, rawIndex, records);
    }
  };
  auto search = [&](bool keptOnly) {
    searchWith(keptOnly, deep);
    if (!(deep > 0.0)) return;
    dropRecordsNear(queries.pencil.centre, deep, records);
    if (records.empty()) {
      // Judged as before, from all the crossings.
      deep = 0.0;
      searchWith(keptOnly, 0.0);
    }
  };
  search(pruned);
  if (pruned) dropCrossingsOnPrunedStretches(rawOffset, rawIndex, records);
  if (pruned && records.empty()) {
    // Nothing crosses outside the pruned stretches: the whole raw offset is
    // judged as it would be unpruned, from all its crossings.
    rawIndex = buildSegmentIndex(rawOffset);
    search(false);
  }
  // Every crossing cuts both of its segments.
  std::vector<CutPoint> cuts;
  chargeReserve(cuts, 2 * records.size());
  if (chunkCount(records.size()) > 1) {
    cuts.resize(2 * records.size());
    forEachChunk(records.size(), [&](std::size_t from, std::size_t to, std::size_t) {
      for (std::size_t i = from; i < to; ++i) {
        const IntersectionRecord& r = records[i];
        cuts[2 * i] = makeCutPoint(rawOffset, r.firstSegment, r.point);
        cuts[2 * i + 1] = makeCutPoint(rawOffset, r.secondSegment, r.point);
      }
    });
  } else {
    cuts.reserve(2 * records.size());
    for (const IntersectionRecord& r : records) {
      addCutPoint(cuts, rawOffset, r.firstSegment, r.point);
      addCutPoint(cuts, rawOffset, r.secondSegment, r.point);
    }
  }
  // Near touches matter only between crossings: a raw offset that nowhere
  // crosses itself is one loop whatever touches it has within the tolerance.
  if (!cuts.empty()) appendNearVertexCuts(rawOffset, rawIndex, joinTolerance(), cuts, once);
  if (cuts.empty()) {
    appendWholeRawOffset(clearance, rawOffset, slices);
    return slices;
  }
  appendCutPieces(clearance, rawOffset, cuts, slices);
  return slices;
}

}  // namespace polyarc
