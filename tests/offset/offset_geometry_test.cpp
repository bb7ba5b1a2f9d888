// Whole-engine geometry: offsets of a small corpus checked against an
// independent distance routine, Steiner's formula, self-crossing and the
// trimming of open ends; plus robustness on non-finite and huge input.
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "offset/offset.h"

namespace polyarc {
namespace {

using test::circle;
using test::kTestPi;
using test::makePolyline;
using test::square;
using test::stadium;

const double kBulge270 = std::tan(3.0 * kTestPi / 8.0);

struct OffsetCase {
  const char* name;
  Polyline input;
  double distance;
  int options;         // bit 0 round corners, bit 2 self-intersecting
  int expectedCount;   // -1: not checked
  bool convexOutward;  // check Steiner's formula
  bool simpleClosed;   // closed results must not cross themselves
};

// What the log shows for a row (gtest would dump its bytes otherwise).
void PrintTo(const OffsetCase& c, std::ostream* os) {
  *os << (c.input.closed ? "closed, " : "open, ") << c.input.vertices.size() << " vertices, distance " << c.distance
      << ", options " << c.options;
}

Polyline dShape() { return makePolyline(true, {{0, 0, 0}, {6, 0, 0.4}, {6, 6, 0}, {0, 6, 0}}); }
Polyline dentedSquare() { return makePolyline(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, -0.5}, {0, 10, 0}}); }
Polyline dumbbell() {
  return makePolyline(true, {{0, 0, 0},
                             {10, 0, 0},
                             {10, 4, 0},
                             {14, 4, 0},
                             {14, 0, 0},
                             {24, 0, 0},
                             {24, 10, 0},
                             {14, 10, 0},
                             {14, 6, 0},
                             {10, 6, 0},
                             {10, 10, 0},
                             {0, 10, 0}});
}
Polyline pacMan() { return makePolyline(true, {{1, 0, kBulge270}, {0, -1, 0}, {0, 0, 0}}); }
Polyline openZigzag() { return makePolyline(false, {{0, 0, 0}, {10, 0, 0.5}, {15, 5, 0}, {10, 8, 0}, {20, 8, 0}}); }
Polyline openHairpin() { return makePolyline(false, {{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {0, 1, 0}}); }
Polyline openArc270() { return makePolyline(false, {{1, 0, kBulge270}, {0, -1, 0}}); }
Polyline bowtie() { return test::figureEight(5); }
Polyline nearCollinear() { return makePolyline(true, {{0, 0, 0}, {5, 1e-7, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}); }
Polyline repeatedVertex() { return makePolyline(true, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}); }

std::vector<OffsetCase> corpus() {
  return {
      {"SquareOutwardRound", square(0, 0, 10), -1, 1, 1, true, true},
      {"SquareInward", square(0, 0, 10), 1, 1, 1, false, true},
      {"SquareOutwardSharp", square(0, 0, 10), -1, 0, 1, false, true},
      {"StadiumOutward", stadium(10, 4), -1.5, 1, 1, true, true},
      {"StadiumInward", stadium(10, 4), 1, 1, 1, false, true},
      {"StadiumVanishes", stadium(10, 4), 2.5, 1, 0, false, true},
      {"DShapeOutward", dShape(), -2, 1, 1, true, true},
      {"DShapeInward", dShape(), 1.5, 1, 1, false, true},
      {"DentedSquareInward", dentedSquare(), 1, 1, 1, false, true},
      {"DentedSquareOutward", dentedSquare(), -1, 1, 1, false, true},
      {"DentedSquareOutwardSharp", dentedSquare(), -1, 0, 1, false, true},
      {"DumbbellSplitsIntoTwoLoops", dumbbell(), 1.5, 1, 2, false, true},
      {"DumbbellOutward", dumbbell(), -1, 1, 1, false, true},
      {"SmallSquareVanishes", square(0, 0, 2), 1.5, 1, 0, false, true},
      {"CircleInward", circle(0, 0, 1), 0.5, 1, 1, false, true},
      {"CircleOutward", circle(0, 0, 1), -1, 1, 1, true, true},
      {"CircleVanishes", circle(0, 0, 1), 1.5, 1, 0, false, true},
      {"PacManInward", pacMan(), 0.2, 1, 1, false, true},
      {"PacManOutward", pacMan(), -0.3, 1, 1, false, true},
      {"PacManOutwardSharp", pacMan(), -0.3, 0, 1, false, true},
      {"OpenZigzagLeft", openZigzag(), 1, 1, -1, false, false},
      {"OpenZigzagRight", openZigzag(), -1, 1, -1, false, false},
      {"OpenZigzagRightSharp", openZigzag(), -1, 0, -1, false, false},
      {"OpenHairpinInsideVanishes", openHairpin(), 1, 1, 0, false, false},
      {"OpenHairpinOutside", openHairpin(), -1, 1, -1, false, false},
      {"OpenArc270Outside", openArc270(), -0.5, 1, 1, false, false},
      {"OpenArc270Inside", openArc270(), 0.5, 1, 1, false, false},
      {"SquareFlaggedSelfIntersecting", square(0, 0, 10), -1, 5, 1, true, true},
      {"SquareFlaggedInward", square(0, 0, 10), 1, 5, 1, false, true},
      {"DumbbellFlaggedSplitsIntoTwoLoops", dumbbell(), 1.5, 5, 2, false, true},
      {"PacManFlaggedOutward", pacMan(), -0.3, 5, 1, false, true},
      {"CircleFlaggedInward", circle(0, 0, 1), 0.5, 5, 1, false, true},
      {"BowtieFlagged", bowtie(), 1, 5, -1, false, false},
      {"BowtieFlaggedOtherSide", bowtie(), -1, 5, -1, false, false},
      {"NearCollinearOutward", nearCollinear(), -1, 1, 1, false, true},
      {"NearCollinearInward", nearCollinear(), 1, 1, 1, false, true},
      {"RepeatedVertexOutward", repeatedVertex(), -1, 1, 1, true, true},
      {"RepeatedVertexOutwardDual", repeatedVertex(), -1, 5, 1, true, true},
      {"RepeatedVertexInward", repeatedVertex(), 1, 1, 1, false, true},
  };
}

class OffsetCorpus : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(OffsetCorpus, ResultsLieAtTheOffsetDistance) {
  const OffsetCase& c = GetParam();
  test::ScopedSettings scope(c.options);
  PolylineList results = offsetPolyline(c.input, c.distance, (c.options & 4) != 0);
  if (c.expectedCount >= 0) {
    ASSERT_EQ(static_cast<int>(results.size()), c.expectedCount);
  } else {
    ASSERT_FALSE(results.empty());
  }
  const bool round = (c.options & 1) != 0;
  const double d = std::abs(c.distance);
  const std::vector<test::TestSegment> source = test::segmentsOf(c.input);
  for (std::size_t r = 0; r < results.size(); ++r) {
    SCOPED_TRACE("result " + std::to_string(r));
    const Polyline& res = results[r];
    ASSERT_GE(res.vertices.size(), 2u);
    if (c.input.closed && (c.simpleClosed || (c.options & 4) == 0)) {
      EXPECT_TRUE(res.closed);
    }
    // Vertices, midpoints and points along every segment.
    for (Point2 p : test::samplePoints(res, 16)) {
      double dist = test::distanceToPolyline(source, p);
      EXPECT_GT(dist, d - offsetTolerance()) << "at (" << p.x << ", " << p.y << ")";
      if (round) {
        EXPECT_NEAR(dist, d, 1e-6) << "at (" << p.x << ", " << p.y << ")";
      } else {
        EXPECT_GT(dist, d - 1e-9) << "at (" << p.x << ", " << p.y << ")";
      }
    }
    if (c.simpleClosed && res.closed) {
      EXPECT_FALSE(test::crossesItself(res, 8));
    }
    if (!c.input.closed && !res.closed) {
      // Open ends are trimmed at the circles around the input's end vertices.
      Point2 first{c.input.vertices.front().x, c.input.vertices.front().y};
      Point2 last{c.input.vertices.back().x, c.input.vertices.back().y};
      for (const BulgeVertex& v : {res.vertices.front(), res.vertices.back()}) {
        Point2 p{v.x, v.y};
        double toEnd = std::min(test::testDistance(p, first), test::testDistance(p, last));
        EXPECT_NEAR(toEnd, d, 1e-6) << "open end at (" << p.x << ", " << p.y << ")";
      }
    }
  }
  if (c.convexOutward) {
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].closed);
    double area = std::abs(test::testSignedArea(c.input));
    double perimeter = test::testLength(c.input);
    double expected = area + perimeter * d + kTestPi * d * d;
    EXPECT_NEAR(std::abs(test::testSignedArea(results[0])), expected, 1e-9 * expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, OffsetCorpus, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<OffsetCase>& row) { return row.param.name; });

