// The settings a call applies and the reset to the defaults.
#include "api/call_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace polyarc {

// Edits the thread's currentSettings in place. The order matters: the call's tolerance goes in
// first and the precision floor second, since a tolerance stored afterwards would overwrite the
// raised values.
void applyCallTolerance(double tolerance) {
  if (tolerance > 0) {
    currentSettings.tolerances = Tolerances{tolerance, tolerance, tolerance, tolerance};
  }
}

void applyCallTolerance(int options, double tolerance) {
  currentSettings.offsetOptions = options;
  applyCallTolerance(tolerance);
}

double precisionFloor(double magnitude) {
  if (!(magnitude > 0.0) || !std::isfinite(magnitude)) return 0.0;
  // The distance to the next larger double is one unit in the last place: at 1.0 it is 2^-52, so
  // the floor is about 3.6e-15.
  return kPrecisionFloorUlps * (std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude);
}

double largestCoordinate(const Polyline& p) {
  double largest = 0.0;
  for (const BulgeVertex& v : p.vertices) largest = std::max({largest, std::abs(v.x), std::abs(v.y)});
  return largest;
}

void applyPrecisionFloor(double magnitude) {
  const double floor = precisionFloor(magnitude);
  Tolerances& t = currentSettings.tolerances;
  for (double* tol : {&t.zeroTolerance, &t.pointTolerance, &t.joinTolerance, &t.offsetTolerance}) {
    if (*tol < floor) *tol = floor;
  }
}

void resetSettings() { currentSettings = Settings{}; }

}  // namespace polyarc
