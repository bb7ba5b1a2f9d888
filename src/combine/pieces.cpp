// Pieces of the boundaries between nodes, and where they lie. Cut points are
// ordered along their boundary by segment and by where they lie on it; a
// piece runs along the boundary's own geometry from its cut point at one node
// to its cut point at the next, so pieces that meet at a node end and start
// within the node's spread of each other.
#include "combine/pieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "combine/combine.h"
#include "combine/crossing_steps.h"
#include "geometry/cut_order.h"
#include "geometry/measures.h"
#include "geometry/memory_budget.h"
#include "geometry/parallel.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// Where on a boundary a cut point lies.
struct Occurrence {
  std::uint32_t segment = 0;
  double along = 0.0;
  std::uint32_t cut = 0;
};

// The fractions of a piece's length where it is probed, middle first: a point
// well inside the piece, never one of its ends.
constexpr double kProbes[] = {0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875};

double pieceLength(PiecePath path) {
  double length = 0.0;
  for (std::size_t i = 0; i + 1 < path.size; ++i) length += segmentLength(path[i], path[i + 1]);
  return length;
}

// Pieces whose ends lie farther apart than this many tolerances (and node
// spreads) are never short, so their length is not measured.
constexpr double kMeasuredWithin = 8.0;

// Cut points usually come in order along the input already, or in two runs
// (the closing segment's first): those are kept or merged, which gives the
// stable sort's order at the cost of one pass.
void sortAlong(std::vector<Occurrence>& occ) {
  const auto less = [](const Occurrence& x, const Occurrence& y) {
    if (x.segment != y.segment) return x.segment < y.segment;
    return lessNanLast(x.along, y.along);
  };
  std::size_t runs = 1;
  std::size_t secondRun = 0;
  for (std::size_t i = 1; i < occ.size() && runs <= 2; ++i) {
    if (!less(occ[i], occ[i - 1])) continue;
    ++runs;
    secondRun = i;
  }
  if (runs == 1) return;
  if (runs == 2) {
    std::inplace_merge(occ.begin(), occ.begin() + static_cast<std::ptrdiff_t>(secondRun), occ.end(), less);
    return;
  }
  parallelStableSort(occ, less);
}

std::vector<Occurrence> occurrencesOnLoop(const Polyline& p, std::uint32_t loop,
                                          const std::vector<std::uint32_t>& cutsOnLoop,
                                          const std::vector<ContactPoint>& cuts) {
  const std::vector<BulgeVertex>& v = p.vertices;
  std::vector<Occurrence> occ;
  chargeReserve(occ, cutsOnLoop.size());
  occ.reserve(cutsOnLoop.size());
  auto add = [&](std::uint32_t segment, std::uint32_t k) {
    if (segment >= v.size()) return;
    occ.push_back(Occurrence{segment, cutOrderKey(v[segment], segmentEnd(p, segment), cuts[k].point), k});
  };
  for (std::uint32_t k : cutsOnLoop) {
    if (cuts[k].loopA == loop) add(cuts[k].segmentA, k);
    // A crossing of the loop with itself lies on it twice.
    if (cuts[k].loopB == loop) add(cuts[k].segmentB, k);
  }
  sortAlong(occ);
  return occ;
}

// The second half of a segment of the boundary split at a cut point, kept
// from the piece that ends there for the piece that starts there: the same
// split of the same segment at the same point.
struct SplitAtCut {
  bool valid = false;
  std::uint32_t segment = 0;
  Point2 point;
  BulgeVertex secondPieceStart;
};

bool sameBits(const BulgeVertex& x, const BulgeVertex& y) { return std::memcmp(&x, &y, sizeof(BulgeVertex)) == 0; }

// The most vertices appendPathBetween may write for a piece from a cut point
// on fromSegment to one on toSegment (of n segments).
std::size_t mostVerticesBetween(std::size_t fromSegment, std::size_t toSegment, std::size_t n, bool direct) {
  if (direct) return 2;
  const std::size_t between = toSegment >= fromSegment ? toSegment - fromSegment : toSegment + n - fromSegment;
  return (between == 0 ? n : between) + 2;
}

