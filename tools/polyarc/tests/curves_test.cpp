// Unit tests of the curve fitting: every fit is checked by dense sampling of
// both the true curve (evaluated here from the B-spline basis functions, not
// by the fitter's de Boor scheme) and the fitted arcs and lines, for Béziers
// with cusps, loops and inflections, splines of degree 2, 3 and 5, rational
// ones, ellipses, and circles under stretching maps; and the fitting of runs
// of short lines back into arcs.
#include "curve_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace polyarc {
namespace {

using CurveFunction = std::function<Point2(double)>;

// N_{i,p}(t) by the Cox-de Boor recursion, the last span closed at its end.
double basis(const std::vector<double>& u, std::size_t i, int p, double t) {
  if (p == 0) {
    // The spans are half-open, so at the very last knot none of them would hold t, and the sum of
    // weights in referencePoint would be 0. For knots 0 0 0 1 1 1 and t = 1 the span from u[2] = 0
    // to u[3] = 1 is picked here, the one non-empty span that ends at the last knot.
    const bool last = t == u.back() && u[i] < u[i + 1] && u[i + 1] == u.back();
    return (u[i] <= t && t < u[i + 1]) || last ? 1.0 : 0.0;
  }
  const std::size_t q = static_cast<std::size_t>(p);
  double value = 0.0;
  // Repeated knots make a span of zero width; its term counts as 0 and is left out before the
  // division. The same guard serves the second term, which pairs with the basis function one index
  // further on.
  if (u[i + q] > u[i]) value += (t - u[i]) / (u[i + q] - u[i]) * basis(u, i, p - 1, t);
  if (u[i + q + 1] > u[i + 1]) value += (u[i + q + 1] - t) / (u[i + q + 1] - u[i + 1]) * basis(u, i + 1, p - 1, t);
  return value;
}

// Sums the control points in homogeneous form: each basis value is multiplied by its weight, and
// the division by the summed w comes last. Without weights each counts as 1. t must lie in the
// spline's domain, or w may be 0.
Point2 referencePoint(const Spline& s, double t) {
  double x = 0.0, y = 0.0, w = 0.0;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    const double n = basis(s.knots, i, s.degree, t) * (s.weights.empty() ? 1.0 : s.weights[i]);
    x += n * s.points[i].x;
    y += n * s.points[i].y;
    w += n;
  }
  return Point2{x / w, y / w};
}

// A circular arc by centre and radius, with the angle of its first point and the signed sweep from
// there, both in radians; a positive sweep runs counter-clockwise.
struct Arc {
  double cx, cy, r, start, sweep;
};

// Turns a bulge, the tangent of a quarter of the sweep, into an arc. From (0, 0) with bulge 1 to
// (2, 0): theta is pi, r is 2 / (2 * 1) = 1, h is 0, the centre is (1, 0) and the start angle pi,
// so the arc passes through (1, -1). The bulge must not be 0, since the radius divides by the sine
// of half the sweep.
Arc arcOf(const BulgeVertex& a, const BulgeVertex& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
  const double theta = 4.0 * std::atan(a.bulge);
  const double r = chord / (2.0 * std::sin(std::abs(theta) / 2.0));
  // The signed distance of the centre from the chord, positive to the left of the direction of
  // travel. A counter-clockwise arc has its centre on the left up to a half turn and on the right
  // beyond it; a clockwise one is the mirror image. The max keeps rounding at a half circle from
  // giving the root of a negative number.
  const double h = (theta > 0 ? 1.0 : -1.0) * std::sqrt(std::max(0.0, r * r - chord * chord / 4.0)) *
                   (std::abs(theta) > std::numbers::pi ? -1.0 : 1.0);
  const double cx = (a.x + b.x) / 2 - dy / chord * h, cy = (a.y + b.y) / 2 + dx / chord * h;
  return Arc{cx, cy, r, std::atan2(a.y - cy, a.x - cx), theta};
}

