// The per-thread settings in tests: a scope that sets what an engine reads
// and puts the defaults back, and the check that a call left the defaults.
#pragma once

#include "geometry/settings.h"

namespace polyarc::test {

// Sets the offset options (and optionally all four tolerances) for the
// lifetime of the scope, then restores the defaults.
struct ScopedSettings {
  explicit ScopedSettings(int options, double tolerance = 0.0) {
    currentSettings = Settings{};
    currentSettings.offsetOptions = options;
    if (tolerance > 0) {
      currentSettings.tolerances = Tolerances{tolerance, tolerance, tolerance, tolerance};
    }
  }
  ~ScopedSettings() { currentSettings = Settings{}; }
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;
};

// True when every setting holds its default, as every call must leave them.
inline bool settingsAtDefaults() { return currentSettings == Settings{}; }

}  // namespace polyarc::test
