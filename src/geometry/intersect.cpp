// Intersections of the primitive shapes (two straight segments, a line and a
// circle, two circles) and, built on them, of two bulge segments of any kinds.
// Which tolerance decides each case, and whether the comparison is strict, is
// part of every function's contract.
#include "geometry/intersect.h"

#include <cmath>

#include "geometry/settings.h"

namespace polyarc {

namespace {

// Straight for the intersection tests: a small bulge, or an arc whose chord is
// exactly zero, which stands for its start point and meets others only there.
bool actsAsLine(const BulgeVertex& s, const BulgeVertex& e) {
  if (isLineSegment(s, pointTolerance())) return true;
  double dx = e.x - s.x;
  double dy = e.y - s.y;
  return dx * dx + dy * dy == 0.0;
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

SegmentIntersection intersectLineArc(const BulgeVertex& l0, const BulgeVertex& l1, const BulgeVertex& a0,
                                     const BulgeVertex& a1) {
  ArcCircle circle = circleOfArc(a0, a1);
  Point2 p0 = position(l0);
  Point2 p1 = position(l1);
  LineCircleIntersect r = intersectLineCircle(p0, p1, circle.radius, circle.center);
  double eps = zeroTolerance();
  auto accepted = [&](double t, Point2& point) {
    if (t + eps < 0.0 || t > 1.0 + eps) return false;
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
  double eps = zeroTolerance();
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
  double eps = zeroTolerance();
  Point2 u = p1 - p0;
  Point2 v = q1 - q0;
  Point2 w = p0 - q0;
  double d = cross(u, v);
  LineLineIntersect result;
  if (std::abs(d) > eps) {
    result.t0 = cross(v, w) / d;
    result.t1 = cross(u, w) / d;
    result.point = Point2{q0.x + result.t1 * v.x, q0.y + result.t1 * v.y};
    // Written as the negation of the inside test so that a NaN parameter
    // counts as outside.
    bool inside = result.t0 + eps >= 0.0 && result.t0 <= 1.0 + eps && result.t1 + eps >= 0.0 && result.t1 <= 1.0 + eps;
    result.kind = inside ? LineLineKind::CrossingWithin : LineLineKind::CrossingOutside;
    return result;
  }
  // Parallel and distinct (a NaN anywhere lands here too).
  if (!(std::abs(cross(u, w)) <= eps) || !(std::abs(cross(v, w)) <= eps)) return result;

  bool pDegenerate = nearlyEqual(p0, p1, eps);
  bool qDegenerate = nearlyEqual(q0, q1, eps);
  if (pDegenerate || qDegenerate) {
    bool touch;
    if (pDegenerate && qDegenerate) {
      touch = nearlyEqual(p0, q0, eps);
      result.point = p0;
    } else if (pDegenerate) {
      touch = pointInLineRange(p0, q0, q1);
      result.point = p0;
    } else {
      touch = pointInLineRange(q0, p0, p1);
      result.point = q0;
    }
    if (touch) result.kind = LineLineKind::CrossingWithin;
    return result;
  }

  // Collinear: the ends of P as parameters along Q, on the axis Q moves along.
  double s0;
  double s1;
  if (std::abs(v.x) < eps) {
    s0 = w.y / v.y;
    s1 = (p1.y - q0.y) / v.y;
  } else {
    s0 = w.x / v.x;
    s1 = (p1.x - q0.x) / v.x;
  }
  double lo = s0 < s1 ? s0 : s1;
  double hi = s0 < s1 ? s1 : s0;
  if (!(lo <= 1.0 + eps) || !(hi + eps >= 0.0)) return result;  // disjoint, or NaN
  if (lo < 0.0) lo = 0.0;
  if (hi > 1.0) hi = 1.0;
  result.t0 = lo;
  result.t1 = hi;
  if (std::abs(hi - lo) < eps) {
    result.kind = LineLineKind::CrossingWithin;
    result.point = Point2{q0.x + lo * v.x, q0.y + lo * v.y};
  } else {
    result.kind = LineLineKind::CollinearOverlap;
  }
  return result;
}

LineCircleIntersect intersectLineCircle(Point2 p0, Point2 p1, double radius, Point2 center) {
  double eps = zeroTolerance();
  double dx = p1.x - p0.x;
  double dy = p1.y - p0.y;
  double a = dx * dx + dy * dy;
  LineCircleIntersect result;
  if (std::abs(a) < eps) {
    // The two points practically coincide: on the circle or not.
    double ex = p0.x - center.x;
    double ey = p0.y - center.y;
    if (std::abs(ex * ex + ey * ey - radius * radius) < eps) {
      result.count = 1;
      result.t0 = 0.0;
    }
    return result;
  }
  double b = 2.0 * ((p0.x - center.x) * dx + (p0.y - center.y) * dy);
  double c = (p0.y * p0.y - 2.0 * center.y * p0.y + center.y * center.y) +
             (p0.x * p0.x - 2.0 * center.x * p0.x + center.x * center.x) - radius * radius;
  double disc = b * b - 4.0 * a * c;
  if (std::abs(disc) < eps) {
    result.count = 1;
    result.t0 = b / (-2.0 * a);
    return result;
  }
  if (!(disc >= 0.0)) return result;  // no real root, or NaN
  // The root without cancellation first, the other from the product of roots.
  double s = std::sqrt(disc);
  result.count = 2;
  result.t0 = b < 0.0 ? (s - b) / (2.0 * a) : (-b - s) / (2.0 * a);
  result.t1 = (c / a) / result.t0;
  return result;
}

CircleCircleIntersect intersectCircleCircle(Point2 center1, double radius1, Point2 center2, double radius2) {
  double eps = zeroTolerance();
  double dx = center2.x - center1.x;
  double dy = center2.y - center1.y;
  double d = std::sqrt(dx * dx + dy * dy);
  CircleCircleIntersect result;
  if (d < eps) {
    if (std::abs(radius1 - radius2) < eps) result.kind = CircleCircleKind::SameCircle;
    return result;
  }
  // Apart, or one inside the other (or NaN).
  if (!(d <= radius1 + radius2 + eps) || !(std::abs(radius1 - radius2) <= d + eps)) return result;
  double a = (radius1 * radius1 - radius2 * radius2 + d * d) / (2.0 * d);
  // The foot of the common chord on the centre line.
  Point2 m{center1.x + (a / d) * dx, center1.y + (a / d) * dy};
  double h2 = radius1 * radius1 - a * a;
  if (h2 < 0.0) {
    result.kind = CircleCircleKind::OnePoint;
    result.point1 = m;
    return result;
  }
  double k = std::sqrt(h2) / d;
  result.point1 = Point2{m.x + k * dy, m.y - k * dx};
  result.point2 = Point2{m.x - k * dy, m.y + k * dx};
  result.kind =
      nearlyEqual(result.point1, result.point2, eps) ? CircleCircleKind::OnePoint : CircleCircleKind::TwoPoints;
  return result;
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