// As addOrReplaceVertex, on the path that runs from out[start] to the end.
void addOrReplace(std::vector<BulgeVertex>& out, std::size_t start, const BulgeVertex& v, double eps) {
  if (out.size() > start && nearlyEqual(out.back(), v, eps)) {
    out.back().bulge = v.bulge;
    return;
  }
  out.push_back(v);
}

// Appends to out the boundary's own geometry from the cut point of `from` to
// that of `to`; direct when both lie on one segment with `to` after `from`.
// split holds the split at `from` when the piece before found it, and on
// return the split at `to` when this piece found it.
void appendPathBetween(const Polyline& p, Point2 from, std::uint32_t fromSegment, Point2 to, std::uint32_t toSegment,
                       bool direct, SplitAtCut& split, std::vector<BulgeVertex>& out) {
  const std::vector<BulgeVertex>& v = p.vertices;
  const std::size_t n = v.size();
  const double pointTol = pointTolerance();
  const std::size_t start = out.size();
  const bool known =
      split.valid && split.segment == fromSegment && std::memcmp(&split.point, &from, sizeof(Point2)) == 0;
  const BulgeVertex first =
      known ? split.secondPieceStart : splitSegment(v[fromSegment], segmentEnd(p, fromSegment), from).secondPieceStart;
  split.valid = false;
  if (direct) {
    const SegmentSplit r = splitSegment(first, segmentEnd(p, fromSegment), to);
    out.push_back(r.firstPieceStart);
    out.push_back(makeVertex(to, 0.0));
    return;
  }
  // Its two cut points and the vertices from the one after fromSegment's
  // start to toSegment's (round the whole loop when they are one segment).
  out.push_back(first);
  std::size_t j = nextIndex(std::size_t{fromSegment}, n);
  for (;;) {
    addOrReplace(out, start, v[j], pointTol);
    if (j == toSegment) break;
    j = nextIndex(j, n);
  }
  BulgeVertex& end = out.back();
  // Unless the last vertex was merged into the one before, this is the split
  // the next piece starts with.
  const bool reusable = sameBits(end, v[j]);
  const SegmentSplit r = splitSegment(end, v[nextIndex(j, n)], to);
  end = r.firstPieceStart;
  if (reusable) split = SplitAtCut{true, toSegment, to, r.secondPieceStart};
  addOrReplace(out, start, makeVertex(to, 0.0), pointTol);
}

}  // namespace

double closedArea(PiecePath path) {
  Polyline loop;
  loop.closed = true;
  loop.vertices.assign(path.begin(), path.size >= 2 ? path.end() - 1 : path.end());
  return signedArea(loop);
}

namespace {

// Distance from p to the nearest segment of the path, stopping early once
// one lies within reach.
double distanceToPath(PiecePath v, Point2 p, double reach) {
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < v.size; ++i) {
    const double d = std::sqrt(distanceSquared(p, closestPointOnSegment(v[i], v[i + 1], p)));
    if (d < best) best = d;
    if (best <= reach) break;
  }
  return best;
}

}  // namespace

bool sameStretch(const BoundaryPiece& x, const BoundaryPiece& y, double reach) {
  for (double f : kProbes) {
    if (!(distanceToPath(y.path, pointAtFraction(x.path, f), reach) <= reach)) return false;
    if (!(distanceToPath(x.path, pointAtFraction(y.path, f), reach) <= reach)) return false;
  }
  return true;
}

std::uint64_t nodePairKey(const BoundaryPiece& piece) {
  const std::uint64_t lo = std::min(piece.startNode, piece.endNode);
  const std::uint64_t hi = std::max(piece.startNode, piece.endNode);
  return (hi << 32) | lo;
}