std::vector<std::pair<BulgeVertex, BulgeVertex>> segmentsOf(const Polyline& p) {
  std::vector<std::pair<BulgeVertex, BulgeVertex>> out;
  const auto& v = p.vertices;
  // Written as i + 1 < size, because size - 1 would wrap around for an empty polyline.
  for (std::size_t i = 0; i + 1 < v.size(); ++i) out.emplace_back(v[i], v[i + 1]);
  // The closing segment takes its bulge from the last vertex, as each segment does from the vertex
  // it starts at.
  if (p.closed && v.size() > 1) out.emplace_back(v.back(), v.front());
  return out;
}

// The point at fraction s of the segment's length, s from 0 to 1. A bulge of exactly 0 must take
// the straight branch, because arcOf divides by zero for it.
Point2 pointOn(const BulgeVertex& a, const BulgeVertex& b, double s) {
  if (a.bulge == 0.0) return Point2{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)};
  const Arc arc = arcOf(a, b);
  const double angle = arc.start + s * arc.sweep;
  return Point2{arc.cx + arc.r * std::cos(angle), arc.cy + arc.r * std::sin(angle)};
}

double toChord(Point2 p, Point2 a, Point2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  // The foot of the perpendicular, clamped to the ends of the chord. A chord of no length gives s
  // = 0, which leaves the distance to a.
  const double s = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - a.x - s * dx, p.y - a.y - s * dy);
}

// The distance from p to the polyline, by fine sampling of its arcs (their
// chords stray by less than 1e-9 here).
double toPolyline(Point2 p, const Polyline& polyline) {
  // Stays infinite for a polyline without segments, so an empty fit fails the comparison in
  // expectWithin.
  double best = INFINITY;
  for (const auto& [a, b] : segmentsOf(polyline)) {
    if (a.bulge == 0.0) {
      best = std::min(best, toChord(p, Point2{a.x, a.y}, Point2{b.x, b.y}));
      continue;
    }
    const Arc arc = arcOf(a, b);
    // How far p lies round the centre from the arc's start, measured in the direction of travel;
    // hence the change of sign for a clockwise arc.
    double turn = std::atan2(p.y - arc.cy, p.x - arc.cx) - arc.start;
    if (arc.sweep < 0) turn = -turn;
    // Brings the turn into the range from 0 to 2 pi. fmod keeps the sign of its argument, so one
    // full turn is added and the remainder taken again: -pi/2 becomes 3 pi/2.
    turn = std::fmod(std::fmod(turn, 2 * std::numbers::pi) + 2 * std::numbers::pi, 2 * std::numbers::pi);
    // Where the ray from the centre through p meets the arc, the nearest point lies on that ray,
    // and the distance is the difference of the radii.
    if (turn <= std::abs(arc.sweep)) best = std::min(best, std::abs(std::hypot(p.x - arc.cx, p.y - arc.cy) - arc.r));
    // Outside the sweep the nearest point is an end of the arc. Taking the ends in every case also
    // covers a p at the start whose turn was rounded to just under 2 pi.
    best = std::min({best, std::hypot(p.x - a.x, p.y - a.y), std::hypot(p.x - b.x, p.y - b.y)});
  }
  return best;
}

