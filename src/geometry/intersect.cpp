// Intersections of the primitive shapes (two straight segments, a line and a
// circle, two circles) and, built on them, of two bulge segments of any kinds.
// Which tolerance decides each case, and whether the comparison is strict, is
// part of every function's contract.
#include "geometry/intersect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/predicates.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// Straight for the intersection tests: a small bulge, or an arc whose chord is
// exactly zero, which stands for its start point and meets others only there.
bool actsAsLine(const BulgeVertex& s, const BulgeVertex& e) { return isStraightSegment(s, e); }

bool finitePoints(Point2 a, Point2 b) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
}

// Distance from p to the straight segment a-b.
double distanceToLineSegment(Point2 a, Point2 b, Point2 p) {
  const Point2 u = b - a;
  const double uu = dot(u, u);
  double t = uu > 0.0 ? dot(p - a, u) / uu : 0.0;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  const Point2 f = pointAtParameter(a, b, t);
  return pointDistance(p, f);
}

SegmentIntersection onePoint(Point2 p) { return SegmentIntersection{SegmentIntersectKind::OnePoint, p, Point2{}}; }

SegmentIntersection intersectLines(const BulgeVertex& s1, const BulgeVertex& e1, const BulgeVertex& s2,
                                   const BulgeVertex& e2) {
  LineLineIntersect r = intersectLineLine(position(s1), position(e1), position(s2), position(e2));
  switch (r.kind) {
    case LineLineKind::CrossingWithin:
      return onePoint(r.point);
    case LineLineKind::CollinearOverlap:
      // Reported along segment 2, the end nearer to its start first.
      return SegmentIntersection{SegmentIntersectKind::OverlappingLines,
                                 pointAtParameter(position(s2), position(e2), r.t0),
                                 pointAtParameter(position(s2), position(e2), r.t1)};
    case LineLineKind::NoPoints:
    case LineLineKind::CrossingOutside:
      break;
  }
  return SegmentIntersection{};
}

// The circle through s and e with the bulge of s, as a function that is zero
// on it: (1 - b^2) cross(e - s, p - s) - 2b (p - s).(p - e), with its
// gradient. It is written from the arc's own ends, not from its centre, so
// it stays accurate where the centre lies far away (a small bulge).
struct CircleResidual {
  double value = 0.0;
  Point2 gradient;
};

CircleResidual circleResidual(const BulgeVertex& s, const BulgeVertex& e, Point2 p) {
  const double b = s.bulge;
  const double k = (1.0 - b) * (1.0 + b);
  const Point2 v{e.x - s.x, e.y - s.y};
  const Point2 ps{p.x - s.x, p.y - s.y};
  const Point2 pe{p.x - e.x, p.y - e.y};
  CircleResidual r;
  r.value = k * (v.x * ps.y - v.y * ps.x) - 2.0 * b * (ps.x * pe.x + ps.y * pe.y);
  r.gradient = Point2{-k * v.y - 2.0 * b * (ps.x + pe.x), k * v.x - 2.0 * b * (ps.y + pe.y)};
  return r;
}

// A crossing of two arcs found from their centres moves by the centres'
// rounding divided by the crossing angle: where two arcs of large radius
// cross at a small angle that is far more than the inputs' own precision.
// Two Newton steps on the residuals of both circles bring it back; a step
// that is not small (a touching, or a point that was not near a crossing)
// leaves the point as it was.
Point2 refinedArcCrossing(const BulgeVertex& s1, const BulgeVertex& e1, const BulgeVertex& s2, const BulgeVertex& e2,
                          Point2 p) {
  const double reach = 1e-6 * (pointDistance(position(s1), position(e1)) + pointDistance(position(s2), position(e2)));
  Point2 q = p;
  for (int step = 0; step < 2; ++step) {
    const CircleResidual f = circleResidual(s1, e1, q);
    const CircleResidual g = circleResidual(s2, e2, q);
    const double det = f.gradient.x * g.gradient.y - f.gradient.y * g.gradient.x;
    const double scale = vectorLength(f.gradient) * vectorLength(g.gradient);
    if (!(std::abs(det) > 1e-6 * scale)) return p;
    const Point2 delta{(-f.value * g.gradient.y + g.value * f.gradient.y) / det,
                       (-g.value * f.gradient.x + f.value * g.gradient.x) / det};
    q = Point2{q.x + delta.x, q.y + delta.y};
  }
  return pointDistance(p, q) <= reach ? q : p;
}

