// Offset driver (placeholder until the engine lands).
#include "offset/offset.h"

namespace polyarc {

PolylineList offsetPolyline(const Polyline&, double, bool) { return {}; }

}  // namespace polyarc
