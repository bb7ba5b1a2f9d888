// The numeric settings of the current library call. They are per thread: a
// call sets them after accepting its input and restores the defaults before it
// returns, so concurrent calls on different threads never see each other's
// values. Only the API layer writes them; everything else reads them through
// the accessors below (hot loops may copy a value into a local once).
#pragma once

#include <polyarc/types.hpp>

namespace polyarc {

struct Settings {
  Tolerances tolerances;
  int offsetOptions = 1;  // bit 0: round corners
  CallLimits limits{};
  // The threads a call may use for independent tasks, its own included.
  unsigned threads = 1;

  friend bool operator==(const Settings&, const Settings&) = default;
};

extern constinit thread_local Settings currentSettings;

inline double zeroTolerance() { return currentSettings.tolerances.zeroTolerance; }
inline double pointTolerance() { return currentSettings.tolerances.pointTolerance; }
inline double joinTolerance() { return currentSettings.tolerances.joinTolerance; }
inline double offsetTolerance() { return currentSettings.tolerances.offsetTolerance; }
inline bool roundCorners() { return (currentSettings.offsetOptions & 1) != 0; }
// 0: no limit (see memory_budget.h).
inline std::uint64_t memoryLimitBytes() { return currentSettings.limits.memoryLimitBytes; }
inline unsigned workerThreads() { return currentSettings.threads; }

}  // namespace polyarc
