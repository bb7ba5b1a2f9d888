// Joining the pieces of a combination end to start into closed loops, with a
// spatial index over the pieces' start points to find each continuation.
#pragma once

#include <cstddef>

#include "geometry/polyline.h"

namespace polyarc {

// Closed loops made of pieces whose ends meet starts within tolerance (on
// both axes, as the boxes of both ends grow by it); chains that never close
// are dropped. Loops come in the order of the pieces they started from.
PolylineList stitchLoops(const PolylineList& slices, double tolerance);

// The same, except that a chain prefers to switch between the first nB pieces
// (from B) and the others (from A) at every join.
PolylineList stitchLoopsAlternating(const PolylineList& slices, double tolerance, std::size_t nB);

}  // namespace polyarc
