// Joins between consecutive raw offset segments, in both corner styles.
#include "offset/joins.h"

#include <cmath>

#include "geometry/intersect.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

bool isStraight(const RawOffsetSegment& seg) { return isLineSegment(seg.start, pointTolerance()); }

void emit(Polyline& polyline, Point2 p, double bulge) {
  addOrReplaceVertex(polyline, makeVertex(p, bulge), pointTolerance());
}
void emit(Polyline& polyline, const BulgeVertex& v) { addOrReplaceVertex(polyline, v, pointTolerance()); }

// Of two candidate points, the one nearer to ref; on a tie the second.
bool firstIsNearer(Point2 first, Point2 second, Point2 ref) {
  return distanceSquared(first, ref) < distanceSquared(second, ref);
}

// Bulge of seg's arc when its start is cut back (or extended) to p and its
// end stays.
double bulgeStartingAt(const RawOffsetSegment& seg, const ArcCircle& circle, Point2 p) {
  double sw = angleDifference(vectorAngle(circle.center, p), vectorAngle(circle.center, position(seg.end)));
  double b = seg.start.bulge;
  bool agree = (sw > 0 && b > 0) || (!(sw > 0) && !(b > 0));
  return movedArcBulge(b, sw, !agree);
}

// Makes the arc seg1, which starts at the polyline's last vertex, end at p.
void endArcAt(const RawOffsetSegment& seg1, const ArcCircle& circle1, Point2 p, Polyline& polyline) {
  BulgeVertex& last = polyline.vertices.back();
  if (isLineSegment(last, pointTolerance())) return;
  Point2 c = circleOfArc(last, seg1.end).center;
  double sw = angleDifference(vectorAngle(c, position(last)), vectorAngle(circle1.center, p));
  last.bulge = movedArcBulge(last.bulge, sw, (sw > 0) != (last.bulge > 0));
}

// The point at parameter t along seg's line.
Point2 pointOnLine(const RawOffsetSegment& seg, double t) {
  return pointAtParameter(position(seg.start), position(seg.end), t);
}

// Whether an arc of the given bulge, moved so that its folded sweep is sw
// against the bulge's sign, would run back along its circle: its moved end
// passed the other one (not a sweep past a half turn, not rounding).
bool arcFoldsBack(double bulge, double sw) {
  if (std::abs(sw) < zeroTolerance()) return false;
  double unfolded = sw + (bulge > 0 ? kTwoPi : -kTwoPi);
  double previous = 4.0 * std::atan(bulge);
  return !(std::abs(unfolded - previous) < std::abs(sw - previous));
}

// Whether cutting seg2's arc to start at p puts p past the arc's end.
bool arcStartPassesEnd(const RawOffsetSegment& seg2, const ArcCircle& circle2, Point2 p) {
  double sw = angleDifference(vectorAngle(circle2.center, p), vectorAngle(circle2.center, position(seg2.end)));
  double b = seg2.start.bulge;
  bool agree = (sw > 0 && b > 0) || (!(sw > 0) && !(b > 0));
  return !agree && arcFoldsBack(b, sw);
}

// Whether ending seg1's arc, which starts at the polyline's last vertex, at p
// puts p before that start.
bool arcEndPassesStart(const RawOffsetSegment& seg1, const ArcCircle& circle1, Point2 p, const Polyline& polyline) {
  const BulgeVertex& last = polyline.vertices.back();
  if (isLineSegment(last, pointTolerance())) return false;
  Point2 c = circleOfArc(last, seg1.end).center;
  double sw = angleDifference(vectorAngle(c, position(last)), vectorAngle(circle1.center, p));
  return (sw > 0) != (last.bulge > 0) && arcFoldsBack(last.bulge, sw);
}

// Whether ending the straight seg1, which starts at the polyline's last
// vertex, at p puts p before that start.
bool lineEndPassesStart(const RawOffsetSegment& seg1, Point2 p, const Polyline& polyline) {
  Point2 from = position(polyline.vertices.back());
  if (nearlyEqual(from, p, pointTolerance())) return false;
  Point2 dir = position(seg1.end) - position(seg1.start);
  Point2 step = p - from;
  return dir.x * step.x + dir.y * step.y < 0;
}

// Whether starting the straight seg2 at p puts p beyond its end.
bool lineStartPassesEnd(const RawOffsetSegment& seg2, Point2 p) {
  Point2 end = position(seg2.end);
  if (nearlyEqual(end, p, pointTolerance())) return false;
  Point2 dir = end - position(seg2.start);
  Point2 step = end - p;
  return dir.x * step.x + dir.y * step.y < 0;
}

}  // namespace

