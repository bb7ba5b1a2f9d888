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

// One segment as a line or a circle, found once.
struct Shape {
  Point2 s;
  Point2 e;
  bool straight = true;
  bool ccw = false;
  ArcCircle circle;          // for an arc
  double radius = INFINITY;  // infinite for a straight segment, 0 for an arc without a circle
};

Shape shapeOf(const BulgeVertex& s, const BulgeVertex& e) {
  Shape out;
  out.s = position(s);
  out.e = position(e);
  if (isStraightSegment(s, e)) return out;
  out.straight = false;
  out.ccw = s.bulge > 0.0;
  out.circle = circleOfArc(s, e);
  out.radius = out.circle.radius > 0.0 && std::isfinite(out.circle.radius) ? out.circle.radius : 0.0;
  return out;
}

// Within the tolerance of the segment: of its line between its ends, or of
// its circle on the arc's side of the chord (the chord's line meets the
// circle only at the arc's ends, so that side holds exactly the arc).
bool nearSegment(const Shape& g, Point2 q, double tolerance) {
  if (g.straight) {
    const Point2 d = g.e - g.s;
    const double t = dot(q - g.s, d);
    return std::fabs(lineDistance(g.s, g.e, q)) <= tolerance && t > 0.0 && t < dot(d, d);
  }
  if (!(g.radius > 0.0) || !(std::fabs(pointDistance(q, g.circle.center) - g.radius) <= tolerance)) return false;
  // A counter-clockwise arc lies right of its chord.
  const double side = orient2d(g.s, g.e, q);
  return g.ccw ? side < 0.0 : side > 0.0;
}

struct Window {
  bool valid = false;
  Point2 before;
  Point2 after;
};

// The points of the segment at length r before and after q (on it).
Window windowAlong(const Shape& g, Point2 q, double r) {
  if (g.straight) {
    const Point2 d = g.e - g.s;
    const double len = vectorLength(d);
    if (!(len > 0.0)) return {};
    const Point2 t = (r / len) * d;
    return Window{true, q - t, q + t};
  }
  const Point2 u = q - g.circle.center;
  const double len = vectorLength(u);
  if (!(len > 0.0)) return {};
  // q's radius turned by r / radius either way, at the circle's radius.
  const Point2 v = (g.radius / len) * u;
  const double turn = r / g.radius;
  const double c = std::cos(turn);
  const double sn = g.ccw ? std::sin(turn) : -std::sin(turn);
  const Point2 ahead{c * v.x - sn * v.y, sn * v.x + c * v.y};
  const Point2 behind{c * v.x + sn * v.y, -sn * v.x + c * v.y};
  return Window{true, g.circle.center + behind, g.circle.center + ahead};
}

// +1 when p lies clearly left of the segment (inside a counter-clockwise
// arc's circle, outside a clockwise one's), -1 when clearly right, 0 when
// within margin of it.
int sideOf(const Shape& g, Point2 p, double margin) {
  if (g.straight) {
    const double d = lineDistance(g.s, g.e, p);
    return d > margin ? 1 : d < -margin ? -1 : 0;
  }
  // Rounding in the circle's centre and radius grows with their size.
  const double slack = margin + 64.0 * std::numeric_limits<double>::epsilon() *
                                    (g.radius + std::fabs(g.circle.center.x) + std::fabs(g.circle.center.y));
  const double d = (g.radius - pointDistance(g.circle.center, p)) * (g.ccw ? 1.0 : -1.0);
  return d > slack ? 1 : d < -slack ? -1 : 0;
}

}  // namespace

int crossingStep(const Polyline& own, std::uint32_t ownSegment, const Polyline& other, std::uint32_t otherSegment,
                 Point2 q, double tolerance) {
  if (ownSegment >= own.vertices.size() || otherSegment >= other.vertices.size()) return 0;
  if (!(tolerance > 0.0) || !std::isfinite(q.x) || !std::isfinite(q.y)) return 0;
  const Shape mine = shapeOf(own.vertices[ownSegment], segmentEnd(own, ownSegment));
  const Shape theirs = shapeOf(other.vertices[otherSegment], segmentEnd(other, otherSegment));
  if (!nearSegment(mine, q, tolerance) || !nearSegment(theirs, q, tolerance)) return 0;
  // Half the way to the nearest end of either segment, and at most half
  // either circle's radius: every point of either segment's line or circle
  // within r of q then lies on that segment, away from its ends.
  const double room = std::min(std::min(pointDistance(q, mine.s), pointDistance(q, mine.e)),
                               std::min(pointDistance(q, theirs.s), pointDistance(q, theirs.e)));
  const double r = std::min(0.5 * room, 0.5 * std::min(mine.radius, theirs.radius));
  if (!(r >= kLeastWindow * tolerance) || !std::isfinite(r)) return 0;
  const Window w = windowAlong(mine, q, r);
  if (!w.valid) return 0;
  const double margin = kClearSide * tolerance;
  const int before = sideOf(theirs, w.before, margin);
  const int after = sideOf(theirs, w.after, margin);
  if (before == 0 || after == 0 || before == after) return 0;
  // The winding number of a boundary is one more just left of it than just
  // right of it.
  return after;
}

}  // namespace polyarc
