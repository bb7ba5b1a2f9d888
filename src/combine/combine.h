// The combine engine's entry point: one boolean combination of two closed
// polylines.
#pragma once

#include <cstddef>

#include "geometry/polyline.h"

namespace polyarc {

// A combination's result with what the stitching met on the way.
struct CombineRun {
  CombineOutput output;
  // Chains of kept pieces that could not close: a fault of the engine, which
  // the tests require to be absent for inputs that are simple closed curves.
  std::size_t openChains = 0;
};

// Boundaries of the result regions, and holes to cut out of them. Both
// inputs bound a region only when closed with at least 2 vertices; otherwise,
// or for a mode outside the four, both lists come back empty.
CombineOutput combineClosedPolylines(const Polyline& a, const Polyline& b, CombineMode mode);

// The same, with the count of chains that could not close.
CombineRun combineWithReport(const Polyline& a, const Polyline& b, CombineMode mode);

// Signed enclosed area of a closed polyline, arcs exact; positive for a
// counter-clockwise loop, 0 for an open one or fewer than 2 vertices.
double signedArea(const Polyline& polyline);

}  // namespace polyarc
