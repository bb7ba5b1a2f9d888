// The settings a call applies and the reset to the defaults.
#include "api/call_settings.h"

namespace polyarc {

void applyCallTolerance(double tolerance) {
  if (tolerance > 0) {
    currentSettings.tolerances = Tolerances{tolerance, tolerance, tolerance, tolerance};
  }
}

void applyCallTolerance(int options, double tolerance) {
  currentSettings.offsetOptions = options;
  applyCallTolerance(tolerance);
}

void resetSettings() { currentSettings = Settings{}; }

}  // namespace polyarc
