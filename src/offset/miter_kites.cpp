// Miter kites of sharp corners and the point-inside test against them.
#include "offset/miter_kites.h"

#include <algorithm>
#include <utility>

#include "geometry/measures.h"
#include "geometry/predicates.h"
#include "geometry/segment.h"

namespace polyarc {

namespace {

// The squared distance of p from a side of a kite. A straight side takes the
// plain clamped projection: the closest point of a segment snaps to an end
// within the tolerance along it, which would put a point beside the side
// near an end up to the tolerance farther from it than it is, and so count
// a piece that runs along the side as inside the kite.
double sideDistanceSquared(const BulgeVertex& s, const BulgeVertex& e, Point2 p) {
  if (s.bulge != 0.0) return distanceSquared(closestPointOnSegment(s, e, p), p);
  const Point2 ps = position(s);
  const Point2 u = position(e) - ps;
  const Point2 w = p - ps;
  const double uu = dot(u, u);
  const double t = uu > 0.0 ? std::clamp(dot(w, u) / uu, 0.0, 1.0) : 0.0;
  return distanceSquared(Point2{ps.x + t * u.x, ps.y + t * u.y}, p);
}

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
  const BulgeVertex b[4] = {makeVertex(k.corner, 0.0), makeVertex(k.first, k.firstBulge), makeVertex(k.tip, k.tipBulge),
                            makeVertex(k.second, 0.0)};
  int winding = 0;
  for (int i = 0; i < 4; ++i) winding += segmentWindingContribution(b[i], b[(i + 1) % 4], p);
  if (winding == 0) return false;
  const double tol2 = tolerance * tolerance;
  for (int i = 0; i < 4; ++i) {
    const BulgeVertex& s = b[i];
    const BulgeVertex& e = b[(i + 1) % 4];
    if (s.x == e.x && s.y == e.y) continue;  // a side of no length bounds nothing
    if (!(sideDistanceSquared(s, e, p) > tol2)) return false;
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
    // The arc sides may bulge past the four points.
    BoundingBox a = segmentBounds(makeVertex(k.first, k.firstBulge), makeVertex(k.tip, 0.0));
    BoundingBox b = segmentBounds(makeVertex(k.tip, k.tipBulge), makeVertex(k.second, 0.0));
    double minX = std::min({k.corner.x, a.minX, b.minX});
    double minY = std::min({k.corner.y, a.minY, b.minY});
    double maxX = std::max({k.corner.x, a.maxX, b.maxX});
    double maxY = std::max({k.corner.y, a.maxY, b.maxY});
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
