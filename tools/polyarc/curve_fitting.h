// Smooth curves the readers meet (ellipses, B-splines of any degree with
// weights, Bézier segments) and their conversion into lines and arcs within a
// fitting tolerance, keeping the tangent continuous; and the reverse, runs of
// short straight segments turned back into arcs.
#pragma once

#include <polyarc/types.hpp>

#include <vector>

namespace polyarc {

// The default of --fit-tolerance, in drawing units.
constexpr double kDefaultFitTolerance = 0.01;

// centre + u cos t + v sin t for t from t0 to t1 (t1 < t0 runs backwards):
// any ellipse arc, and the image of a circular arc under any affine map.
struct EllipseArc {
  Point2 centre;
  Point2 u;
  Point2 v;
  double t0 = 0.0;
  double t1 = 0.0;
};

// A non-uniform rational B-spline: `degree`, `knots` (control points +
// degree + 1 of them), control points and weights (empty: all 1). The curve
// runs over the knots [degree] to [control points].
struct Spline {
  int degree = 3;
  std::vector<double> knots;
  std::vector<Point2> points;
  std::vector<double> weights;
};

// A cubic Bézier segment from points (a quadratic is raised to a cubic).
Spline cubicBezier(Point2 p0, Point2 p1, Point2 p2, Point2 p3);
Spline quadraticBezier(Point2 p0, Point2 p1, Point2 p2);

// The cubic through `fit` points, chord-length parametrised, with the given
// end tangents (zero: a free, natural end), as a spline of Bézier pieces.
Spline interpolatingSpline(const std::vector<Point2>& fit, Point2 startTangent, Point2 endTangent);

// Whether the spline's numbers make a curve: knots that never decrease and
// enough of them, finite coordinates, positive weights.
bool validSpline(const Spline& spline);

// The curve as an open polyline of lines and arcs within `tolerance`: its first
// vertex is the curve's start, its last the curve's end (bulge 0).
Polyline fitEllipseArc(const EllipseArc& arc, double tolerance);
Polyline fitSpline(const Spline& spline, double tolerance);

// p -> (a x + b y + tx, c x + d y + ty).
struct AffineMap {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;

  Point2 apply(Point2 p) const { return Point2{a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  Point2 linear(Point2 p) const { return Point2{a * p.x + b * p.y, c * p.x + d * p.y}; }
  // A rotation and a uniform scale (perhaps mirrored) keep circles circles.
  bool keepsCircles() const;
};

// The image of a polyline under `map`: exact when the map keeps circles (a
// mirror turns arcs the other way); otherwise each arc, now an ellipse arc,
// is fitted within `tolerance`.
Polyline mapPolyline(const Polyline& polyline, const AffineMap& map, double tolerance);

// The image of an ellipse arc and of a spline (whose control points move and
// whose weights stay) under an affine map.
EllipseArc mapEllipse(const EllipseArc& arc, const AffineMap& map);
Spline mapSpline(Spline spline, const AffineMap& map);

// Replaces runs of at least three short straight segments whose vertices and
// midpoints lie within `tolerance` of one circle by arcs of that circle.
Polyline fitArcsToLines(const Polyline& polyline, double tolerance);

}  // namespace polyarc
