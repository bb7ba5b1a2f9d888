// The combine engine's entry point: one boolean combination of two closed
// polylines.
#pragma once

#include "geometry/polyline.h"

namespace polyarc {

// Boundaries of the result regions, and holes to cut out of them. Both
// inputs bound a region only when closed with at least 2 vertices; otherwise,
// or for a mode outside the four, both lists come back empty.
CombineOutput combineClosedPolylines(const Polyline& a, const Polyline& b, CombineMode mode);

// Signed enclosed area of a closed polyline, arcs exact; positive for a
// counter-clockwise loop, 0 for an open one or fewer than 2 vertices.
double signedArea(const Polyline& polyline);

}  // namespace polyarc