TEST(OffsetGeometry, ReproducibleAcrossRuns) {
  test::ScopedSettings scope(1);
  PolylineList a = offsetPolyline(dumbbell(), 1.5, false);
  PolylineList b = offsetPolyline(dumbbell(), 1.5, false);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].vertices.size(), b[i].vertices.size());
    for (std::size_t k = 0; k < a[i].vertices.size(); ++k) {
      EXPECT_EQ(a[i].vertices[k].x, b[i].vertices[k].x);
      EXPECT_EQ(a[i].vertices[k].y, b[i].vertices[k].y);
      EXPECT_EQ(a[i].vertices[k].bulge, b[i].vertices[k].bulge);
    }
  }
}

TEST(OffsetGeometry, DumbbellLoopsAreTheInsetSquaresWithABumpIntoTheNeck) {
  test::ScopedSettings scope(1);
  PolylineList results = offsetPolyline(dumbbell(), 1.5, false);
  ASSERT_EQ(results.size(), 2u);
  // Each loop is the 7 x 7 inset square plus the bump between the circles of
  // radius 1.5 around the neck's corners (10, 4) and (10, 6): with
  // u = 10 - x from sqrt(1.25) to 1.5, the integral of 2 - 2 sqrt(2.25 - u^2).
  auto f = [](double u) { return (u * std::sqrt(2.25 - u * u) + 2.25 * std::asin(u / 1.5)) / 2; };
  double u1 = std::sqrt(1.25);
  double bump = 2 * (1.5 - u1) - 2 * (f(1.5) - f(u1));
  for (const Polyline& r : results) EXPECT_NEAR(std::abs(test::testSignedArea(r)), 49.0 + bump, 1e-9);
}

