// The offset engine's entry point: the parallel offset of one polyline.
#pragma once

#include "geometry/polyline.h"

namespace polyarc {

// The clean offset of input at distance (positive: left of the direction of
// travel), with every loop removed. Corner style comes from the settings.
PolylineList offsetPolyline(const Polyline& input, double distance, bool selfIntersecting);

}  // namespace polyarc
