// Tests of single bulge segment geometry: circles, boxes, angle arithmetic,
// sweep tests, splitting, midpoints, lengths and closest points, including arcs
// of more than a half turn (checked against an independent sampling of the
// arc), arcs with a zero chord, and hostile doubles.
#include "geometry/segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "../support/settings_scope.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kBulge270 = std::tan(3.0 * kPi / 8.0);  // a counter-clockwise 270 degree arc
const double kR2 = std::sqrt(0.5);

// The 270 degree counter-clockwise unit arc from (1, 0) round through (0, 1)
// and (-1, 0) to (0, -1).
const BulgeVertex kBigS{1.0, 0.0, kBulge270};
const BulgeVertex kBigE{0.0, -1.0, 0.0};

// An arc described independently of the bulge algebra under test: centre from
// the half-sweep trigonometry, points by angle.
struct SampledArc {
  Point2 center;
  double radius = 0.0;
  double startAngle = 0.0;
  double sweep = 0.0;

  Point2 at(double f) const {
    double a = startAngle + f * sweep;
    return Point2{center.x + radius * std::cos(a), center.y + radius * std::sin(a)};
  }
};

SampledArc sampleArc(const BulgeVertex& s, const BulgeVertex& e) {
  double theta = 4.0 * std::atan(s.bulge);
  double dx = e.x - s.x;
  double dy = e.y - s.y;
  double chord = std::hypot(dx, dy);
  // The centre lies on the bisector at (chord / 2) / tan(theta / 2) to the left.
  double along = (chord / 2.0) / std::tan(theta / 2.0);
  SampledArc arc;
  arc.center = Point2{s.x + dx / 2.0 - dy / chord * along, s.y + dy / 2.0 + dx / chord * along};
  arc.radius = std::abs(chord / (2.0 * std::sin(theta / 2.0)));
  arc.startAngle = std::atan2(s.y - arc.center.y, s.x - arc.center.x);
  arc.sweep = theta;
  return arc;
}

// Deterministic uniform doubles in [lo, hi) from the fully specified mt19937.
struct Random {
  std::mt19937 gen{12345u};
  double uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(gen()) / 4294967296.0); }
};

double distance(Point2 a, Point2 b) { return std::sqrt(distanceSquared(a, b)); }

// A random arc of more than a half turn (either direction) with a random
// radius and position.
struct RandomArc {
  BulgeVertex s;
  BulgeVertex e;
};

RandomArc randomBigArc(Random& rnd) {
  double sweep = rnd.uniform(kPi + 0.05, kTwoPi - 0.05);
  if (rnd.uniform(0.0, 1.0) < 0.5) sweep = -sweep;
  double radius = rnd.uniform(0.5, 20.0);
  Point2 c{rnd.uniform(-50.0, 50.0), rnd.uniform(-50.0, 50.0)};
  double a0 = rnd.uniform(-kPi, kPi);
  RandomArc arc;
  arc.s = BulgeVertex{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0), std::tan(sweep / 4.0)};
  arc.e = BulgeVertex{c.x + radius * std::cos(a0 + sweep), c.y + radius * std::sin(a0 + sweep), 0.0};
  return arc;
}

void expectNear(Point2 actual, Point2 expected, double tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
}

// ---------------------------------------------------------------------------

struct CircleCase {
  const char* name;
  BulgeVertex s;
  BulgeVertex e;
  double radius;
  Point2 center;
};

TEST(CircleOfArc, CentreSideAndRadiusFollowBulgeSignAndSize) {
  const CircleCase cases[] = {
      {"ccw semicircle", {0, 0, 1}, {2, 0, 0}, 1.0, {1, 0}},
      {"cw semicircle", {0, 0, -1}, {2, 0, 0}, 1.0, {1, 0}},
      {"ccw bulge 0.5 centre left of chord", {0, 0, 0.5}, {2, 0, 0}, 1.25, {1, 0.75}},
      {"cw bulge -0.5 centre right of chord", {0, 0, -0.5}, {2, 0, 0}, 1.25, {1, -0.75}},
      {"270 degree arc centre beyond the chord", kBigS, kBigE, 1.0, {0, 0}},
      {"bulge 2 centre right of the chord", {0, 0, 2}, {2, 0, 0}, 1.25, {1, -0.75}},
  };
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ArcCircle circle = circleOfArc(c.s, c.e);
    EXPECT_NEAR(circle.radius, c.radius, 1e-12);
    expectNear(circle.center, c.center, 1e-12);
  }
}

