// Signed areas of closed polylines with arcs (exact, whatever the
// tolerance), and reversing a polyline, which keeps its arcs and flips the
// sign of its area.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/shapes.h"
#include "combine/combine.h"
#include "geometry/polyline.h"

namespace polyarc {
namespace {

using test::circle;
using test::closedPolyline;
using test::rectangle;

const double kPi = 3.141592653589793;

TEST(SignedArea, CountsArcsByTheirCircularSegmentsAndSignsByTurningSense) {
  struct Case {
    const char* name;
    Polyline p;
    double area;
  };
  const Case cases[] = {
      {"counter-clockwise unit square", rectangle(0, 0, 1, 1), 1.0},
      {"clockwise unit square", rectangle(0, 0, 1, 1, true), -1.0},
      {"circle of two semicircles", circle(0, 0, 1), kPi},
      {"clockwise circle", circle(0, 0, 1, true), -kPi},
      // The area is exact: a flat arc adds its thin segment, about two thirds
      // of chord times sagitta, however far below the tolerance.
      {"flat arc adds its segment", closedPolyline({{0, 0, 1e-6}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
       1.0 + 2.0 / 3.0 * 0.5e-6},
      // Far flatter still, the radius squared would overflow: the segment
      // tends to 0 with the bulge instead of making the area NaN.
      {"arc of bulge 1e-200", closedPolyline({{0, 0, 1e-200}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), 1.0},
      {"270-degree arc closed by its chord", closedPolyline({{1, 0, std::tan(3 * kPi / 8)}, {0, -1, 0}}),
       3 * kPi / 4 + 0.5},
      {"clockwise 270-degree arc", closedPolyline({{0, -1, -std::tan(3 * kPi / 8)}, {1, 0, 0}}), -(3 * kPi / 4 + 0.5)},
      {"square with a half disc on its right", closedPolyline({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0}}),
       4 + kPi / 2},
      {"open polyline", Polyline{false, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, 0.0},
      {"one vertex", closedPolyline({{1, 1, 0}}), 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(signedArea(c.p), c.area, 1e-12) << c.name;
}

TEST(ReverseDirection, FlipsEverySweepAndTwiceRestoresThePolyline) {
  Polyline p{false, {{0, 0, 0.5}, {1, 0, 0}, {1, 1, -0.2}}};
  const Polyline original = p;
  reverseDirection(p);
  ASSERT_EQ(p.vertices.size(), 3u);
  const BulgeVertex expected[] = {{1, 1, 0}, {1, 0, -0.5}, {0, 0, 0.2}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(p.vertices[k].x, expected[k].x);
    EXPECT_EQ(p.vertices[k].y, expected[k].y);
    EXPECT_EQ(p.vertices[k].bulge, expected[k].bulge);
  }
  reverseDirection(p);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(p.vertices[k].x, original.vertices[k].x);
    EXPECT_EQ(p.vertices[k].bulge, original.vertices[k].bulge);
  }
  // A closed loop reversed encloses the same area the other way round.
  Polyline loop = closedPolyline({{0, 0, 0.3}, {3, 0, -0.2}, {3, 2, 0}, {0, 2, 1.2}});
  const double area = signedArea(loop);
  reverseDirection(loop);
  EXPECT_NEAR(signedArea(loop), -area, 1e-12);
  Polyline single{false, {{1, 2, 0.7}}};
  reverseDirection(single);
  EXPECT_EQ(single.vertices[0].bulge, 0.7);
}

}  // namespace
}  // namespace polyarc
