// Winding number of a closed polyline around a point, with arcs treated
// exactly through a case table, and path length.
#include "geometry/measures.h"

#include <algorithm>
#include <cmath>

#include "geometry/predicates.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// Contribution of the straight segment or arc of at most a half turn from s
// to e. The arc rows count the crossing of the chord and correct it by the
// region between chord and arc; the last two rows count an arc that bends
// across the point's height although its chord does not.
int windingContribution(const BulgeVertex& s, const BulgeVertex& e, Point2 p) {
  // Which side of the chord p lies on, with the exact sign: near a boundary
  // a rounded cross product puts test points on the wrong side.
  const double det = orient2d(position(s), position(e), p);
  if (isStraightSegment(s, e)) {
    if (s.y <= p.y) return (e.y > p.y && det > 0.0) ? 1 : 0;
    return (e.y <= p.y && det <= 0.0) ? -1 : 0;  // a point on a falling edge counts
  }

  const bool ccw = s.bulge > 0.0;
  // A point on the chord counts as lying on the side the arc bulges to.
  const bool left = ccw ? det > 0.0 : det >= 0.0;
  auto inside = [&]() {
    ArcCircle c = circleOfArc(s, e);
    return distanceSquared(p, c.center) < c.radius * c.radius;
  };

  if (s.y <= p.y && p.y < e.y) {  // the chord rises past p
    if (ccw) return (left || inside()) ? 1 : 0;
    return (left && !inside()) ? 1 : 0;
  }
  if (e.y <= p.y && p.y < s.y) {  // the chord falls past p
    if (ccw) return (!left && !inside()) ? -1 : 0;
    return (!left || inside()) ? -1 : 0;
  }
  if (p.y < s.y && p.y < e.y) {  // both ends above p
    if (ccw) return (!left && s.x < p.x && p.x < e.x && inside()) ? 1 : 0;
    return (left && e.x < p.x && p.x < s.x && inside()) ? -1 : 0;
  }
  if (p.y >= s.y && p.y >= e.y) {  // both ends at or below p
    if (ccw) return (!left && e.x < p.x && p.x < s.x && inside()) ? 1 : 0;
    return (left && s.x < p.x && p.x < e.x && inside()) ? -1 : 0;
  }
  return 0;  // only reachable with a NaN coordinate
}

int segmentWinding(const BulgeVertex& s, const BulgeVertex& e, Point2 p) {
  if (!isStraightSegment(s, e)) {
    if (hasZeroChord(s, e)) return 0;  // an arc without a chord is a point
    if (isBigArc(s)) {
      // The table holds for arcs up to a half turn: take a bigger arc as its
      // two halves.
      SegmentSplit h = halveArc(s, e);
      return windingContribution(h.firstPieceStart, h.secondPieceStart, p) +
             windingContribution(h.secondPieceStart, e, p);
    }
  }
  return windingContribution(s, e, p);
}

}  // namespace

int segmentWindingContribution(const BulgeVertex& s, const BulgeVertex& e, Point2 p) { return segmentWinding(s, e, p); }

namespace {

// The winding number by the ray of the four axis directions that leaves the
// index's extent soonest, from the segments meeting the ray's box grown by
// reach; with a positive reach, also the distance to the nearest segment up
// to reach.
WindingAndClearance throughShortestRay(const Polyline& polyline, const SpatialIndex& index, Point2 p, double reach,
                                       std::vector<std::uint32_t>& hits, std::vector<std::uint32_t>& stack) {
  // The contributions count crossings of a ray towards +x, so the plane is
  // turned by a quarter turn or two to bring the chosen ray there (an exact
  // swap and negation of coordinates, which keeps bulges and winding
  // numbers). Segments of the grown box that miss the ray add nothing.
  const double extent[4] = {index.maxX - p.x, p.x - index.minX, index.maxY - p.y, p.y - index.minY};
  int ray = 0;
  for (int k = 1; k < 4; ++k)
    if (extent[k] < extent[ray]) ray = k;
  const double r = reach > 0.0 ? reach : 0.0;
  BoundingBox query{p.x - r, p.y - r, INFINITY, p.y + r};
  if (ray == 1) query = BoundingBox{-INFINITY, p.y - r, p.x + r, p.y + r};
  if (ray == 2) query = BoundingBox{p.x - r, p.y - r, p.x + r, INFINITY};
  if (ray == 3) query = BoundingBox{p.x - r, -INFINITY, p.x + r, p.y + r};
  auto turned = [ray](double x, double y) {
    switch (ray) {
      case 1:
        return Point2{-x, -y};
      case 2:
        return Point2{y, -x};
      case 3:
        return Point2{-y, x};
      default:
        return Point2{x, y};
    }
  };
  hits.clear();
  queryBox(index, query, hits, stack);
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const Point2 q = turned(p.x, p.y);
  WindingAndClearance out{0, r};
  for (std::uint32_t i : hits) {
    if (i >= v.size()) continue;
    const BulgeVertex& s = v[i];
    const BulgeVertex& e = segmentEnd(polyline, i);
    const Point2 ts = turned(s.x, s.y);
    const Point2 te = turned(e.x, e.y);
    out.winding += segmentWinding(BulgeVertex{ts.x, ts.y, s.bulge}, BulgeVertex{te.x, te.y, 0.0}, q);
    if (!(r > 0.0)) continue;
    // A segment of at most a half turn lies within its chord's box grown by
    // its sagitta (|bulge| times half the chord); one whose box ends farther
    // than reach along the ray cannot come within reach.
    const double bulge = std::fabs(s.bulge);
    if (bulge <= 1.0) {
      const double sagitta = 0.5 * bulge * (std::fabs(te.x - ts.x) + std::fabs(te.y - ts.y));
      if (std::min(ts.x, te.x) - sagitta > q.x + r || std::max(ts.x, te.x) + sagitta < q.x - r) continue;
    }
    const double d = std::sqrt(distanceSquared(p, closestPointOnSegment(s, e, p)));
    if (d < out.clearance) out.clearance = d;
  }
  return out;
}

}  // namespace

int windingThroughIndex(const Polyline& polyline, const SpatialIndex& index, Point2 p, std::vector<std::uint32_t>& hits,
                        std::vector<std::uint32_t>& stack) {
  return throughShortestRay(polyline, index, p, 0.0, hits, stack).winding;
}

WindingAndClearance windingAndClearanceThroughIndex(const Polyline& polyline, const SpatialIndex& index, Point2 p,
                                                    double reach, std::vector<std::uint32_t>& hits,
                                                    std::vector<std::uint32_t>& stack) {
  return throughShortestRay(polyline, index, p, reach, hits, stack);
}

int windingNumber(const Polyline& polyline, Point2 p) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (!polyline.closed || n < 2) return 0;
  int winding = segmentWinding(v[n - 1], v[0], p);
  for (std::size_t i = 0; i + 1 < n; ++i) winding += segmentWinding(v[i], v[i + 1], p);
  return winding;
}

double pathLength(const Polyline& polyline) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (n < 2) return 0.0;
  double length = polyline.closed ? segmentLength(v[n - 1], v[0]) : 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) length += segmentLength(v[i], v[i + 1]);
  return length;
}

}  // namespace polyarc
