// Whole-polyline measures: the winding number of a closed polyline around a
// point (arcs treated exactly) and the path length of a polyline.
#pragma once

#include "geometry/polyline.h"
#include "geometry/spatial_index.h"

namespace polyarc {

// Counter-clockwise turns of the closed boundary around p; 0 for an open
// polyline or fewer than 2 vertices.
int windingNumber(const Polyline& polyline, Point2 p);

// What the one segment from s to e adds to windingNumber around p, for
// searches that visit only the segments that can reach p.
int segmentWindingContribution(const BulgeVertex& s, const BulgeVertex& e, Point2 p);

// windingNumber of the closed polyline around p, from the segments of its
// index (built by buildSegmentIndex) that meet the ray from p along the axis
// direction in which the index's extent ends nearest: the winding number
// does not depend on the ray, and a short one meets few segments, so that an
// outline long in one direction and wound many times round p's height costs
// only what lies in p's column. hits and stack are scratch space.
int windingThroughIndex(const Polyline& polyline, const SpatialIndex& index, Point2 p, std::vector<std::uint32_t>& hits,
                        std::vector<std::uint32_t>& stack);

// windingThroughIndex together with the distance from p to the nearest
// segment, up to reach: one query of the ray's box grown by reach on every
// side meets both the segments across the ray and those within reach of p.
struct WindingAndClearance {
  int winding = 0;
  double clearance = 0.0;  // at most reach
};
WindingAndClearance windingAndClearanceThroughIndex(const Polyline& polyline, const SpatialIndex& index, Point2 p,
                                                    double reach, std::vector<std::uint32_t>& hits,
                                                    std::vector<std::uint32_t>& stack);

// Sum of the segment lengths; 0 for fewer than 2 vertices.
double pathLength(const Polyline& polyline);

}  // namespace polyarc
