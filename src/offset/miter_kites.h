// Miter kites: where a sharp corner bridges the gap between two moved
// segments by extending them to where they meet, the quadrilateral from the
// source vertex over the first segment's moved end, the meeting point and the
// second segment's moved start is covered by the offset as the disc of radius
// |distance| is with round corners. A piece of the raw offset that runs
// inside another corner's kite is no part of the result, however far it
// stays from the input.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polyline.h"
#include "geometry/spatial_index.h"

namespace polyarc {

struct MiterKite {
  Point2 corner;  // the source vertex
  Point2 first;   // the first segment's moved end
  Point2 tip;     // where the two moved segments meet
  Point2 second;  // the second segment's moved start
};

struct KiteSet {
  std::vector<MiterKite> kites;
  SpatialIndex index;
};

KiteSet makeKiteSet(std::vector<MiterKite> kites);

// Whether p lies inside some kite by more than tolerance from each of its
// sides; a kite that is not convex covers nothing.
bool insideAnyKite(const KiteSet& set, Point2 p, double tolerance, std::vector<std::uint32_t>& stack);

}  // namespace polyarc
