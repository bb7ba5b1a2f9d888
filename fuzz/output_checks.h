// Well-formedness checks on what the C exports hand back, shared by the fuzz
// targets: the rules the regression tests also check, plus the allocation
// sizes and the release protocol. Any violation aborts, so libFuzzer records
// the input as a crash.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <polyarc/polyarc.h>

#include "../tests/support/output_checks.h"
#include "geometry/settings.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define POLYARC_FUZZ_HAVE_ALLOCATED_SIZE 1
#endif
#endif

namespace polyarc {

[[noreturn]] inline void fuzzCheckFailed(const char* what) {
  std::fflush(stdout);  // the decoded call, when it is being printed
  std::fprintf(stderr, "polyarc fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void fuzzCheck(bool ok, const char* what) {
  if (!ok) fuzzCheckFailed(what);
}

// Every call must leave the per-thread settings at their defaults.
inline void checkSettingsAtDefaults() {
  const Settings defaults{};
  const Settings& now = currentSettings;
  fuzzCheck(now.offsetOptions == defaults.offsetOptions, "offsetOptions not restored");
  fuzzCheck(now.tolerances.zeroTolerance == defaults.tolerances.zeroTolerance, "zeroTolerance not restored");
  fuzzCheck(now.tolerances.pointTolerance == defaults.tolerances.pointTolerance, "pointTolerance not restored");
  fuzzCheck(now.tolerances.joinTolerance == defaults.tolerances.joinTolerance, "joinTolerance not restored");
  fuzzCheck(now.tolerances.offsetTolerance == defaults.tolerances.offsetTolerance, "offsetTolerance not restored");
}

// Under AddressSanitizer the allocator knows each array's requested size, so
// the arrays can be checked to hold exactly what their counts describe (a
// zero-length array is a small non-null allocation).
inline void checkAllocatedBytes(const void* array, std::size_t needed, const char* what) {
#ifdef POLYARC_FUZZ_HAVE_ALLOCATED_SIZE
  fuzzCheck(__sanitizer_get_ownership(array) != 0, what);
  const std::size_t allocated = __sanitizer_get_allocated_size(array);
  fuzzCheck(allocated >= needed && allocated <= (needed > 16 ? needed : 16), what);
#else
  (void)array;
  (void)needed;
  (void)what;
#endif
}

// One result list: both arrays stored, exactly as large as the counts say,
// and the rules every result list obeys (see tests/support/output_checks.h).
inline void checkResultList(int polylineCount, const int* counts, const double* coordinates, bool requireClosedLoops) {
  fuzzCheck(polylineCount >= 0, "negative polyline count");
  fuzzCheck(counts != nullptr && coordinates != nullptr, "result list with a null array");
  // The sizes first, so that the rules below read only what was allocated.
  const std::size_t m = static_cast<std::size_t>(polylineCount);
  checkAllocatedBytes(counts, m * sizeof(int), "count array size does not match the polyline count");
  std::size_t total = 0;
  for (std::size_t i = 0; i < m; ++i) total += counts[i] > 0 ? static_cast<std::size_t>(counts[i]) : 0;
  checkAllocatedBytes(coordinates, 3 * total * sizeof(double), "coordinate array size does not match the counts");
  const char* problem = test::resultListProblem(polylineCount, counts, coordinates, requireClosedLoops);
  if (problem != nullptr) fuzzCheckFailed(problem);
}

// Every call is deterministic: the same call again must give the same list,
// bit for bit. Checked on a share of the inputs (it doubles their cost).
inline bool repeatCheckWanted(std::size_t inputSize) { return inputSize % 8 == 3; }

inline void checkSameList(int polylineCount, const int* counts, const double* coordinates, int againCount,
                          const int* againCounts, const double* againCoordinates) {
  fuzzCheck(againCount == polylineCount, "a repeated call gave another polyline count");
  std::size_t total = 0;
  for (int i = 0; i < polylineCount; ++i) {
    fuzzCheck(againCounts[i] == counts[i], "a repeated call gave another vertex count");
    total += static_cast<std::size_t>(counts[i]);
  }
  fuzzCheck(std::memcmp(coordinates, againCoordinates, 3 * total * sizeof(double)) == 0,
            "a repeated call gave other coordinates");
}

// Releases an array variable and checks that the release cleared it.
template <class T>
void releaseAndCheck(T** variable) {
  FREE_offset_data(variable);
  fuzzCheck(*variable == nullptr, "FREE_offset_data left the variable set");
  FREE_offset_data(variable);  // releasing again is harmless
}

}  // namespace polyarc