namespace {

// Where the probes of one piece found the other boundary: the first clear
// probe, else the clearest, with the winding number of the other input there
// when the probes read it.
struct Probe {
  bool clear = false;
  Point2 point;
  bool hasWinding = false;
  int winding = 0;
};

// Where each item lies in the index's item order; empty without an index or
// when its items are not the numbers 0 .. numItems - 1 once each.
std::vector<std::uint32_t> itemPositions(const SpatialIndex* index) {
  std::vector<std::uint32_t> rank;
  if (index == nullptr) return rank;
  const std::uint32_t items = index->numItems;
  chargeReserve(rank, items);
  rank.assign(items, ~std::uint32_t{0});
  for (std::uint32_t p = 0; p < items; ++p) {
    const std::uint32_t v = index->indices[p];
    if (v >= items || rank[v] != ~std::uint32_t{0}) return {};
    rank[v] = p;
  }
  return rank;
}

double largestExtent(const SpatialIndex& index) {
  return std::max(std::max(std::fabs(index.minX), std::fabs(index.maxX)),
                  std::max(std::fabs(index.minY), std::fabs(index.maxY)));
}

// Clearances from the other input of points along one's own, from the lists
// of the other's segments near each own segment (grown by twice the reach or
// more). A point whose reach lies inside its own segment's box grown by half
// the lists' growth can meet no segment of the other outside that segment's
// list, whichever side's boxes the lists were grown on, as long as that half
// dwarfs the rounding of the coordinates: of the listed segments it meets
// exactly those a query of the other's index would give, so the nearest
// distance is clearance()'s. Any other point asks the index.
class NearClearance {
 public:
  NearClearance(const PieceSet& own, IndexedInput other, double reach, const std::vector<std::uint32_t>& ownRank,
                const std::vector<std::uint32_t>& otherRank)
      : own_(own.input), other_(other), near_(own.nearOther), ownRank_(ownRank), otherRank_(otherRank), reach_(reach) {
    if (near_ == nullptr || own_.index == nullptr || other_.index == nullptr || ownRank.empty() || otherRank.empty() ||
        near_->start.size() != ownRank.size() + 1) {
      return;
    }
    half_ = 0.5 * near_->reach;
    const double largest = std::max(largestExtent(*own_.index), largestExtent(*other_.index)) + near_->reach;
    usable_ = half_ >= 2.0 * reach && half_ > 64.0 * std::numeric_limits<double>::epsilon() * largest &&
              std::isfinite(largest);
  }

  double reach() const { return reach_; }

  // clearance() of p, a point of own segment ownSegment (or close to it).
  double at(Point2 p, std::size_t ownSegment, std::vector<std::uint32_t>& stack) const {
    if (!usable_ || ownSegment >= ownRank_.size()) return clearance(other_, p, reach_, stack);
    const std::uint32_t first = near_->start[ownSegment];
    const std::uint32_t last = near_->start[ownSegment + 1];
    // A long segment near many (a strip across a comb's teeth) asks the
    // index, which finds the few near the point at once.
    if (last - first > kLongestList) return clearance(other_, p, reach_, stack);
    const BoundingBox q = boxAround(p, reach_);
    // The index holds segmentBounds of each segment: worked out afresh, it
    // costs less than a read from the index's order.
    const Polyline& ownLine = own_.polyline;
    const BoundingBox ob = segmentBounds(ownLine.vertices[ownSegment], segmentEnd(ownLine, ownSegment));
    const double own[4] = {ob.minX, ob.minY, ob.maxX, ob.maxY};
    if (!(own[0] - half_ <= q.minX && own[1] - half_ <= q.minY && q.maxX <= own[2] + half_ &&
          q.maxY <= own[3] + half_)) {
      return clearance(other_, p, reach_, stack);
    }
    const Polyline& poly = other_.polyline;
    const std::size_t n = poly.vertices.size();
    const double* boxes = other_.index->boxes.data();
    double best = reach_;
    for (std::uint32_t k = first; k < last; ++k) {
      const std::uint32_t i = near_->items[k];
      if (i >= otherRank_.size() || i >= n) continue;
      if (!boxOverlaps(boxes + 4 * static_cast<std::size_t>(otherRank_[i]), q.minX, q.minY, q.maxX, q.maxY)) continue;
      const double d = std::sqrt(distanceSquared(p, closestPointOnSegment(poly.vertices[i], segmentEnd(poly, i), p)));
      if (d < best) best = d;
    }
    return best;
  }

 private:
  static constexpr std::uint32_t kLongestList = 32;

