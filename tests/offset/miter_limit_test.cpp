// The miter limit of sharp corners: a corner point within miterLimit * |d| of
// its source vertex is kept, one beyond is cut square at that distance, and
// the offset still keeps its distance from the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "geometry/measures.h"
#include "offset/offset.h"

namespace polyarc {
namespace {

constexpr int kSharp = 0;

PolylineList sharpOffset(const Polyline& input, double d, double miterLimit, bool selfIntersecting = false) {
  test::ScopedSettings scope(kSharp, 1e-9);
  return offsetPolyline(input, d, OffsetEngineOptions{selfIntersecting, miterLimit});
}

// The largest distance along unit direction u from v over the result's
// vertices and the sampled points of its arcs.
double reachAlong(const Polyline& p, Point2 v, Point2 u) {
  double most = -1e300;
  for (Point2 q : test::samplePoints(p, 16)) most = std::max(most, (q.x - v.x) * u.x + (q.y - v.y) * u.y);
  return most;
}

double nearestToInput(const Polyline& result, const Polyline& input) {
  const std::vector<test::TestSegment> source = test::segmentsOf(input);
  double nearest = 1e300;
  for (Point2 q : test::samplePoints(result, 16)) nearest = std::min(nearest, test::distanceToPolyline(source, q));
  return nearest;
}

struct RectangleCase {
  std::string name;
  double miterLimit;  // 0: none
  bool clockwise;
  bool selfIntersecting;
};

class RectangleMiter : public testing::TestWithParam<RectangleCase> {};

// A W x H rectangle grown by d with sharp corners: each corner reaches
// sqrt(2) d from its vertex, so a limit at or above that keeps the square
// corners (area A + P d + 4 d^2); a lower limit R cuts from each corner a
// right isosceles triangle of height (sqrt(2) - R) d and area that squared.
TEST_P(RectangleMiter, AreaIsSteinersWithSquareCornersLessTheCutTriangles) {
  const RectangleCase& c = GetParam();
  const double w = 30, h = 12, d = 2.5;
  const Polyline rect = test::rectangle(0, 0, w, h, c.clockwise);
  // Outwards is right of travel for a counter-clockwise loop.
  const PolylineList out = sharpOffset(rect, c.clockwise ? d : -d, c.miterLimit, c.selfIntersecting);
  ASSERT_EQ(out.size(), 1u);
  const double cut = c.miterLimit > 0 ? std::max(0.0, std::sqrt(2.0) - c.miterLimit) * d : 0.0;
  const double expected = w * h + 2 * (w + h) * d + 4 * d * d - 4 * cut * cut;
  EXPECT_NEAR(std::abs(test::testSignedArea(out[0])), expected, 1e-9 * expected);
  EXPECT_EQ(out[0].vertices.size(), cut > 0 ? 8u : 4u);
  EXPECT_GT(nearestToInput(out[0], rect), d - 1e-9);
  const double reach = reachAlong(out[0], Point2{w, h}, Point2{std::sqrt(0.5), std::sqrt(0.5)});
  EXPECT_NEAR(reach, cut > 0 ? c.miterLimit * d : std::sqrt(2.0) * d, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(MiterLimit, RectangleMiter,
                         testing::Values(RectangleCase{"NoLimit", 0.0, false, false},
                                         RectangleCase{"LimitAboveTheCorners", 2.0, false, false},
                                         RectangleCase{"LimitAboveTheCornersClockwise", 2.0, true, false},
                                         RectangleCase{"CutAtOnePointTwo", 1.2, false, false},
                                         RectangleCase{"CutAtOnePointTwoClockwise", 1.2, true, false},
                                         RectangleCase{"CutAtOne", 1.0, false, false},
                                         RectangleCase{"CutAtOnePointTwoBothSides", 1.2, false, true}),
                         [](const testing::TestParamInfo<RectangleCase>& row) { return row.param.name; });

// A thin triangle, 100 long on a base of 2, grown by 2: unlimited, its far
// corner lies about 200 past the apex; with a limit R its cap lies exactly at
// R * d along the bisector from the apex, the corners at the base stay sharp
// when they reach less than R * d, and no point comes nearer to the input
// than d.
class ThinTriangleMiter : public testing::TestWithParam<double> {};

TEST_P(ThinTriangleMiter, FarCornerStopsAtTheLimit) {
  const double limit = GetParam();
  const double d = 2.0;
  const Polyline triangle = test::closedPolyline({{0, -1, 0}, {100, 0, 0}, {0, 1, 0}});
  const PolylineList out = sharpOffset(triangle, -d, limit);
  ASSERT_EQ(out.size(), 1u);
  const Point2 apex{100, 0};
  const Point2 bisector{1, 0};
  EXPECT_NEAR(reachAlong(out[0], apex, bisector), limit * d, 1e-9);
  EXPECT_GT(nearestToInput(out[0], triangle), d - 1e-9);
  // The cap's ends lie on the moved sides, d from the sides: the side
  // through (0, 1) and the apex has the unit normal (1, 100) / |(1, 100)|.
  const double len = std::hypot(1.0, 100.0);
  int capEnds = 0;
  for (const BulgeVertex& v : out[0].vertices) {
    if (std::abs(v.x - (100 + limit * d)) > 1e-9) continue;
    ++capEnds;
    const double fromSide = std::abs(((v.x - 100) * 1 + std::abs(v.y) * 100) / len);
    EXPECT_NEAR(fromSide, d, 1e-9);
  }
  EXPECT_EQ(capEnds, 2);
  // The base corners reach about sqrt(2) d: kept by a limit of 2 or more.
  if (limit >= 2) {
    const double baseReach = reachAlong(out[0], Point2{0, 1}, Point2{-std::sqrt(0.5), std::sqrt(0.5)});
    EXPECT_GT(baseReach, 1.4 * d);
  }

  const PolylineList unlimited = sharpOffset(triangle, -d, 0.0);
  ASSERT_EQ(unlimited.size(), 1u);
  EXPECT_GT(reachAlong(unlimited[0], apex, bisector), 190.0);
}

INSTANTIATE_TEST_SUITE_P(MiterLimit, ThinTriangleMiter, testing::Values(1.0, 2.0, 4.0, 25.0),
                         [](const testing::TestParamInfo<double>& row) {
                           return "Limit" + std::to_string(static_cast<int>(row.param));
                         });

// A lens of two arcs, grown with sharp corners: the moved arcs are extended
// along their circles to where they meet, past each tip, and a limit
// cuts each tip square at R * d along the line from the tip (by symmetry the
// x axis) between the two extended arcs, each end on its circle.
TEST(MiterLimit, ArcSidesAreCutSquareOnTheirCircles) {
  const double bulge = 0.15;  // each arc sweeps about 34 degrees
  const Polyline lens = test::closedPolyline({{-10, 0, bulge}, {10, 0, bulge}});
  const double d = 1.5, limit = 1.5;
  const PolylineList unlimited = sharpOffset(lens, -d, 0.0);
  ASSERT_EQ(unlimited.size(), 1u);
  EXPECT_GT(reachAlong(unlimited[0], Point2{10, 0}, Point2{1, 0}), limit * d + 1);

  const PolylineList out = sharpOffset(lens, -d, limit);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(test::crossesItself(out[0], 16));
  EXPECT_NEAR(reachAlong(out[0], Point2{10, 0}, Point2{1, 0}), limit * d, 1e-9);
  EXPECT_NEAR(reachAlong(out[0], Point2{-10, 0}, Point2{-1, 0}), limit * d, 1e-9);
  EXPECT_GT(nearestToInput(out[0], lens), d - 1e-9);
  // The lens's arcs lie on circles of radius 20 / sin(sweep) / 2 around
  // (0, -+c); the grown arcs on the same circles, d larger.
  const double sweep = 4 * std::atan(bulge);
  const double radius = 10 / std::sin(sweep / 2);
  const double centre = std::sqrt(radius * radius - 100);
  for (const BulgeVertex& v : out[0].vertices) {
    if (std::abs(std::abs(v.x) - (10 + limit * d)) > 1e-9) continue;
    const double cy = v.y > 0 ? -centre : centre;
    EXPECT_NEAR(std::hypot(v.x, v.y - cy), radius + d, 1e-9);
  }
  // Every point of the lens grown by d with round corners lies inside.
  for (Point2 q : test::samplePoints(lens, 16)) {
    EXPECT_NE(windingNumber(out[0], Point2{q.x, q.y + (q.y >= 0 ? 0.99 : -0.99) * d}), 0);
  }
}

// An open zigzag takes the dual path: its sharp corners on either side,
// which reach about 10 from their vertices unlimited, stop at R * d along
// their bisectors (the x axis at the turns at x = 0 and x = 10).
TEST(MiterLimit, OpenZigzagCornersStopAtTheLimitOnBothSides) {
  const Polyline zigzag = test::makePolyline(false, {{0, 0, 0}, {10, 1, 0}, {0, 2, 0}, {10, 3, 0}});
  const double limit = 1.5;
  for (double d : {1.0, -1.0}) {
    SCOPED_TRACE(d);
    const PolylineList unlimited = sharpOffset(zigzag, d, 0.0);
    const PolylineList out = sharpOffset(zigzag, d, limit);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].closed);
    // Left of travel the turn at (0, 2) juts out to the left, right of it
    // the turn at (10, 1) to the right.
    const Point2 vertex = d > 0 ? Point2{0, 2} : Point2{10, 1};
    const Point2 away = d > 0 ? Point2{-1, 0} : Point2{1, 0};
    EXPECT_GT(reachAlong(unlimited[0], vertex, away), 9.0);
    EXPECT_NEAR(reachAlong(out[0], vertex, away), limit * std::abs(d), 1e-9);
    EXPECT_GT(nearestToInput(out[0], zigzag), std::abs(d) - 1e-9);
  }
}

// Round corners ignore the limit; a sharp inward offset has no gaps to cut.
TEST(MiterLimit, ChangesNothingWithoutASharpGap) {
  const Polyline triangle = test::closedPolyline({{0, -1, 0}, {100, 0, 0}, {0, 1, 0}});
  const Polyline rect = test::rectangle(0, 0, 30, 12);
  {
    test::ScopedSettings scope(1, 1e-9);
    const PolylineList a = offsetPolyline(triangle, -2, OffsetEngineOptions{false, 1.0});
    const PolylineList b = offsetPolyline(triangle, -2, false);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].vertices.size(), b[0].vertices.size());
    EXPECT_DOUBLE_EQ(test::testSignedArea(a[0]), test::testSignedArea(b[0]));
  }
  const PolylineList inward = sharpOffset(rect, 2, 1.0);
  ASSERT_EQ(inward.size(), 1u);
  EXPECT_NEAR(test::testSignedArea(inward[0]), 26.0 * 8.0, 1e-9);
}

}  // namespace
}  // namespace polyarc
