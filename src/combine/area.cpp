// Signed area of a closed polyline: the shoelace sum corrected by the circular
// segment between each arc and its chord.
#include <cmath>

#include "combine/combine.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// Twice the signed area the segment from s to e sweeps about origin: the
// shoelace term plus, for an arc, twice the area between chord and arc
// (theta r^2 - (r - s) c, which also gives the larger segment of an arc of
// more than a half turn, where r - s is negative).
double twiceSegmentArea(const BulgeVertex& s, const BulgeVertex& e, Point2 origin, double pointTol) {
  double term = (s.x - origin.x) * (e.y - origin.y) - (e.x - origin.x) * (s.y - origin.y);
  const double b = s.bulge;
  if (!isLineSegment(s, pointTol)) {
    const double a = std::fabs(b);
    const double theta = 4.0 * std::atan(a);
    const double dx = e.x - s.x;
    const double dy = e.y - s.y;
    const double chord = std::sqrt(dx * dx + dy * dy);
    const double radius = (a * a + 1.0) * chord / (4.0 * a);
    const double sagitta = chord * a / 2.0;
    const double segment = theta * radius * radius - (radius - sagitta) * chord;
    term += b > 0.0 ? segment : -segment;
  }
  return term;
}

}  // namespace

double signedArea(const Polyline& polyline) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (!polyline.closed || n < 2) return 0.0;
  const double pointTol = pointTolerance();
  // Measured from vertex 0, so that a loop far from the origin keeps the
  // precision of its own size.
  const Point2 origin = position(v[0]);
  double sum = twiceSegmentArea(v[n - 1], v[0], origin, pointTol);
  for (std::size_t i = 1; i < n; ++i) sum += twiceSegmentArea(v[i - 1], v[i], origin, pointTol);
  return sum / 2.0;
}

}  // namespace polyarc
