// Signed area of a closed polyline: the shoelace sum corrected by the circular
// segment between each arc and its chord.
#include <cmath>

#include "combine/combine.h"
#include "geometry/segment.h"

namespace polyarc {

namespace {

// theta - sin(theta), by its series where the difference would cancel.
double thetaMinusSine(double theta) {
  if (theta > 1e-2) return theta - std::sin(theta);
  const double t2 = theta * theta;
  return theta * t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0));
}

// Twice the signed area the segment from s to e sweeps about origin: the
// shoelace term plus, for an arc, twice the area between chord and arc,
// r^2 (theta - sin theta), which also gives the larger segment of an arc of
// more than a half turn. Every arc counts, however flat: the area is exact,
// not subject to a tolerance.
double twiceSegmentArea(const BulgeVertex& s, const BulgeVertex& e, Point2 origin) {
  double term = (s.x - origin.x) * (e.y - origin.y) - (e.x - origin.x) * (s.y - origin.y);
  const double b = s.bulge;
  if (b != 0.0 && !hasZeroChord(s, e)) {
    const double a = std::fabs(b);
    const double theta = 4.0 * std::atan(a);
    const double chord = pointDistance(position(s), position(e));
    // r = chord (a + 1/a) / 4, so r^2 (theta - sin theta) is (chord / 4)^2
    // times (a + 1/a)^2 (theta - sin theta); below a = 1 that is written as
    // (a^2 + 1)^2 ((theta - sin theta) / a^2), which tends to 0 with a
    // instead of overflowing r^2 (an arc of bulge 1e-160 would give inf * 0).
    const double turns = a < 1.0 ? (a * a + 1.0) * (a * a + 1.0) * (thetaMinusSine(theta) / a / a)
                                 : (a + 1.0 / a) * (a + 1.0 / a) * thetaMinusSine(theta);
    const double segment = (chord / 4.0) * (chord / 4.0) * turns;
    term += b > 0.0 ? segment : -segment;
  }
  return term;
}

}  // namespace

double signedArea(const Polyline& polyline) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (!polyline.closed || n < 2) return 0.0;
  // Measured from vertex 0, so that a loop far from the origin keeps the
  // precision of its own size.
  const Point2 origin = position(v[0]);
  double sum = twiceSegmentArea(v[n - 1], v[0], origin);
  for (std::size_t i = 1; i < n; ++i) sum += twiceSegmentArea(v[i - 1], v[i], origin);
  return sum / 2.0;
}

}  // namespace polyarc
