// The offset engine's entry point: the parallel offset of one polyline.
#pragma once

#include "geometry/polyline.h"

namespace polyarc {

// The offset engine's own options; the corner style and the tolerances come
// from the settings.
struct OffsetEngineOptions {
  // Offsets on both sides cut away the loops of an input that may cross
  // itself; open input takes that path whatever the flag says.
  bool selfIntersecting = false;
  // Sharp corners reach at most miterLimit * |distance| from their source
  // vertex and are cut square there where they would reach farther; 0 (or
  // +infinity) sets no limit.
  double miterLimit = 0.0;
};

// The clean offset of input at distance (positive: left of the direction of
// travel), with every loop removed.
PolylineList offsetPolyline(const Polyline& input, double distance, const OffsetEngineOptions& options);
inline PolylineList offsetPolyline(const Polyline& input, double distance, bool selfIntersecting) {
  return offsetPolyline(input, distance, OffsetEngineOptions{selfIntersecting, 0.0});
}

}  // namespace polyarc
