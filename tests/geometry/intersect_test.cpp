// Tests of the primitive intersections: line-line with its strict borders and
// collinear cases, line-circle, circle-circle, and bulge segments of every
// pairing, including arcs of more than a half turn, arcs with a zero chord and
// hostile doubles.
#include "geometry/intersect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "geometry/settings.h"

namespace polyarc {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kR2 = std::sqrt(0.5);
const double kBulge270 = std::tan(3.0 * kPi / 8.0);

void expectNear(Point2 actual, Point2 expected, double tol = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
}

// An arc of the unit circle at the origin from angle a to angle b (signed sweep b - a).
struct UnitArc {
  BulgeVertex s;
  BulgeVertex e;
};
UnitArc unitArc(double a, double b) {
  return UnitArc{BulgeVertex{std::cos(a), std::sin(a), std::tan((b - a) / 4.0)},
                 BulgeVertex{std::cos(b), std::sin(b), 0}};
}

// ---------------------------------------------------------------------------

struct LineLineCase {
  const char* name;
  Point2 p0, p1, q0, q1;
  LineLineKind kind;
  double t0, t1;
  Point2 point;
  bool checkParameters;
};

TEST(IntersectLineLine, KindsParametersAndStrictBorders) {
  const double eps = zeroTolerance();
  const LineLineCase cases[] = {
      {"crossing inside", {0, 0}, {2, 0}, {1, -1}, {1, 1}, LineLineKind::CrossingWithin, 0.5, 0.5, {1, 0}, true},
      {"crossing beyond P", {0, 0}, {2, 0}, {3, -1}, {3, 1}, LineLineKind::CrossingOutside, 1.5, 0.5, {3, 0}, true},
      {"crossing exactly at t = 1",
       {0, 0},
       {1, 0},
       {1, -1},
       {1, 1},
       LineLineKind::CrossingWithin,
       1.0,
       0.5,
       {1, 0},
       true},
      {"crossing at t = 1 + eps exactly is still within",
       {0, 0},
       {1, 0},
       {1 + eps, -1},
       {1 + eps, 1},
       LineLineKind::CrossingWithin,
       1 + eps,
       0.5,
       {1 + eps, 0},
       true},
      {"crossing less than eps beyond the end",
       {0, 0},
       {1, 0},
       {1 + eps / 2, -1},
       {1 + eps / 2, 1},
       LineLineKind::CrossingWithin,
       1 + eps / 2,
       0.5,
       {1 + eps / 2, 0},
       true},
      {"crossing more than eps beyond the end",
       {0, 0},
       {1, 0},
       {1 + 3 * eps, -1},
       {1 + 3 * eps, 1},
       LineLineKind::CrossingOutside,
       1 + 3 * eps,
       0.5,
       {1 + 3 * eps, 0},
       true},
      {"crossing less than eps before the start",
       {0, 0},
       {1, 0},
       {-eps / 2, -1},
       {-eps / 2, 1},
       LineLineKind::CrossingWithin,
       -eps / 2,
       0.5,
       {-eps / 2, 0},
       true},
      {"parallel at distance 1", {0, 0}, {2, 0}, {0, 1}, {2, 1}, LineLineKind::NoPoints, 0, 0, {}, false},
      {"collinear overlap along Q", {0, 0}, {2, 0}, {1, 0}, {3, 0}, LineLineKind::CollinearOverlap, 0.0, 0.5, {}, true},
      {"collinear overlap, Q reversed",
       {0, 0},
       {2, 0},
       {3, 0},
       {1, 0},
       LineLineKind::CollinearOverlap,
       0.5,
       1.0,
       {},
       true},
      {"collinear vertical overlap compares y",
       {0, 0},
       {0, 2},
       {0, 1},
       {0, 3},
       LineLineKind::CollinearOverlap,
       0.0,
       0.5,
       {},
       true},
      {"collinear touching at one end",
       {0, 0},
       {2, 0},
       {2, 0},
       {4, 0},
       LineLineKind::CrossingWithin,
       0,
       0,
       {2, 0},
       false},
      {"collinear apart", {0, 0}, {2, 0}, {3, 0}, {4, 0}, LineLineKind::NoPoints, 0, 0, {}, false},
      {"P a point inside Q", {1, 0}, {1, 0}, {0, 0}, {2, 0}, LineLineKind::CrossingWithin, 0, 0, {1, 0}, false},
      {"P a point beyond Q", {3, 0}, {3, 0}, {0, 0}, {2, 0}, LineLineKind::NoPoints, 0, 0, {}, false},
      {"Q a point on P", {0, 0}, {2, 0}, {2, 0}, {2, 0}, LineLineKind::CrossingWithin, 0, 0, {2, 0}, false},
      {"both points, equal", {5, 5}, {5, 5}, {5, 5}, {5, 5}, LineLineKind::CrossingWithin, 0, 0, {5, 5}, false},
      {"both points, apart", {5, 5}, {5, 5}, {6, 5}, {6, 5}, LineLineKind::NoPoints, 0, 0, {}, false},
  };
  for (const LineLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineLineIntersect r = intersectLineLine(c.p0, c.p1, c.q0, c.q1);
    EXPECT_EQ(r.kind, c.kind);
    if (c.checkParameters) {
      EXPECT_NEAR(r.t0, c.t0, 1e-15);
      EXPECT_NEAR(r.t1, c.t1, 1e-15);
    }
    if (c.kind == LineLineKind::CrossingWithin || c.kind == LineLineKind::CrossingOutside) {
      expectNear(r.point, c.point);
    }
  }
}

// ---------------------------------------------------------------------------

TEST(IntersectLineCircle, SecantTangentMissAndDegenerateLine) {
  LineCircleIntersect secant = intersectLineCircle({-2, 0}, {2, 0}, 1.0, {0, 0});
  EXPECT_EQ(secant.count, 2);
  EXPECT_DOUBLE_EQ(secant.t0, 0.75);  // unsorted: the stable root first
  EXPECT_DOUBLE_EQ(secant.t1, 0.25);
  LineCircleIntersect reversed = intersectLineCircle({2, 0}, {-2, 0}, 1.0, {0, 0});
  EXPECT_EQ(reversed.count, 2);
  EXPECT_DOUBLE_EQ(reversed.t0, 0.75);  // B < 0 again: the larger root first
  EXPECT_DOUBLE_EQ(reversed.t1, 0.25);
  LineCircleIntersect fromInside = intersectLineCircle({0.5, 0}, {2, 0}, 1.0, {0, 0});
  EXPECT_EQ(fromInside.count, 2);
  EXPECT_DOUBLE_EQ(fromInside.t0, -1.0);  // B > 0: the smaller root first
  EXPECT_DOUBLE_EQ(fromInside.t1, 1.0 / 3.0);
  LineCircleIntersect tangent = intersectLineCircle({-2, 1}, {2, 1}, 1.0, {0, 0});
  EXPECT_EQ(tangent.count, 1);
  EXPECT_DOUBLE_EQ(tangent.t0, 0.5);
  EXPECT_EQ(intersectLineCircle({-2, 2}, {2, 2}, 1.0, {0, 0}).count, 0);
  LineCircleIntersect pointOn = intersectLineCircle({0, 1}, {0, 1}, 1.0, {0, 0});
  EXPECT_EQ(pointOn.count, 1);
  EXPECT_EQ(pointOn.t0, 0.0);
  EXPECT_EQ(intersectLineCircle({0, 0.5}, {0, 0.5}, 1.0, {0, 0}).count, 0);
}

// ---------------------------------------------------------------------------

TEST(IntersectCircleCircle, TouchingCrossingSameAndApart) {
  CircleCircleIntersect touch = intersectCircleCircle({0, 0}, 1.0, {2, 0}, 1.0);
  EXPECT_EQ(touch.kind, CircleCircleKind::OnePoint);
  expectNear(touch.point1, {1, 0});
  CircleCircleIntersect cross2 = intersectCircleCircle({0, 0}, 1.0, {1, 0}, 1.0);
  EXPECT_EQ(cross2.kind, CircleCircleKind::TwoPoints);
  expectNear(cross2.point1, {0.5, -std::sqrt(0.75)});
  expectNear(cross2.point2, {0.5, std::sqrt(0.75)});
  EXPECT_EQ(intersectCircleCircle({1, 1}, 2.0, {1, 1}, 2.0).kind, CircleCircleKind::SameCircle);
  EXPECT_EQ(intersectCircleCircle({1, 1}, 2.0, {1, 1}, 3.0).kind, CircleCircleKind::NoPoints);    // concentric
  EXPECT_EQ(intersectCircleCircle({0, 0}, 1.0, {3, 0}, 1.0).kind, CircleCircleKind::NoPoints);    // apart
  EXPECT_EQ(intersectCircleCircle({0, 0}, 3.0, {0.5, 0}, 1.0).kind, CircleCircleKind::NoPoints);  // inside
  // Internally tangent: one point on the far side.
  CircleCircleIntersect inner = intersectCircleCircle({0, 0}, 2.0, {1, 0}, 1.0);
  EXPECT_EQ(inner.kind, CircleCircleKind::OnePoint);
  expectNear(inner.point1, {2, 0});
}

// ---------------------------------------------------------------------------

struct SegmentCase {
  const char* name;
  BulgeVertex s1, e1, s2, e2;
  SegmentIntersectKind kind;
  Point2 point1, point2;
};

std::vector<SegmentCase> segmentCases() {
  UnitArc q1 = unitArc(0, kPi / 2);                 // first quadrant, ccw
  UnitArc mid = unitArc(kPi / 4, 3 * kPi / 4);      // overlaps q1's second half
  UnitArc midBack = unitArc(3 * kPi / 4, kPi / 4);  // the same, clockwise
  UnitArc q2 = unitArc(kPi / 2, kPi);               // meets q1 end to end
  UnitArc inner = unitArc(kPi / 8, 3 * kPi / 8);    // inside q1
  UnitArc big = unitArc(0, 3 * kPi / 2);            // 270 degrees
  const Point2 at45{kR2, kR2};
  std::vector<SegmentCase> cases = {
      {"lines crossing", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, SegmentIntersectKind::OnePoint, {1, 0}, {}},
      {"lines crossing outside", {0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {3, 1, 0}, SegmentIntersectKind::NoPoints, {}, {}},
      {"lines overlapping, along segment 2",
       {0, 0, 0},
       {2, 0, 0},
       {1, 0, 0},
       {3, 0, 0},
       SegmentIntersectKind::OverlappingLines,
       {1, 0},
       {2, 0}},
      {"lines overlapping, segment 2 reversed",
       {0, 0, 0},
       {2, 0, 0},
       {3, 0, 0},
       {1, 0, 0},
       SegmentIntersectKind::OverlappingLines,
       {2, 0},
       {1, 0}},
      {"lines touching end to end",
       {0, 0, 0},
       {2, 0, 0},
       {2, 0, 0},
       {4, 0, 0},
       SegmentIntersectKind::OnePoint,
       {2, 0},
       {}},
      {"line through a semicircle twice",
       {-2, -0.5, 0},
       {2, -0.5, 0},
       {-1, 0, 1},
       {1, 0, 0},
       SegmentIntersectKind::TwoPoints,
       {std::sqrt(0.75), -0.5},
       {-std::sqrt(0.75), -0.5}},
      {"line crossing the circle twice, only once on the arc",
       {-2, 0.5, 0},
       {2, 0.5, 0},
       q1.s,
       q1.e,
       SegmentIntersectKind::OnePoint,
       {std::sqrt(0.75), 0.5},
       {}},
      {"arc first, line second",
       q1.s,
       q1.e,
       {-2, 0.5, 0},
       {2, 0.5, 0},
       SegmentIntersectKind::OnePoint,
       {std::sqrt(0.75), 0.5},
       {}},
      {"line stopping short of the arc", {0, 0, 0}, {0.5, 0.5, 0}, q1.s, q1.e, SegmentIntersectKind::NoPoints, {}, {}},
      {"line crossing the 270 degree arc 45 degrees along",
       {0, 0, 0},
       {2, 2, 0},
       big.s,
       big.e,
       SegmentIntersectKind::OnePoint,
       at45,
       {}},
      {"line through the 270 degree arc's gap",
       {0, 0, 0},
       {2, -2, 0},
       big.s,
       big.e,
       SegmentIntersectKind::NoPoints,
       {},
       {}},
      {"line crossing the 270 degree arc twice",
       {-2, 0.5, 0},
       {2, 0.5, 0},
       big.s,
       big.e,
       SegmentIntersectKind::TwoPoints,
       {std::sqrt(0.75), 0.5},
       {-std::sqrt(0.75), 0.5}},
      {"arcs of two circles crossing",
       {0, -1, 1},
       {0, 1, 0},
       {1, 1, 1},
       {1, -1, 0},
       SegmentIntersectKind::TwoPoints,
       {0.5, -std::sqrt(0.75)},
       {0.5, std::sqrt(0.75)}},
      {"arcs of one circle overlapping", q1.s, q1.e, mid.s, mid.e, SegmentIntersectKind::OverlappingArcs, at45, {0, 1}},
      {"arcs of one circle overlapping, second reversed",
       q1.s,
       q1.e,
       midBack.s,
       midBack.e,
       SegmentIntersectKind::OverlappingArcs,
       at45,
       {0, 1}},
      {"arcs of one circle meeting end to end", q1.s, q1.e, q2.s, q2.e, SegmentIntersectKind::OnePoint, {0, 1}, {}},
      {"arcs of one circle meeting start to end", q2.s, q2.e, q1.s, q1.e, SegmentIntersectKind::OnePoint, {0, 1}, {}},
      {"arc 1 inside arc 2", inner.s, inner.e, q1.s, q1.e, SegmentIntersectKind::OverlappingArcs, position(inner.s),
       position(inner.e)},
      {"arc 2 inside arc 1", q1.s, q1.e, inner.s, inner.e, SegmentIntersectKind::OverlappingArcs, position(inner.s),
       position(inner.e)},
      {"arcs of one circle apart",
       q1.s,
       q1.e,
       unitArc(kPi, 1.25 * kPi).s,
       unitArc(kPi, 1.25 * kPi).e,
       SegmentIntersectKind::NoPoints,
       {},
       {}},
      // One result cannot hold a stretch and a touch: the end-to-start test
      // comes first (the searches test such arcs as halves instead).
      {"big arcs of one circle keep the single end-to-start result",
       q1.s,
       q1.e,
       unitArc(kPi / 4, kTwoPi).s,
       unitArc(kPi / 4, kTwoPi).e,
       SegmentIntersectKind::OnePoint,
       {1, 0},
       {}},
      {"zero-chord arc on a line",
       {1, 0, 2},
       {1, 0, 0},
       {0, 0, 0},
       {2, 0, 0},
       SegmentIntersectKind::OnePoint,
       {1, 0},
       {}},
      {"zero-chord arc off a line", {1, 1, 2}, {1, 1, 0}, {0, 0, 0}, {2, 0, 0}, SegmentIntersectKind::NoPoints, {}, {}},
      {"two zero-chord arcs at one point touch once",
       {1, 1, 2},
       {1, 1, 0},
       {1, 1, -0.5},
       {1, 1, 0},
       SegmentIntersectKind::OnePoint,
       {1, 1},
       {}},
      {"zero-chord arc on an arc's circle within its sweep",
       {kR2, kR2, 1},
       {kR2, kR2, 0},
       q1.s,
       q1.e,
       SegmentIntersectKind::OnePoint,
       at45,
       {}},
      {"zero-chord arc on an arc's circle outside its sweep",
       {-kR2, -kR2, 1},
       {-kR2, -kR2, 0},
       q1.s,
       q1.e,
       SegmentIntersectKind::NoPoints,
       {},
       {}},
  };
  return cases;
}

TEST(IntersectSegments, EveryPairingOfLinesAndArcs) {
  for (const SegmentCase& c : segmentCases()) {
    SCOPED_TRACE(c.name);
    SegmentIntersection r = intersectSegments(c.s1, c.e1, c.s2, c.e2);
    ASSERT_EQ(r.kind, c.kind);
    if (r.kind == SegmentIntersectKind::NoPoints) continue;
    expectNear(r.point1, c.point1, 1e-9);
    if (r.kind != SegmentIntersectKind::OnePoint) expectNear(r.point2, c.point2, 1e-9);
  }
}

TEST(IntersectSegments, BulgeAtPointToleranceIsTestedAsAnArc) {
  const double tol = pointTolerance();
  // A flat arc from (-1, 0) to (1, 0) sags tol below the chord at x = 0; a
  // horizontal line at half that depth crosses the arc twice and the chord not at all.
  const BulgeVertex lineS{-2, -tol / 2, 0};
  const BulgeVertex lineE{2, -tol / 2, 0};
  EXPECT_EQ(intersectSegments({-1, 0, tol}, {1, 0, 0}, lineS, lineE).kind, SegmentIntersectKind::TwoPoints);
  EXPECT_EQ(intersectSegments({-1, 0, std::nextafter(tol, 0.0)}, {1, 0, 0}, lineS, lineE).kind,
            SegmentIntersectKind::NoPoints);
}

// Independent line-arc intersection: the line parameter by the geometric
// (half-chord) construction, membership by angle in the arc's own direction.
int expectedLineArcCrossings(Point2 p0, Point2 p1, Point2 c, double r, double startAngle, double sweep,
                             bool& nearBorder) {
  Point2 d = p1 - p0;
  double len = std::hypot(d.x, d.y);
  Point2 u{d.x / len, d.y / len};
  double along = (c.x - p0.x) * u.x + (c.y - p0.y) * u.y;
  Point2 foot{p0.x + along * u.x, p0.y + along * u.y};
  double off = std::hypot(c.x - foot.x, c.y - foot.y);
  nearBorder = std::abs(off - r) < 1e-6;
  if (off >= r) return 0;
  double half = std::sqrt(r * r - off * off);
  int count = 0;
  for (double t : {along - half, along + half}) {
    if (std::abs(t) < 1e-6 || std::abs(t - len) < 1e-6) nearBorder = true;
    if (t < 0 || t > len) continue;
    Point2 p{p0.x + t * u.x, p0.y + t * u.y};
    double a = std::atan2(p.y - c.y, p.x - c.x);
    double in = sweep > 0 ? wrapAngle(a - startAngle) : wrapAngle(startAngle - a);
    if (std::abs(in - std::abs(sweep)) < 1e-6 || in < 1e-6 || kTwoPi - in < 1e-6) nearBorder = true;
    if (in <= std::abs(sweep)) ++count;
  }
  return count;
}

TEST(IntersectSegments, RandomLinesAgainstBigArcsMatchAnIndependentComputation) {
  std::mt19937 gen(777u);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(gen()) / 4294967296.0); };
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    double sweep = uniform(kPi + 0.05, kTwoPi - 0.05) * (i % 2 == 0 ? 1.0 : -1.0);
    double radius = uniform(0.5, 5.0);
    Point2 c{uniform(-5, 5), uniform(-5, 5)};
    double a0 = uniform(-kPi, kPi);
    BulgeVertex s{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0), std::tan(sweep / 4.0)};
    BulgeVertex e{c.x + radius * std::cos(a0 + sweep), c.y + radius * std::sin(a0 + sweep), 0};
    Point2 p0{c.x + uniform(-8, 8), c.y + uniform(-8, 8)};
    Point2 p1{c.x + uniform(-8, 8), c.y + uniform(-8, 8)};
    bool nearBorder = false;
    int expected = expectedLineArcCrossings(p0, p1, c, radius, a0, sweep, nearBorder);
    if (nearBorder) continue;
    ++compared;
    SegmentIntersection r = intersectSegments(makeVertex(p0, 0), makeVertex(p1, 0), s, e);
    int got = r.kind == SegmentIntersectKind::TwoPoints ? 2 : r.kind == SegmentIntersectKind::OnePoint ? 1 : 0;
    ASSERT_EQ(got, expected) << "case " << i;
    if (got >= 1) {
      EXPECT_NEAR(std::hypot(r.point1.x - c.x, r.point1.y - c.y), radius, 1e-9);
    }
  }
  EXPECT_GT(compared, 2500);
}

