// Writing the per-thread settings around one engine run. A call applies its
// tolerance and options only after it has accepted its input, and always puts
// back the defaults (not the values it found) before it returns.
#pragma once

#include "geometry/settings.h"

namespace polyarc {

// When tolerance > 0 (so never for 0, negatives or NaN), it replaces all four
// tolerances. offsetOptions is left alone.
void applyCallTolerance(double tolerance);
// As above, and stores options in offsetOptions.
void applyCallTolerance(int options, double tolerance);

// Puts every setting back at its default.
void resetSettings();

// Applies the settings of one call on construction and resets them to the
// defaults on destruction, so success and failure share one path. Create it
// only after the input has been accepted.
struct SettingsScope {
  explicit SettingsScope(double tolerance) { applyCallTolerance(tolerance); }
  SettingsScope(int options, double tolerance) { applyCallTolerance(options, tolerance); }
  explicit SettingsScope(const Settings& settings) { currentSettings = settings; }
  ~SettingsScope() { resetSettings(); }
  SettingsScope(const SettingsScope&) = delete;
  SettingsScope& operator=(const SettingsScope&) = delete;
};

}  // namespace polyarc