  IndexedInput own_;
  IndexedInput other_;
  const NearSegments* near_;
  const std::vector<std::uint32_t>& ownRank_;
  const std::vector<std::uint32_t>& otherRank_;
  double reach_;
  double half_ = 0.0;
  bool usable_ = false;
};

// The own segment that the point at fraction f of a piece's path lies on,
// as far as the path follows its input's vertices (a guess the caller
// checks): pointAtFraction's path segment, counted from the piece's first
// segment, or back from its last for a reversed piece.
std::size_t ownSegmentAt(const BoundaryPiece& piece, double f, bool reversed, std::size_t vertexCount) {
  const std::size_t n = piece.path.size;
  if (n < 2 || vertexCount == 0) return 0;
  const double t = std::clamp(f, 0.0, 1.0) * static_cast<double>(n - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(t), n - 2);
  return (piece.segment + (reversed ? n - 2 - i : i)) % vertexCount;
}

struct Locator {
  IndexedInput other;
  double reach;
  const NearClearance& near;
  bool reversed;         // the pieces run against their input
  std::size_t ownCount;  // the input's vertex count
  std::vector<std::uint32_t> hits;
  std::vector<std::uint32_t> stack;

  // The winding number of the other input around p, from what its index
  // holds along the shortest axis ray from p.
  int winding(Point2 p) {
    if (other.index == nullptr) return windingNumber(other.polyline, p);
    return windingThroughIndex(other.polyline, *other.index, p, hits, stack);
  }

  // The first probe point farther than reach from the other boundary, else
  // the clearest. With withWinding (and an index) each probe reads the
  // winding number in the same query as its clearance.
  Probe probe(const BoundaryPiece& piece, bool withWinding) {
    const bool both = withWinding && other.index != nullptr;
    Probe result;
    double best = -1.0;
    for (double f : kProbes) {
      const Point2 p = pointAtFraction(piece.path, f);
      WindingAndClearance seen{0, 0.0};
      if (both) {
        seen = windingAndClearanceThroughIndex(other.polyline, *other.index, p, reach, hits, stack);
      } else {
        seen.clearance = near.at(p, ownSegmentAt(piece, f, reversed, ownCount), stack);
      }
      if (seen.clearance >= reach) return Probe{true, p, both, seen.winding};
      if (seen.clearance > best) {
        best = seen.clearance;
        result.point = p;
        result.hasWinding = both;
        result.winding = seen.winding;
      }
    }
    return result;
  }
};

// What carries inside/outside from one piece to the next along an input:
// the cut points with their nodes, which of them end shared spans, how many
// cut points each node holds, and the steps found so far.
struct Carrier {
  const PieceSet& a;
  const PieceSet& b;
  const std::vector<ContactPoint>& cuts;
  const ContactNodes& nodes;
  std::vector<std::uint32_t> cutsInNode;
  std::vector<bool> endsSpan;
  bool enabled;
  double tolerance;
  std::vector<std::int8_t> stepOfA;  // per node: A's step, or kUnknownStep

  static constexpr std::int8_t kUnknownStep = 2;

  // A's step at a node whose cut points lie at positions first..last along
  // own (all of them: the pieces between were dropped as the node itself).
  void find(std::uint32_t node, const std::vector<std::uint32_t>& cutAtPosition, std::uint32_t first,
            std::uint32_t last) {
    stepOfA[node] = 0;
    NodeCut found[2];
    std::size_t count = 0;
    for (std::uint32_t pos = first; pos <= last; ++pos) {
      const std::uint32_t cut = cutAtPosition[pos];
      if (count == 2 || endsSpan[cut] || nodes.nodeOfCut[cut] != node) return;
      found[count++] = NodeCut{cuts[cut].segmentA, cuts[cut].segmentB, cuts[cut].point};
    }
    // Half the way to the nearest other cut point next to the node's along
    // either input: the window then holds no other.
    double nearest = INFINITY;
    const Point2 at = nodes.points[node];
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t cut = cutAtPosition[first + k];
      for (const PieceSet* set : {&a, &b}) {
        const std::size_t m = set->cutAtPosition.size();
        const std::uint32_t pos = set->positionOfCut[cut];
        if (pos >= m) return;
        for (const std::size_t nb : {pos + m - 1, std::size_t{pos} + 1}) {
          const std::uint32_t other = set->cutAtPosition[nb % m];
          if (nodes.nodeOfCut[other] != node) nearest = std::min(nearest, distanceSquared(at, cuts[other].point));
        }
      }
    }
    const NodeStep s = nodeStep(a.input.polyline, b.input.polyline, found, count, tolerance, 0.5 * std::sqrt(nearest));
    stepOfA[node] = static_cast<std::int8_t>(s.step);
  }