TEST(CircleOfArc, ZeroChordGivesStartPointAndRadiusZeroInsteadOfNaN) {
  const BulgeVertex pairs[][2] = {
      {{3, 4, 1}, {3, 4, 0}}, {{0, 0, -2}, {1e-170, -1e-170, 0}},  // the difference underflows when squared
  };
  for (const auto& p : pairs) {
    ArcCircle circle = circleOfArc(p[0], p[1]);
    EXPECT_EQ(circle.radius, 0.0);
    EXPECT_EQ(circle.center.x, p[0].x);
    EXPECT_EQ(circle.center.y, p[0].y);
  }
}

// ---------------------------------------------------------------------------

TEST(SegmentBounds, SemicircleBoxesFollowTheBulgeSide) {
  BoundingBox ccw = segmentBounds({0, 0, 1}, {2, 0, 0});
  EXPECT_DOUBLE_EQ(ccw.minX, 0.0);
  EXPECT_DOUBLE_EQ(ccw.minY, -1.0);
  EXPECT_DOUBLE_EQ(ccw.maxX, 2.0);
  EXPECT_DOUBLE_EQ(ccw.maxY, 0.0);
  BoundingBox cw = segmentBounds({0, 0, -1}, {2, 0, 0});
  EXPECT_DOUBLE_EQ(cw.minX, 0.0);
  EXPECT_DOUBLE_EQ(cw.minY, 0.0);
  EXPECT_DOUBLE_EQ(cw.maxX, 2.0);
  EXPECT_DOUBLE_EQ(cw.maxY, 1.0);
  BoundingBox line = segmentBounds({2, 3, 0}, {-1, 5, 0});
  EXPECT_EQ(line.minX, -1.0);
  EXPECT_EQ(line.minY, 3.0);
  EXPECT_EQ(line.maxX, 2.0);
  EXPECT_EQ(line.maxY, 5.0);
}

TEST(SegmentBounds, BulgeTwoBoxReachesPastTheChordEnds) {
  // The arc of bulge 2 on (0, 0)-(2, 0) spans x in [-0.25, 2.25].
  BoundingBox box = segmentBounds({0, 0, 2}, {2, 0, 0});
  EXPECT_LE(box.minX, -0.25 + 1e-12);
  EXPECT_GE(box.maxX, 2.25 - 1e-12);
  EXPECT_LE(box.minY, -2.0 + 1e-12);
}

TEST(SegmentBounds, BoxesOfRandomArcsContainEverySampledPoint) {
  Random rnd;
  for (int i = 0; i < 300; ++i) {
    RandomArc arc = randomBigArc(rnd);
    if (i % 2 == 1) arc.s.bulge = std::tan(rnd.uniform(-kPi, kPi) / 4.0);  // also ordinary arcs
    BoundingBox box = segmentBounds(arc.s, arc.e);
    SampledArc sampled = sampleArc(arc.s, arc.e);
    for (int k = 0; k <= 200; ++k) {
      Point2 p = sampled.at(k / 200.0);
      ASSERT_TRUE(p.x >= box.minX - 1e-9 && p.x <= box.maxX + 1e-9 && p.y >= box.minY - 1e-9 && p.y <= box.maxY + 1e-9)
          << "arc " << i << " sample " << k;
    }
  }
}

TEST(SegmentBounds, ZeroChordArcBoxIsThePoint) {
  BoundingBox box = segmentBounds({1, 2, 3}, {1, 2, 0});
  EXPECT_EQ(box.minX, 1.0);
  EXPECT_EQ(box.maxX, 1.0);
  EXPECT_EQ(box.minY, 2.0);
  EXPECT_EQ(box.maxY, 2.0);
}

// ---------------------------------------------------------------------------

TEST(AngleArithmetic, WrapAndDifferenceFoldAsStated) {
  EXPECT_EQ(wrapAngle(kTwoPi), kTwoPi);  // 2 pi stays 2 pi
  EXPECT_EQ(wrapAngle(0.0), 0.0);
  EXPECT_DOUBLE_EQ(wrapAngle(-kPi / 2.0), 3.0 * kPi / 2.0);
  EXPECT_DOUBLE_EQ(wrapAngle(3.0 * kTwoPi + 1.0), 1.0);

  struct Diff {
    double a, b, expected;
  };
  const Diff diffs[] = {
      {0.0, kPi, kPi},    {0.0, -kPi, kPi},  // exactly a half turn either way is +pi
      {0.0, kTwoPi, 0.0}, {3.0, -3.0, kTwoPi - 6.0}, {-3.0, 3.0, 6.0 - kTwoPi}, {0.5, 1.0, 0.5},
  };
  for (const Diff& d : diffs) {
    SCOPED_TRACE(testing::Message() << d.a << " -> " << d.b);
    EXPECT_NEAR(angleDifference(d.a, d.b), d.expected, 1e-15);
  }
}

