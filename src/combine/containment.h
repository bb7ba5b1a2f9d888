// Winding numbers of a closed polyline around the test points of pieces,
// found through the polyline's segment index so that testing every piece of a
// large input stays near linear.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/measures.h"
#include "geometry/spatial_index.h"

namespace polyarc {

// Scratch lists reused by every query of one slicing pass.
struct ContainmentScratch {
  std::vector<std::uint32_t> hits;
  std::vector<std::uint32_t> stack;
};

// Whether every vertex coordinate and bulge is finite: only then does the
// segment index bound every segment that can wind around a point.
bool hasFiniteCoordinates(const Polyline& polyline);

// windingNumber(polyline, p), summed over only the segments whose boxes reach
// p's height; index is the polyline's segment index from buildSegmentIndex.
// For a polyline with finite coordinates of ordinary size the value is the
// same, since a segment whose box lies wholly above or below p adds nothing.
int windingNumberThroughIndex(const Polyline& polyline, const SpatialIndex& index, Point2 p,
                              ContainmentScratch& scratch);

}  // namespace polyarc
