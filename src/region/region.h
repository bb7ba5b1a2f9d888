// The region layer above both engines: regions built from loops by a fill
// rule, and boolean combinations of regions, all through the combine
// engine's one pass over every loop of both operands. The engines read the
// tolerances in force on the calling thread; the C++ API sets them per call.
#pragma once

#include <polyarc/region.hpp>

#include "geometry/polyline.h"

namespace polyarc::regions {

// The region of loops by nesting (even-odd): a point inside an odd number of
// loops is covered. Loops may come in any order and direction; loops that
// cross (each other or themselves), and a hole that crosses its boundary, are
// resolved by the same rule
// over the whole set; zero-area loops, open ones and those of fewer than 2
// vertices are dropped.
Region makeRegion(const PolylineList& loops);

// The boolean combination of two regions, in one pass over all their loops.
Region combineRegions(const Region& a, const Region& b, CombineMode mode);

// Every closed loop counts as filled, whatever its direction and nesting
// (non-zero after turning each loop counter-clockwise): the region covered
// by at least one loop. A loop inside another adds nothing; it is not a hole.
Region unionAll(const PolylineList& loops);

// The loops as given (no turning): a point is covered where the winding
// number of all loops around it is positive, so counter-clockwise loops add
// material and clockwise loops take it away where they lie inside it.
Region regionFromOrientedLoops(const PolylineList& loops);

}  // namespace polyarc::regions