TEST(OffsetGeometry, TranslatingTheInputTranslatesTheResult) {
  test::ScopedSettings scope(1);
  Polyline moved = dentedSquare();
  for (BulgeVertex& v : moved.vertices) {
    v.x += 100;
    v.y -= 50;
  }
  PolylineList a = offsetPolyline(dentedSquare(), -1, false);
  PolylineList b = offsetPolyline(moved, -1, false);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NEAR(test::testSignedArea(a[0]), test::testSignedArea(b[0]), 1e-9);
}

// Non-finite, huge, tiny and repeated coordinates must return without crash
// or hang; the results are not checked.
TEST(OffsetGeometry, HostileInputReturns) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double den = std::numeric_limits<double>::denorm_min();
  std::vector<Polyline> inputs = {
      makePolyline(true, {{0, 0, 0}, {nan, 0, 0}, {10, 10, 0}, {0, 10, 0}}),
      makePolyline(false, {{0, 0, nan}, {10, 0, 0}, {10, 10, 0}}),
      makePolyline(true, {{0, 0, 0}, {inf, 0, 0}, {10, 10, 0.5}}),
      makePolyline(true, {{-1e308, -1e308, 0}, {1e308, -1e308, 0.3}, {1e308, 1e308, 0}, {-1e308, 1e308, 0}}),
      makePolyline(false, {{0, 0, 1e308}, {1, 0, -1e308}, {2, 0, inf}}),
      makePolyline(true, {{0, 0, 0}, {den, 0, 1}, {den, den, 0}}),
      makePolyline(true, {{0, 0, 0.5}, {0, 0, 0.5}, {0, 0, 0}}),
      makePolyline(false, {{3, 3, 0}, {3, 3, 1}}),
      makePolyline(true, {{1, 1, 0}, {1, 1, 0}}),
      makePolyline(true, {{0, 0, 1}, {1e-300, 0, 1}}),
      makePolyline(false, {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {10, 0, 0}}),
  };
  // A 17-gon with one NaN coordinate exercises the Hilbert grid.
  Polyline many;
  many.closed = true;
  for (int i = 0; i < 17; ++i) {
    double a = 2 * kTestPi * i / 17;
    many.vertices.push_back(BulgeVertex{std::cos(a), i == 5 ? nan : std::sin(a), 0});
  }
  inputs.push_back(many);
  for (double distance : {1.0, -1.0, 0.0, nan, inf, -inf, 1e308, 1e-300}) {
    for (int options : {0, 1, 4, 5}) {
      for (const Polyline& input : inputs) {
        test::ScopedSettings scope(options);
        PolylineList results = offsetPolyline(input, distance, (options & 4) != 0);
        for (const Polyline& r : results) EXPECT_GE(r.vertices.size(), 2u);
      }
    }
  }
}

}  // namespace
}  // namespace polyarc