// The same for a line crossing an arc: Newton steps along the line.
double refinedLineArcParameter(Point2 p0, Point2 p1, const BulgeVertex& a0, const BulgeVertex& a1, double t) {
  const Point2 v{p1.x - p0.x, p1.y - p0.y};
  double u = t;
  for (int step = 0; step < 2; ++step) {
    const CircleResidual f = circleResidual(a0, a1, pointAtParameter(p0, p1, u));
    const double slope = f.gradient.x * v.x + f.gradient.y * v.y;
    if (!(std::abs(slope) > 1e-6 * vectorLength(f.gradient) * vectorLength(v))) return t;
    u -= f.value / slope;
  }
  const double reach = 1e-6 * (vectorLength(v) + pointDistance(position(a0), position(a1)));
  return std::abs(u - t) * vectorLength(v) <= reach ? u : t;
}

SegmentIntersection intersectLineArc(const BulgeVertex& l0, const BulgeVertex& l1, const BulgeVertex& a0,
                                     const BulgeVertex& a1) {
  ArcCircle circle = circleOfArc(a0, a1);
  Point2 p0 = position(l0);
  Point2 p1 = position(l1);
  LineCircleIntersect r = intersectLineCircle(p0, p1, circle.radius, circle.center);
  // The tolerance as a slack of the parameter along the line.
  const double slack = zeroTolerance() / pointDistance(p0, p1);
  auto accepted = [&](double t, Point2& point) {
    if (!(t >= -slack && t <= 1.0 + slack)) return false;
    if (r.count == 2) t = refinedLineArcParameter(p0, p1, a0, a1, t);
    point = pointAtParameter(p0, p1, t);
    return pointIsWithinArcSweep(circle, a0, a1, point);
  };
  Point2 first;
  Point2 second;
  if (r.count == 1) {
    if (accepted(r.t0, first)) return onePoint(first);
  } else if (r.count == 2) {
    bool firstOk = accepted(r.t0, first);
    bool secondOk = accepted(r.t1, second);
    if (firstOk && secondOk) return SegmentIntersection{SegmentIntersectKind::TwoPoints, first, second};
    if (firstOk) return onePoint(first);
    if (secondOk) return onePoint(second);
  }
  return SegmentIntersection{};
}

// Two arcs of one circle: where they touch end to end or share a stretch,
// reported in arc 1's turning direction.
SegmentIntersection intersectCoincidentArcs(const BulgeVertex& s1, const BulgeVertex& e1, const ArcCircle& c1,
                                            const BulgeVertex& s2, const BulgeVertex& e2, const ArcCircle& c2) {
  // The tolerance as an angle on the common circle.
  const double eps = zeroTolerance() / c1.radius;
  double start1 = wrapAngle(vectorAngle(c1.center, position(s1)));
  double sweep1 = 4.0 * std::atan(s1.bulge);
  // Arc 2 is taken in arc 1's turning direction, reversed when it runs the
  // other way.
  Point2 b0;
  Point2 b1;
  double start2;
  double sweep2;
  if ((s1.bulge < 0.0) == (s2.bulge < 0.0)) {
    b0 = position(s2);
    b1 = position(e2);
    start2 = wrapAngle(vectorAngle(c2.center, position(s2)));
    sweep2 = 4.0 * std::atan(s2.bulge);
  } else {
    b0 = position(e2);
    b1 = position(s2);
    start2 = wrapAngle(vectorAngle(c2.center, position(e2)));
    sweep2 = 4.0 * std::atan(-s2.bulge);
  }
  double end1 = start1 + sweep1;
  double end2 = start2 + sweep2;
  if (std::abs(angleDifference(start1, end2)) < eps) return onePoint(position(s1));
  if (std::abs(angleDifference(start2, end1)) < eps) return onePoint(b0);
  bool startInside = angleInSweep(start1, sweep1, start2, eps);
  bool endInside = angleInSweep(start1, sweep1, end2, eps);
  if (startInside) return SegmentIntersection{SegmentIntersectKind::OverlappingArcs, b0, endInside ? b1 : position(e1)};
  if (endInside) return SegmentIntersection{SegmentIntersectKind::OverlappingArcs, position(s1), b1};
  if (angleInSweep(start2, sweep2, start1, eps)) {
    return SegmentIntersection{SegmentIntersectKind::OverlappingArcs, position(s1), position(e1)};
  }
  return SegmentIntersection{};
}