  // The winding step of the other input from piece `before` to the next
  // piece `piece` of input `set` (A when ownIsA); 0 where it is not
  // certain: a node that is not one crossing or one crossing at a vertex,
  // or the end of a shared span.
  int stepAt(const PieceSet& set, const BoundaryPiece& before, const BoundaryPiece& piece, bool ownIsA) {
    if (!enabled || !(before.position < piece.position)) return 0;
    const std::uint32_t first = before.position + 1;
    const std::uint32_t last = piece.position;
    const std::uint32_t node = nodes.nodeOfCut[set.cutAtPosition[last]];
    if (node >= cutsInNode.size() || cutsInNode[node] != last - first + 1) return 0;
    if (stepOfA[node] == kUnknownStep) find(node, set.cutAtPosition, first, last);
    // Where A crosses B moving to B's left, B crosses A moving to A's right.
    return ownIsA ? stepOfA[node] : -stepOfA[node];
  }
};

// What is kept of a piece's probe: whether a probe point was clear, and the
// side it read (a small record, as there is one for every piece).
struct ProbeOutcome {
  bool clear = false;
  PieceLocation side = PieceLocation::Outside;
};

// The probes of one input's pieces outside the shared spans, each with its
// side. A run of pieces clear of the other input is tested once, at its
// first piece, by the winding number there; each later piece of the run
// takes that number stepped by the certain crossing between it and the one
// before. A piece without a clear probe point, or after a node where the
// step is not certain, is tested afresh.
std::vector<ProbeOutcome> probeInput(const PieceSet& set, const PieceSet& otherSet, const std::vector<bool>& shared,
                                     Carrier& carrier, bool ownIsA, const NearClearance& near) {
  Locator locator{otherSet.input, near.reach(), near, set.reversed, set.input.polyline.vertices.size(), {}, {}};
  const std::vector<BoundaryPiece>& pieces = set.pieces;
  std::vector<ProbeOutcome> probes(pieces.size());
  bool carried = false;  // the previous piece was clear, its winding number known
  int winding = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (shared[k]) {
      carried = false;
      continue;
    }
    const int step = carried ? carrier.stepAt(set, pieces[k - 1], pieces[k], ownIsA) : 0;
    Probe p = locator.probe(pieces[k], step == 0);
    if (step != 0 && p.clear) {
      winding += step;
    } else {
      winding = p.hasWinding ? p.winding : locator.winding(p.point);
    }
    carried = p.clear;
    probes[k] = ProbeOutcome{p.clear, winding != 0 ? PieceLocation::Inside : PieceLocation::Outside};
  }
  return probes;
}

// Marks the pieces of one input that run between the two cut points of a
// shared span: on one segment, between the positions of its cut points along
// the input.
void markSpan(const PieceSet& set, const SharedSpan& span, PieceLocation at, std::vector<PieceLocation>& where,
              std::vector<bool>& shared) {
  const auto [first, last] =
      piecesBetween(set.pieces, set.positionOfCut[span.firstCut], set.positionOfCut[span.secondCut]);
  for (std::size_t k = first; k < last; ++k) {
    where[k] = at;
    shared[k] = true;
  }
}

}  // namespace

std::pair<std::size_t, std::size_t> piecesBetween(const std::vector<BoundaryPiece>& pieces, std::uint32_t p1,
                                                  std::uint32_t p2) {
  if (p1 == kNoPosition || p2 == kNoPosition) return {0, 0};
  const std::uint32_t lo = std::min(p1, p2);
  const std::uint32_t hi = std::max(p1, p2);
  // Pieces are in position order; find the first one at or after lo.
  const auto first =
      std::lower_bound(pieces.begin(), pieces.end(), lo,
                       [](const BoundaryPiece& piece, std::uint32_t pos) { return piece.position < pos; });
  auto last = first;
  while (last != pieces.end() && last->position < hi) ++last;
  return {static_cast<std::size_t>(first - pieces.begin()), static_cast<std::size_t>(last - pieces.begin())};
}

void nodesBetween(const std::vector<std::uint32_t>& cutAtPosition, std::uint32_t p1, std::uint32_t p2,
                  const ContactNodes& nodes, std::vector<std::uint32_t>& out) {
  out.clear();
  if (p1 == kNoPosition || p2 == kNoPosition) return;
  for (std::uint32_t pos = std::min(p1, p2) + 1; pos < std::max(p1, p2); ++pos) {
    out.push_back(nodes.nodeOfCut[cutAtPosition[pos]]);
  }
  std::sort(out.begin(), out.end());
}