namespace polyarc {
namespace {

// Seeded random star-shaped polygons with arcs of both signs, offset both
// ways with round corners: every sampled point of every result lies at the
// distance from the input, and closed results do not cross themselves.
// Inputs whose arcs make them cross themselves take the self-intersecting
// road; the crossing test samples finely enough to see two arcs that cross
// just before the spike they end in.
TEST(OffsetGeometry, RandomArcPolygonsStayAtTheDistance) {
  std::mt19937 rng(777);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(rng()) / 4294967296.0); };
  for (int trial = 0; trial < 400; ++trial) {
    Polyline p;
    p.closed = true;
    int n = 3 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      double a = 2 * kTestPi * (i + uniform(0.1, 0.9)) / n;
      double r = uniform(3, 10);
      double bulge = uniform(0, 1) < 0.5 ? 0.0 : uniform(-0.6, 0.6);
      p.vertices.push_back(BulgeVertex{r * std::cos(a), r * std::sin(a), bulge});
    }
    double d = uniform(-3, 3);
    bool simple = !test::crossesItself(p, 64);
    bool dual = !simple || rng() % 4 == 0;
    SCOPED_TRACE("trial " + std::to_string(trial) + (simple ? " simple" : " crossing") + " d " + std::to_string(d) +
                 (dual ? " dual" : ""));
    test::ScopedSettings scope(dual ? 5 : 1);
    PolylineList results = offsetPolyline(p, d, dual);
    const std::vector<test::TestSegment> source = test::segmentsOf(p);
    int bad = 0;
    for (const Polyline& res : results) {
      ASSERT_GE(res.vertices.size(), 2u);
      for (Point2 q : test::samplePoints(res, 8)) {
        double dist = test::distanceToPolyline(source, q);
        if (std::abs(dist - std::abs(d)) > 1e-6 && bad++ < 3) {
          ADD_FAILURE() << "at (" << q.x << ", " << q.y << ") distance " << dist;
        }
      }
      if (simple && !dual) {
        EXPECT_TRUE(res.closed);
        EXPECT_FALSE(test::crossesItself(res, 4));
      }
    }
  }
}

// The two arcs that end in the spike at (4.83, -3.00) cross 0.14 before its
// tip, so the outward gap there spans 182.6 degrees: a bridge that takes the
// shorter way round, 177.4 degrees on another circle, dips 0.003 inside the
// offset distance.
TEST(OffsetGeometry, BridgeAroundASpikeOfCrossingArcsStaysOnTheOffsetCircle) {
  test::ScopedSettings scope(1);
  Polyline p = makePolyline(true, {{4.3269747658552191, 2.5000792866649748, 0},
                                   {2.4213498604335348, 5.3751987358643856, 0.3363514641299844},
                                   {-0.091437897024317344, 5.8166584092523728, 0},
                                   {-8.210397521975155, 3.771823179673329, -0.10783253107219937},
                                   {-4.2570767274213308, -1.1207187469050024, 0},
                                   {-3.3839699886060086, -2.0353242130453348, 0},
                                   {0.78440764549840314, -9.8684959370528222, 0.34589564753696322},
                                   {1.9143342292531573, -2.3178689991236117, -0.39497069148346781},
                                   {4.8277643339922642, -2.9997796355263757, -0.27882986040785906}});
  const double d = -0.060751514509320259;
  PolylineList results = offsetPolyline(p, d, false);
  ASSERT_EQ(results.size(), 1u);
  const std::vector<test::TestSegment> source = test::segmentsOf(p);
  for (const Polyline& res : results) {
    for (Point2 q : test::samplePoints(res, 8)) {
      EXPECT_GT(test::distanceToPolyline(source, q), std::abs(d) - offsetTolerance());
    }
  }
}

