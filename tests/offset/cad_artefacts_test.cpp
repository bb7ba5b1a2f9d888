// Offsets of inputs that drawings really contain: segments shorter than the
// tolerance, near-duplicate vertices, nearly full arcs as one segment, very
// long segments next to short ones, and sharp corners at a narrow neck. Each
// result is judged with the independent geometry of offset_check.h: every
// point at the distance from the input, and lengths and areas against values
// worked out by hand.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "offset/offset.h"
#include "offset_check.h"

namespace polyarc {
namespace {

using test::kTestPi;
using test::makePolyline;

// Every sampled point of every result lies within slack of |distance| from
// the input (and never nearer than |distance| - slack); closed inputs give
// closed results that do not cross themselves.
void expectAtTheDistance(const Polyline& input, const PolylineList& results, double distance, double slack) {
  const std::vector<test::TestSegment> source = test::segmentsOf(input);
  for (std::size_t r = 0; r < results.size(); ++r) {
    SCOPED_TRACE("result " + std::to_string(r));
    const Polyline& res = results[r];
    ASSERT_GE(res.vertices.size(), 2u);
    if (input.closed) {
      EXPECT_TRUE(res.closed);
      EXPECT_FALSE(test::crossesItself(res, 8));
    }
    for (Point2 p : test::samplePoints(res, 16)) {
      EXPECT_NEAR(test::distanceToPolyline(source, p), std::abs(distance), slack)
          << "at (" << p.x << ", " << p.y << ")";
    }
  }
}

double totalLength(const PolylineList& results) {
  double sum = 0.0;
  for (const Polyline& r : results) sum += test::testLength(r);
  return sum;
}

// The closed polygon with a spike of 1e-4, a tiny arc and two vertices 1e-7
// apart; without them it is the box (0,0), (10,0), (10,6), (5,6) and an arc
// of bulge 0.5 to (0,6), on the circle of radius 3.125 around (2.5, 4.125).
Polyline dentedBox() {
  return makePolyline(true, {{0, 0, 0},
                             {10, 0, 0},
                             {10, 6, 0},
                             {10 - 1e-4, 6 + 1e-4, 0},
                             {5, 6, 0.5},
                             {5 - 1e-4, 6, 0.5},
                             {1e-7, 6, 0},
                             {0, 6 - 1e-7, 0}});
}

// The outward offset by d of the box without artefacts, built by hand:
// moved sides, quarter circles at the three right-angled corners, the moved
// top meeting the moved arc (the corner at (5, 6) is concave), and the
// corner arc around (0, 6) from the arc's normal (-0.8, 0.6) to (-1, 0).
Polyline boxOffsetByHand(double d) {
  const double quarter = std::tan(kTestPi / 8);
  const Point2 c{2.5, 4.125};
  const double r = 3.125 + d;
  const double xq = c.x + std::sqrt(r * r - (6 + d - c.y) * (6 + d - c.y));
  const Point2 e{-0.8 * d, 6 + 0.6 * d};
  const double sweep = std::atan2(e.y - c.y, e.x - c.x) - std::atan2(6 + d - c.y, xq - c.x);
  const double corner = kTestPi - std::atan2(0.6, -0.8);
  return makePolyline(true, {{0, -d, 0},
                             {10, -d, quarter},
                             {10 + d, 0, 0},
                             {10 + d, 6, quarter},
                             {10, 6 + d, 0},
                             {xq, 6 + d, std::tan(sweep / 4)},
                             {e.x, e.y, std::tan(corner / 4)},
                             {-d, 6, 0},
                             {-d, 0, quarter}});
}

TEST(CadArtefacts, TinySpikesArcsAndNearDuplicateVerticesKeepTheOutwardOffset) {
  const Polyline box = dentedBox();
  for (double d : {0.5, 1.0, 2.0}) {
    SCOPED_TRACE(d);
    test::SettingsScope scope(1, 1e-6);
    PolylineList results = offsetPolyline(box, -d, false);
    ASSERT_EQ(results.size(), 1u);
    expectAtTheDistance(box, results, -d, 1e-5);
    // The artefacts move the boundary by at most 1.5e-4 near the spike.
    double expected = test::testSignedArea(boxOffsetByHand(d));
    EXPECT_NEAR(std::abs(test::testSignedArea(results[0])), expected, 2e-4 * (1 + d));
  }
}

// (0,0) -> (5,0) -> two steps of 1e-7 up -> (10,3): a left turn by
// atan(3/5) at (5, 0). On the right the corner is an arc of radius d, on the
// left the two offset lines meet and each loses d tan(theta / 2).
TEST(CadArtefacts, SubToleranceStepsInAnOpenPathAreOneCorner) {
  const Polyline path = makePolyline(false, {{0, 0, 0}, {5, 0, 0}, {5, 1e-7, 0}, {5, 2e-7, 0}, {10, 3, 0}});
  const double theta = std::atan2(3.0, 5.0);
  const double second = std::sqrt(34.0);
  for (double d : {-1.0, 1.0}) {
    SCOPED_TRACE(d);
    test::SettingsScope scope(1, 1e-6);
    PolylineList results = offsetPolyline(path, d, false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].closed);
    expectAtTheDistance(path, results, d, 1e-5);
    double expected = d < 0 ? 5 + theta * std::abs(d) + second : 5 + second - 2 * std::abs(d) * std::tan(theta / 2);
    EXPECT_NEAR(totalLength(results), expected, 1e-5);
  }
}

// An arc of 359.99999 degrees as one segment (bulge about 2.3e7): its offsets
// are the same arc on the radius 1 -+ d, and the circles around its ends only
// touch them.
struct NearlyFullArcCase {
  const char* name;
  double tolerance;  // 0: the default tolerances
  double distance;
};

class NearlyFullArc : public ::testing::TestWithParam<NearlyFullArcCase> {};

TEST_P(NearlyFullArc, OffsetsToTheConcentricArc) {
  const NearlyFullArcCase& c = GetParam();
  const double sweep = (360.0 - 1e-5) * kTestPi / 180.0;
  const Polyline arc = makePolyline(false, {{1, 0, std::tan(sweep / 4)}, {std::cos(sweep), std::sin(sweep), 0}});
  ASSERT_GT(arc.vertices[0].bulge, 2e7);
  test::SettingsScope scope(1, c.tolerance);
  PolylineList results = offsetPolyline(arc, c.distance, false);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].closed);
  expectAtTheDistance(arc, results, c.distance, 1e-6);
  EXPECT_NEAR(totalLength(results), (1 - c.distance) * sweep, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Tolerances, NearlyFullArc,
    ::testing::Values(NearlyFullArcCase{"DefaultInward", 0, 0.5}, NearlyFullArcCase{"DefaultOutward", 0, -0.5},
                      NearlyFullArcCase{"Tol1em6Inward", 1e-6, 0.5}, NearlyFullArcCase{"Tol1em6Outward", 1e-6, -0.5},
                      NearlyFullArcCase{"Tol1em4Inward", 1e-4, 0.5}, NearlyFullArcCase{"Tol1em4Outward", 1e-4, -0.5}),
    [](const ::testing::TestParamInfo<NearlyFullArcCase>& info) { return info.param.name; });

