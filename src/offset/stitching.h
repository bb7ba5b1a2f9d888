// Stitching the kept offset slices end to start into the result polylines.
#pragma once

#include <vector>

#include "geometry/polyline.h"
#include "offset/slicing.h"

namespace polyarc {

// Joins slices by node id (for a closed input after dropping the dead
// branches that cannot lie on a loop while another slice at the same node can): a chain follows its last slice to the
// node it ends at and goes on with an unused slice that starts there. Where several start there (loops touching at a
// point), it takes the one reached by the smallest turn towards the inside of the result: the leftmost when leftmost is
// set (counter-clockwise results), the rightmost otherwise; equal turns go to the earlier slice. Chains start at the
// slices in order, first those that begin at an open end (open input). A chain of a closed input that comes back to the
// node it started from is closed; a chain of a closed input that cannot come back stays open, which is a fault its
// callers see. Sliver loops and results of fewer than two vertices are dropped.
// How far, in tolerances, a node that nothing leaves may be bridged to one
// that nothing arrives at.
inline constexpr double kGapInTolerances = 8.0;

PolylineList stitchSlices(const std::vector<OffsetSlice>& slices, bool closedInput, bool leftmost);

}  // namespace polyarc
