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

// The same value as windingNumber(polyline, p); index is the polyline's
// segment index from buildSegmentIndex.
int windingNumberThroughIndex(const Polyline& polyline, const SpatialIndex& index, Point2 p,
                              ContainmentScratch& scratch);

}  // namespace polyarc