// Both ways: every point of the curve near the fit, every point of the fit
// near the curve (the curve as 20000 chords, far finer than the tolerance).
void expectWithin(const Polyline& fit, const CurveFunction& curve, double t0, double t1, double tolerance) {
  constexpr int kDense = 20000;
  std::vector<Point2> dense;
  for (int k = 0; k <= kDense; ++k) dense.push_back(curve(t0 + (t1 - t0) * k / kDense));
  double worst = 0.0;
  // Every fifth sample, the last one included, is enough here: 4001 points against each segment of
  // the fit. The other direction below uses all the chords.
  for (std::size_t k = 0; k < dense.size(); k += 5) worst = std::max(worst, toPolyline(dense[k], fit));
  EXPECT_LE(worst, tolerance) << "the curve strays from the fit";
  worst = 0.0;
  for (const auto& [a, b] : segmentsOf(fit)) {
    // 17 points per segment with both its ends, so the joints are measured as well as the insides.
    for (int k = 0; k <= 16; ++k) {
      const Point2 q = pointOn(a, b, k / 16.0);
      double best = INFINITY;
      for (std::size_t j = 0; j + 1 < dense.size(); ++j) best = std::min(best, toChord(q, dense[j], dense[j + 1]));
      worst = std::max(worst, best);
    }
  }
  // Allows a millionth of the tolerance more, so 0.1 passes up to 0.1000001.
  EXPECT_LE(worst, tolerance * (1.0 + 1e-6)) << "the fit strays from the curve";
  // front() on an empty vector is undefined. The ASSERT leaves this helper, while the calling test
  // goes on with its next statement.
  ASSERT_FALSE(fit.vertices.empty());
  EXPECT_NEAR(fit.vertices.front().x, dense.front().x, 1e-9);
  EXPECT_NEAR(fit.vertices.front().y, dense.front().y, 1e-9);
  // A closed fit gets back to its start through the closing segment, so its last vertex is not the
  // end of the curve.
  if (!fit.closed) {
    EXPECT_NEAR(fit.vertices.back().x, dense.back().x, 1e-9);
    EXPECT_NEAR(fit.vertices.back().y, dense.back().y, 1e-9);
  }
}

// The direction of travel at the start (s = 0) or end (s = 1) of a segment.
double headingAt(const BulgeVertex& a, const BulgeVertex& b, double s) {
  // The tangent of an arc differs from its chord by half the sweep at either end, to opposite
  // sides. With bulge 1 from (0, 0) to (2, 0) it heads for -pi/2 at the start and +pi/2 at the
  // end. Any s other than 0 means the end.
  const double chord = std::atan2(b.y - a.y, b.x - a.x);
  const double theta = 4.0 * std::atan(a.bulge);
  return chord + (s == 0.0 ? -theta / 2 : theta / 2);
}

// The largest turn of direction at a vertex between two segments.
double largestKink(const Polyline& fit) {
  double worst = 0.0;
  const auto& v = fit.vertices;
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    double d = headingAt(v[i], v[i + 1], 0.0) - headingAt(v[i - 1], v[i], 1.0);
    // Folds the difference into -pi to pi. Headings of 3.1 and -3.1 differ by -6.2 as numbers, but
    // by just 0.083 as directions.
    d = std::remainder(d, 2 * std::numbers::pi);
    worst = std::max(worst, std::abs(d));
  }
  return worst;
}

struct SplineCase {
  std::string name;
  Spline spline;
  bool smooth;  // tangent-continuous, so the fit must be too
};

// Builds the knots as degree + 1 zeros, the interior knots, and degree + 1 ones. A spline needs
// points + degree + 1 knots, so the interior must hold points - degree - 1 of them, in rising
// order between 0 and 1: six points of degree 2 take three, such as 0.3, 0.6, 0.6.
Spline clamped(int degree, std::vector<Point2> points, std::vector<double> interior, std::vector<double> weights = {}) {
  Spline s;
  s.degree = degree;
  for (int k = 0; k <= degree; ++k) s.knots.push_back(0.0);
  s.knots.insert(s.knots.end(), interior.begin(), interior.end());
  for (int k = 0; k <= degree; ++k) s.knots.push_back(1.0);
  s.points = std::move(points);
  s.weights = std::move(weights);
  return s;
}

