// Writing the per-thread settings around one engine run. A call applies its
// tolerance and options only after it has accepted its input, and always puts
// back the defaults (not the values it found) before it returns. The count
// of charged memory starts and ends every call at zero.
#pragma once

#include <cstdint>

#include "geometry/memory_budget.h"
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

// The memory limit a C call takes from the text of POLYARC_MEMORY_LIMIT_MB
// (nullptr when it is not set): a whole number of MiB in decimal digits, 0
// for no limit; a number too large to count in bytes also sets none; no
// text, empty text or anything else gives the default.
std::uint64_t memoryLimitFromText(const char* text);
// The limit of POLYARC_MEMORY_LIMIT_MB as it reads now.
std::uint64_t memoryLimitFromEnvironment();

// The threads a C call takes from the text of POLYARC_THREADS (nullptr when
// it is not set): a whole number in decimal digits, 0 for one per hardware
// thread; no text, empty text, a number past kMostThreadsFromText or
// anything else gives 1.
inline constexpr unsigned kMostThreadsFromText = 1024;
unsigned threadsFromText(const char* text);
// The threads of POLYARC_THREADS as it reads now (0 already turned into the
// hardware's count).
unsigned threadsFromEnvironment();
// requested, or one per hardware thread for 0.
unsigned threadCount(unsigned requested);

// Puts every setting back at its default and the charged memory at zero.
void resetSettings();

// Applies the settings of one call on construction and resets them to the
// defaults on destruction, so success and failure share one path. Create it
// only after the input has been accepted. The constructors of the C calls
// (tolerance first) read the memory limit from the environment.
struct SettingsScope {
  // magnitude: the largest coordinate the call works with, which sets the
  // precision floor of the tolerances.
  SettingsScope(double tolerance, double magnitude) {
    resetChargedMemory();
    applyCallTolerance(tolerance);
    applyPrecisionFloor(magnitude);
    currentSettings.limits.memoryLimitBytes = memoryLimitFromEnvironment();
    currentSettings.threads = threadsFromEnvironment();
  }
  SettingsScope(int options, double tolerance, double magnitude) {
    resetChargedMemory();
    applyCallTolerance(options, tolerance);
    applyPrecisionFloor(magnitude);
    currentSettings.limits.memoryLimitBytes = memoryLimitFromEnvironment();
    currentSettings.threads = threadsFromEnvironment();
  }
  SettingsScope(const Settings& settings, double magnitude) {
    resetChargedMemory();
    currentSettings = settings;
    applyPrecisionFloor(magnitude);
  }
  ~SettingsScope() { resetSettings(); }
  SettingsScope(const SettingsScope&) = delete;
  SettingsScope& operator=(const SettingsScope&) = delete;
};

}  // namespace polyarc
