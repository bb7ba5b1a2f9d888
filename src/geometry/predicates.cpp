// The orientation predicate: a floating-point filter with a proven error
// bound, and behind it the determinant summed exactly as an expansion of
// non-overlapping doubles (error-free sums and fused-multiply-add products).
#include "geometry/predicates.h"

#include <cmath>

namespace polyarc {

namespace {

// s + e == a + b exactly, |e| <= ulp(s) / 2.
void twoSum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bv = s - a;
  const double av = s - bv;
  e = (a - av) + (b - bv);
}

// p + e == a * b exactly (when no underflow).
void twoProduct(double a, double b, double& p, double& e) {
  p = a * b;
  e = std::fma(a, b, -p);
}

// An expansion: components of increasing magnitude whose exact sum is the
// value. Twelve products' parts and the running total fit in 16.
struct Expansion {
  double parts[16] = {};
  int size = 0;

  // Adds x exactly (grow-expansion with zero elimination).
  void add(double x) {
    double q = x;
    int kept = 0;
    for (int i = 0; i < size; ++i) {
      double s;
      double e;
      twoSum(q, parts[i], s, e);
      q = s;
      if (e != 0.0) parts[kept++] = e;
    }
    if (q != 0.0 || kept == 0) parts[kept++] = q;
    size = kept;
  }

  // The sign of the exact sum: that of the most significant non-zero part.
  double leading() const {
    for (int i = size - 1; i >= 0; --i) {
      if (parts[i] != 0.0) return parts[i];
    }
    return 0.0;
  }
};

double maxAbs(double a, double b) { return std::abs(a) > std::abs(b) ? std::abs(a) : std::abs(b); }

// The determinant expanded into products of the coordinates themselves, so
// that no subtraction rounds:
// ax by - ay bx + bx cy - by cx + cx ay - cy ax.
double exactOrient(Point2 a, Point2 b, Point2 c) {
  const double terms[6][2] = {{a.x, b.y}, {-a.y, b.x}, {b.x, c.y}, {-b.y, c.x}, {c.x, a.y}, {-c.y, a.x}};
  Expansion sum;
  for (const auto& t : terms) {
    double p;
    double e;
    twoProduct(t[0], t[1], p, e);
    sum.add(e);
    sum.add(p);
  }
  return sum.leading();
}

}  // namespace

double orient2dExact(Point2 a, Point2 b, Point2 c, double det) {
  // The filter's most frequent failures are exact zeros: a shared end (the
  // next segment's start against the previous one) or points on one axis
  // line. They need no expansion.
  const bool repeated = (a.x == b.x && a.y == b.y) || (a.x == c.x && a.y == c.y) || (b.x == c.x && b.y == c.y);
  if (repeated || (a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y)) return 0.0;
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(c.x) ||
      !std::isfinite(c.y)) {
    return std::nan("");
  }
  // Bring the largest coordinate near 1 by a power of two, which changes no
  // sign and keeps products and their error terms clear of overflow and
  // underflow for every operand within 2^-500 of the largest.
  const double m = maxAbs(maxAbs(maxAbs(a.x, a.y), maxAbs(b.x, b.y)), maxAbs(c.x, c.y));
  if (m == 0.0) return 0.0;
  const int shift = -std::ilogb(m);
  auto scaled = [shift](Point2 p) { return Point2{std::ldexp(p.x, shift), std::ldexp(p.y, shift)}; };
  const double exact = exactOrient(scaled(a), scaled(b), scaled(c));
  if (exact == 0.0) return 0.0;
  // Back to the input's scale; the rounded value keeps its magnitude when it
  // has the right sign, else the nearest value of the exact sign stands in.
  if (std::isfinite(det) && det != 0.0 && (det > 0.0) == (exact > 0.0)) return det;
  const double back = std::ldexp(exact, -2 * shift);
  if (back != 0.0 && std::isfinite(back)) return back;
  return std::copysign(back == 0.0 ? 4.9406564584124654e-324 : 1.7976931348623157e308, exact);
}

int orientation(Point2 a, Point2 b, Point2 c) {
  const double d = orient2d(a, b, c);
  return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
}

double lineDistance(Point2 a, Point2 b, Point2 p) {
  const double length = pointDistance(a, b);
  if (length == 0.0) return pointDistance(a, p);
  return orient2d(a, b, p) / length;
}

}  // namespace polyarc