SegmentIntersection intersectArcs(const BulgeVertex& s1, const BulgeVertex& e1, const BulgeVertex& s2,
                                  const BulgeVertex& e2) {
  ArcCircle c1 = circleOfArc(s1, e1);
  ArcCircle c2 = circleOfArc(s2, e2);
  CircleCircleIntersect r = intersectCircleCircle(c1.center, c1.radius, c2.center, c2.radius);
  if (r.kind == CircleCircleKind::TwoPoints) {
    r.point1 = refinedArcCrossing(s1, e1, s2, e2, r.point1);
    r.point2 = refinedArcCrossing(s1, e1, s2, e2, r.point2);
  }
  auto accepted = [&](Point2 p) {
    return pointIsWithinArcSweep(c1, s1, e1, p) && pointIsWithinArcSweep(c2, s2, e2, p);
  };
  switch (r.kind) {
    case CircleCircleKind::NoPoints:
      break;
    case CircleCircleKind::OnePoint:
      if (accepted(r.point1)) return onePoint(r.point1);
      break;
    case CircleCircleKind::TwoPoints: {
      bool firstOk = accepted(r.point1);
      bool secondOk = accepted(r.point2);
      if (firstOk && secondOk) return SegmentIntersection{SegmentIntersectKind::TwoPoints, r.point1, r.point2};
      if (firstOk) return onePoint(r.point1);
      if (secondOk) return onePoint(r.point2);
      break;
    }
    case CircleCircleKind::SameCircle:
      return intersectCoincidentArcs(s1, e1, c1, s2, e2, c2);
  }
  return SegmentIntersection{};
}

}  // namespace

LineLineIntersect intersectLineLine(Point2 p0, Point2 p1, Point2 q0, Point2 q1) {
  const double tol = zeroTolerance();
  LineLineIntersect result;
  if (!finitePoints(p0, p1) || !finitePoints(q0, q1)) return result;
  const Point2 u = p1 - p0;
  const Point2 v = q1 - q0;
  const double lengthP = vectorLength(u);
  const double lengthQ = vectorLength(v);

  // A segment shorter than the tolerance is a point: it meets the other one
  // where it lies within the tolerance of it.
  if (!(lengthP > tol) || !(lengthQ > tol)) {
    const bool pPoint = !(lengthP > tol);
    const Point2 point = pPoint ? p0 : q0;
    const bool touch = pPoint && !(lengthQ > tol) ? pointDistance(p0, q0) <= tol
                       : pPoint                   ? distanceToLineSegment(q0, q1, p0) <= tol
                                                  : distanceToLineSegment(p0, p1, q0) <= tol;
    if (touch) {
      result.kind = LineLineKind::CrossingWithin;
      result.point = point;
    }
    return result;
  }

  // Each end's side of the other line with the exact sign; divided by the
  // line's length, its distance from that line.
  const double oq0 = orient2d(p0, p1, q0);
  const double oq1 = orient2d(p0, p1, q1);
  const double op0 = orient2d(q0, q1, p0);
  const double op1 = orient2d(q0, q1, p1);
  const double nearP = tol * lengthP;  // |orient2d(p0, p1, x)| <= nearP: x within tol of line P
  const double nearQ = tol * lengthQ;

  // Collinear within the tolerance: both ends of one segment lie that close
  // to the other's line. The overlap is measured along Q, its ends as
  // parameters of Q.
  if ((std::abs(oq0) <= nearP && std::abs(oq1) <= nearP) || (std::abs(op0) <= nearQ && std::abs(op1) <= nearQ)) {
    const double qq = lengthQ * lengthQ;
    const double s0 = dot(p0 - q0, v) / qq;
    const double s1 = dot(p1 - q0, v) / qq;
    const double slack = tol / lengthQ;
    double lo = std::min(s0, s1);
    double hi = std::max(s0, s1);
    if (lo > 1.0 + slack || hi < -slack) return result;  // apart along the line
    lo = std::max(lo, 0.0);
    hi = std::min(hi, 1.0);
    result.t0 = lo;
    result.t1 = hi;
    if (!((hi - lo) * lengthQ > tol)) {
      // They only touch end to end.
      result.kind = LineLineKind::CrossingWithin;
      result.point = pointAtParameter(q0, q1, (lo + hi) / 2.0);
    } else {
      result.kind = LineLineKind::CollinearOverlap;
    }
    return result;
  }

  // Crossing lines: the parameters of the crossing, each with the slack of
  // the tolerance along its own segment.
  const double d = cross(u, v);
  if (d != 0.0) {
    const Point2 w = p0 - q0;
    result.t0 = cross(v, w) / d;
    result.t1 = cross(u, w) / d;
    result.point = pointAtParameter(q0, q1, result.t1);
    const double slackP = tol / lengthP;
    const double slackQ = tol / lengthQ;
    // The exact signs settle a proper crossing whatever the rounding of t.
    const bool proper = ((oq0 > 0.0 && oq1 < 0.0) || (oq0 < 0.0 && oq1 > 0.0)) &&
                        ((op0 > 0.0 && op1 < 0.0) || (op0 < 0.0 && op1 > 0.0));
    const bool within = proper || (result.t0 >= -slackP && result.t0 <= 1.0 + slackP && result.t1 >= -slackQ &&
                                   result.t1 <= 1.0 + slackQ);
    if (within && std::isfinite(result.point.x) && std::isfinite(result.point.y)) {
      result.kind = LineLineKind::CrossingWithin;
      return result;
    }
    result.kind = LineLineKind::CrossingOutside;
  }
  // Nearly parallel lines whose crossing lies far away still meet where an
  // end of one lies within the tolerance of the other segment; only an end
  // that close to the other's line can.
  const Point2 ends[4] = {p0, p1, q0, q1};
  const bool nearLine[4] = {std::abs(op0) <= nearQ, std::abs(op1) <= nearQ, std::abs(oq0) <= nearP,
                            std::abs(oq1) <= nearP};
  for (int k = 0; k < 4; ++k) {
    if (!nearLine[k]) continue;
    const bool onQ = k < 2;
    if (distanceToLineSegment(onQ ? q0 : p0, onQ ? q1 : p1, ends[k]) <= tol) {
      result.kind = LineLineKind::CrossingWithin;
      result.point = ends[k];
      return result;
    }
  }
  return result;
}

