// Geometry of a single bulge segment: the arc's circle, angle arithmetic,
// boxes, points along the segment, splitting, midpoints, lengths and closest
// points. For arcs of at most a half turn every formula is the plain one;
// arcs of more than a half turn measure their sweeps in their own turning
// direction, and an arc whose chord is exactly zero is treated as its start
// point.
#include "geometry/segment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/predicates.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// The sweep of a piece of an arc of more than a half turn, measured in the
// arc's turning direction: a folded value of the wrong sign is turned once
// around the circle, unless that would carry it beyond the whole sweep (then
// it is a rounding remnant at an end and stays). "Beyond" is judged halfway
// between the whole sweep and the full turn, not at the whole sweep itself:
// the angles seen from a computed centre put the end of about a quarter of
// all whole arcs an ulp or more past 4 atan(bulge), and at coordinates far
// larger than the radius that noise exceeds any fixed slack, while a rounding
// remnant turned around lands within that noise of the full turn.
double sweepInTurningDirection(double folded, double bulge) {
  if (!(std::abs(bulge) > 1.0)) return folded;
  double turned;
  if (bulge > 0.0 && folded < 0.0) {
    turned = folded + kTwoPi;
  } else if (bulge < 0.0 && folded > 0.0) {
    turned = folded - kTwoPi;
  } else {
    return folded;
  }
  double whole = std::abs(4.0 * std::atan(bulge));
  return std::abs(turned) <= (whole + kTwoPi) / 2.0 ? turned : folded;
}

BoundingBox boxOfPoints(Point2 a, Point2 b) {
  return BoundingBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void extendBox(BoundingBox& box, Point2 p) {
  box.minX = std::min(box.minX, p.x);
  box.minY = std::min(box.minY, p.y);
  box.maxX = std::max(box.maxX, p.x);
  box.maxY = std::max(box.maxY, p.y);
}

}  // namespace

ArcCircle circleOfArc(const BulgeVertex& s, const BulgeVertex& e) {
  double b = std::abs(s.bulge);
  double dx = e.x - s.x;
  double dy = e.y - s.y;
  double c = std::sqrt(dx * dx + dy * dy);
  if (c == 0.0) return ArcCircle{0.0, position(s)};
  if (b == 0.0) {
    // A straight segment lies on no finite circle.
    double nan = std::numeric_limits<double>::quiet_NaN();
    return ArcCircle{std::numeric_limits<double>::infinity(), Point2{nan, nan}};
  }
  double radius = (b * b + 1.0) * c / (4.0 * b);
  // Signed distance from the chord midpoint to the centre; negative beyond a
  // half turn.
  double h = radius - c * b / 2.0;
  Point2 center;
  if (s.bulge < 0.0) {
    center = Point2{s.x + dx / 2.0 + dy * h / c, s.y + dy / 2.0 - dx * h / c};
  } else {
    center = Point2{s.x + dx / 2.0 - dy * h / c, s.y + dy / 2.0 + dx * h / c};
  }
  return ArcCircle{radius, center};
}

BoundingBox segmentBounds(const BulgeVertex& s, const BulgeVertex& e) {
  Point2 ps = position(s);
  Point2 pe = position(e);
  BoundingBox box = boxOfPoints(ps, pe);
  if (isStraightSegment(s, e)) return box;
  double b = s.bulge;
  double dx = e.x - s.x;
  double dy = e.y - s.y;
  // The chord's right-hand normal scaled to the sagitta.
  Point2 o{dy * b / 2.0, -dx * b / 2.0};
  extendBox(box, ps + o);
  extendBox(box, pe + o);
  if (isBigArc(s)) {
    // Beyond a half turn the arc reaches past the four points along the
    // chord; the circle's box holds it.
    ArcCircle circle = circleOfArc(s, e);
    extendBox(box, Point2{circle.center.x - circle.radius, circle.center.y - circle.radius});
    extendBox(box, Point2{circle.center.x + circle.radius, circle.center.y + circle.radius});
  }
  return box;
}

