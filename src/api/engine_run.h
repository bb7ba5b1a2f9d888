// The engine runs behind the calls, with a per-thread substitute that tests of
// the call protocol install in place of an engine: to make a run fail for
// real, to hand back a prepared result, or to observe the settings in force
// during the run. Nothing outside tests sets it.
#pragma once

#include "geometry/polyline.h"
#include "offset/offset.h"

namespace polyarc {

struct EngineSubstitute {
  PolylineList (*offsetEngine)(const Polyline& input, double distance, bool selfIntersecting) = nullptr;
  CombineOutput (*combineEngine)(const Polyline& a, const Polyline& b, CombineMode mode) = nullptr;
};

extern constinit thread_local EngineSubstitute engineSubstitute;

// offsetPolyline, or the substitute when one is set on this thread (which
// sees only the selfIntersecting flag of the options).
PolylineList runOffsetEngine(const Polyline& input, double distance, const OffsetEngineOptions& options);
// combineClosedPolylines, or the substitute when one is set on this thread.
CombineOutput runCombineEngine(const Polyline& a, const Polyline& b, CombineMode mode);

}  // namespace polyarc
