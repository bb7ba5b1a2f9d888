// Stitching the kept offset slices end to start into the result polylines.
#pragma once

#include <vector>

#include "geometry/polyline.h"
#include "offset/slicing.h"

namespace polyarc {

// How far, in tolerances, a node that nothing leaves may be bridged to one
// that nothing arrives at.
inline constexpr double kGapInTolerances = 8.0;

// An open chain no longer than this many tolerances is a scrap left over
// from a swallowtail of the raw offset, no result.
inline constexpr double kScrapInTolerances = 64.0;

// Joins slices by node id: a chain follows its last slice to the node it
// ends at and goes on with an unused slice that starts there. Where several
// start there, a closed input's chain takes the one reached by the smallest
// turn towards the inside of the result (loops touching at a point): the
// leftmost when leftmost is set (counter-clockwise results), the rightmost
// otherwise; an open input's chain takes the smallest turn either way. Equal
// turns go to the earlier slice. Before that, a closed input's dead branches
// (slices that cannot lie on a loop while another slice at the same node can)
// are dropped, and so are the redundant branches: where more slices leave a
// node than arrive, a branch (through nodes of one arrival and one
// departure) that reaches the same node of more arrivals than departures as
// the branch the chain would take, and makes a sliver loop with it, is one
// stretch found twice. Where nothing leaves a node that has an arrival to spare, the
// chain goes on from the nearest node within kGapInTolerances tolerances that
// has a departure to spare. Chains start at the slices in order: first those
// that begin at an open end, then where nothing arrives, then the rest. A
// chain of a closed input that comes back to the node it started from is
// closed; one that cannot come back stays open, which is a fault its callers
// see. Sliver loops, open scraps and results of fewer than two vertices are
// dropped.
PolylineList stitchSlices(const std::vector<OffsetSlice>& slices, bool closedInput, bool leftmost);

}  // namespace polyarc
