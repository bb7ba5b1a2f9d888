// The offset driver: raw offset, slicing (single or dual), stitching.
#include "offset/offset.h"

#include <cstdint>

#include "geometry/settings.h"
#include "offset/dual_slicing.h"
#include "offset/raw_offset.h"
#include "offset/slicing.h"
#include "offset/stitching.h"

namespace polyarc {

PolylineList offsetPolyline(const Polyline& input, double distance, bool selfIntersecting) {
  if (input.vertices.size() < 2) return {};
  Polyline raw = buildRawOffsetPolyline(input, distance);
  std::vector<OffsetSlice> slices;
  if (input.closed && !selfIntersecting) {
    slices = sliceAtIntersections(input, raw, distance);
  } else {
    Polyline rawNegative = buildRawOffsetPolyline(input, -distance);
    slices = dualSliceAtIntersections(input, raw, rawNegative, distance);
  }
  // The last vertex index of the raw offset at +distance (wrapping to the
  // largest value when it is empty).
  std::uint32_t maxIndex = static_cast<std::uint32_t>(raw.vertices.size()) - 1u;
  return stitchSlices(slices, input.closed, maxIndex, joinTolerance());
}

}  // namespace polyarc
