// The certain winding step at a crossing: a window of the moving boundary's
// segment around the crossing, both of whose ends lie clearly on opposite
// sides of the crossed segment.
#include "combine/crossing_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/predicates.h"
#include "geometry/segment.h"

namespace polyarc {

namespace {

// The window's half length, at least this many tolerances: a crossing this
// close to a vertex is met at the vertex's turn as much as at the crossing.
constexpr double kLeastWindow = 32.0;
// How far, in tolerances, the window's ends must lie from the crossed
// segment for their sides to be taken as certain.
constexpr double kClearSide = 4.0;

struct Window {
  bool valid = false;
  Point2 before;
  Point2 after;
};

// The radius of the segment's circle, or infinity for a straight segment
// (0 for an arc whose circle cannot be found).
double radiusOf(const BulgeVertex& s, const BulgeVertex& e) {
  if (isStraightSegment(s, e)) return INFINITY;
  const ArcCircle c = circleOfArc(s, e);
  return c.radius > 0.0 ? c.radius : 0.0;
}

// The points of the segment from s to e at length r before and after q (on
// it).
Window windowAlong(const BulgeVertex& s, const BulgeVertex& e, Point2 q, double r) {
  if (isStraightSegment(s, e)) {
    const Point2 d = position(e) - position(s);
    const double len = vectorLength(d);
    if (!(len > 0.0)) return {};
    const Point2 t = (r / len) * d;
    return Window{true, q - t, q + t};
  }
  const ArcCircle c = circleOfArc(s, e);
  if (!(c.radius > 0.0)) return {};
  const double at = vectorAngle(c.center, q);
  const double turn = (s.bulge > 0.0 ? r : -r) / c.radius;
  auto onCircle = [&](double angle) {
    return Point2{c.center.x + c.radius * std::cos(angle), c.center.y + c.radius * std::sin(angle)};
  };
  return Window{true, onCircle(at - turn), onCircle(at + turn)};
}

// +1 when p lies clearly left of the segment from s to e (inside a
// counter-clockwise arc's circle, outside a clockwise one's), -1 when
// clearly right, 0 when within margin of it.
int sideOf(const BulgeVertex& s, const BulgeVertex& e, Point2 p, double margin) {
  if (isStraightSegment(s, e)) {
    const double d = lineDistance(position(s), position(e), p);
    return d > margin ? 1 : d < -margin ? -1 : 0;
  }
  const ArcCircle c = circleOfArc(s, e);
  if (!(c.radius > 0.0)) return 0;
  // Rounding in the circle's centre and radius grows with their size.
  const double slack = margin + 64.0 * std::numeric_limits<double>::epsilon() *
                                    (c.radius + std::fabs(c.center.x) + std::fabs(c.center.y));
  const double d = (c.radius - pointDistance(c.center, p)) * (s.bulge > 0.0 ? 1.0 : -1.0);
  return d > slack ? 1 : d < -slack ? -1 : 0;
}

}  // namespace

int crossingStep(const Polyline& own, std::uint32_t ownSegment, const Polyline& other, std::uint32_t otherSegment,
                 Point2 q, double tolerance) {
  if (ownSegment >= own.vertices.size() || otherSegment >= other.vertices.size()) return 0;
  if (!(tolerance > 0.0) || !std::isfinite(q.x) || !std::isfinite(q.y)) return 0;
  const BulgeVertex& s = own.vertices[ownSegment];
  const BulgeVertex& e = segmentEnd(own, ownSegment);
  const BulgeVertex& os = other.vertices[otherSegment];
  const BulgeVertex& oe = segmentEnd(other, otherSegment);
  if (!(pointDistance(q, closestPointOnSegment(s, e, q)) <= tolerance) ||
      !(pointDistance(q, closestPointOnSegment(os, oe, q)) <= tolerance)) {
    return 0;
  }
  // Half the way to the nearest end of either segment, and at most half
  // either circle's radius: every point of either segment's line or circle
  // within r of q then lies on that segment, away from its ends.
  const double room = std::min(std::min(pointDistance(q, position(s)), pointDistance(q, position(e))),
                               std::min(pointDistance(q, position(os)), pointDistance(q, position(oe))));
  const double r = std::min(0.5 * room, 0.5 * std::min(radiusOf(s, e), radiusOf(os, oe)));
  if (!(r >= kLeastWindow * tolerance) || !std::isfinite(r)) return 0;
  const Window w = windowAlong(s, e, q, r);
  if (!w.valid) return 0;
  const double margin = kClearSide * tolerance;
  const int before = sideOf(os, oe, w.before, margin);
  const int after = sideOf(os, oe, w.after, margin);
  if (before == 0 || after == 0 || before == after) return 0;
  // The winding number of a boundary is one more just left of it than just
  // right of it.
  return after;
}

}  // namespace polyarc