double vectorAngle(Point2 p1, Point2 p2) { return std::atan2(p2.y - p1.y, p2.x - p1.x); }

double wrapAngle(double a) {
  if (a >= 0.0 && a <= kTwoPi) return a;
  return a - std::floor(a / kTwoPi) * kTwoPi;
}

double angleDifference(double a, double b) {
  double d = wrapAngle(b - a);
  if (d > kPi) return d - kTwoPi;
  return d;
}

bool angleInSweep(double start, double sweep, double test, double eps) {
  double end = start + sweep;
  double span;
  double offset;
  if (sweep < 0.0) {
    span = wrapAngle(start - end);
    offset = wrapAngle(test - end);
  } else {
    span = wrapAngle(end - start);
    offset = wrapAngle(test - start);
  }
  return span + eps > offset;
}

Point2 pointAtParameter(Point2 p0, Point2 p1, double t) {
  return Point2{p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y)};
}

bool pointInLineRange(Point2 p, Point2 a, Point2 b) {
  double eps = zeroTolerance();
  if (std::abs(a.x - b.x) < eps) {
    return std::min(a.y, b.y) < p.y + eps && p.y < std::max(a.y, b.y) + eps;
  }
  return std::min(a.x, b.x) < p.x + eps && p.x < std::max(a.x, b.x) + eps;
}

bool pointIsWithinArcSweep(const ArcCircle& circle, const BulgeVertex& s, const BulgeVertex& e, Point2 p) {
  const double eps = zeroTolerance();
  if (hasZeroChord(s, e)) return nearlyEqual(p, position(s), eps);
  // Which side of each end radius p lies on, as a distance from that radius's
  // line (exact sign, tolerance as a length).
  const double r = circle.radius;
  const double fromStart = orient2d(circle.center, position(s), p) / r;
  const double fromEnd = orient2d(circle.center, position(e), p) / r;
  if (isBigArc(s)) {
    // Beyond a half turn the arc covers every direction not strictly between
    // the end radii on the far side: the complement of the small arc's test.
    if (s.bulge > 0.0) return fromStart > -eps || fromEnd < eps;
    return fromStart < eps || fromEnd > -eps;
  }
  if (s.bulge > 0.0) return fromStart > -eps && fromEnd < eps;
  return fromStart < eps && fromEnd > -eps;
}

SegmentSplit splitSegment(const BulgeVertex& s, const BulgeVertex& e, Point2 p) {
  double pointTol = pointTolerance();
  if (isStraightSegment(s, e)) return SegmentSplit{s, makeVertex(p, 0.0)};
  if (nearlyEqual(s, e, pointTol) || nearlyEqual(s, p, pointTol) || hasZeroChord(s, e)) {
    return SegmentSplit{makeVertex(p, 0.0), makeVertex(p, s.bulge)};
  }
  if (nearlyEqual(e, p, pointTol)) return SegmentSplit{s, BulgeVertex{e.x, e.y, 0.0}};
  Point2 c = circleOfArc(s, e).center;
  double a1 = vectorAngle(c, position(s));
  double ap = vectorAngle(c, p);
  double a2 = vectorAngle(c, position(e));
  double first = sweepInTurningDirection(angleDifference(a1, ap), s.bulge);
  double second = sweepInTurningDirection(angleDifference(ap, a2), s.bulge);
  return SegmentSplit{BulgeVertex{s.x, s.y, std::tan(first / 4.0)}, makeVertex(p, std::tan(second / 4.0))};
}

Point2 segmentMidpoint(const BulgeVertex& s, const BulgeVertex& e) {
  if (isStraightSegment(s, e)) return Point2{(s.x + e.x) / 2.0, (s.y + e.y) / 2.0};
  if (hasZeroChord(s, e)) return position(s);
  // The arc's middle lies on the chord's perpendicular bisector, a sagitta
  // (chord * bulge / 2) to the right of the chord, for any sweep: worked out
  // from the ends, it stays exact where the centre lies far away.
  const double dx = e.x - s.x;
  const double dy = e.y - s.y;
  return Point2{s.x + dx / 2.0 + dy * s.bulge / 2.0, s.y + dy / 2.0 - dx * s.bulge / 2.0};
}