TEST(AngleArithmetic, AngleInSweepIncludesBothEndsAndRespectsDirection) {
  EXPECT_TRUE(angleInSweep(0.0, kPi / 2.0, kPi / 2.0, 1e-8));
  EXPECT_TRUE(angleInSweep(0.0, kPi / 2.0, 0.0, 1e-8));
  EXPECT_TRUE(angleInSweep(0.0, -kPi / 2.0, -kPi / 4.0, 1e-8));
  EXPECT_FALSE(angleInSweep(0.0, kPi / 2.0, kPi, 1e-8));
  EXPECT_FALSE(angleInSweep(0.0, -kPi / 2.0, kPi / 4.0, 1e-8));
  EXPECT_TRUE(angleInSweep(0.0, 3.0 * kPi / 2.0, kPi, 1e-8));
}

TEST(AngleArithmetic, VectorAngleIsAtan2OfTheDifference) {
  EXPECT_DOUBLE_EQ(vectorAngle({1, 1}, {1, 3}), kPi / 2.0);
  EXPECT_DOUBLE_EQ(vectorAngle({0, 0}, {-1, 0}), kPi);
  EXPECT_DOUBLE_EQ(vectorAngle({0, 0}, {0, -1}), -kPi / 2.0);
}

// ---------------------------------------------------------------------------

TEST(PointInLineRange, EndsPassThroughTheWideningAndBeyondFails) {
  const double eps = zeroTolerance();
  EXPECT_TRUE(pointInLineRange({2, 0}, {0, 0}, {2, 0}));
  EXPECT_TRUE(pointInLineRange({0, 0}, {0, 0}, {2, 0}));
  EXPECT_TRUE(pointInLineRange({2 + eps / 2, 0}, {0, 0}, {2, 0}));
  EXPECT_FALSE(pointInLineRange({2 + 2 * eps, 0}, {0, 0}, {2, 0}));
  // A near-vertical segment compares y.
  EXPECT_TRUE(pointInLineRange({5, 1}, {0, 0}, {0, 2}));
  EXPECT_FALSE(pointInLineRange({0, 3}, {0, 0}, {0, 2}));
  EXPECT_TRUE(pointAtParameter({1, 2}, {3, 6}, 0.5).x == 2.0 && pointAtParameter({1, 2}, {3, 6}, 0.5).y == 4.0);
}

// ---------------------------------------------------------------------------

struct SweepCase {
  const char* name;
  BulgeVertex s;
  BulgeVertex e;
  Point2 p;
  bool within;
};

TEST(PointIsWithinArcSweep, SmallAndBigArcsAcceptExactlyTheirDirections) {
  const BulgeVertex bigCwS{0.0, -1.0, -kBulge270};  // the same 270 degree arc run clockwise
  const BulgeVertex bigCwE{1.0, 0.0, 0.0};
  const SweepCase cases[] = {
      {"ccw semicircle bottom", {-1, 0, 1}, {1, 0, 0}, {0, -0.5}, true},
      {"ccw semicircle top is outside", {-1, 0, 1}, {1, 0, 0}, {0, 0.5}, false},
      {"ccw semicircle end passes", {-1, 0, 1}, {1, 0, 0}, {1, 0}, true},
      {"cw semicircle top", {-1, 0, -1}, {1, 0, 0}, {0, 0.5}, true},
      {"cw semicircle bottom is outside", {-1, 0, -1}, {1, 0, 0}, {0, -0.5}, false},
      {"270 ccw 45 degrees along", kBigS, kBigE, {kR2, kR2}, true},
      {"270 ccw opposite the gap", kBigS, kBigE, {-kR2, kR2}, true},
      {"270 ccw at (-1, 0)", kBigS, kBigE, {-1, 0}, true},
      {"270 ccw inside the gap", kBigS, kBigE, {kR2, -kR2}, false},
      {"270 ccw at the start", kBigS, kBigE, {1, 0}, true},
      {"270 ccw at the end", kBigS, kBigE, {0, -1}, true},
      {"270 cw 45 degrees along", bigCwS, bigCwE, {kR2, kR2}, true},
      {"270 cw inside the gap", bigCwS, bigCwE, {kR2, -kR2}, false},
      {"270 cw at (-1, 0)", bigCwS, bigCwE, {-1, 0}, true},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pointIsWithinArcSweep(circleOfArc(c.s, c.e), c.s, c.e, c.p), c.within);
  }
}

