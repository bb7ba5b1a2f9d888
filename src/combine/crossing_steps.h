// What a crossing of two boundaries does to the winding number of one of them
// around a point that moves along the other through it, where that is
// certain: inside/outside can then be carried along a boundary from node to
// node instead of being tested afresh at every piece.
#pragma once

#include <cstdint>

#include "geometry/polyline.h"

namespace polyarc {

// The step (+1 or -1) of the winding number of `other` around a point moving
// along segment ownSegment of `own`, in its direction, past q, a crossing of
// that segment with segment otherSegment of `other`; 0 when the step is not
// certain. It is certain when q lies within the tolerance of both segments,
// far from all their ends, and two points of ownSegment a little before and
// after q lie clearly on opposite sides of otherSegment: ownSegment then
// crosses otherSegment exactly once between them, at q (a line or circle
// meets a line or circle at most twice). Touches, tangents, crossings at or
// near a vertex and crossings too flat to tell give 0.
int crossingStep(const Polyline& own, std::uint32_t ownSegment, const Polyline& other, std::uint32_t otherSegment,
                 Point2 q, double tolerance);

}  // namespace polyarc