LineCircleIntersect intersectLineCircle(Point2 p0, Point2 p1, double radius, Point2 center) {
  const double tol = zeroTolerance();
  LineCircleIntersect result;
  const Point2 u = p1 - p0;
  const double length = vectorLength(u);
  if (!(length > tol)) {
    // The two points practically coincide: on the circle or not.
    if (std::abs(pointDistance(p0, center) - radius) <= tol) {
      result.count = 1;
      result.t0 = 0.0;
    }
    return result;
  }
  // The foot of the perpendicular from the centre, and the centre's distance
  // h from the line, decide: tangent where |h - r| is within the tolerance.
  const double footT = dot(center - p0, u) / (length * length);
  const double h = std::abs(lineDistance(p0, p1, center));
  if (!(h < radius + tol)) return result;  // apart, or NaN
  if (!(h < radius - tol)) {
    result.count = 1;
    result.t0 = footT;
    return result;
  }
  // Half the chord, without cancellation when h is close to r.
  const double half = std::sqrt((radius - h) * (radius + h)) / length;
  result.count = 2;
  // The root farther along the direction of the centre first, as the
  // quadratic's cancellation-free root used to come.
  if (footT > 0.0) {
    result.t0 = footT + half;
    result.t1 = footT - half;
  } else {
    result.t0 = footT - half;
    result.t1 = footT + half;
  }
  return result;
}

