// Dispatch of the engine runs, and the per-thread test substitute.
#include "api/engine_run.h"

#include "combine/combine.h"
#include "offset/offset.h"

namespace polyarc {

// Chooses on each run between the real engine and a function pointer kept per thread. A null
// pointer means the real engine, and the two pointers are tested separately, so either engine can
// be replaced alone.
constinit thread_local EngineSubstitute engineSubstitute{};

PolylineList runOffsetEngine(const Polyline& input, double distance, const OffsetEngineOptions& options) {
  if (engineSubstitute.offsetEngine != nullptr) {
    return engineSubstitute.offsetEngine(input, distance, options.selfIntersecting);
  }
  return offsetPolyline(input, distance, options);
}

CombineOutput runCombineEngine(const Polyline& a, const Polyline& b, CombineMode mode) {
  if (engineSubstitute.combineEngine != nullptr) return engineSubstitute.combineEngine(a, b, mode);
  return combineClosedPolylines(a, b, mode);
}

}  // namespace polyarc