double movedArcBulge(double oldBulge, double foldedSweep, bool keepOld) {
  if (!keepOld) return std::tan(foldedSweep * 0.25);
  if (std::abs(foldedSweep) >= zeroTolerance()) {
    double unfolded = foldedSweep + (oldBulge > 0 ? kTwoPi : -kTwoPi);
    double previous = 4.0 * std::atan(oldBulge);
    if (std::abs(unfolded - previous) < std::abs(foldedSweep - previous)) return std::tan(unfolded * 0.25);
  }
  return oldBulge;
}

double connectingArcBulge(Point2 c, Point2 p, Point2 q, bool negativeDistance) {
  double d = vectorAngle(c, q) - vectorAngle(c, p);
  if (d < 0 || d > kTwoPi) d = d - std::floor(d / kTwoPi) * kTwoPi;
  if (d > kPi) d = d - kTwoPi;
  double b = std::tan(std::abs(d) * 0.25);
  return negativeDistance ? b : -b;
}

double sweepingArcBulge(Point2 c, Point2 p, Point2 q, bool negativeDistance) {
  double d = vectorAngle(c, q) - vectorAngle(c, p);
  if (d < 0 || d > kTwoPi) d = d - std::floor(d / kTwoPi) * kTwoPi;
  // d is the counter-clockwise sweep from p to q, in [0, 2 pi]; points at one
  // angle (d 0 or 2 pi) need no arc.
  if (d > 0 && d < kTwoPi) {
    if (negativeDistance && d > kPi) return std::tan(d * 0.25);
    if (!negativeDistance && d < kPi) return -std::tan((kTwoPi - d) * 0.25);
  }
  return connectingArcBulge(c, p, q, negativeDistance);
}

bool sourcesCrossBesideTheirVertex(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2) {
  Point2 v = seg1.sourceVertex;
  SegmentIntersection r =
      intersectSegments(seg1.sourceStart, makeVertex(v, 0.0), seg2.sourceStart, makeVertex(seg2.sourceVertex, 0.0));
  const double pointTol = pointTolerance();
  switch (r.kind) {
    case SegmentIntersectKind::OnePoint:
      return !nearlyEqual(r.point1, v, pointTol);
    case SegmentIntersectKind::TwoPoints:
      return !nearlyEqual(r.point1, v, pointTol) || !nearlyEqual(r.point2, v, pointTol);
    default:
      return false;
  }
}

void connectWithArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                    Polyline& polyline, bool seg2StartStraight) {
  Point2 p = position(seg1.end);
  Point2 q = position(seg2.start);
  // Where the two source segments cross just before their shared vertex, the
  // corner's sides are swapped: the gap really lies the long way round in the
  // direction the distance sign fixes. Elsewhere a sweep past a half turn
  // marks an overlap, whose bridge slicing drops; the shorter way keeps it
  // near the vertex instead of putting an arc on the other side.
  double bulge = sourcesCrossBesideTheirVertex(seg1, seg2)
                     ? sweepingArcBulge(seg1.sourceVertex, p, q, negativeDistance)
                     : connectingArcBulge(seg1.sourceVertex, p, q, negativeDistance);
  emit(polyline, p, bulge);
  emit(polyline, q, seg2StartStraight ? 0.0 : seg2.start.bulge);
}

void joinLineLine(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                  Polyline& polyline) {
  if (seg1.arcCollapsed || seg2.arcCollapsed) {
    connectWithArc(seg1, seg2, negativeDistance, polyline, true);
    return;
  }
  LineLineIntersect r =
      intersectLineLine(position(seg1.start), position(seg1.end), position(seg2.start), position(seg2.end));
  switch (r.kind) {
    case LineLineKind::CrossingWithin:
      emit(polyline, r.point, 0.0);
      return;
    case LineLineKind::CollinearOverlap:
      emit(polyline, position(seg1.end), 0.0);
      return;
    case LineLineKind::CrossingOutside:
      if (r.t0 > 1 && (r.t1 < 0 || r.t1 > 1)) {
        // A gap beyond seg1's end.
        if (roundCorners()) {
          connectWithArc(seg1, seg2, negativeDistance, polyline, true);
        } else {
          emit(polyline, r.point, 0.0);
        }
        return;
      }
      break;
    case LineLineKind::NoPoints:
      break;
  }
  emit(polyline, position(seg1.end), 0.0);
  emit(polyline, seg2.start);
}

void joinLineArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                 Polyline& polyline) {
  ArcCircle c2 = circleOfArc(seg2.start, seg2.end);
  LineCircleIntersect r = intersectLineCircle(position(seg1.start), position(seg1.end), c2.radius, c2.center);
  if (r.count == 0) {
    connectWithArc(seg1, seg2, negativeDistance, polyline, false);
    return;
  }
  double t = r.t0;
  Point2 p = pointOnLine(seg1, r.t0);
  if (r.count == 2) {
    Point2 p1 = pointOnLine(seg1, r.t1);
    if (!firstIsNearer(p, p1, seg1.sourceVertex)) {
      p = p1;
      t = r.t1;
    }
  }
  bool onSegment = 0 <= t && t <= 1;
  bool onArc = pointIsWithinArcSweep(c2, seg2.start, seg2.end, p);
  // A collapsed arc is no side of a corner to extend, and a sharp corner that
  // would fold a segment back along itself leaves no crossing for slicing to
  // cut at: both are joined as with round corners.
  bool sharp = !roundCorners() && !seg1.arcCollapsed && !lineEndPassesStart(seg1, p, polyline) &&
               !arcStartPassesEnd(seg2, c2, p);
  if (sharp || (onSegment && onArc)) {
    emit(polyline, p, bulgeStartingAt(seg2, c2, p));
  } else if ((t > 1 && !onArc) || seg1.arcCollapsed) {
    connectWithArc(seg1, seg2, negativeDistance, polyline, false);
  } else {
    emit(polyline, position(seg1.end), 0.0);
    emit(polyline, seg2.start);
  }
}

void joinArcLine(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                 Polyline& polyline) {
  ArcCircle c1 = circleOfArc(seg1.start, seg1.end);
  LineCircleIntersect r = intersectLineCircle(position(seg2.start), position(seg2.end), c1.radius, c1.center);
  if (r.count == 0) {
    connectWithArc(seg1, seg2, negativeDistance, polyline, false);
    return;
  }
  double t = r.t0;
  Point2 p = pointOnLine(seg2, r.t0);
  if (r.count == 2) {
    Point2 ref = seg2.arcCollapsed ? position(seg2.start) : seg1.sourceVertex;
    Point2 p1 = pointOnLine(seg2, r.t1);
    if (!firstIsNearer(p, p1, ref)) {
      p = p1;
      t = r.t1;
    }
  }
  bool onSegment = 0 <= t && t <= 1;
  bool onArc = pointIsWithinArcSweep(c1, seg1.start, seg1.end, p);
  bool sharp = !roundCorners() && !seg2.arcCollapsed && !arcEndPassesStart(seg1, c1, p, polyline) &&
               !lineStartPassesEnd(seg2, p);
  if (sharp || (onSegment && onArc)) {
    endArcAt(seg1, c1, p, polyline);
    emit(polyline, p, 0.0);
  } else {
    connectWithArc(seg1, seg2, negativeDistance, polyline, false);
  }
}

void joinArcArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, Polyline& polyline) {
  ArcCircle c1 = circleOfArc(seg1.start, seg1.end);
  ArcCircle c2 = circleOfArc(seg2.start, seg2.end);
  CircleCircleIntersect r = intersectCircleCircle(c1.center, c1.radius, c2.center, c2.radius);
  Point2 p;
  switch (r.kind) {
    case CircleCircleKind::NoPoints:
      connectWithArc(seg1, seg2, negativeDistance, polyline, false);
      return;
    case CircleCircleKind::SameCircle:
      emit(polyline, seg2.start);
      return;
    case CircleCircleKind::OnePoint:
      p = r.point1;
      break;
    case CircleCircleKind::TwoPoints:
      p = firstIsNearer(r.point1, r.point2, seg1.sourceVertex) ? r.point1 : r.point2;
      break;
  }
  bool sharp = !roundCorners() && !arcEndPassesStart(seg1, c1, p, polyline) && !arcStartPassesEnd(seg2, c2, p);
  if (sharp ||
      (pointIsWithinArcSweep(c1, seg1.start, seg1.end, p) && pointIsWithinArcSweep(c2, seg2.start, seg2.end, p))) {
    endArcAt(seg1, c1, p, polyline);
    emit(polyline, p, bulgeStartingAt(seg2, c2, p));
  } else {
    connectWithArc(seg1, seg2, negativeDistance, polyline, false);
  }
}

void joinSegments(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                  Polyline& polyline) {
  bool straight1 = isStraight(seg1);
  bool straight2 = isStraight(seg2);
  if (straight1 && straight2) {
    joinLineLine(seg1, seg2, negativeDistance, polyline);
  } else if (straight1) {
    joinLineArc(seg1, seg2, negativeDistance, polyline);
  } else if (straight2) {
    joinArcLine(seg1, seg2, negativeDistance, polyline);
  } else {
    joinArcArc(seg1, seg2, negativeDistance, polyline);
  }
}

}  // namespace polyarc