CircleCircleIntersect intersectCircleCircle(Point2 center1, double radius1, Point2 center2, double radius2) {
  const double tol = zeroTolerance();
  const double dx = center2.x - center1.x;
  const double dy = center2.y - center1.y;
  const double d = vectorLength(Point2{dx, dy});
  CircleCircleIntersect result;
  if (!(d > tol)) {
    if (d <= tol && std::abs(radius1 - radius2) <= tol) result.kind = CircleCircleKind::SameCircle;
    return result;  // concentric, or NaN
  }
  // Apart, or one inside the other (or NaN): gaps between the circles.
  const double outerGap = d - (radius1 + radius2);
  const double innerGap = std::abs(radius1 - radius2) - d;
  if (!(outerGap <= tol) || !(innerGap <= tol)) return result;
  // The foot of the common chord on the centre line, at a from centre 1.
  const double a = (radius1 - radius2) * (radius1 + radius2) / (2.0 * d) + d / 2.0;
  const Point2 m{center1.x + (a / d) * dx, center1.y + (a / d) * dy};
  // Touching within the tolerance: one point. Where the centres lie within a
  // few tolerances of each other (nearly concentric circles of nearly one
  // radius), a is the quotient of two such small numbers and can put m far
  // off both circles, inside or beyond them: a point more than the
  // tolerance off circle 1 is put on it on the centre line, on a's side,
  // where the two circles come nearest.
  if (outerGap >= -tol || innerGap >= -tol) {
    result.kind = CircleCircleKind::OnePoint;
    result.point1 = m;
    if (!(std::abs(std::abs(a) - radius1) <= tol)) {
      const double onCircle = a < 0.0 ? -radius1 : radius1;
      result.point1 = Point2{center1.x + (onCircle / d) * dx, center1.y + (onCircle / d) * dy};
    }
    return result;
  }
  const double h2 = (radius1 - a) * (radius1 + a);
  const double k = std::sqrt(h2 > 0.0 ? h2 : 0.0) / d;
  result.point1 = Point2{m.x + k * dy, m.y - k * dx};
  result.point2 = Point2{m.x - k * dy, m.y + k * dx};
  result.kind =
      pointDistance(result.point1, result.point2) <= tol ? CircleCircleKind::OnePoint : CircleCircleKind::TwoPoints;
  if (result.kind == CircleCircleKind::OnePoint) result.point1 = m;
  return result;
}

namespace {

// The other point where the line through v along u meets the circle of the
// arc from s to e (bulge of s), v being s or e: the residual of the circle
// along the line, t (k cross(E, u) - 2b u.(2v - s - e)) - 2b t^2 |u|^2, is
// zero at t = 0 and at the root returned.
Point2 otherPointOnLine(Point2 v, Point2 u, const BulgeVertex& s, const BulgeVertex& e) {
  const double b = s.bulge;
  const double k = (1.0 - b) * (1.0 + b);
  const Point2 chord{e.x - s.x, e.y - s.y};
  const double linear =
      k * (chord.x * u.y - chord.y * u.x) - 2.0 * b * (u.x * (2.0 * v.x - s.x - e.x) + u.y * (2.0 * v.y - s.y - e.y));
  const double t = linear / (2.0 * b * (u.x * u.x + u.y * u.y));
  return Point2{v.x + t * u.x, v.y + t * u.y};
}

// The gradient of |p - centre|^2 - r^2 of the arc from s to e, less 2p: the
// part that does not depend on p, -(s + e) - lambda n with lambda =
// (1 - b^2) / (2b) and n the chord turned left.
Point2 powerGradientOffset(const BulgeVertex& s, const BulgeVertex& e) {
  const double b = s.bulge;
  const double lambda = (1.0 - b) * (1.0 + b) / (2.0 * b);
  return Point2{-(s.x + e.x) + lambda * (e.y - s.y), -(s.y + e.y) - lambda * (e.x - s.x)};
}

}  // namespace

Point2 otherMeetingPoint(const BulgeVertex& a, const BulgeVertex& v, const BulgeVertex& c) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const bool firstArc = !isStraightSegment(a, v) && !hasZeroChord(a, v);
  const bool secondArc = !isStraightSegment(v, c) && !hasZeroChord(v, c);
  const Point2 p = position(v);
  if (!firstArc && !secondArc) return Point2{nan, nan};
  if (!firstArc) return otherPointOnLine(p, position(v) - position(a), v, c);
  if (!secondArc) return otherPointOnLine(p, position(c) - position(v), a, v);
  // Two circles through v meet again on their radical line, the zero set of
  // the difference of their powers, which runs through v at right angles to
  // the difference of the powers' gradients.
  const Point2 g1 = powerGradientOffset(a, v);
  const Point2 g2 = powerGradientOffset(v, c);
  const Point2 g{g1.x - g2.x, g1.y - g2.y};
  if (!(g.x != 0.0 || g.y != 0.0)) return Point2{nan, nan};
  return otherPointOnLine(p, Point2{-g.y, g.x}, a, v);
}

SegmentIntersection intersectSegments(const BulgeVertex& s1, const BulgeVertex& e1, const BulgeVertex& s2,
                                      const BulgeVertex& e2) {
  bool line1 = actsAsLine(s1, e1);
  bool line2 = actsAsLine(s2, e2);
  if (line1 && line2) return intersectLines(s1, e1, s2, e2);
  if (line1) return intersectLineArc(s1, e1, s2, e2);
  if (line2) return intersectLineArc(s2, e2, s1, e1);
  return intersectArcs(s1, e1, s2, e2);
}

}  // namespace polyarc
