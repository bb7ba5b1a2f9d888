// Miter kites: where a sharp corner bridges the gap between two moved
// segments by extending them to where they meet, the region from the source
// vertex over the first segment's moved end, along its extension to the
// meeting point and back along the second segment's extension to its moved
// start is covered by the offset as the disc of radius |distance| is with
// round corners. An extended arc keeps its circle, so those two sides are
// arcs where the segments are. A piece of the raw offset that runs inside
// another corner's kite is no part of the result, however far it stays from
// the input; the corner's own extensions lie on its kite's boundary.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polyline.h"
#include "geometry/spatial_index.h"

namespace polyarc {

struct MiterKite {
  Point2 corner;            // the source vertex
  Point2 first;             // the first segment's moved end
  Point2 tip;               // where the two moved segments meet
  Point2 second;            // the second segment's moved start
  double firstBulge = 0.0;  // of the side from first to tip (the first segment's extension)
  double tipBulge = 0.0;    // of the side from tip to second (along the second segment's circle)
};

struct KiteSet {
  std::vector<MiterKite> kites;
  SpatialIndex index;
};

KiteSet makeKiteSet(std::vector<MiterKite> kites);

// Whether p lies inside some kite by more than tolerance from each of its
// sides; a kite whose four points do not make a convex quadrilateral covers
// nothing.
bool insideAnyKite(const KiteSet& set, Point2 p, double tolerance, std::vector<std::uint32_t>& stack);

}  // namespace polyarc