TEST(PointIsWithinArcSweep, RandomProbesOnBigArcsAgreeWithAngularMembership) {
  Random rnd;
  int checked = 0;
  for (int i = 0; i < 200; ++i) {
    RandomArc arc = randomBigArc(rnd);
    SampledArc sampled = sampleArc(arc.s, arc.e);
    ArcCircle circle = circleOfArc(arc.s, arc.e);
    for (int k = 0; k < 20; ++k) {
      double angle = rnd.uniform(-kPi, kPi);
      double dist = rnd.uniform(0.2, 3.0) * sampled.radius;
      Point2 p{sampled.center.x + dist * std::cos(angle), sampled.center.y + dist * std::sin(angle)};
      // How far along the arc's own turning direction the direction of p lies.
      double along = sampled.sweep > 0 ? wrapAngle(angle - sampled.startAngle) : wrapAngle(sampled.startAngle - angle);
      double whole = std::abs(sampled.sweep);
      if (std::abs(along - whole) < 1e-6 || along < 1e-6 || kTwoPi - along < 1e-6) continue;  // too near an end
      ++checked;
      ASSERT_EQ(pointIsWithinArcSweep(circle, arc.s, arc.e, p), along < whole) << "arc " << i << " probe " << k;
    }
  }
  EXPECT_GT(checked, 3000);
}

// ---------------------------------------------------------------------------

TEST(SplitSegment, SplitAtEitherEndGivesTheStatedDegeneratePieces) {
  const BulgeVertex s{0, 0, 0.5};
  const BulgeVertex e{2, 0, 0.25};
  SegmentSplit atStart = splitSegment(s, e, {0, 0});
  EXPECT_EQ(atStart.firstPieceStart.x, 0.0);
  EXPECT_EQ(atStart.firstPieceStart.bulge, 0.0);
  EXPECT_EQ(atStart.secondPieceStart.x, 0.0);
  EXPECT_EQ(atStart.secondPieceStart.bulge, 0.5);
  SegmentSplit atEnd = splitSegment(s, e, {2, 0});
  EXPECT_EQ(atEnd.firstPieceStart.x, 0.0);
  EXPECT_EQ(atEnd.firstPieceStart.bulge, 0.5);
  EXPECT_EQ(atEnd.secondPieceStart.x, 2.0);
  EXPECT_EQ(atEnd.secondPieceStart.bulge, 0.0);
  // A straight segment keeps its start vertex, small bulge included.
  SegmentSplit line = splitSegment({0, 0, 1e-6}, {4, 0, 0}, {1, 0});
  EXPECT_EQ(line.firstPieceStart.bulge, 1e-6);
  EXPECT_EQ(line.secondPieceStart.x, 1.0);
  EXPECT_EQ(line.secondPieceStart.bulge, 0.0);
}

struct SplitCase {
  const char* name;
  BulgeVertex s;
  BulgeVertex e;
  Point2 p;
  double firstBulge;
  double secondBulge;
};

TEST(SplitSegment, PiecesKeepTheTrueSweepOnEitherSideOfTheSplit) {
  const SplitCase cases[] = {
      {"ccw semicircle at its bottom", {0, 0, 1}, {2, 0, 0}, {1, -1}, std::tan(kPi / 8), std::tan(kPi / 8)},
      {"cw semicircle at its top", {0, 0, -1}, {2, 0, 0}, {1, 1}, -std::tan(kPi / 8), -std::tan(kPi / 8)},
      {"270 ccw at 45 degrees: second piece 225 degrees",
       kBigS,
       kBigE,
       {kR2, kR2},
       std::tan(kPi / 16),
       std::tan(5 * kPi / 16)},
      {"270 ccw at 225 degrees: first piece 225 degrees",
       kBigS,
       kBigE,
       {-kR2, -kR2},
       std::tan(5 * kPi / 16),
       std::tan(kPi / 16)},
      {"270 cw at 45 degrees",
       {0, -1, -kBulge270},
       {1, 0, 0},
       {kR2, kR2},
       -std::tan(5 * kPi / 16),
       -std::tan(kPi / 16)},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentSplit split = splitSegment(c.s, c.e, c.p);
    EXPECT_EQ(split.firstPieceStart.x, c.s.x);
    EXPECT_EQ(split.firstPieceStart.y, c.s.y);
    EXPECT_NEAR(split.firstPieceStart.bulge, c.firstBulge, 1e-12);
    EXPECT_EQ(split.secondPieceStart.x, c.p.x);
    EXPECT_EQ(split.secondPieceStart.y, c.p.y);
    EXPECT_NEAR(split.secondPieceStart.bulge, c.secondBulge, 1e-12);
  }
}

