// Winding number of a closed polyline around a point, with arcs treated
// exactly through a case table, and path length.
#include "geometry/measures.h"

#include <cmath>

#include "geometry/predicates.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// Contribution of the straight segment or arc of at most a half turn from s
// to e. The arc rows count the crossing of the chord and correct it by the
// region between chord and arc; the last two rows count an arc that bends
// across the point's height although its chord does not.
int windingContribution(const BulgeVertex& s, const BulgeVertex& e, Point2 p, double pointTol) {
  // Which side of the chord p lies on, with the exact sign: near a boundary
  // a rounded cross product puts test points on the wrong side.
  const double det = orient2d(position(s), position(e), p);
  if (isLineSegment(s, pointTol)) {
    if (s.y <= p.y) return (e.y > p.y && det > 0.0) ? 1 : 0;
    return (e.y <= p.y && det <= 0.0) ? -1 : 0;  // a point on a falling edge counts
  }

  const bool ccw = s.bulge > 0.0;
  // A point on the chord counts as lying on the side the arc bulges to.
  const bool left = ccw ? det > 0.0 : det >= 0.0;
  auto inside = [&]() {
    ArcCircle c = circleOfArc(s, e);
    return distanceSquared(p, c.center) < c.radius * c.radius;
  };

  if (s.y <= p.y && p.y < e.y) {  // the chord rises past p
    if (ccw) return (left || inside()) ? 1 : 0;
    return (left && !inside()) ? 1 : 0;
  }
  if (e.y <= p.y && p.y < s.y) {  // the chord falls past p
    if (ccw) return (!left && !inside()) ? -1 : 0;
    return (!left || inside()) ? -1 : 0;
  }
  if (p.y < s.y && p.y < e.y) {  // both ends above p
    if (ccw) return (!left && s.x < p.x && p.x < e.x && inside()) ? 1 : 0;
    return (left && e.x < p.x && p.x < s.x && inside()) ? -1 : 0;
  }
  if (p.y >= s.y && p.y >= e.y) {  // both ends at or below p
    if (ccw) return (!left && e.x < p.x && p.x < s.x && inside()) ? 1 : 0;
    return (left && s.x < p.x && p.x < e.x && inside()) ? -1 : 0;
  }
  return 0;  // only reachable with a NaN coordinate
}

int segmentWinding(const BulgeVertex& s, const BulgeVertex& e, Point2 p, double pointTol) {
  if (!isLineSegment(s, pointTol)) {
    if (hasZeroChord(s, e)) return 0;  // an arc without a chord is a point
    if (isBigArc(s)) {
      // The table holds for arcs up to a half turn: take a bigger arc as its
      // two halves.
      SegmentSplit h = halveArc(s, e);
      return windingContribution(h.firstPieceStart, h.secondPieceStart, p, pointTol) +
             windingContribution(h.secondPieceStart, e, p, pointTol);
    }
  }
  return windingContribution(s, e, p, pointTol);
}

}  // namespace

int segmentWindingContribution(const BulgeVertex& s, const BulgeVertex& e, Point2 p) {
  return segmentWinding(s, e, p, pointTolerance());
}

int windingNumber(const Polyline& polyline, Point2 p) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (!polyline.closed || n < 2) return 0;
  const double pointTol = pointTolerance();
  int winding = segmentWinding(v[n - 1], v[0], p, pointTol);
  for (std::size_t i = 0; i + 1 < n; ++i) winding += segmentWinding(v[i], v[i + 1], p, pointTol);
  return winding;
}

double pathLength(const Polyline& polyline) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (n < 2) return 0.0;
  double length = polyline.closed ? segmentLength(v[n - 1], v[0]) : 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) length += segmentLength(v[i], v[i + 1]);
  return length;
}

}  // namespace polyarc
