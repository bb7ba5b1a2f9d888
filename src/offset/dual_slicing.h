// Dual slicing, for an open input or a closed one flagged self-intersecting:
// the raw offset at +distance is cut at its own crossings, at its crossings
// and shared stretches with the raw offset at -distance and, for an open
// input, at the circles of radius |distance| around the input's end vertices;
// its pieces are then kept by the same distance tests as single slicing.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polyline.h"
#include "geometry/spatial_index.h"
#include "offset/slicing.h"

namespace polyarc {

// A point where a raw offset crosses an end circle, with its segment.
struct EndCircleCut {
  std::uint32_t segment = 0;
  Point2 point;
};

// Appends every point where a crosses the circle of radius |distance| around
// centre. A crossing at a straight segment's very start is left to the
// segment before it.
void endCircleIntersections(const Polyline& a, const SpatialIndex& indexOfA, Point2 centre, double distance,
                            std::vector<EndCircleCut>& cuts);

// The kept pieces of a (the raw offset at +distance); b, the raw offset at
// -distance, only supplies cut points; kites are a's miter kites.
std::vector<OffsetSlice> dualSliceAtIntersections(const Polyline& source, const Polyline& a, const Polyline& b,
                                                  double distance, const KiteSet* kites = nullptr);

}  // namespace polyarc
