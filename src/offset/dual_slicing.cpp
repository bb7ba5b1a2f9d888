// Dual slicing of a raw offset against its own crossings, the opposite raw
// offset and, for an open input, the end circles.
#include "offset/dual_slicing.h"

#include <algorithm>
#include <cmath>

#include "geometry/intersect.h"
#include "geometry/intersection_search.h"
#include "geometry/memory_budget.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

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
    if (isStraightSegment(s, e)) {
      LineCircleIntersect lc = intersectLineCircle(position(s), position(e), r, centre);
      // A crossing at the very start is the previous segment's; one at the end
      // counts. The slack is a length, so along the segment it is
      // pointTol / length.
      const double length = std::hypot(e.x - s.x, e.y - s.y);
      const double slack = length > 0 ? pointTol / length : 1.0;
      auto accept = [&](double t) {
        if (0 <= t && t <= 1 && std::abs(t) > slack) {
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

namespace {

// Cuts a where it passes through the point where an offset of an open input
// starts or ends: the first and last vertices of a and of b, on the end
// circles. A stretch of a that runs along an end circle (the join round a
// vertex that lies on the input's first or last one) crosses that circle
// nowhere, and the crossing searches leave out points at the start or end of
// an open polyline, so without these cuts a piece would go on past the point
// where it enters the distance of the input's end segment. a's own ends are
// no cut, and neither is a point where a cut of the segment already lies
// (an end circle's crossing there).
void appendEndPointCuts(const Polyline& a, const Polyline& b, const SpatialIndex& indexOfA,
                        std::vector<CutPoint>& cuts) {
  if (a.vertices.size() < 2 || b.vertices.empty()) return;
  const double tol = pointTolerance();
  // A stretch that passes an end closer than the slack of the distance test
  // meets it there too: judged whole, its tested points could all lie within
  // that slack of the end circle while the rest of it runs inside the
  // distance of the input's end segment.
  const double reach = std::max(tol, offsetTolerance());
  const Point2 ends[] = {position(a.vertices.front()), position(a.vertices.back()), position(b.vertices.front()),
                         position(b.vertices.back())};
  const std::uint32_t lastSegment = static_cast<std::uint32_t>(segmentCount(a) - 1);
  struct Candidate {
    std::uint32_t segment;
    Point2 point;
    bool cut;
  };
  std::vector<Candidate> candidates;
  std::vector<std::uint32_t> hits;
  std::vector<std::uint32_t> stack;
  for (std::size_t k = 0; k < 4; ++k) {
    hits.clear();
    queryBox(indexOfA, boxAround(ends[k], reach), hits, stack);
    for (std::uint32_t i : hits) {
      if (i > lastSegment || (k == 0 && i == 0) || (k == 1 && i == lastSegment)) continue;
      const Point2 on = closestPointOnSegment(a.vertices[i], segmentEnd(a, i), ends[k]);
      if (distanceSquared(on, ends[k]) <= reach * reach) candidates.push_back(Candidate{i, ends[k], false});
    }
  }
  if (candidates.empty()) return;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return x.segment < y.segment; });
  for (const CutPoint& c : cuts) {
    auto it = std::lower_bound(candidates.begin(), candidates.end(), c.segment,
                               [](const Candidate& x, std::uint32_t s) { return x.segment < s; });
    for (; it != candidates.end() && it->segment == c.segment; ++it) {
      if (distanceSquared(c.point, it->point) <= tol * tol) it->cut = true;
    }
  }
  for (const Candidate& c : candidates) {
    if (!c.cut) addCutPoint(cuts, a, c.segment, c.point);
  }
}

// The cuts of a: its crossings with itself (selfCrossings, with the near
// touches beside them), with b and, for an open input, with the end circles;
// indexOfA answers for the segments of a that may hold kept pieces.
std::vector<CutPoint> gatherCuts(const Polyline& source, const Polyline& a, const Polyline& b,
                                 const SpatialIndex& indexOfA, double distance,
                                 const std::vector<IntersectionRecord>& selfCrossings, bool once) {
  IntersectionResults withB;
  if (once) {
    findCutsBetween(a, b, indexOfA, withB);
  } else {
    findIntersections(a, b, indexOfA, withB);
  }
  std::vector<EndCircleCut> endCuts;
  if (!source.closed && !source.vertices.empty()) {
    endCircleIntersections(a, indexOfA, position(source.vertices.front()), distance, endCuts);
    endCircleIntersections(a, indexOfA, position(source.vertices.back()), distance, endCuts);
  }
  std::vector<CutPoint> cuts;
  chargeReserve(cuts, endCuts.size() + 2 * selfCrossings.size() + withB.intersects.size() + 2 * withB.overlaps.size());
  cuts.reserve(endCuts.size() + 2 * selfCrossings.size() + withB.intersects.size() + 2 * withB.overlaps.size());
  for (const EndCircleCut& c : endCuts) addCutPoint(cuts, a, c.segment, c.point);
  if (!source.closed) appendEndPointCuts(a, b, indexOfA, cuts);
  for (const IntersectionRecord& r : selfCrossings) {
    addCutPoint(cuts, a, r.firstSegment, r.point);
    addCutPoint(cuts, a, r.secondSegment, r.point);
  }
  if (!selfCrossings.empty()) appendNearVertexCuts(a, indexOfA, joinTolerance(), cuts, once);
  // Lines of a that lie along many lines of b are cut at each overlap's ends
  // many times over at the same points: the copies are left out.
  LastCuts last = lastCutsOfLines(a, cuts);
  for (const IntersectionRecord& r : withB.intersects) {
    addCutPoint(cuts, a, r.firstSegment, r.point);
    dropIfRepeated(a, last, cuts);
  }
  for (const OverlapRecord& r : withB.overlaps) {
    addCutPoint(cuts, a, r.firstSegment, r.point1);
    dropIfRepeated(a, last, cuts);
    addCutPoint(cuts, a, r.firstSegment, r.point2);
    dropIfRepeated(a, last, cuts);
  }
  return cuts;
}

}  // namespace

std::vector<OffsetSlice> dualSliceAtIntersections(const Polyline& source, const Polyline& a, const Polyline& b,
                                                  double distance, const KiteSet* kites) {
  std::vector<OffsetSlice> slices;
  if (a.vertices.size() < 2) return slices;
  const SourceQueries queries(source);
  const ClearanceSource clearance{source,           queries.index,     distance,       kites,
                                  &queries.circles, &queries.families, &queries.pencil};
  bool pruned = false;
  SpatialIndex indexOfA = buildCrossingIndex(clearance, a, pruned);
  if (pruned && indexOfA.numItems == 0) return slices;  // all of a lies inside the distance
  std::vector<IntersectionRecord> selfCrossings;
  const bool once = cutsOncePerPlace(kites);
  auto search = [&](const SpatialIndex& index) {
    if (once && !queries.pencil.empty()) {
      // The sides of the source's pencil, moved by the distance, pass about
      // that far from its centre: paired by direction, the same records.
      const CentreHint hint{queries.pencil.centre, std::abs(distance) + queries.pencil.slack, false, 0.0};
      findSelfCutsAboutCentre(a, index, hint, selfCrossings);
    } else if (once) {
      findSelfCuts(a, index, selfCrossings);
    } else {
      findSelfIntersections(a, index, selfCrossings);
    }
  };
  search(indexOfA);
  // Whether a crosses itself decides whether near touches are cut, so an
  // answer of none is made sure of without pruning.
  if (pruned && selfCrossings.empty()) search(buildSegmentIndex(a));
  std::vector<CutPoint> cuts = gatherCuts(source, a, b, indexOfA, distance, selfCrossings, once);
  if (cuts.empty() && pruned) {
    // Nothing cuts a outside the pruned stretches: it is judged as it would
    // be unpruned, from all its cuts.
    indexOfA = buildSegmentIndex(a);
    cuts = gatherCuts(source, a, b, indexOfA, distance, selfCrossings, once);
  }
  if (cuts.empty()) {
    appendWholeRawOffset(clearance, a, slices);
    return slices;
  }
  appendCutPieces(clearance, a, cuts, slices);
  return slices;
}

}  // namespace polyarc