TEST(IntersectSegments, HostileInputNeverCrashes) {
  const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308, 4.9e-324, 0.0, 1.0};
  const double bulges[] = {kNaN, kInf, 1e308, 2.0, 0.5, 0.0};
  volatile int sink = 0;  // keeps the calls from being optimised away
  for (double v : values) {
    for (double b1 : bulges) {
      for (double b2 : bulges) {
        SegmentIntersection r = intersectSegments({v, 0, b1}, {1, v, 0}, {0, 1, b2}, {v, v, 0});
        sink = sink + static_cast<int>(r.kind);
        sink = sink + intersectLineCircle({v, 0}, {1, v}, v, {0, v}).count;
        sink = sink + static_cast<int>(intersectCircleCircle({v, 0}, b1, {0, v}, b2).kind);
        sink = sink + static_cast<int>(intersectLineLine({v, 0}, {1, v}, {0, b1}, {b2, v}).kind);
      }
    }
  }
  // A NaN anywhere never yields a point or a stretch.
  const BulgeVertex finite[] = {{0, 0, 0}, {2, 0, 0}, {-1, 0, 1}, {1, 0, 0}};
  for (int k = 0; k < 8; ++k) {
    BulgeVertex v[4] = {finite[0], finite[1], finite[2], finite[3]};
    (k % 2 == 0 ? v[k / 2].x : v[k / 2].y) = kNaN;
    SCOPED_TRACE(k);
    EXPECT_EQ(intersectSegments(v[0], v[1], v[2], v[3]).kind, SegmentIntersectKind::NoPoints);
    EXPECT_EQ(intersectSegments(v[2], v[3], v[0], v[1]).kind, SegmentIntersectKind::NoPoints);
    if (k < 4) {
      EXPECT_EQ(intersectSegments(v[0], v[1], v[1], v[0]).kind, SegmentIntersectKind::NoPoints);
    }
  }
  EXPECT_EQ(intersectLineCircle({0, 0}, {1, kNaN}, 1.0, {0, 0}).count, 0);
  EXPECT_EQ(intersectCircleCircle({0, 0}, 1.0, {kNaN, 0}, 1.0).kind, CircleCircleKind::NoPoints);
}

