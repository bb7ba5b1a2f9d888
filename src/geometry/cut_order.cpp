// Where a cut point lies along its segment, for sorting cut points.
#include "geometry/cut_order.h"

#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

double cutOrderKey(const BulgeVertex& s, const BulgeVertex& e, Point2 p) {
  if (isLineSegment(s, pointTolerance()) || !isBigArc(s)) return distanceSquared(position(s), p);
  const ArcCircle circle = circleOfArc(s, e);
  if (!(circle.radius > 0.0)) return distanceSquared(position(s), p);  // an arc without a chord is a point
  const double start = vectorAngle(circle.center, position(s));
  const double at = vectorAngle(circle.center, p);
  const double swept = wrapAngle(s.bulge > 0.0 ? at - start : start - at);
  // A point in the gap the arc leaves open lies, up to rounding, at one end:
  // past the middle of the gap it belongs before the start.
  const double sweep = 4.0 * std::atan(std::fabs(s.bulge));
  return swept > sweep + (kTwoPi - sweep) / 2.0 ? swept - kTwoPi : swept;
}

}  // namespace polyarc