TEST(SplitSegment, PiecesOfRandomBigArcsAddUpToTheWholeSweep) {
  Random rnd;
  for (int i = 0; i < 300; ++i) {
    RandomArc arc = randomBigArc(rnd);
    SampledArc sampled = sampleArc(arc.s, arc.e);
    double f = rnd.uniform(0.02, 0.98);
    SegmentSplit split = splitSegment(arc.s, arc.e, sampled.at(f));
    double first = 4.0 * std::atan(split.firstPieceStart.bulge);
    double second = 4.0 * std::atan(split.secondPieceStart.bulge);
    ASSERT_NEAR(first, f * sampled.sweep, 1e-9) << "arc " << i;
    ASSERT_NEAR(second, (1.0 - f) * sampled.sweep, 1e-9) << "arc " << i;
  }
}

// ---------------------------------------------------------------------------

struct MidLenCase {
  const char* name;
  BulgeVertex s;
  BulgeVertex e;
  Point2 midpoint;
  double length;
};

TEST(MidpointAndLength, ArcsOfEverySizeUseTheirTrueSweep) {
  const MidLenCase cases[] = {
      {"ccw semicircle", {0, 0, 1}, {2, 0, 0}, {1, -1}, kPi},
      {"cw semicircle", {0, 0, -1}, {2, 0, 0}, {1, 1}, kPi},
      {"quarter circle of radius 2", {2, 0, std::tan(kPi / 8)}, {0, 2, 0}, {2 * kR2, 2 * kR2}, kPi},
      {"270 ccw", kBigS, kBigE, {-kR2, kR2}, 3 * kPi / 2},
      {"270 cw", {0, -1, -kBulge270}, {1, 0, 0}, {-kR2, kR2}, 3 * kPi / 2},
      {"straight", {0, 0, 0}, {3, 4, 0}, {1.5, 2}, 5.0},
  };
  for (const MidLenCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(segmentMidpoint(c.s, c.e), c.midpoint, 1e-12);
    EXPECT_NEAR(segmentLength(c.s, c.e), c.length, 1e-12);
  }
}

TEST(MidpointAndLength, RandomBigArcsMatchSampledMidpointAndPolygonLength) {
  Random rnd;
  for (int i = 0; i < 200; ++i) {
    RandomArc arc = randomBigArc(rnd);
    SampledArc sampled = sampleArc(arc.s, arc.e);
    expectNear(segmentMidpoint(arc.s, arc.e), sampled.at(0.5), 1e-9);
    double polygon = 0.0;
    const int n = 4000;
    for (int k = 0; k < n; ++k) polygon += distance(sampled.at(k / double(n)), sampled.at((k + 1) / double(n)));
    // The inscribed polygon is shorter by about L * (sweep / n)^2 / 24.
    ASSERT_NEAR(segmentLength(arc.s, arc.e), polygon, 1e-5 * polygon) << "arc " << i;
  }
}

TEST(MidpointAndLength, WholeBigArcsFarFromTheOriginKeepTheirTrueSweepDespiteAngleNoise) {
  // Small arcs at large coordinates: the angles seen from the computed centre
  // carry noise far above zeroTolerance, and the whole arc must still not be
  // taken for its complement.
  Random rnd;
  for (int i = 0; i < 2000; ++i) {
    double sweep = rnd.uniform(kPi + 1e-3, kTwoPi - 1e-3) * (i % 2 == 0 ? 1.0 : -1.0);
    double radius = std::pow(10.0, rnd.uniform(-3.0, 0.0));
    Point2 c{rnd.uniform(-1e6, 1e6), rnd.uniform(-1e6, 1e6)};
    double a0 = rnd.uniform(-kPi, kPi);
    BulgeVertex s{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0), std::tan(sweep / 4.0)};
    BulgeVertex e{c.x + radius * std::cos(a0 + sweep), c.y + radius * std::sin(a0 + sweep), 0.0};
    ASSERT_NEAR(segmentLength(s, e), radius * std::abs(sweep), 1e-4 * radius) << "arc " << i;
    Point2 mid = segmentMidpoint(s, e);
    Point2 expected{c.x + radius * std::cos(a0 + sweep / 2), c.y + radius * std::sin(a0 + sweep / 2)};
    ASSERT_LT(distance(mid, expected), 1e-4 * radius) << "arc " << i;
  }
}

