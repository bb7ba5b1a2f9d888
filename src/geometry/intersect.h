// Intersections of the primitive shapes: two straight segments, a line and a
// circle, two circles, and two bulge segments of any kinds. Each result is
// classified into a small set of kinds; the enum values are fixed.
#pragma once

#include "geometry/segment.h"

namespace polyarc {

enum class LineLineKind : int { NoPoints = 0, CrossingWithin = 1, CollinearOverlap = 2, CrossingOutside = 3 };

struct LineLineIntersect {
  LineLineKind kind = LineLineKind::NoPoints;
  double t0 = 0.0;  // along the first segment; overlap: lower end along the second
  double t1 = 0.0;  // along the second segment; overlap: upper end along the second
  Point2 point;     // the crossing (not set for CollinearOverlap)
};

struct LineCircleIntersect {
  int count = 0;    // 0, 1 or 2
  double t0 = 0.0;  // parameters along the infinite line p0 -> p1, not sorted
  double t1 = 0.0;
};

enum class CircleCircleKind : int { NoPoints = 0, OnePoint = 1, TwoPoints = 2, SameCircle = 3 };

struct CircleCircleIntersect {
  CircleCircleKind kind = CircleCircleKind::NoPoints;
  Point2 point1;
  Point2 point2;
};

enum class SegmentIntersectKind : int {
  NoPoints = 0,
  OnePoint = 2,
  TwoPoints = 3,
  OverlappingLines = 4,
  OverlappingArcs = 5,
};

struct SegmentIntersection {
  SegmentIntersectKind kind = SegmentIntersectKind::NoPoints;
  Point2 point1;
  Point2 point2;
};

LineLineIntersect intersectLineLine(Point2 p0, Point2 p1, Point2 q0, Point2 q1);
LineCircleIntersect intersectLineCircle(Point2 p0, Point2 p1, double radius, Point2 center);
CircleCircleIntersect intersectCircleCircle(Point2 center1, double radius1, Point2 center2, double radius2);
SegmentIntersection intersectSegments(const BulgeVertex& s1, const BulgeVertex& e1, const BulgeVertex& s2,
                                      const BulgeVertex& e2);

// For the segment from a to v and the one from v to c (bulges of a and v,
// at least one an arc): the other point where their supporting line and
// circles meet, worked out from the segments' own ends rather than from far
// centres; v itself where they are tangent at v, and not finite where there
// is none (two arcs of one circle).
Point2 otherMeetingPoint(const BulgeVertex& a, const BulgeVertex& v, const BulgeVertex& c);

}  // namespace polyarc
