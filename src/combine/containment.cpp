// Winding numbers through a segment index: a segment adds to the winding
// number only when its chord or its arc reaches the point's height, so a query
// of the horizontal strip through the point finds every segment that counts.
#include "combine/containment.h"

#include <cmath>
#include <limits>

#include "geometry/settings.h"

namespace polyarc {

bool hasFiniteCoordinates(const Polyline& polyline) {
  for (const BulgeVertex& v : polyline.vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge)) return false;
  }
  return true;
}

int windingNumberThroughIndex(const Polyline& polyline, const SpatialIndex& index, Point2 p,
                              ContainmentScratch& scratch) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (!polyline.closed || n < 2) return 0;
  // The strip is widened by pointTolerance so that rounding where an arc
  // touches its box never hides the arc from a point just beyond it; extra
  // segments only add their own (zero) contributions.
  const double slack = pointTolerance();
  const double inf = std::numeric_limits<double>::infinity();
  scratch.hits.clear();
  queryBox(index, BoundingBox{-inf, p.y - slack, inf, p.y + slack}, scratch.hits, scratch.stack);
  int winding = 0;
  for (std::uint32_t i : scratch.hits) {
    if (i >= n) continue;
    winding += segmentWindingContribution(v[i], v[nextIndex(i, n)], p);
  }
  return winding;
}

}  // namespace polyarc