TEST(SplitSegment, RoundingRemnantBeforeTheStartIsNotTurnedIntoAFullCircle) {
  // With a point tolerance too small to catch it, a split point a hair before
  // the start of the 270 degree arc gives a tiny folded first sweep of the wrong
  // sign; turning it would exceed the whole sweep, so it stays tiny.
  const Tolerances saved = currentSettings.tolerances;
  currentSettings.tolerances.pointTolerance = 1e-15;
  const double a = -1e-12;
  SegmentSplit split = splitSegment(kBigS, kBigE, {std::cos(a), std::sin(a)});
  currentSettings.tolerances = saved;
  EXPECT_LT(std::abs(split.firstPieceStart.bulge), 1e-11);
  EXPECT_NEAR(split.secondPieceStart.bulge, kBulge270, 1e-9);
}

// Straightness is a length against a length: the arc's sagitta, |bulge| times
// half the chord, against the point tolerance. A flat arc of a big drawing
// bulges far beyond the tolerance although its bulge is below it, and a tiny
// arc lies within the tolerance of its chord whatever its bulge.
TEST(StraightSegment, SagittaAgainstThePointTolerance) {
  const double tol = pointTolerance();                         // 1e-5
  EXPECT_FALSE(isStraightSegment({0, 0, 1e-6}, {1e4, 0, 0}));  // sagitta 5e-3
  EXPECT_TRUE(isStraightSegment({0, 0, 0.5}, {1e-5, 0, 0}));   // sagitta 2.5e-6
  EXPECT_TRUE(isStraightSegment({0, 0, 0.0}, {1e4, 0, 0}));
  EXPECT_TRUE(isStraightSegment({1, 1, 3.0}, {1, 1, 0}));        // no chord: the start point
  EXPECT_FALSE(isStraightSegment({0, 0, 2.3e7}, {1e-9, 0, 0}));  // a nearly full circle
  // The same segment scaled with the tolerance keeps its kind.
  for (double scale : {1e-3, 1.0, 1e3}) {
    const Tolerances saved = currentSettings.tolerances;
    currentSettings.tolerances.pointTolerance = tol * scale;
    EXPECT_FALSE(isStraightSegment({0, 0, 4e-5}, {scale, 0, 0})) << scale;  // sagitta 2e-5 x scale
    EXPECT_TRUE(isStraightSegment({0, 0, 1e-5}, {scale, 0, 0})) << scale;   // sagitta 5e-6 x scale
    currentSettings.tolerances = saved;
  }
}

TEST(MidpointAndLength, SagittaAtPointToleranceIsAnArcJustBelowIsStraight) {
  const double tol = pointTolerance();
  Point2 arcMid = segmentMidpoint({0, 0, tol}, {2, 0, 0});
  EXPECT_NEAR(arcMid.y, -tol, 1e-9);  // the sagitta of the flat arc (radius 1e5)
  EXPECT_LT(arcMid.y, 0.0);
  Point2 lineMid = segmentMidpoint({0, 0, std::nextafter(tol, 0.0)}, {2, 0, 0});
  EXPECT_EQ(lineMid.x, 1.0);
  EXPECT_EQ(lineMid.y, 0.0);
}

TEST(MidpointAndLength, EndsWithinZeroToleranceHaveLengthZeroUnlessTheArcIsNearlyFull) {
  const double eps = zeroTolerance();
  for (double bulge : {0.0, 0.3, 1.0}) {
    EXPECT_EQ(segmentLength({1, 1, bulge}, {1 + eps / 2, 1 - eps / 2, 0}), 0.0);
  }
  // Beyond a half turn a tiny chord still bounds a long arc: a near-full
  // circle given as one segment keeps its length (radius (b^2 + 1) c / 4b,
  // sweep 4 atan b, for the chord c; the sagitta b c / 2 is above the point
  // tolerance).
  const double chord = eps / std::sqrt(2.0);
  const double b = 5e3;
  EXPECT_NEAR(segmentLength({1, 1, -b}, {1 + eps / 2, 1 - eps / 2, 0}),
              (b * b + 1.0) * chord / (4.0 * b) * 4.0 * std::atan(b), 1e-6 * b * chord);
  EXPECT_EQ(segmentLength({0, 0, 0}, {eps, 0, 0}), eps);  // exactly eps apart is not equal
}

// ---------------------------------------------------------------------------

struct ClosestCase {
  const char* name;
  BulgeVertex s;
  BulgeVertex e;
  Point2 p;
  Point2 expected;
};

