// polyarc C++ interface (draft; full contracts to follow).
#pragma once

#include <polyarc/types.hpp>

namespace polyarc {

struct OffsetOptions {
  bool roundCorners = true;
  bool selfIntersecting = false;
  Tolerances tolerances;
};

// The parallel offset of one polyline (positive distance: left of travel).
PolylineList parallelOffset(const Polyline& input, double distance, const OffsetOptions& options = {});

// One boolean combination of two closed polylines.
CombineOutput combine(const Polyline& a, const Polyline& b, CombineMode mode, const Tolerances& tolerances = {});

// Signed enclosed area of a closed polyline (arcs exact), positive when it
// runs counter-clockwise; 0 for an open polyline.
double signedArea(const Polyline& polyline);

}  // namespace polyarc
