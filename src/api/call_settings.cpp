// The settings a call applies and the reset to the defaults.
#include "api/call_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace polyarc {

// Writes one call's values into currentSettings and turns environment text into a memory limit and
// a thread count. The tolerance has to be stored before applyPrecisionFloor runs, because that
// step only raises what it finds; resetSettings then restores the defaults. Text the parsers
// reject yields a fallback value, not an error.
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
  // The gap to the next double above magnitude, times 16: for 1.0 the gap is 2^-52, so the floor
  // is about 3.6e-15.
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

std::uint64_t memoryLimitFromText(const char* text) {
  const std::uint64_t fallback = CallLimits{}.memoryLimitBytes;
  if (text == nullptr || *text == '\0') return fallback;
  constexpr std::uint64_t kMostMebibytes = std::numeric_limits<std::uint64_t>::max() >> 20;
  std::uint64_t mebibytes = 0;
  bool tooLarge = false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return fallback;
    const auto digit = static_cast<std::uint64_t>(*c - '0');
    // Tested before multiplying, so mebibytes never passes 2^44 - 1, the most that survives the
    // shift by 20 bits. After an overflow the scan goes on, since a later non-digit must still
    // give the default.
    if (tooLarge || mebibytes > (kMostMebibytes - digit) / 10) {
      tooLarge = true;
      continue;
    }
    mebibytes = 10 * mebibytes + digit;
  }
  if (tooLarge) return 0;
  return mebibytes << 20;
}

std::uint64_t memoryLimitFromEnvironment() { return memoryLimitFromText(std::getenv("POLYARC_MEMORY_LIMIT_MB")); }

unsigned threadsFromText(const char* text) {
  if (text == nullptr || *text == '\0') return 1;
  unsigned count = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 1;
    count = 10 * count + static_cast<unsigned>(*c - '0');
    // Checked after each digit, so count is at most 1024 before the next multiplication and cannot
    // wrap.
    if (count > kMostThreadsFromText) return 1;
  }
  return count;
}

unsigned threadCount(unsigned requested) {
  if (requested != 0) return requested;
  // hardware_concurrency may return 0 when the count is unknown; max turns that into 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned threadsFromEnvironment() { return threadCount(threadsFromText(std::getenv("POLYARC_THREADS"))); }

void resetSettings() {
  currentSettings = Settings{};
  resetChargedMemory();
}

}  // namespace polyarc
