// The offset driver: input clean-up, raw offset, slicing (single or dual) into
// pieces between nodes, stitching by node.
#include "offset/offset.h"

#include <algorithm>
#include <utility>

#include "geometry/polyline_cleanup.h"
#include "geometry/settings.h"
#include "offset/dual_slicing.h"
#include "offset/raw_offset.h"
#include "offset/slicing.h"
#include "offset/stitching.h"

namespace polyarc {

namespace {

// Segments below the join tolerance are points to the engine: nodes merge at
// that distance. Arcs past a half turn need a chord well above the point
// tolerance before their two ends are told apart everywhere.
CleanupTolerances engineCleanup() {
  CleanupTolerances tol;
  tol.length = std::max(pointTolerance(), joinTolerance());
  tol.straightBulge = pointTolerance();
  tol.minChord = 16.0 * tol.length;
  return tol;
}

}  // namespace

PolylineList offsetPolyline(const Polyline& input, double distance, const OffsetEngineOptions& options) {
  if (input.vertices.size() < 2) return {};
  Polyline clean = cleanupPolyline(input, engineCleanup());
  if (clean.vertices.size() < 2) return {};
  std::vector<MiterKite> miters;
  Polyline raw = buildRawOffsetPolyline(clean, distance, &miters, options.miterLimit);
  const KiteSet kites = makeKiteSet(std::move(miters));
  std::vector<OffsetSlice> slices;
  if (clean.closed && !options.selfIntersecting) {
    slices = sliceAtIntersections(clean, raw, distance, &kites);
  } else {
    Polyline rawNegative = buildRawOffsetPolyline(clean, -distance, nullptr, options.miterLimit);
    slices = dualSliceAtIntersections(clean, raw, rawNegative, distance, &kites);
  }
  // Offsets keep the input's turning direction, so the inside of a result
  // lies on the side the input turns to.
  bool leftmost = !clean.closed || !(enclosedArea(clean) < 0);
  return stitchSlices(slices, clean.closed, leftmost);
}

}  // namespace polyarc
