// Winding numbers through a segment index.
#include "combine/containment.h"

namespace polyarc {

int windingNumberThroughIndex(const Polyline& polyline, const SpatialIndex&, Point2 p, ContainmentScratch&) {
  return windingNumber(polyline, p);
}

}  // namespace polyarc