// The two rows marked as not smooth have a true corner. The cusp's derivative vanishes at t = 0.5,
// and a double knot in degree 2 leaves the curve merely continuous, here with a bend at (40, 0).
// The name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
const std::vector<SplineCase> kSplineCases = {
    {"QuadraticBezier", quadraticBezier({0, 0}, {40, 80}, {100, 0}), true},
    {"CubicBezierWithInflection", cubicBezier({0, 0}, {30, 60}, {70, -60}, {100, 0}), true},
    {"CubicBezierWithCusp", cubicBezier({0, 0}, {100, 100}, {0, 100}, {100, 0}), false},
    {"CubicBezierWithLoop", cubicBezier({0, 0}, {120, 80}, {-20, 80}, {100, 0}), true},
    {"CubicBezierStraight", cubicBezier({0, 0}, {10, 10}, {20, 20}, {50, 50}), true},
    {"Degree2WithDoubleKnot", clamped(2, {{0, 0}, {10, 30}, {30, 30}, {40, 0}, {60, 10}, {80, 0}}, {0.3, 0.6, 0.6}),
     false},
    {"Degree3NonUniform",
     clamped(3, {{0, 0}, {10, 40}, {40, 50}, {60, 0}, {80, -30}, {100, 20}, {120, 0}}, {0.1, 0.45, 0.5}), true},
    {"Degree5",
     clamped(5, {{0, 0}, {15, 60}, {30, -40}, {50, 70}, {70, -20}, {85, 50}, {100, 0}, {110, 30}}, {0.3, 0.7}), true},
    {"RationalQuarterCircle", clamped(2, {{50, 0}, {50, 50}, {0, 50}}, {}, {1.0, std::numbers::sqrt2 / 2, 1.0}), true},
    {"RationalDegree3", clamped(3, {{0, 0}, {20, 60}, {60, 70}, {90, 10}, {120, 40}}, {0.5}, {1, 4, 0.3, 2.5, 1}),
     true},
    {"UnclampedUniformCubic",
     Spline{3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {{0, 0}, {20, 50}, {50, 60}, {80, 0}, {100, 40}}, {}}, true},
};

class SplineFits : public testing::TestWithParam<SplineCase> {};

