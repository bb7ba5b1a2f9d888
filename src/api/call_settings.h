// Writing the per-thread settings around one engine run. A call applies its
// tolerance and options only after it has accepted its input, and always puts
// back the defaults (not the values it found) before it returns.
#pragma once

#include "geometry/polyline.h"
#include "geometry/settings.h"

namespace polyarc {

// When tolerance > 0 (so never for 0, negatives or NaN), it replaces all four
// tolerances. offsetOptions is left alone.
void applyCallTolerance(double tolerance);
// As above, and stores options in offsetOptions.
void applyCallTolerance(int options, double tolerance);

// The smallest tolerance coordinates of the given magnitude can resolve:
// kPrecisionFloorUlps units in the last place of it.
inline constexpr double kPrecisionFloorUlps = 16.0;
double precisionFloor(double magnitude);
// The largest absolute coordinate of the polylines' vertices.
double largestCoordinate(const Polyline& p);
// Raises each of the four tolerances to precisionFloor(magnitude), where the
// call's tolerance is finer than the coordinates can resolve.
void applyPrecisionFloor(double magnitude);

// Puts every setting back at its default.
void resetSettings();

// Applies the settings of one call on construction and resets them to the
// defaults on destruction, so success and failure share one path. Create it
// only after the input has been accepted.
struct SettingsScope {
  // magnitude: the largest coordinate the call works with, which sets the
  // precision floor of the tolerances.
  SettingsScope(double tolerance, double magnitude) {
    applyCallTolerance(tolerance);
    applyPrecisionFloor(magnitude);
  }
  SettingsScope(int options, double tolerance, double magnitude) {
    applyCallTolerance(options, tolerance);
    applyPrecisionFloor(magnitude);
  }
  SettingsScope(const Settings& settings, double magnitude) {
    currentSettings = settings;
    applyPrecisionFloor(magnitude);
  }
  ~SettingsScope() { resetSettings(); }
  SettingsScope(const SettingsScope&) = delete;
  SettingsScope& operator=(const SettingsScope&) = delete;
};

}  // namespace polyarc
