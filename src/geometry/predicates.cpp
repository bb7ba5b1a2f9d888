// The orientation predicate: a floating-point filter with a proven error
// bound, and behind it the determinant summed exactly as an expansion of
// non-overlapping doubles (error-free sums and fused-multiply-add products).
#include "geometry/predicates.h"

#include <cmath>

namespace polyarc {

namespace {

// The rounding unit of double (2^-53).
constexpr double kUnit = 1.1102230246251565e-16;
// |det - computed det| <= kFilterBound * (|left| + |right|) for the
// two-product form below, in the absence of underflow and overflow.
constexpr double kFilterBound = (3.0 + 16.0 * kUnit) * kUnit;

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

double orient2d(Point2 a, Point2 b, Point2 c) {
  const double left = (a.x - c.x) * (b.y - c.y);
  const double right = (a.y - c.y) * (b.x - c.x);
  const double det = left - right;
  const double bound = kFilterBound * (std::abs(left) + std::abs(right));
  // Trusted when finite, clear of the bound, and far from underflow, where
  // the bound stops holding.
  if (std::isfinite(det) && std::abs(det) > bound && bound > 1e-280) return det;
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
  // Back to the input's scale; the fast value keeps its magnitude when it has
  // the right sign, else the smallest value of the exact sign stands in.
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
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (length == 0.0) return std::hypot(p.x - a.x, p.y - a.y);
  return orient2d(a, b, p) / length;
}

}  // namespace polyarc