TEST_P(SplineFits, StayWithinTheToleranceOfTheCurveBothWays) {
  const Spline& s = GetParam().spline;
  ASSERT_TRUE(validSpline(s));
  // A spline is defined from knot number degree to knot number points.size(). For the unclamped
  // row that is 3 to 5, not 0 to 8; outside it the basis functions do not sum to 1.
  const double t0 = s.knots[static_cast<std::size_t>(s.degree)], t1 = s.knots[s.points.size()];
  for (const double tolerance : {0.1, 0.001}) {
    SCOPED_TRACE("tolerance " + std::to_string(tolerance));
    const Polyline fit = fitSpline(s, tolerance);
    expectWithin(
        fit, [&](double t) { return referencePoint(s, t); }, t0, t1, tolerance);
    if (GetParam().smooth) {
      EXPECT_LT(largestKink(fit), 1e-6) << "the fit has a corner the curve has not";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, SplineFits, testing::ValuesIn(kSplineCases),
                         [](const testing::TestParamInfo<SplineCase>& row) { return row.param.name; });

// With a middle weight of cos 45 degrees the quadratic is exactly a quarter circle of radius 50. A
// straight segment in the fit would fail too, as arcOf gives it an infinite radius.
TEST(SplineFits, ARationalCircleBecomesFewArcsOfItsRadius) {
  const Spline quarter = clamped(2, {{50, 0}, {50, 50}, {0, 50}}, {}, {1.0, std::numbers::sqrt2 / 2, 1.0});
  const Polyline fit = fitSpline(quarter, 1e-6);
  ASSERT_LE(fit.vertices.size(), 3u);  // one biarc: the exact arc, split at its joint
  for (const auto& [a, b] : segmentsOf(fit)) EXPECT_NEAR(arcOf(a, b).r, 50.0, 1e-6);
}

TEST(SplineFits, FitPointsAreInterpolatedWithTheirEndTangents) {
  const std::vector<Point2> fit = {{0, 0}, {10, 5}, {20, -3}, {35, 0}};
  const Spline s = interpolatingSpline(fit, Point2{0, 1}, Point2{});
  ASSERT_TRUE(validSpline(s));
  for (const Point2& p : fit) EXPECT_LT(toPolyline(p, fitSpline(s, 1e-4)), 1e-4);
  const Polyline fitted = fitSpline(s, 1e-4);
  // The start tangent (0, 1) points straight up, a heading of pi/2. The end was given a zero
  // vector, and its heading is not checked.
  EXPECT_NEAR(headingAt(fitted.vertices[0], fitted.vertices[1], 0.0), std::numbers::pi / 2, 1e-6);
}

struct EllipseCase {
  std::string name;
  EllipseArc arc;
};

// The points are centre + cos t * u + sin t * v. u and v need not be perpendicular (the skewed
// row), t1 may lie below t0 (the backwards row), and the nearly flat row has axes of 100 and 0.5,
// so its ends curve very tightly.
const std::vector<EllipseCase> kEllipseCases = {
    {"Full", {{10, 20}, {60, 0}, {0, 25}, 0.0, 2 * std::numbers::pi}},
    {"RotatedPartial", {{0, 0}, {30, 40}, {-8, 6}, 0.5, 4.0}},
    {"Backwards", {{0, 0}, {100, 0}, {0, 50}, std::numbers::pi / 2, -1.0}},
    {"NearlyFlat", {{0, 0}, {100, 0}, {0, 0.5}, 0.0, 2 * std::numbers::pi}},
    {"SkewedCircle", {{5, 5}, {20, 0}, {12, 20}, -1.0, 2.5}},
};

class EllipseFits : public testing::TestWithParam<EllipseCase> {};

TEST_P(EllipseFits, StayWithinTheToleranceAndKeepTheTangent) {
  const EllipseArc& e = GetParam().arc;
  for (const double tolerance : {0.05, 0.0005}) {
    const Polyline fit = fitEllipseArc(e, tolerance);
    const auto curve = [&](double t) {
      return Point2{e.centre.x + std::cos(t) * e.u.x + std::sin(t) * e.v.x,
                    e.centre.y + std::cos(t) * e.u.y + std::sin(t) * e.v.y};
    };
    expectWithin(fit, curve, e.t0, e.t1, tolerance);
    EXPECT_LT(largestKink(fit), 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, EllipseFits, testing::ValuesIn(kEllipseCases),
                         [](const testing::TestParamInfo<EllipseCase>& row) { return row.param.name; });

TEST(MapPolyline, ASimilarityKeepsArcsExactAndAStretchFitsThem) {
  // A rounded slot: two lines and two half circles of radius 5.
  const Polyline slot{true, {{0, 0, 0}, {20, 0, 1}, {20, 10, 0}, {0, 10, 1}}};
  // The map swaps x and y and doubles them. Its determinant is 0 * 0 - 2 * 2 = -4; being negative,
  // it reverses the sense of turning, so bulge 1 becomes -1, while the scale leaves a bulge as it
  // is.
  const Polyline mirrored = mapPolyline(slot, AffineMap{0, 2, 2, 0, 1, 1}, 0.01);  // a scaled mirror
  ASSERT_EQ(mirrored.vertices.size(), 4u);
  EXPECT_EQ(mirrored.vertices[1].bulge, -1.0);
  const AffineMap stretch{3, 0.5, 0, 1, 0, 0};
  const Polyline stretched = mapPolyline(slot, stretch, 0.01);
  // The stretch turns the half circles into pieces of ellipses, which two single arcs cannot
  // follow, so vertices must be added.
  EXPECT_GT(stretched.vertices.size(), 4u);
  EXPECT_TRUE(stretched.closed);
  // The right end, a half circle about (20, 5), under the map.
  const auto end = [&](double t) { return stretch.apply(Point2{20 + 5 * std::sin(t), 5 - 5 * std::cos(t)}); };
  for (int k = 0; k <= 200; ++k) EXPECT_LE(toPolyline(end(std::numbers::pi * k / 200), stretched), 0.01);
}

// A circle of radius 50 drawn as a 720-gon, as other programs flatten it.
Polyline polygonCircle(int sides, double radius) {
  Polyline p;
  p.closed = true;
  for (int k = 0; k < sides; ++k) {
    const double a = 2 * std::numbers::pi * k / sides;
    // The corners lie on the circle and the sides inside it, by radius * (1 - cos(pi / sides)) at
    // their middles: about 0.00048 for 720 sides and radius 50.
    p.vertices.push_back(BulgeVertex{radius * std::cos(a), radius * std::sin(a), 0.0});
  }
  return p;
}

TEST(FitArcs, AFlattenedCircleBecomesAFewArcsOfItsRadius) {
  const Polyline fit = fitArcsToLines(polygonCircle(720, 50.0), kDefaultFitTolerance);
  EXPECT_LE(segmentsOf(fit).size(), 8u);
  for (const auto& [a, b] : segmentsOf(fit)) EXPECT_NEAR(arcOf(a, b).r, 50.0, kDefaultFitTolerance);
  for (int k = 0; k < 720; ++k) {
    const double a = 2 * std::numbers::pi * (k + 0.5) / 720;  // the chords' midpoints too
    EXPECT_LE(toPolyline(Point2{50 * std::cos(a), 50 * std::sin(a)}, fit), kDefaultFitTolerance);
  }
}

TEST(FitArcs, CornersAndLongLinesStayAndRoundedCornersBecomeArcs) {
  // A 100 x 60 rectangle whose corners are quarter circles of radius 10, each
  // flattened into 12 chords (which stray 0.021 from the circle), starting in
  // the middle of a corner.
  Polyline p;
  p.closed = true;
  const double cx[] = {90, 10, 10, 90}, cy[] = {50, 50, 10, 10};
  for (int corner = 0; corner < 4; ++corner) {
    // Both ends of the quarter circle are included, 13 vertices per corner. The long sides need no
    // vertices of their own: they join the last vertex of one corner to the first of the next,
    // with lengths 80 and 40.
    for (int k = 0; k <= 12; ++k) {
      const double a = std::numbers::pi / 2 * (corner + k / 12.0);
      p.vertices.push_back(BulgeVertex{cx[corner] + 10 * std::cos(a), cy[corner] + 10 * std::sin(a), 0.0});
    }
  }
  // Starts the list at 45 degrees in the first corner, so that corner's chords lie half at the end
  // and half at the beginning. The count of 4 arcs below holds only if the fit joins them across
  // the seam.
  std::rotate(p.vertices.begin(), p.vertices.begin() + 6, p.vertices.end());
  // 0.01 is less than the 0.021 by which the chords stray, so no run may be replaced and all 52
  // vertices stay; 0.05 below leaves room for it.
  EXPECT_EQ(fitArcsToLines(p, 0.01).vertices.size(), p.vertices.size()) << "a fit beyond the tolerance";
  const Polyline fit = fitArcsToLines(p, 0.05);
  int arcs = 0, lines = 0;
  for (const auto& [a, b] : segmentsOf(fit)) {
    if (a.bulge == 0.0) {
      ++lines;
      EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 30.0);
    } else {
      ++arcs;
      EXPECT_NEAR(arcOf(a, b).r, 10.0, 0.05);
    }
  }
  EXPECT_EQ(arcs, 4);
  EXPECT_EQ(lines, 4);
  // Long lines with real corners. The fifth vertex lies 1 unit off the side from (0, 10) to (0,
  // 0), twice the tolerance, so it may not be smoothed away.
  const Polyline square{true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {-1, 5, 0}}};
  EXPECT_EQ(fitArcsToLines(square, 0.5).vertices.size(), square.vertices.size());
}

}  // namespace
}  // namespace polyarc
