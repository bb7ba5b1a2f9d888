// Stitching the kept offset slices end to start into the result polylines.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polyline.h"
#include "offset/slicing.h"

namespace polyarc {

// Joins slices whose start lies within joinTol (on both axes, square boxes) of
// the current chain's end, preferring the slice that starts soonest after the
// current one along the raw offset (maxIndex: the raw offset's vertex count
// minus 1). Chains of a closed input whose ends meet are closed. Results of
// fewer than two vertices are dropped.
PolylineList stitchSlices(const std::vector<OffsetSlice>& slices, bool closedInput, std::uint32_t maxIndex,
                          double joinTol);

}  // namespace polyarc
