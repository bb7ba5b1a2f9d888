// Whole-polyline measures: the winding number of a closed polyline around a
// point (arcs treated exactly) and the path length of a polyline.
#pragma once

#include "geometry/polyline.h"

namespace polyarc {

// Counter-clockwise turns of the closed boundary around p; 0 for an open
// polyline or fewer than 2 vertices.
int windingNumber(const Polyline& polyline, Point2 p);

// What the one segment from s to e adds to windingNumber around p, for
// searches that visit only the segments that can reach p.
int segmentWindingContribution(const BulgeVertex& s, const BulgeVertex& e, Point2 p);

// Sum of the segment lengths; 0 for fewer than 2 vertices.
double pathLength(const Polyline& polyline);

}  // namespace polyarc
