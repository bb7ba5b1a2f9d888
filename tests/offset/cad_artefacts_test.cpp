// Offsets of inputs that drawings really contain: segments shorter than the
// tolerance, near-duplicate vertices, nearly full arcs as one segment, very
// long segments next to short ones, and sharp corners at a narrow neck. Each
// result is judged with the independent geometry of offset_check.h: every
// point at the distance from the input, and lengths and areas against values
// worked out by hand.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "offset/offset.h"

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
    test::ScopedSettings scope(1, 1e-6);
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
    test::ScopedSettings scope(1, 1e-6);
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
  test::ScopedSettings scope(1, c.tolerance);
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
    [](const ::testing::TestParamInfo<NearlyFullArcCase>& row) { return row.param.name; });

// (9, 0.2) -> (10, 0) -> (10, 1e6). On the left the first segment's offset
// is cut away entirely and the result is the line x = 9 from the end circle
// around (9, 0.2) up; on the right the corner is an arc.
TEST(CadArtefacts, AShortSegmentBeforeAVeryLongOne) {
  const Polyline path = makePolyline(false, {{9, 0.2, 0}, {10, 0, 0}, {10, 1e6, 0}});
  const double first = std::hypot(1.0, 0.2);
  const double turn = kTestPi / 2 + std::atan(0.2);
  for (double tol : {0.0, 1e-6}) {
    SCOPED_TRACE(tol);
    test::ScopedSettings scope(1, tol);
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

// Sharp inward offsets that split at a narrow neck. Each part of the answer
// is a convex polygon bounded by moved input edges, built by hand from the
// lines those edges move to; with round corners the arcs around the notch
// tips leave the neck open and the offset is one loop.
struct EdgeRef {
  Point2 a;
  Point2 b;
};

struct NeckCase {
  const char* name;
  std::vector<Point2> polygon;              // counter-clockwise
  double distance;                          // inward
  std::vector<std::vector<EdgeRef>> parts;  // per part, the edges whose moved lines bound it, in order
};

// The line through a and b moved by d to its left, as a point and direction.
struct MovedLine {
  Point2 p;
  Point2 u;
};
MovedLine moveLeft(EdgeRef e, double d) {
  double len = std::hypot(e.b.x - e.a.x, e.b.y - e.a.y);
  Point2 u{(e.b.x - e.a.x) / len, (e.b.y - e.a.y) / len};
  return MovedLine{Point2{e.a.x - d * u.y, e.a.y + d * u.x}, u};
}
Point2 meet(const MovedLine& l, const MovedLine& m) {
  double den = l.u.x * m.u.y - l.u.y * m.u.x;
  double t = ((m.p.x - l.p.x) * m.u.y - (m.p.y - l.p.y) * m.u.x) / den;
  return Point2{l.p.x + t * l.u.x, l.p.y + t * l.u.y};
}
// The area of the convex polygon whose sides lie on the moved lines.
double partArea(const std::vector<EdgeRef>& edges, double d) {
  std::vector<Point2> corners;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    corners.push_back(meet(moveLeft(edges[i], d), moveLeft(edges[(i + 1) % edges.size()], d)));
  }
  double twice = 0.0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point2& p = corners[i];
    const Point2& q = corners[(i + 1) % corners.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return 0.5 * std::abs(twice);
}

std::vector<NeckCase> neckCases() {
  const Point2 o{0, 0}, b10{10, 0}, t10{10, 4}, t0{0, 4};
  // A V notch from the top down to (5, 1.5): its tip's miter (3.7 long at
  // 0.6) crosses the moved bottom edge; the arc of radius 0.6 does not.
  const Point2 nr{5.5, 4}, tip{5, 1.5}, nl{4.5, 4};
  // Notches from both sides of an hourglass, whose miters cross each other.
  const Point2 h1{6, 2}, h2{4, 2};
  // NotchedSixGon: the notch's left side runs to the top-left corner.
  return {
      {"NotchedSevenGon",
       {o, b10, t10, nr, tip, nl, t0},
       0.6,
       {{{o, b10}, {tip, nl}, {nl, t0}, {t0, o}}, {{o, b10}, {b10, t10}, {t10, nr}, {nr, tip}}}},
      {"NotchedSixGon",
       {o, b10, t10, nr, tip, t0},
       0.7,
       {{{o, b10}, {tip, t0}, {t0, o}}, {{o, b10}, {b10, t10}, {t10, nr}, {nr, tip}}}},
      {"Hourglass", {o, b10, h1, t10, t0, h2}, 0.8, {{{o, b10}, {b10, h1}, {h2, o}}, {{h1, t10}, {t10, t0}, {t0, h2}}}},
  };
}

class SharpNeck : public ::testing::TestWithParam<NeckCase> {};

TEST_P(SharpNeck, SplitsIntoThePartsBetweenTheMovedEdges) {
  const NeckCase& c = GetParam();
  for (double s : {1e-3, 1.0, 1e3}) {
    SCOPED_TRACE(s);
    Polyline shape;
    shape.closed = true;
    for (Point2 p : c.polygon) shape.vertices.push_back(BulgeVertex{s * p.x, s * p.y, 0});
    const double d = c.distance * s;
    test::ScopedSettings scope(0, 1e-6 * s);
    PolylineList results = offsetPolyline(shape, d, false);
    ASSERT_EQ(results.size(), c.parts.size());
    const std::vector<test::TestSegment> source = test::segmentsOf(shape);
    std::vector<double> expected;
    for (const std::vector<EdgeRef>& part : c.parts) {
      std::vector<EdgeRef> scaled;
      for (EdgeRef e : part) scaled.push_back(EdgeRef{s * e.a, s * e.b});
      expected.push_back(partArea(scaled, d));
    }
    std::vector<double> got;
    for (const Polyline& r : results) {
      EXPECT_TRUE(r.closed);
      EXPECT_FALSE(test::crossesItself(r, 8));
      for (Point2 p : test::samplePoints(r, 16)) EXPECT_GT(test::distanceToPolyline(source, p), d - 1e-9 * s);
      got.push_back(std::abs(test::testSignedArea(r)));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9 * s * s) << i;
    test::ScopedSettings roundScope(1, 1e-6 * s);
    EXPECT_EQ(offsetPolyline(shape, d, false).size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Necks, SharpNeck, ::testing::ValuesIn(neckCases()),
                         [](const ::testing::TestParamInfo<NeckCase>& row) { return row.param.name; });

// A square of side 1e4 moved out by 5 at tolerance 1e-3 with round corners:
// the moved sides must not "meet" at the corners, so the area is Steiner's.
TEST(CadArtefacts, ALargeSquareKeepsItsRoundCorners) {
  const double side = 1e4;
  const Polyline square = makePolyline(true, {{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}});
  test::ScopedSettings scope(1, 1e-3);
  PolylineList results = offsetPolyline(square, -5, false);
  ASSERT_EQ(results.size(), 1u);
  expectAtTheDistance(square, results, -5, 1e-6);
  EXPECT_NEAR(std::abs(test::testSignedArea(results[0])), side * side + 4 * side * 5 + kTestPi * 25, 1e-3);
}

// A wedge cut from a jittered star (vertex spacing 0.0047) offset outwards by
// three spacings at tolerance 1e-4, where the moved sides and the round
// joins cross and nearly touch within a tolerance of each other: a crossing
// accepted just off its arc, or a node formed on a stretch a vertex nearly
// touches, split the arc there, and the piece from it dipped closer than the
// tolerance allows and was dropped, leaving the outline open.
TEST(CadArtefacts, NearTouchesOfAJitteredOutlineKeepTheOutwardOffsetClosed) {
  const Polyline wedge = makePolyline(true, {{72.569777997602586, 18.929523022717241, 0},
                                             {72.566080554414953, 18.933428329469692, 0},
                                             {72.569732693570984, 18.939251393885474, 0},
                                             {72.567760022840119, 18.943606767647612, 0},
                                             {72.569445891888762, 18.948917333305069, 0},
                                             {72.569815454464248, 18.953884490334659, 0},
                                             {72.564713428506778, 18.957422412547917, 0},
                                             {0, 0, 0}});
  const double d = -0.014137166941154;
  test::ScopedSettings scope(1, 1e-4);
  PolylineList results = offsetPolyline(wedge, d, false);
  ASSERT_EQ(results.size(), 1u);
  expectAtTheDistance(wedge, results, d, 2e-4);
}

// A triangle whose sides are arcs of bulge 5e-9 (radius about 1e8 on a
// chord of 1.7), at tolerance 1e-9, where they stay arcs: worked out from
// their far centres, the join arcs' tangency read as crossings and the
// distances to the sides came out 1e-8 short, and nothing was left. The
// outward offset by 1 keeps Steiner's area, A + P d + pi d^2.
TEST(CadArtefacts, NearlyStraightArcsAtAFineToleranceKeepTheirOffset) {
  const double b = std::tan(1e-8 * kTestPi / 6);
  Polyline triangle;
  triangle.closed = true;
  for (double a : {2 * kTestPi / 3, 4 * kTestPi / 3, 2 * kTestPi})
    triangle.vertices.push_back({std::cos(a), std::sin(a), b});
  test::ScopedSettings scope(1, 1e-9);
  PolylineList results = offsetPolyline(triangle, -1.0, false);
  ASSERT_EQ(results.size(), 1u);
  // The sampled distances come from the test's own arc code, through the
  // sides' far centres (good to about 2e-8 here); the area is the exact check.
  expectAtTheDistance(triangle, results, -1.0, 1e-7);
  const double area = std::abs(test::testSignedArea(triangle));
  EXPECT_NEAR(std::abs(test::testSignedArea(results[0])), area + totalLength({triangle}) + kTestPi, 1e-8);
}

}  // namespace
}  // namespace polyarc