Point2 pointOnSegment(const BulgeVertex& s, const BulgeVertex& e, double f) {
  if (isStraightSegment(s, e)) return Point2{s.x + f * (e.x - s.x), s.y + f * (e.y - s.y)};
  const ArcCircle circle = circleOfArc(s, e);
  if (!(circle.radius > 0.0)) return position(s);
  const double angle = vectorAngle(circle.center, position(s)) + f * 4.0 * std::atan(s.bulge);
  return Point2{circle.center.x + circle.radius * std::cos(angle), circle.center.y + circle.radius * std::sin(angle)};
}

Point2 pointAtFraction(PiecePath v, double f) {
  if (v.size < 2) return v.size == 0 ? Point2{} : position(v[0]);
  const double m = static_cast<double>(v.size - 1);
  const double t = std::clamp(f, 0.0, 1.0) * m;
  const std::size_t i = std::min(static_cast<std::size_t>(t), v.size - 2);
  return pointOnSegment(v[i], v[i + 1], t - static_cast<double>(i));
}

double clearance(IndexedInput input, Point2 p, double reach, std::vector<std::uint32_t>& scratch) {
  const Polyline& poly = input.polyline;
  const std::size_t n = poly.vertices.size();
  double best = reach;
  auto visit = [&](std::uint32_t i) {
    if (i >= n) return true;
    const BulgeVertex& s = poly.vertices[i];
    const double d = std::sqrt(distanceSquared(p, closestPointOnSegment(s, segmentEnd(poly, i), p)));
    if (d < best) best = d;
    return true;
  };
  if (input.index == nullptr) {
    for (std::uint32_t i = 0; i < n; ++i) visit(i);
    return best;
  }
  visitBox(*input.index, boxAround(p, reach), scratch, visit);
  return best;
}

namespace {

// Gives the piece from cut point fromCut to toCut its nodes and its length;
// false when it leaves a node and comes straight back to it, being the node
// itself.
bool placePiece(BoundaryPiece& piece, std::uint32_t fromCut, std::uint32_t toCut, const ContactNodes& nodes,
                double tolerance) {
  piece.startNode = nodes.nodeOfCut[fromCut];
  piece.endNode = nodes.nodeOfCut[toCut];
  // Only a piece whose ends lie close together can be short: measure those.
  const double ends = std::sqrt(distanceSquared(position(piece.path.front()), position(piece.path.back())));
  piece.length = ends > kMeasuredWithin * (nodes.spread[piece.startNode] + nodes.spread[piece.endNode] + tolerance)
                     ? ends
                     : pieceLength(piece.path);
  return !(piece.startNode == piece.endNode && !(piece.length > 2.0 * (nodes.spread[piece.startNode] + tolerance)));
}

// The pieces between consecutive occurrences.
BoundaryCut cutAtOccurrences(const Polyline& p, const std::vector<Occurrence>& occ,
                             const std::vector<ContactPoint>& cuts, const ContactNodes& nodes, double tolerance) {
  BoundaryCut out;
  std::vector<BoundaryPiece>& pieces = out.pieces;
  const std::size_t m = occ.size();
  chargeReserve(out.cutAtPosition, m);
  out.cutAtPosition.reserve(m);
  for (std::size_t k = 0; k < m; ++k) out.cutAtPosition.push_back(occ[k].cut);
  chargeReserve(pieces, m);
  pieces.reserve(m);
  // Every path goes into one array, made once at the most it may need, so
  // that the views stay put while it fills.
  std::vector<BulgeVertex>& vertices = out.vertices;
  std::size_t most = 0;
  for (std::size_t k = 0; k < m; ++k) {
    const Occurrence& from = occ[k];
    const Occurrence& to = occ[k + 1 < m ? k + 1 : 0];
    most += mostVerticesBetween(from.segment, to.segment, p.vertices.size(), k + 1 < m && to.segment == from.segment);
  }
  chargeReserve(vertices, most);
  vertices.reserve(most);
  SplitAtCut split;
  for (std::size_t k = 0; k < m; ++k) {
    const Occurrence& from = occ[k];
    const Occurrence& to = occ[k + 1 < m ? k + 1 : 0];
    BoundaryPiece piece;
    piece.segment = from.segment;
    piece.position = static_cast<std::uint32_t>(k);
    const bool direct = k + 1 < m && to.segment == from.segment;
    const std::size_t start = vertices.size();
    appendPathBetween(p, cuts[from.cut].point, from.segment, cuts[to.cut].point, to.segment, direct, split, vertices);
    if (vertices.size() - start < 2) {
      vertices.resize(start);
      vertices.push_back(makeVertex(cuts[from.cut].point, 0.0));
      vertices.push_back(makeVertex(cuts[to.cut].point, 0.0));
    }
    piece.path = PiecePath{vertices.data() + start, vertices.size() - start};
    (placePiece(piece, from.cut, to.cut, nodes, tolerance) ? pieces : out.leftOut).push_back(piece);
  }
  return out;
}

}  // namespace

