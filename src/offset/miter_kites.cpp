// Miter kites of sharp corners and the point-inside test against them.
#include "offset/miter_kites.h"

#include <algorithm>
#include <utility>

#include "geometry/predicates.h"

namespace polyarc {

namespace {

bool insideKite(const MiterKite& k, Point2 p, double tolerance) {
  const Point2 q[4] = {k.corner, k.first, k.tip, k.second};
  double twiceArea = 0.0;
  for (int i = 0; i < 4; ++i) twiceArea += cross(q[i], q[(i + 1) % 4]);
  if (!(twiceArea != 0.0)) return false;  // no area, or not finite
  const double side = twiceArea > 0 ? 1.0 : -1.0;
  // Only a convex kite bounds a region by its four sides.
  for (int i = 0; i < 4; ++i) {
    if (side * orient2d(q[(i + 3) % 4], q[i], q[(i + 1) % 4]) < 0) return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (q[i].x == q[(i + 1) % 4].x && q[i].y == q[(i + 1) % 4].y) continue;  // a side of no length bounds nothing
    if (!(side * lineDistance(q[i], q[(i + 1) % 4], p) > tolerance)) return false;
  }
  return true;
}

}  // namespace

KiteSet makeKiteSet(std::vector<MiterKite> kites) {
  KiteSet set;
  set.kites = std::move(kites);
  if (set.kites.empty()) return set;
  set.index = makeSpatialIndex(static_cast<std::uint32_t>(set.kites.size()));
  for (const MiterKite& k : set.kites) {
    double minX = std::min({k.corner.x, k.first.x, k.tip.x, k.second.x});
    double minY = std::min({k.corner.y, k.first.y, k.tip.y, k.second.y});
    double maxX = std::max({k.corner.x, k.first.x, k.tip.x, k.second.x});
    double maxY = std::max({k.corner.y, k.first.y, k.tip.y, k.second.y});
    addBox(set.index, minX, minY, maxX, maxY);
  }
  finishIndex(set.index);
  return set;
}

bool insideAnyKite(const KiteSet& set, Point2 p, double tolerance, std::vector<std::uint32_t>& stack) {
  if (set.kites.empty()) return false;
  bool inside = false;
  visitBox(set.index, boxAround(p, 0.0), stack, [&](std::uint32_t i) {
    inside = insideKite(set.kites[i], p, tolerance);
    return !inside;
  });
  return inside;
}

}  // namespace polyarc