// Sharp corners next to arcs, each a shape where the corner rule alone put
// points of the result inside the offset distance or lost the result:
// - an arc that collapses (outward offset larger than its radius) was
//   extended to meet its neighbour's circle, a straight stretch with no
//   crossing for slicing to cut at;
// - a line whose start the previous corner had already moved past the point
//   where the next corner ends it, so the line ran back along itself;
// - an arc whose start was cut past its end and kept its bulge on the
//   reversed chord, an arc on another circle (the offset vanished).
// Each has one closed result that nowhere comes closer than the distance.
struct SharpCornerCase {
  const char* name;
  Polyline input;
  double distance;
};

TEST(OffsetGeometry, SharpCornersNextToArcsStayOutsideTheDistance) {
  const SharpCornerCase cases[] = {
      {"collapsed arc extended to its neighbour",
       makePolyline(true, {{2.8640750955054139, 0.95089789017676007, 0},
                           {-1.6346652449148631, 7.2642219381458224, 0},
                           {-5.917182762893006, -2.3787726625328047, -0.55207493612542746},
                           {-3.0829395667090318, -5.5372343690673276, 0.28246798859909172},
                           {4.6989555789099997, -5.3172113608579492, 0}}),
       -2.680516601074487},
      {"line folded back between two corners",
       makePolyline(true, {{3.2259938816951452, 1.1429832565352045, 0},
                           {4.4933987472448695, 7.7994317109774718, 0},
                           {-0.65804456505840969, 3.0628973345049477, 0},
                           {-6.8062261475878127, 3.5889624999694849, 0.38758278759196396},
                           {-3.2744459745968046, -0.95890589437353668, 0},
                           {-2.030423550259691, -3.4696317962812042, -0.019479373935610056},
                           {2.1124323702212111, -3.0064227626371038, 0},
                           {6.1456109052547916, -5.0179101410931795, -0.33100601546466352}}),
       1.190132824704051},
      {"arc start cut past its end",
       makePolyline(true, {{3.5931605442876564, 1.9027158366492314, 0},
                           {2.2035096871823168, 3.9930143562038025, 0},
                           {-2.2607327236224775, 8.8583448094448869, -0.093728802166879177},
                           {-1.1749226994231092, 2.7932166729207517, 0},
                           {-8.468624400413443, 1.9279496767475122, 0.034061638265848182},
                           {-4.4953850802903768, -1.4709234877880397, 0.35146551635116341},
                           {-2.6742289482148109, -4.0248242481363716, 0},
                           {-1.9036788724217264, -7.4205082625031658, 0},
                           {6.7978377623106763, -7.2707218714318067, 0},
                           {3.5780211556181492, -0.85910039581654429, 0}}),
       2.931402447167784},
  };
  test::ScopedSettings scope(0);
  for (const SharpCornerCase& c : cases) {
    SCOPED_TRACE(c.name);
    PolylineList results = offsetPolyline(c.input, c.distance, false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].closed);
    EXPECT_FALSE(test::crossesItself(results[0], 8));
    const std::vector<test::TestSegment> source = test::segmentsOf(c.input);
    int bad = 0;
    for (Point2 q : test::samplePoints(results[0], 16)) {
      double dist = test::distanceToPolyline(source, q);
      if (dist < std::abs(c.distance) - 1e-9 && bad++ < 3) {
        ADD_FAILURE() << "at (" << q.x << ", " << q.y << ") distance " << dist;
      }
    }
  }
}

}  // namespace
}  // namespace polyarc
