// Geometry of a single bulge segment from a start vertex S to an end vertex E
// (only S's bulge shapes it): the arc's circle, angle arithmetic, boxes, points
// along the segment, splitting, midpoints, lengths and closest points. These
// run in the innermost loops of both engines and allocate nothing.
#pragma once

#include "geometry/polyline.h"

namespace polyarc {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

struct ArcCircle {
  double radius = 0.0;
  Point2 center;
};

struct BoundingBox {
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
};

struct SegmentSplit {
  BulgeVertex firstPieceStart;   // takes the place of the segment's start vertex
  BulgeVertex secondPieceStart;  // the new vertex at the split point
};

ArcCircle circleOfArc(const BulgeVertex& s, const BulgeVertex& e);
BoundingBox segmentBounds(const BulgeVertex& s, const BulgeVertex& e);
double vectorAngle(Point2 p1, Point2 p2);
double wrapAngle(double a);
double angleDifference(double a, double b);
bool angleInSweep(double start, double sweep, double test, double eps);
Point2 pointAtParameter(Point2 p0, Point2 p1, double t);
bool pointInLineRange(Point2 p, Point2 a, Point2 b);
bool pointIsWithinArcSweep(const ArcCircle& circle, const BulgeVertex& s, const BulgeVertex& e, Point2 p);
SegmentSplit splitSegment(const BulgeVertex& s, const BulgeVertex& e, Point2 p);
Point2 segmentMidpoint(const BulgeVertex& s, const BulgeVertex& e);
double segmentLength(const BulgeVertex& s, const BulgeVertex& e);
Point2 closestPointOnSegment(const BulgeVertex& s, const BulgeVertex& e, Point2 p);

// The two halves of an arc split at its true middle, each sweeping half of the
// arc (bulge tan(theta / 8)): firstPieceStart is S's position with the half
// bulge, secondPieceStart the middle point with the half bulge. Searches and
// measures use it for arcs of more than a half turn.
SegmentSplit halveArc(const BulgeVertex& s, const BulgeVertex& e);

}  // namespace polyarc