// (9, 0.2) -> (10, 0) -> (10, 1e6). On the left the first segment's offset
// is cut away entirely and the result is the line x = 9 from the end circle
// around (9, 0.2) up; on the right the corner is an arc.
TEST(CadArtefacts, AShortSegmentBeforeAVeryLongOne) {
  const Polyline path = makePolyline(false, {{9, 0.2, 0}, {10, 0, 0}, {10, 1e6, 0}});
  const double first = std::hypot(1.0, 0.2);
  const double turn = kTestPi / 2 + std::atan(0.2);
  for (double tol : {0.0, 1e-6}) {
    SCOPED_TRACE(tol);
    test::SettingsScope scope(1, tol);
    PolylineList left = offsetPolyline(path, 1, false);
    ASSERT_EQ(left.size(), 1u);
    expectAtTheDistance(path, left, 1, 1e-6);
    EXPECT_NEAR(totalLength(left), 1e6 - 1.2, 1e-6 * 1e6);
    PolylineList right = offsetPolyline(path, -1, false);
    ASSERT_EQ(right.size(), 1u);
    expectAtTheDistance(path, right, -1, 1e-6);
    EXPECT_NEAR(totalLength(right), first + turn + 1e6, 1e-6 * 1e6);
  }
}

// The hourglass (0,0), (10,0), (6,2), (10,4), (0,4), (4,2): notches from
// both sides leave a neck 2 wide. Inward by 0.8 with sharp corners, the
// miters at the notch tips (1.79 long) cross, so the offset is two
// triangles, each bounded by three moved lines; with round corners the arcs
// of radius 0.8 leave the neck open and the offset is one loop.
Polyline hourglass(double s) {
  return makePolyline(
      true, {{0, 0, 0}, {10 * s, 0, 0}, {6 * s, 2 * s, 0}, {10 * s, 4 * s, 0}, {0, 4 * s, 0}, {4 * s, 2 * s, 0}});
}

