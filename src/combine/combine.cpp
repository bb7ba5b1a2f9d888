// Combine driver (placeholder until the engine lands).
#include "combine/combine.h"

namespace polyarc {

CombineOutput combineClosedPolylines(const Polyline&, const Polyline&, CombineMode) { return {}; }
double signedArea(const Polyline&) { return 0.0; }

}  // namespace polyarc