TEST(ClosestPointOnSegment, ProjectsOntoTheSweepOrFallsBackToTheNearerEnd) {
  const ClosestCase cases[] = {
      {"straight interior", {0, 0, 0}, {4, 0, 0}, {1, 3}, {1, 0}},
      {"straight beyond the end", {0, 0, 0}, {4, 0, 0}, {6, 1}, {4, 0}},
      {"straight before the start", {0, 0, 0}, {4, 0, 0}, {-1, 1}, {0, 0}},
      {"arc at its centre gives the start", {-1, 0, 1}, {1, 0, 0}, {0, 0}, {-1, 0}},
      {"ccw semicircle below", {-1, 0, 1}, {1, 0, 0}, {0, -3}, {0, -1}},
      {"ccw semicircle above: nearer end", {-1, 0, 1}, {1, 0, 0}, {0.5, 2}, {1, 0}},
      {"270 ccw at (0.6, 0.6)", kBigS, kBigE, {0.6, 0.6}, {kR2, kR2}},
      {"270 ccw in the gap: nearer end", kBigS, kBigE, {0.9, -0.3}, {1, 0}},
  };
  for (const ClosestCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(closestPointOnSegment(c.s, c.e, c.p), c.expected, 1e-12);
  }
  // The 270 degree case lies 0.15 away, not 0.72 at the start point.
  EXPECT_NEAR(distance(closestPointOnSegment(kBigS, kBigE, {0.6, 0.6}), {0.6, 0.6}), 1.0 - 0.6 * std::sqrt(2.0), 1e-12);
}

TEST(ClosestPointOnSegment, RandomProbesNearBigArcsMatchBruteForceSampling) {
  Random rnd;
  for (int i = 0; i < 100; ++i) {
    RandomArc arc = randomBigArc(rnd);
    SampledArc sampled = sampleArc(arc.s, arc.e);
    for (int k = 0; k < 10; ++k) {
      double angle = rnd.uniform(-kPi, kPi);
      double dist = rnd.uniform(0.1, 2.5) * sampled.radius;
      Point2 p{sampled.center.x + dist * std::cos(angle), sampled.center.y + dist * std::sin(angle)};
      double best = kInf;
      const int n = 20000;
      for (int j = 0; j <= n; ++j) best = std::min(best, distance(p, sampled.at(j / double(n))));
      double got = distance(p, closestPointOnSegment(arc.s, arc.e, p));
      // Sampling overestimates by at most half a sample spacing.
      double spacing = sampled.radius * std::abs(sampled.sweep) / n;
      ASSERT_LE(got, best + 1e-9) << "arc " << i << " probe " << k;
      ASSERT_GE(got, best - spacing) << "arc " << i << " probe " << k;
    }
  }
}

// ---------------------------------------------------------------------------

TEST(HalveArc, HalvesOfBigArcsMeetAtTheTrueMiddle) {
  SegmentSplit halves = halveArc(kBigS, kBigE);
  EXPECT_EQ(halves.firstPieceStart.x, 1.0);
  EXPECT_EQ(halves.firstPieceStart.y, 0.0);
  EXPECT_NEAR(halves.firstPieceStart.bulge, std::tan(3 * kPi / 16), 1e-12);
  expectNear(position(halves.secondPieceStart), {-kR2, kR2}, 1e-12);
  EXPECT_NEAR(halves.secondPieceStart.bulge, std::tan(3 * kPi / 16), 1e-12);

  Random rnd;
  for (int i = 0; i < 200; ++i) {
    RandomArc arc = randomBigArc(rnd);
    SampledArc sampled = sampleArc(arc.s, arc.e);
    SegmentSplit h = halveArc(arc.s, arc.e);
    expectNear(position(h.secondPieceStart), sampled.at(0.5), 1e-9);
    EXPECT_NEAR(4.0 * std::atan(h.firstPieceStart.bulge), sampled.sweep / 2.0, 1e-12);
    EXPECT_EQ(h.firstPieceStart.bulge, h.secondPieceStart.bulge);
    // Each half is an ordinary arc, so the plain formulas hold for it.
    EXPECT_LE(std::abs(h.firstPieceStart.bulge), 1.0);
    BulgeVertex mid = h.secondPieceStart;
    EXPECT_NEAR(segmentLength(h.firstPieceStart, mid) + segmentLength(mid, arc.e),
                sampled.radius * std::abs(sampled.sweep), 1e-9);
  }
}

// ---------------------------------------------------------------------------

