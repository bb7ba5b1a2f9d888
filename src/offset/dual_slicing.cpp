// Dual slicing of a raw offset against its own crossings, the opposite raw
// offset and, for an open input, the end circles.
#include "offset/dual_slicing.h"

#include <cmath>

#include "geometry/intersect.h"
#include "geometry/intersection_search.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// The piece at the start of an open raw offset: from its vertex 0 up to the
// first cut, appended as the slice with startIndex 0 when it stays clear.
void appendStartPiece(const Polyline& source, const SpatialIndex& sourceIndex, const Polyline& a,
                      const std::vector<CutPoint>& cuts, double distance, std::vector<std::uint32_t>& stack,
                      std::vector<OffsetSlice>& slices) {
  const double tol = offsetTolerance();
  const double pointTol = pointTolerance();
  auto clear = [&](Point2 p) { return pointClearOfSource(sourceIndex, source, p, distance, tol, stack); };
  const std::vector<BulgeVertex>& v = a.vertices;
  const std::size_t n = v.size();
  Polyline c;
  for (std::size_t i = 0, step = 1; i + 1 < n && step <= n; ++i, ++step) {
    std::size_t first = firstCutOf(cuts, static_cast<std::uint32_t>(i));
    if (first < cuts.size()) {
      Point2 q = cuts[first].point;
      if (!clear(q)) return;
      BulgeVertex u = splitSegment(v[i], v[i + 1], q).firstPieceStart;
      BulgeVertex qv = makeVertex(q, 0.0);
      // The cut stretch is tested as a whole; its start vertex is not tested alone.
      if (!clear(segmentMidpoint(u, qv))) return;
      if (segmentCrossesSource(sourceIndex, source, u, qv, stack)) return;
      addOrReplaceVertex(c, u, pointTol);
      addOrReplaceVertex(c, qv, pointTol);
      OffsetSlice slice;
      slice.startIndex = 0;
      slice.polyline = std::move(c);
      slices.push_back(std::move(slice));
      return;
    }
    if (!clear(position(v[i]))) return;
    if (i > 0 && segmentCrossesSource(sourceIndex, source, c.vertices.back(), v[i], stack)) return;
    addOrReplaceVertex(c, v[i], pointTol);
  }
  // Every cut lies on a segment of a, so the walk cannot run out of vertices
  // before meeting one; if it does, nothing is kept.
}

}  // namespace

void endCircleIntersections(const Polyline& a, const SpatialIndex& indexOfA, Point2 centre, double distance,
                            std::vector<EndCircleCut>& cuts) {
  const double r = std::abs(distance);
  const double pointTol = pointTolerance();
  std::vector<std::uint32_t> hits;
  std::vector<std::uint32_t> stack;
  stack.reserve(16);
  queryBox(indexOfA, boxAround(centre, r), hits, stack);
  for (std::uint32_t i : hits) {
    const BulgeVertex& s = a.vertices[i];
    const BulgeVertex& e = segmentEnd(a, i);
    if (isLineSegment(s, pointTol)) {
      LineCircleIntersect lc = intersectLineCircle(position(s), position(e), r, centre);
      // A crossing at the very start is the previous segment's; one at the end counts.
      auto accept = [&](double t) {
        if (0 <= t && t <= 1 && std::abs(t) > pointTol) {
          cuts.push_back(EndCircleCut{i, pointAtParameter(position(s), position(e), t)});
        }
      };
      if (lc.count >= 1) accept(lc.t0);
      if (lc.count == 2) accept(lc.t1);
    } else {
      ArcCircle circle = circleOfArc(s, e);
      CircleCircleIntersect cc = intersectCircleCircle(circle.center, circle.radius, centre, r);
      auto accept = [&](Point2 p) {
        if (!nearlyEqual(p, s, pointTol) && pointIsWithinArcSweep(circle, s, e, p)) {
          cuts.push_back(EndCircleCut{i, p});
        }
      };
      if (cc.kind == CircleCircleKind::OnePoint || cc.kind == CircleCircleKind::TwoPoints) accept(cc.point1);
      if (cc.kind == CircleCircleKind::TwoPoints) accept(cc.point2);
    }
  }
}

std::vector<OffsetSlice> dualSliceAtIntersections(const Polyline& source, const Polyline& a, const Polyline& b,
                                                  double distance) {
  std::vector<OffsetSlice> slices;
  if (a.vertices.size() < 2) return slices;
  const bool openInput = !source.closed;
  SpatialIndex sourceIndex = buildSegmentIndex(source);
  SpatialIndex indexOfA = buildSegmentIndex(a);
  std::vector<IntersectionRecord> selfCrossings;
  findSelfIntersections(a, indexOfA, selfCrossings);
  IntersectionResults withB;
  findIntersections(a, b, indexOfA, withB);
  std::vector<EndCircleCut> endCuts;
  if (openInput && !source.vertices.empty()) {
    endCircleIntersections(a, indexOfA, position(source.vertices.front()), distance, endCuts);
    endCircleIntersections(a, indexOfA, position(source.vertices.back()), distance, endCuts);
  }

  std::vector<CutPoint> cuts;
  cuts.reserve(endCuts.size() + 2 * selfCrossings.size() + withB.intersects.size() + 2 * withB.overlaps.size());
  for (const EndCircleCut& c : endCuts) addCutPoint(cuts, a, c.segment, c.point);
  for (const IntersectionRecord& r : selfCrossings) {
    addCutPoint(cuts, a, r.firstSegment, r.point);
    addCutPoint(cuts, a, r.secondSegment, r.point);
  }
  for (const IntersectionRecord& r : withB.intersects) addCutPoint(cuts, a, r.firstSegment, r.point);
  for (const OverlapRecord& r : withB.overlaps) {
    addCutPoint(cuts, a, r.firstSegment, r.point1);
    addCutPoint(cuts, a, r.firstSegment, r.point2);
  }

  std::vector<std::uint32_t> stack;
  stack.reserve(8);
  if (cuts.empty()) {
    if (pointClearOfSource(sourceIndex, source, position(a.vertices[0]), distance, offsetTolerance(), stack)) {
      OffsetSlice slice;
      slice.startIndex = -1;
      slice.polyline.vertices = a.vertices;
      if (!openInput) slice.polyline.vertices.push_back(makeVertex(position(a.vertices[0]), 0.0));
      slices.push_back(std::move(slice));
    }
    return slices;
  }

  sortCutPoints(cuts);
  if (openInput) appendStartPiece(source, sourceIndex, a, cuts, distance, stack, slices);
  appendCutPieces(source, sourceIndex, a, cuts, distance, CutWalkRules{openInput, false}, stack, slices);
  return slices;
}

}  // namespace polyarc
