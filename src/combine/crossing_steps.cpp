// The certain winding step at a crossing: a window of the moving boundary
// around the crossing (along its segment, or round its corner where the
// crossing is at its vertex), both of whose ends lie clearly on opposite
// sides of the crossed segment or corner.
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

// |lineDistance(a, b, q)| <= tolerance. A point found on the line has a
// rounded orientation that the fast filter cannot sign; the exact one then
// lies within the filter's bound of it, and where twice that bound is far
// inside the tolerance the answer needs no exact evaluation.
bool withinLine(Point2 a, Point2 b, Point2 q, double tolerance) {
  constexpr double kFilterBound = (3.0 + 16.0 * 1.1102230246251565e-16) * 1.1102230246251565e-16;
  const double length = pointDistance(a, b);
  const double left = (a.x - q.x) * (b.y - q.y);
  const double right = (a.y - q.y) * (b.x - q.x);
  const double det = left - right;
  const double bound = kFilterBound * (std::fabs(left) + std::fabs(right));
  const bool inRange = bound > 1e-280 && bound < 1e300;
  if (length > 0.0 && inRange) {
    // orient2d returns det itself when the filter signs it.
    if (det > bound || -det > bound) return std::fabs(det / length) <= tolerance;
    if (4.0 * bound <= tolerance * length) return true;
  }
  return std::fabs(lineDistance(a, b, q)) <= tolerance;
}