// The line through a and b moved by d to its left, as a point and direction.
struct MovedLine {
  Point2 p;
  Point2 u;
};
MovedLine moveLeft(Point2 a, Point2 b, double d) {
  double len = std::hypot(b.x - a.x, b.y - a.y);
  Point2 u{(b.x - a.x) / len, (b.y - a.y) / len};
  return MovedLine{Point2{a.x - d * u.y, a.y + d * u.x}, u};
}
Point2 meet(const MovedLine& l, const MovedLine& m) {
  double den = l.u.x * m.u.y - l.u.y * m.u.x;
  double t = ((m.p.x - l.p.x) * m.u.y - (m.p.y - l.p.y) * m.u.x) / den;
  return Point2{l.p.x + t * l.u.x, l.p.y + t * l.u.y};
}
double triangleArea(Point2 a, Point2 b, Point2 c) {
  return 0.5 * std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

TEST(CadArtefacts, SharpInwardOffsetSplitsAtANarrowNeck) {
  for (double s : {1e-3, 1.0, 1e3}) {
    SCOPED_TRACE(s);
    const Polyline shape = hourglass(s);
    const double d = 0.8 * s;
    test::SettingsScope scope(0, 1e-6 * s);
    PolylineList results = offsetPolyline(shape, d, false);
    ASSERT_EQ(results.size(), 2u);
    const std::vector<test::TestSegment> source = test::segmentsOf(shape);
    for (const Polyline& r : results) {
      EXPECT_TRUE(r.closed);
      EXPECT_FALSE(test::crossesItself(r, 8));
      for (Point2 p : test::samplePoints(r, 16)) EXPECT_GT(test::distanceToPolyline(source, p), d - 1e-9 * s);
    }
    // The bottom triangle: the moved bottom edge and the moved lower notch
    // edges; the top one is its mirror image.
    MovedLine bottom = moveLeft(Point2{0, 0}, Point2{10 * s, 0}, d);
    MovedLine right = moveLeft(Point2{10 * s, 0}, Point2{6 * s, 2 * s}, d);
    MovedLine left = moveLeft(Point2{4 * s, 2 * s}, Point2{0, 0}, d);
    double expected = triangleArea(meet(bottom, right), meet(right, left), meet(left, bottom));
    for (const Polyline& r : results) EXPECT_NEAR(std::abs(test::testSignedArea(r)), expected, 1e-9 * s * s);
    test::SettingsScope roundScope(1, 1e-6 * s);
    EXPECT_EQ(offsetPolyline(shape, d, false).size(), 1u);
  }
}

// The same neck with a seventh vertex that dents the bottom edge: still two
// parts, each closed, simple and clear of the input.
TEST(CadArtefacts, SharpInwardOffsetSplitsAtANarrowNeckOfASevenGon) {
  const Polyline shape =
      makePolyline(true, {{0, 0, 0}, {5, 0.3, 0}, {10, 0, 0}, {6, 2, 0}, {10, 4, 0}, {0, 4, 0}, {4, 2, 0}});
  test::SettingsScope scope(0, 1e-6);
  PolylineList results = offsetPolyline(shape, 0.8, false);
  ASSERT_EQ(results.size(), 2u);
  const std::vector<test::TestSegment> source = test::segmentsOf(shape);
  for (const Polyline& r : results) {
    EXPECT_TRUE(r.closed);
    EXPECT_FALSE(test::crossesItself(r, 8));
    for (Point2 p : test::samplePoints(r, 16)) EXPECT_GT(test::distanceToPolyline(source, p), 0.8 - 1e-9);
  }
}

// A square of side 1e4 moved out by 5 at tolerance 1e-3 with round corners:
// the moved sides must not "meet" at the corners, so the area is Steiner's.
TEST(CadArtefacts, ALargeSquareKeepsItsRoundCorners) {
  const double side = 1e4;
  const Polyline square = makePolyline(true, {{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}});
  test::SettingsScope scope(1, 1e-3);
  PolylineList results = offsetPolyline(square, -5, false);
  ASSERT_EQ(results.size(), 1u);
  expectAtTheDistance(square, results, -5, 1e-6);
  EXPECT_NEAR(std::abs(test::testSignedArea(results[0])), side * side + 4 * side * 5 + kTestPi * 25, 1e-3);
}

}  // namespace
}  // namespace polyarc