// ---------------------------------------------------------------------------
// Decisions that must not depend on the drawing's scale: every row is run at
// its own tolerance, and again with coordinates and tolerance scaled by 1e-3
// and 1e3 and moved far from the origin, and must give the same kind.

struct ScaleCase {
  const char* name;
  double tolerance;
  BulgeVertex s1, e1, s2, e2;
  SegmentIntersectKind kind;
  Point2 point;  // the first point expected, checked within 1e-6 of the size
};

BulgeVertex moved(BulgeVertex v, double scale, Point2 shift) {
  return BulgeVertex{v.x * scale + shift.x, v.y * scale + shift.y, v.bulge};
}

TEST(IntersectSegments, DecisionsDoNotDependOnScaleOrPosition) {
  const ScaleCase cases[] = {
      // The line crosses this arc near (0.0036349, 0.0279638); a discriminant
      // compared with the tolerance called it a tangent miss.
      {"line crossing a small flat arc",
       1e-6,
       {0.0454375771357, 0.006145657698061, 0},
       {0.00257077197, 0.028519213316263, 0},
       {0.0038957940732, 0.026647285047943, 0.0333455878234721},
       {0.0035486704368, 0.028285175924681, 0},
       SegmentIntersectKind::OnePoint,
       {0.0036349484, 0.0279637856}},
      // Nearly parallel segments 1.2e-5 apart: a cross product below the
      // tolerance made them a shared stretch.
      {"nearly parallel segments apart by more than the tolerance",
       1e-6,
       {64.640146654591973, 18.615202077557566, 0},
       {64.659815215638787, 18.653424032356341, 0},
       {64.657857271517557, 18.64964562652699, 0},
       {64.677513823812731, 18.687873758500174, 0},
       SegmentIntersectKind::NoPoints,
       {}},
      // Segments 0.01 long cross at a real angle; below sqrt(tolerance) every
      // pair used to count as parallel.
      {"short segments crossing",
       1e-6,
       {0, 0, 0},
       {0.01, 0.004, 0},
       {0, 0.004, 0},
       {0.01, 0, 0},
       SegmentIntersectKind::OnePoint,
       {0.005, 0.002}},
      // A long side ending 5 units short of the other's line: a parameter
      // slack of 1e-3 along a side 1e4 long reached across the gap.
      {"long sides meeting beyond the end",
       1e-3,
       {0, -5, 0},
       {10000, -5, 0},
       {10005, 0, 0},
       {10005, 10000, 0},
       SegmentIntersectKind::NoPoints,
       {}},
      {"collinear within the tolerance share a stretch",
       1e-6,
       {0, 0, 0},
       {2, 1e-7, 0},
       {1, 3e-7, 0},
       {3, 3e-7, 0},
       SegmentIntersectKind::OverlappingLines,
       {1, 3e-7}},
  };
  struct Placement {
    double scale;
    Point2 shift;
  };
  const Placement placements[] = {{1.0, {0, 0}}, {1e-3, {0, 0}}, {1e3, {0, 0}}, {1.0, {1e3, -1e3}}};
  const Tolerances saved = currentSettings.tolerances;
  for (const ScaleCase& c : cases) {
    for (const Placement& at : placements) {
      SCOPED_TRACE(::testing::Message() << c.name << " at scale " << at.scale << " shifted by " << at.shift.x);
      currentSettings.tolerances.zeroTolerance = c.tolerance * at.scale;
      currentSettings.tolerances.pointTolerance = c.tolerance * at.scale;
      const SegmentIntersection r = intersectSegments(moved(c.s1, at.scale, at.shift), moved(c.e1, at.scale, at.shift),
                                                      moved(c.s2, at.scale, at.shift), moved(c.e2, at.scale, at.shift));
      EXPECT_EQ(r.kind, c.kind);
      if (c.kind != SegmentIntersectKind::NoPoints && r.kind == c.kind) {
        const Point2 expected{c.point.x * at.scale + at.shift.x, c.point.y * at.scale + at.shift.y};
        expectNear(r.point1, expected, 1e-6 * at.scale);
      }
    }
  }
  currentSettings.tolerances = saved;
}

}  // namespace
// The crossing of two arcs, from circles worked out in long double.
Point2 crossingInLongDouble(const BulgeVertex& s1, const BulgeVertex& e1, const BulgeVertex& s2, const BulgeVertex& e2,
                            Point2 near) {
  struct C {
    long double x, y, r;
  };
  auto circle = [](const BulgeVertex& s, const BulgeVertex& e) {
    const long double dx = static_cast<long double>(e.x) - s.x, dy = static_cast<long double>(e.y) - s.y;
    const long double b = s.bulge, k = (1.0L - b * b) / (4.0L * b);
    const long double chord = std::sqrt(dx * dx + dy * dy);
    return C{(static_cast<long double>(s.x) + e.x) / 2.0L - k * dy,
             (static_cast<long double>(s.y) + e.y) / 2.0L + k * dx, chord * (1.0L + b * b) / (4.0L * std::fabs(b))};
  };
  const C a = circle(s1, e1), b = circle(s2, e2);
  const long double dx = b.x - a.x, dy = b.y - a.y, d = std::sqrt(dx * dx + dy * dy);
  const long double f = ((a.r - b.r) * (a.r + b.r) / (2.0L * d) + d / 2.0L) / d;
  const long double h = std::sqrt(a.r * a.r - f * f * d * d) / d;
  const Point2 p{static_cast<double>(a.x + f * dx + h * dy), static_cast<double>(a.y + f * dy - h * dx)};
  const Point2 q{static_cast<double>(a.x + f * dx - h * dy), static_cast<double>(a.y + f * dy + h * dx)};
  return std::hypot(p.x - near.x, p.y - near.y) < std::hypot(q.x - near.x, q.y - near.y) ? p : q;
}