BoundaryCut cutLoopAtNodes(const Polyline& p, std::uint32_t loop, const std::vector<std::uint32_t>& cutsOnLoop,
                           const std::vector<ContactPoint>& cuts, const ContactNodes& nodes, double tolerance) {
  BoundaryCut out = cutAtOccurrences(p, occurrencesOnLoop(p, loop, cutsOnLoop, cuts), cuts, nodes, tolerance);
  for (BoundaryPiece& piece : out.pieces) piece.loop = loop;
  for (BoundaryPiece& piece : out.leftOut) piece.loop = loop;
  return out;
}

void recutAtJoinedNodes(BoundaryCut& cut, const ContactNodes& nodes, double tolerance) {
  const std::vector<std::uint32_t>& at = cut.cutAtPosition;
  const std::size_t m = at.size();
  std::vector<BoundaryPiece> pieces;
  std::vector<BoundaryPiece> leftOut;
  chargeReserve(pieces, cut.pieces.size() + cut.leftOut.size());
  pieces.reserve(cut.pieces.size() + cut.leftOut.size());
  // Both lists are in position order; merged, they are every piece in turn.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < cut.pieces.size() || j < cut.leftOut.size()) {
    const bool fromKept =
        j == cut.leftOut.size() || (i < cut.pieces.size() && cut.pieces[i].position < cut.leftOut[j].position);
    BoundaryPiece piece = fromKept ? cut.pieces[i++] : cut.leftOut[j++];
    const std::uint32_t k = piece.position;
    (placePiece(piece, at[k], at[k + 1 < m ? k + 1 : 0], nodes, tolerance) ? pieces : leftOut).push_back(piece);
  }
  cut.pieces = std::move(pieces);
  cut.leftOut = std::move(leftOut);
}

void addSpanConflicts(const SharedSpan& span, const std::vector<std::uint32_t>& insideA,
                      const std::vector<std::uint32_t>& insideB, const ContactNodes& nodes, double reach,
                      std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  const double reachSquared = reach * reach;
  const std::uint32_t first = nodes.nodeOfCut[span.firstCut];
  const std::uint32_t second = nodes.nodeOfCut[span.secondCut];
  for (int side = 0; side < 2; ++side) {
    const std::vector<std::uint32_t>& here = side == 0 ? insideA : insideB;
    const std::vector<std::uint32_t>& there = side == 0 ? insideB : insideA;
    for (std::uint32_t node : here) {
      if (node == first || node == second || std::binary_search(there.begin(), there.end(), node)) continue;
      const Point2 p = nodes.points[node];
      const double toFirst = distanceSquared(p, nodes.points[first]);
      const double toSecond = distanceSquared(p, nodes.points[second]);
      const bool nearerFirst = !(toSecond < toFirst);
      // A crossing far inside the span is real (an input that touches
      // itself there); only one beside an end is placed off.
      if (!((nearerFirst ? toFirst : toSecond) <= reachSquared)) continue;
      pairs.emplace_back(node, nearerFirst ? first : second);
    }
  }
}

void reversePiece(BoundaryPiece& piece) {
  std::swap(piece.startNode, piece.endNode);
  const PiecePath v = piece.path;
  const std::size_t n = v.size;
  if (n < 2) return;
  std::reverse(v.begin(), v.end());
  for (std::size_t i = 0; i + 1 < n; ++i) v[i].bulge = -v[i + 1].bulge;
  v[n - 1].bulge = 0.0;
}

