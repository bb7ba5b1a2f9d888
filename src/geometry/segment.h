// Geometry of a single bulge segment from a start vertex S to an end vertex E
// (only S's bulge shapes it): the arc's circle, angle arithmetic, boxes, points
// along the segment, splitting, midpoints, lengths and closest points. These
// run in the innermost loops of both engines and allocate nothing.
#pragma once

#include "geometry/polyline.h"
#include "geometry/settings.h"

namespace polyarc {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

struct ArcCircle {
  double radius = 0.0;
  Point2 center;
};

struct SegmentSplit {
  BulgeVertex firstPieceStart;   // takes the place of the segment's start vertex
  BulgeVertex secondPieceStart;  // the new vertex at the split point
};

// A segment is straight when |S.bulge| < pointTolerance, otherwise an arc of
// signed sweep 4 atan(S.bulge). Arcs of more than a half turn (|bulge| > 1)
// get their own sweep test, box and sweeps measured in their turning
// direction. An arc whose computed chord is exactly zero has no circle and
// stands for the point S throughout.

// A segment is straight when its sagitta, |bulge| times half the chord (the
// arc's greatest distance from its chord), is below pointTolerance: a length
// against a length, so the same drawing in metres and in millimetres, with
// the tolerance scaled alike, has the same straight segments. An arc whose
// chord is zero is straight too: it stands for its start point.
// Squared on both sides, which spares the square root: a product that
// overflows is an arc's, one that underflows a straight segment's.
inline bool isStraightSegment(const BulgeVertex& s, const BulgeVertex& e) {
  if (s.bulge == 0.0) return true;
  const double tol = pointTolerance();
  return s.bulge * s.bulge * distanceSquared(position(s), position(e)) * 0.25 < tol * tol;
}

// An arc whose computed chord is zero (coincident ends, or a difference that
// underflows when squared) has no circle; it stands for its start point.
inline bool hasZeroChord(const BulgeVertex& s, const BulgeVertex& e) {
  double dx = e.x - s.x;
  double dy = e.y - s.y;
  return dx * dx + dy * dy == 0.0;
}

// More than a half turn: the folded angle differences no longer tell the
// arc's pieces apart from their complements.
inline bool isBigArc(const BulgeVertex& s) { return (s.bulge < 0 ? -s.bulge : s.bulge) > 1.0; }

// Radius and centre of an arc's circle; a zero chord gives centre S, radius 0.
ArcCircle circleOfArc(const BulgeVertex& s, const BulgeVertex& e);
// A box that contains the segment (not the tight box of an arc).
BoundingBox segmentBounds(const BulgeVertex& s, const BulgeVertex& e);
// atan2 of p2 - p1, in [-pi, pi].
double vectorAngle(Point2 p1, Point2 p2);
// Into [0, 2 pi]; values already there (2 pi included) come back unchanged.
double wrapAngle(double a);
// b - a folded into (-pi, pi]; exactly a half turn either way is +pi.
double angleDifference(double a, double b);
// Whether test lies on the sweep from start, both ends included with slack eps.
bool angleInSweep(double start, double sweep, double test, double eps);
Point2 pointAtParameter(Point2 p0, Point2 p1, double t);
// For p on the line through a and b: within the segment, ends widened by
// zeroTolerance.
bool pointInLineRange(Point2 p, Point2 a, Point2 b);
// Whether the direction of p from the centre lies within the arc's sweep,
// ends included with slack zeroTolerance; the distance from the centre is not
// looked at.
bool pointIsWithinArcSweep(const ArcCircle& circle, const BulgeVertex& s, const BulgeVertex& e, Point2 p);
// Splits at p, a point on the segment; a split within pointTolerance of either
// end gives a piece of no length there.
SegmentSplit splitSegment(const BulgeVertex& s, const BulgeVertex& e, Point2 p);
Point2 segmentMidpoint(const BulgeVertex& s, const BulgeVertex& e);
// 0 when the ends lie within zeroTolerance of each other, whatever the bulge.
double segmentLength(const BulgeVertex& s, const BulgeVertex& e);
// The arc's centre itself gives S.
Point2 closestPointOnSegment(const BulgeVertex& s, const BulgeVertex& e, Point2 p);

// The two halves of an arc split at its true middle, each sweeping half of the
// arc (bulge tan(theta / 8)): firstPieceStart is S's position with the half
// bulge, secondPieceStart the middle point with the half bulge. Searches and
// measures use it for arcs of more than a half turn. A zero chord gives both
// pieces at S with bulge 0.
SegmentSplit halveArc(const BulgeVertex& s, const BulgeVertex& e);

}  // namespace polyarc