// A flat arc of radius about 100 (the root of a gear tooth) crossing a small
// fillet of a turned copy: worked out from the circles' centres alone, the
// crossing lands 1e-10 off, about ten thousand times the coordinates'
// precision, because the large circle's centre lies 100 away.
TEST(IntersectSegments, FlatArcCrossingAFilletGivesThePointToTheInputsPrecision) {
  const BulgeVertex s1{45.388715273805, 88.936651476697, 0.00047752212};
  const BulgeVertex e1{45.218755717788, 89.023185639636, 0};
  const BulgeVertex s2{45.324613908917, 89.001243285915, -0.3};
  const BulgeVertex e2{45.288575581232, 88.985726746881, 0};
  const SegmentIntersection r = intersectSegments(s1, e1, s2, e2);
  ASSERT_EQ(r.kind, SegmentIntersectKind::OnePoint);
  expectNear(r.point1, crossingInLongDouble(s1, e1, s2, e2, r.point1), 2e-13);
}

// Where the curves of two segments that share a vertex meet again: nowhere
// but the vertex for a flat arc and the join arc tangent to it (radius 1e8
// and 1), at 0.0056 from the vertex for two nearly tangent arcs that close a
// lobe there, and on the line for a line and an arc.
TEST(OtherMeetingPoint, TangentAtTheVertexOrMeetingAgain) {
  const double b = std::tan(1e-8 * kPi / 6);
  // The flat arc ends at (-1.5, -0.866...) and the join arc of radius 1
  // round (-0.5, -0.866...) leaves it along the same tangent.
  const BulgeVertex flat{-1.5, 0.866025414256415, b};
  const BulgeVertex v{-1.5, -0.866025414256414, 0.57735026918962573};
  const BulgeVertex join{-0.000000009068998, -1.732050812804865, 0};
  expectNear(otherMeetingPoint(flat, v, join), Point2{v.x, v.y}, 1e-12);
  const BulgeVertex a{2.1918442645787102, 2.4577691730493676, -0.27200391222851555};
  const BulgeVertex m{-1.3930692228859418, 4.3132211842829058, -0.4215845523833967};
  const BulgeVertex c{-3.2307613446804653, -3.3721706202604396, 0};
  expectNear(otherMeetingPoint(a, m, c), Point2{-1.3900872497650758, 4.308493631994664}, 1e-12);
  // The line y = 0 from (-2, 0) to (0, 0), then the half circle of radius 1
  // round (1, 0) ending at (2, 0): they meet again at (2, 0).
  expectNear(otherMeetingPoint(BulgeVertex{-2, 0, 0}, BulgeVertex{0, 0, 1}, BulgeVertex{2, 0, 0}), Point2{2, 0}, 1e-12);
}

}  // namespace polyarc