PieceLocations locatePieces(const PieceSet& a, const PieceSet& b, const ContactSet& contacts, const ContactNodes& nodes,
                            double tolerance) {
  const std::vector<SharedSpan>& spans = contacts.spans;
  const double reach = 2.0 * tolerance;
  PieceLocations out;
  out.ofA.assign(a.pieces.size(), PieceLocation::Outside);
  out.ofB.assign(b.pieces.size(), PieceLocation::Outside);
  std::vector<bool> sharedA(a.pieces.size(), false);
  std::vector<bool> sharedB(b.pieces.size(), false);
  // B's pieces were turned to run like A when the two turn differently.
  const bool bTurned = b.reversed;
  for (const SharedSpan& span : spans) {
    const PieceLocation at = span.runsWithA != bTurned ? PieceLocation::SharedSame : PieceLocation::SharedOpposite;
    markSpan(a, span, at, out.ofA, sharedA);
    markSpan(b, span, at, out.ofB, sharedB);
  }
  // Steps are carried only where every crossing cuts both inputs and the
  // indexes bound every segment.
  Carrier carrier{a,
                  b,
                  contacts.cuts,
                  nodes,
                  std::vector<std::uint32_t>(nodes.points.size(), 0),
                  std::vector<bool>(contacts.cuts.size(), false),
                  contacts.offSegment == 0 && a.input.index != nullptr && b.input.index != nullptr,
                  tolerance,
                  std::vector<std::int8_t>(nodes.points.size(), Carrier::kUnknownStep)};
  for (std::uint32_t node : nodes.nodeOfCut) {
    if (node < carrier.cutsInNode.size()) ++carrier.cutsInNode[node];
  }
  for (const SharedSpan& span : spans) {
    carrier.endsSpan[span.firstCut] = true;
    carrier.endsSpan[span.secondCut] = true;
  }
  const std::vector<std::uint32_t> rankA = itemPositions(a.input.index);
  const std::vector<std::uint32_t> rankB = itemPositions(b.input.index);
  const std::vector<ProbeOutcome> probesA =
      probeInput(a, b, sharedA, carrier, true, NearClearance(a, b.input, reach, rankA, rankB));
  const std::vector<ProbeOutcome> probesB =
      probeInput(b, a, sharedB, carrier, false, NearClearance(b, a.input, reach, rankB, rankA));
  // Pieces of A and B outside the spans that join the same two nodes with no
  // point clear of the other boundary (where the ends of two spans, or a span
  // and a crossing, lie a little more than the tolerance apart) are shared
  // too, the way their nodes say.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> nearB;
  for (std::uint32_t k = 0; k < b.pieces.size(); ++k) {
    const BoundaryPiece& pb = b.pieces[k];
    if (!sharedB[k] && !probesB[k].clear) nearB[nodePairKey(pb)].push_back(k);
  }
  for (std::size_t k = 0; k < a.pieces.size(); ++k) {
    const BoundaryPiece& pa = a.pieces[k];
    if (sharedA[k] || probesA[k].clear) continue;
    const auto found = nearB.find(nodePairKey(pa));
    if (found == nearB.end()) continue;
    for (std::uint32_t j : found->second) {
      const BoundaryPiece& pb = b.pieces[j];
      if (sharedB[j] || !sameStretch(pa, pb, reach)) continue;
      // Two pieces that leave a node and come back to it (near copies that
      // meet at one point) run the same way when they turn the same way.
      const bool same = pa.startNode != pa.endNode ? pa.startNode == pb.startNode
                                                   : (closedArea(pa.path) < 0.0) == (closedArea(pb.path) < 0.0);
      out.ofA[k] = out.ofB[j] = same ? PieceLocation::SharedSame : PieceLocation::SharedOpposite;
      sharedA[k] = sharedB[j] = true;
      break;
    }
  }
  for (std::size_t k = 0; k < a.pieces.size(); ++k) {
    if (!sharedA[k]) out.ofA[k] = probesA[k].side;
  }
  for (std::size_t k = 0; k < b.pieces.size(); ++k) {
    if (!sharedB[k]) out.ofB[k] = probesB[k].side;
  }
  return out;
}

}  // namespace polyarc