TEST(ZeroChordArc, EveryOperationTreatsItAsItsStartPoint) {
  const BulgeVertex s{3, 4, 2.5};
  const BulgeVertex e{3, 4, 0};
  const Point2 p{10, -7};
  expectNear(closestPointOnSegment(s, e, p), {3, 4}, 0.0);
  expectNear(segmentMidpoint(s, e), {3, 4}, 0.0);
  EXPECT_EQ(segmentLength(s, e), 0.0);
  EXPECT_FALSE(pointIsWithinArcSweep(circleOfArc(s, e), s, e, p));
  EXPECT_TRUE(pointIsWithinArcSweep(circleOfArc(s, e), s, e, {3, 4}));
  SegmentSplit split = splitSegment(s, e, {3, 4});
  EXPECT_FALSE(std::isnan(split.firstPieceStart.bulge) || std::isnan(split.secondPieceStart.bulge));
  SegmentSplit halves = halveArc(s, e);
  EXPECT_EQ(halves.secondPieceStart.x, 3.0);
  EXPECT_EQ(halves.secondPieceStart.y, 4.0);

  // The same when the chord underflows instead of being exactly zero.
  const BulgeVertex tinyE{3 + 1e-300, 4, 0};
  Point2 mid = segmentMidpoint({0, 0, 1.5}, {1e-170, 0, 0});
  EXPECT_NEAR(mid.x, 0.0, 1e-170);
  EXPECT_EQ(mid.y, 0.0);
  EXPECT_FALSE(std::isnan(segmentLength(s, tinyE)));
}

TEST(HostileInput, NonFiniteAndHugeValuesNeverCrash) {
  const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308, 4.9e-324, 0.0, 1.0};
  const double bulges[] = {kNaN, kInf, 1e308, -1e308, 2.0, 0.5, 1e-300, 0.0};
  volatile double sink = 0.0;  // keeps the calls from being optimised away
  for (double v : values) {
    for (double b : bulges) {
      const BulgeVertex s{v, 1.0, b};
      const BulgeVertex e{-1.0, v, 0.0};
      const Point2 p{v, v};
      ArcCircle c = circleOfArc(s, e);
      BoundingBox box = segmentBounds(s, e);
      SegmentSplit split = splitSegment(s, e, p);
      SegmentSplit halves = halveArc(s, e);
      Point2 m = segmentMidpoint(s, e);
      Point2 q = closestPointOnSegment(s, e, p);
      sink = sink + c.radius + box.minX + split.secondPieceStart.bulge + halves.firstPieceStart.bulge + m.x + q.y +
             segmentLength(s, e) + wrapAngle(v) + angleDifference(v, b) +
             (pointIsWithinArcSweep(c, s, e, p) ? 1.0 : 0.0) + (angleInSweep(v, b, v, 1e-8) ? 1.0 : 0.0) +
             (pointInLineRange(p, position(s), position(e)) ? 1.0 : 0.0);
    }
  }
}

// On an arc of radius 5e7 over a chord of 1 (bulge 5e-9) the closest point
// and the middle come from the arc's ends: through its centre they would be
// 1e-8 off, above a fine tolerance. The reference works in long double
// (itself good to a few 1e-12 at this radius).
TEST(FlatArc, ClosestPointAndMiddleKeepTheCoordinatesPrecision) {
  test::ScopedSettings scope(1, 1e-12);  // the arc stays an arc
  const BulgeVertex s{0.25, 0.5, 5e-9};
  const BulgeVertex e{1.25, 0.5, 0};
  const long double b = 5e-9L, chord = 1.0L;
  const long double radius = chord * (1.0L + b * b) / (4.0L * b);
  const long double cx = 0.75L, cy = 0.5L + radius * std::cos(2.0L * std::atan(b));  // centre above the chord
  const Point2 middle = segmentMidpoint(s, e);
  EXPECT_NEAR(middle.x, 0.75, 1e-15);
  EXPECT_NEAR(middle.y, static_cast<double>(0.5L - b * chord / 2.0L), 1e-15);
  for (const Point2 p : {Point2{0.6, 0.0}, Point2{1.0, 1.5}, Point2{0.75, 0.4999}}) {
    const Point2 q = closestPointOnSegment(s, e, p);
    const long double dx = p.x - cx, dy = p.y - cy;
    const long double len = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(q.x, static_cast<double>(cx + radius * dx / len), 1e-11) << p.x << ", " << p.y;
    EXPECT_NEAR(q.y, static_cast<double>(cy + radius * dy / len), 1e-11) << p.x << ", " << p.y;
  }
}

}  // namespace
}  // namespace polyarc
