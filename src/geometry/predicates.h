// Robust orientation: the exact sign of the 2-D orientation determinant of
// three points given as doubles, and the distances built on it. Topology that
// depends on which side of a line a point lies is decided here, never by a
// cross product compared with a tolerance.
#pragma once

#include "geometry/polyline.h"

namespace polyarc {

// Twice the signed area of the triangle a, b, c: positive when c lies to the
// left of the directed line a -> b, negative to the right, 0 only when the
// three points are exactly collinear. The sign is exact for all finite input
// (an error-bounded fast path, then exact expansion arithmetic, with operands
// brought into range by a power-of-two scale); the magnitude is the
// determinant rounded. NaN when an input is not finite.
double orient2d(Point2 a, Point2 b, Point2 c);

// The slow path of orient2d, for the cases its filter cannot settle.
double orient2dExact(Point2 a, Point2 b, Point2 c, double rounded);

inline double orient2d(Point2 a, Point2 b, Point2 c) {
  // |det - computed| <= (3 + 16 u) u (|left| + |right|) for the unit u =
  // 2^-53, in the absence of underflow and overflow.
  constexpr double kFilterBound = (3.0 + 16.0 * 1.1102230246251565e-16) * 1.1102230246251565e-16;
  const double left = (a.x - c.x) * (b.y - c.y);
  const double right = (a.y - c.y) * (b.x - c.x);
  const double det = left - right;
  const double bound = kFilterBound * ((left < 0 ? -left : left) + (right < 0 ? -right : right));
  // Trusted when clear of the bound (NaN and infinity fail this) and far from
  // underflow, where the bound stops holding.
  if ((det > bound || -det > bound) && bound > 1e-280 && bound < 1e300) return det;
  return orient2dExact(a, b, c, det);
}

// The sign of orient2d: +1, 0 or -1 (0 for non-finite input too).
int orientation(Point2 a, Point2 b, Point2 c);

// Signed distance of p from the line through a and b, positive to the left of
// a -> b; the distance from a when a and b coincide.
double lineDistance(Point2 a, Point2 b, Point2 p);

}  // namespace polyarc