double segmentLength(const BulgeVertex& s, const BulgeVertex& e) {
  // Ends that nearly meet give no length, except on an arc of more than a
  // half turn: a near-full circle has a tiny chord and a full length.
  if (!isBigArc(s) && nearlyEqual(s, e, zeroTolerance())) return 0.0;
  double dx = e.x - s.x;
  double dy = e.y - s.y;
  if (isStraightSegment(s, e)) return std::sqrt(dx * dx + dy * dy);
  if (hasZeroChord(s, e)) return 0.0;
  ArcCircle circle = circleOfArc(s, e);
  double folded = angleDifference(vectorAngle(circle.center, position(s)), vectorAngle(circle.center, position(e)));
  if (isBigArc(s)) return circle.radius * std::abs(sweepInTurningDirection(folded, s.bulge));
  return std::abs(folded * circle.radius);
}

Point2 closestPointOnSegment(const BulgeVertex& s, const BulgeVertex& e, Point2 p) {
  double eps = zeroTolerance();
  Point2 ps = position(s);
  Point2 pe = position(e);
  if (isStraightSegment(s, e)) {
    Point2 u = pe - ps;
    Point2 w = p - ps;
    double d = dot(w, u);
    double uu = dot(u, u);
    if (uu == 0.0) return ps;  // no length: the start point
    // Clamped exactly to the ends: snapping to an end within a slack would
    // move the point along the segment by up to the tolerance and make every
    // distance built on it too large.
    if (d <= 0.0) return ps;
    if (d >= uu) return pe;
    double t = d / uu;
    return Point2{ps.x + t * u.x, ps.y + t * u.y};
  }
  if (hasZeroChord(s, e)) return ps;
  ArcCircle circle = circleOfArc(s, e);
  if (nearlyEqual(p, circle.center, eps)) return ps;
  if (pointIsWithinArcSweep(circle, s, e, p)) {
    Point2 v = p - circle.center;
    double len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len == 0.0) return circle.center;
    // p moves towards the centre by len - r = (len^2 - r^2) / (len + r),
    // with len^2 - r^2 (p's power) written from the arc's ends: where the
    // centre lies far away (a flat arc) the plain difference of two large
    // numbers loses more than the tolerance.
    const double b = s.bulge;
    const double lambda = (1.0 - b) * (1.0 + b) / (2.0 * b);
    const double power = (p.x - ps.x) * (p.x - pe.x) + (p.y - ps.y) * (p.y - pe.y) -
                         lambda * ((pe.x - ps.x) * (p.y - ps.y) - (pe.y - ps.y) * (p.x - ps.x));
    const double shift = power / (len + circle.radius);
    return Point2{p.x - shift * (v.x / len), p.y - shift * (v.y / len)};
  }
  return distanceSquared(p, pe) <= distanceSquared(p, ps) ? pe : ps;
}

SegmentSplit halveArc(const BulgeVertex& s, const BulgeVertex& e) {
  if (hasZeroChord(s, e)) return SegmentSplit{BulgeVertex{s.x, s.y, 0.0}, BulgeVertex{s.x, s.y, 0.0}};
  double dx = e.x - s.x;
  double dy = e.y - s.y;
  // The arc's middle lies on the chord's perpendicular bisector, a sagitta
  // (chord * bulge / 2) to the right of the chord; this holds for any sweep.
  Point2 middle{s.x + dx / 2.0 + dy * s.bulge / 2.0, s.y + dy / 2.0 - dx * s.bulge / 2.0};
  double halfBulge = std::tan(std::atan(s.bulge) / 2.0);  // tan(theta / 8), theta = 4 atan(bulge)
  return SegmentSplit{BulgeVertex{s.x, s.y, halfBulge}, makeVertex(middle, halfBulge)};
}

}  // namespace polyarc