// Within the tolerance of the segment: of its line between its ends, or of
// its circle on the arc's side of the chord (the chord's line meets the
// circle only at the arc's ends, so that side holds exactly the arc).
bool nearSegment(const Shape& g, Point2 q, double tolerance) {
  if (g.straight) {
    const Point2 d = g.e - g.s;
    const double t = dot(q - g.s, d);
    return withinLine(g.s, g.e, q, tolerance) && t > 0.0 && t < dot(d, d);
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

NodeStep singleStep(const Polyline& own, std::uint32_t ownSegment, const Polyline& other, std::uint32_t otherSegment,
                    Point2 q, double tolerance, double maxWindow) {
  if (ownSegment >= own.vertices.size() || otherSegment >= other.vertices.size()) return {};
  if (!(tolerance > 0.0) || !std::isfinite(q.x) || !std::isfinite(q.y)) return {};
  const Shape mine = shapeOf(own.vertices[ownSegment], segmentEnd(own, ownSegment));
  const Shape theirs = shapeOf(other.vertices[otherSegment], segmentEnd(other, otherSegment));
  if (!nearSegment(mine, q, tolerance) || !nearSegment(theirs, q, tolerance)) return {};
  // Half the way to the nearest end of either segment, and at most half
  // either circle's radius: every point of either segment's line or circle
  // within r of q then lies on that segment, away from its ends.
  const double room = std::min(std::min(pointDistance(q, mine.s), pointDistance(q, mine.e)),
                               std::min(pointDistance(q, theirs.s), pointDistance(q, theirs.e)));
  const double r = std::min(std::min(0.5 * room, maxWindow), 0.5 * std::min(mine.radius, theirs.radius));
  if (!(r >= kLeastWindow * tolerance) || !std::isfinite(r)) return {};
  const Window w = windowAlong(mine, q, r);
  if (!w.valid) return {};
  const double margin = kClearSide * tolerance;
  const int before = sideOf(theirs, w.before, margin);
  const int after = sideOf(theirs, w.after, margin);
  if (before == 0 || after == 0 || before == after) return {};
  // The winding number of a boundary is one more just left of it than just
  // right of it.
  return NodeStep{after, r};
}

// Two straight segments of own meeting at vertex v, or one through v; the
// window's ends along it at length r before and after v.
Window windowThrough(const Shape& in, const Shape& out, Point2 v, double r) {
  const Point2 din = in.e - in.s;
  const Point2 dout = out.e - out.s;
  const double lin = vectorLength(din);
  const double lout = vectorLength(dout);
  if (!(lin > 0.0) || !(lout > 0.0)) return {};
  return Window{true, v - (r / lin) * din, v + (r / lout) * dout};
}

// +1 when p lies clearly left of the path of two straight segments meeting
// at their shared vertex, -1 when clearly right, 0 otherwise: at a left turn
// the left side is the corner's wedge (left of both lines), at a right turn
// everything left of either line; a path that turns back on itself has no
// clear sides.
int sideOfCorner(const Shape& in, const Shape& out, Point2 p, double margin) {
  const Point2 din = in.e - in.s;
  const Point2 dout = out.e - out.s;
  const double turn = cross(din, dout) / (vectorLength(din) * vectorLength(dout));
  if (!(std::fabs(turn) > 1e-6) && !(dot(din, dout) > 0.0)) return 0;
  const double dIn = lineDistance(in.s, in.e, p);
  const double dOut = lineDistance(out.s, out.e, p);
  const double d = turn >= 0.0 ? std::min(dIn, dOut) : std::max(dIn, dOut);
  return d > margin ? 1 : d < -margin ? -1 : 0;
}

// The two cut points of a node at one vertex: of A, when they share B's
// segment, or of B, when they share A's; the segments before and after the
// vertex in order.
struct Corner {
  bool valid = false;
  bool ofA = false;
  std::uint32_t before = 0;   // the segment that ends at the vertex
  std::uint32_t after = 0;    // the one that starts there
  std::uint32_t through = 0;  // the other input's segment
};

Corner cornerOf(const Polyline& a, const Polyline& b, const NodeCut& x, const NodeCut& y) {
  auto order = [](std::uint32_t i, std::uint32_t j, std::size_t n, Corner& c) {
    if (nextIndex(std::size_t{i}, n) == j) {
      c.before = i;
      c.after = j;
      return true;
    }
    if (nextIndex(std::size_t{j}, n) == i) {
      c.before = j;
      c.after = i;
      return true;
    }
    return false;
  };
  Corner c;
  if (x.segmentB == y.segmentB && x.segmentA != y.segmentA && a.vertices.size() >= 3) {
    c.ofA = true;
    c.through = x.segmentB;
    c.valid = order(x.segmentA, y.segmentA, a.vertices.size(), c);
  } else if (x.segmentA == y.segmentA && x.segmentB != y.segmentB && b.vertices.size() >= 3) {
    c.through = x.segmentA;
    c.valid = order(x.segmentB, y.segmentB, b.vertices.size(), c);
  }
  return c;
}

NodeStep cornerStep(const Polyline& a, const Polyline& b, const Corner& c, Point2 q, double tolerance,
                    double maxWindow) {
  if (!c.valid) return {};
  const Polyline& bent = c.ofA ? a : b;
  const Polyline& straight = c.ofA ? b : a;
  const Shape in = shapeOf(bent.vertices[c.before], segmentEnd(bent, c.before));
  const Shape out = shapeOf(bent.vertices[c.after], segmentEnd(bent, c.after));
  const Shape through = shapeOf(straight.vertices[c.through], segmentEnd(straight, c.through));
  if (!in.straight || !out.straight || !through.straight) return {};
  const Point2 v = out.s;
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {};
  if (!(pointDistance(q, v) <= tolerance) || !nearSegment(through, v, tolerance)) return {};
  const double room = std::min(std::min(pointDistance(v, in.s), pointDistance(v, out.e)),
                               std::min(pointDistance(v, through.s), pointDistance(v, through.e)));
  const double r = std::min(0.5 * room, maxWindow);
  if (!(r >= kLeastWindow * tolerance) || !std::isfinite(r)) return {};
  const double margin = kClearSide * tolerance;
  // The window runs along A: round A's corner past B's line, or along A's
  // line past B's corner.
  const Window w = c.ofA ? windowThrough(in, out, v, r) : windowThrough(through, through, v, r);
  if (!w.valid) return {};
  const int before = c.ofA ? sideOf(through, w.before, margin) : sideOfCorner(in, out, w.before, margin);
  const int after = c.ofA ? sideOf(through, w.after, margin) : sideOfCorner(in, out, w.after, margin);
  if (before == 0 || after == 0 || before == after) return {};
  return NodeStep{after, r};
}

// The corner of one cut point that lies at a vertex of A or of B (a crossing
// at a vertex is found once, on one of the two segments that meet there),
// invalid when it lies at neither or at both.
Corner cornerAtVertex(const Polyline& a, const Polyline& b, const NodeCut& x, double tolerance) {
  auto atVertex = [&](const Polyline& p, std::uint32_t segment, Corner& c) {
    const std::size_t n = p.vertices.size();
    if (n < 3 || segment >= n) return false;
    if (pointDistance(x.point, position(segmentEnd(p, segment))) <= tolerance) {
      c.before = segment;
      c.after = static_cast<std::uint32_t>(nextIndex(std::size_t{segment}, n));
      return true;
    }
    if (pointDistance(x.point, position(p.vertices[segment])) <= tolerance) {
      c.before = static_cast<std::uint32_t>(prevIndex(std::size_t{segment}, n));
      c.after = segment;
      return true;
    }
    return false;
  };
  Corner ofA;
  Corner ofB;
  const bool onA = atVertex(a, x.segmentA, ofA);
  const bool onB = atVertex(b, x.segmentB, ofB);
  if (onA == onB) return {};
  Corner c = onA ? ofA : ofB;
  c.valid = true;
  c.ofA = onA;
  c.through = onA ? x.segmentB : x.segmentA;
  return c;
}

}  // namespace

int crossingStep(const Polyline& own, std::uint32_t ownSegment, const Polyline& other, std::uint32_t otherSegment,
                 Point2 q, double tolerance) {
  return singleStep(own, ownSegment, other, otherSegment, q, tolerance, INFINITY).step;
}

NodeStep nodeStep(const Polyline& a, const Polyline& b, const NodeCut* cuts, std::size_t count, double tolerance,
                  double maxWindow) {
  if (!(tolerance > 0.0)) return {};
  if (count == 1) {
    const Corner c = cornerAtVertex(a, b, cuts[0], tolerance);
    if (c.valid) return cornerStep(a, b, c, cuts[0].point, tolerance, maxWindow);
    return singleStep(a, cuts[0].segmentA, b, cuts[0].segmentB, cuts[0].point, tolerance, maxWindow);
  }
  if (count == 2) {
    if (!(pointDistance(cuts[0].point, cuts[1].point) <= 2.0 * tolerance)) return {};
    return cornerStep(a, b, cornerOf(a, b, cuts[0], cuts[1]), cuts[0].point, tolerance, maxWindow);
  }
  return {};
}

}  // namespace polyarc
