// The offset engine end to end through the C export: the typical request
// (exact vertices), closure by tolerance deciding how the input is offset,
// sharp corners, the self-intersecting path, results fed back in through the
// same array format, huge input, and the C++ interface giving the same
// result as the export.
#include <polyarc/polyarc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <polyarc/polyarc.hpp>
#include <vector>

#include <gtest/gtest.h>

#include "../support/calls.h"
#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"

namespace polyarc {
namespace {

using namespace test;

const std::vector<double> kSquare = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
const double kQuarterArc = std::tan(std::numbers::pi / 8);

// Distance from a point outside the square [0, 10] x [0, 10] to it.
double distanceToSquare(double x, double y) {
  const double dx = std::max({0.0 - x, 0.0, x - 10.0});
  const double dy = std::max({0.0 - y, 0.0, y - 10.0});
  return std::hypot(dx, dy);
}

TEST(OffsetExport, SquareOutwardsWithRoundCornersIsTheFourMovedSidesAndFourQuarterArcs) {
  const OffsetCallResult call = callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, kSquare);
  ASSERT_EQ(call.returned, 1);
  ASSERT_EQ(call.list.counts, std::vector<int>{9});
  const std::vector<double> expected = {0,  -1, 0,           10, -1, kQuarterArc, 11, 0,  0,
                                        11, 10, kQuarterArc, 10, 11, 0,           0,  11, kQuarterArc,
                                        -1, 10, 0,           -1, 0,  kQuarterArc, 0,  -1, 0};
  const std::vector<double> actual = call.list.polyline(0);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
  // The first vertex is repeated exactly, and every vertex lies 1 from the square.
  EXPECT_EQ(actual[0], actual[24]);
  EXPECT_EQ(actual[1], actual[25]);
  EXPECT_EQ(actual[2], actual[26]);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(distanceToSquare(actual[3 * i], actual[3 * i + 1]), 1, 1e-12) << i;
  EXPECT_TRUE(settingsAtDefaults());
}

TEST(OffsetExport, ToleranceZeroOffsetsTheFiveVerticesAsAnOpenPolyline) {
  const OffsetCallResult call = callOffset(POLYARC_ROUND_CORNERS, 0.0, -1.0, kSquare);
  ASSERT_EQ(call.returned, 1);
  const std::vector<double> v = call.list.polyline(0);
  ASSERT_EQ(call.list.counts[0], 8);  // no arc closes the corner at the open ends
  EXPECT_NEAR(v[0], 0.0, 1e-12);
  EXPECT_NEAR(v[1], -1.0, 1e-12);
  EXPECT_NEAR(v[v.size() - 3], -1.0, 1e-12);  // ends on the moved last side, not back at the start
  EXPECT_NEAR(v[v.size() - 2], 0.0, 1e-12);
}

TEST(OffsetExport, SharpCornersLieAtDistanceOneFromBothSides) {
  const OffsetCallResult call = callOffset(POLYARC_SHARP_CORNERS, 1e-6, -1.0, kSquare);
  ASSERT_EQ(call.returned, 1);
  EXPECT_EQ(call.list.counts[0], 5);
  const std::vector<double> v = call.list.polyline(0);
  ASSERT_EQ(v.size(), 15u);
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = v[3 * i];
    const double y = v[3 * i + 1];
    EXPECT_EQ(v[3 * i + 2], 0.0);
    // A corner lies 1 beyond both sides that meet there.
    EXPECT_NEAR(std::min(std::abs(x + 1), std::abs(x - 11)), 0, 1e-12) << i;
    EXPECT_NEAR(std::min(std::abs(y + 1), std::abs(y - 11)), 0, 1e-12) << i;
  }
}

TEST(OffsetExport, SharpCornersOnTheSelfIntersectingPathGiveTheTwelveBySquare) {
  const OffsetCallResult call = callOffset(POLYARC_SELF_INTERSECTING, 1e-6, -1.0, kSquare);
  ASSERT_EQ(call.returned, 1);
  ASSERT_EQ(call.list.counts[0], 5);
  EXPECT_NEAR(std::abs(testSignedArea(writtenPolyline(call.list.polyline(0), true))), 144.0, 1e-9);
}

// The rounded square fed back in and offset inwards by 1 is the square again.
TEST(OffsetExport, OutwardThenInwardRoundTripGivesTheSquareBack) {
  const OffsetCallResult out = callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, kSquare);
  ASSERT_EQ(out.returned, 1);
  const OffsetCallResult back = callOffset(POLYARC_ROUND_CORNERS, 1e-6, 1.0, out.list.polyline(0));
  ASSERT_EQ(back.returned, 1);
  const std::vector<double> v = back.list.polyline(0);
  double area = 0;
  const std::size_t n = v.size() / 3 - 1;  // without the repeated first vertex
  for (std::size_t i = 0; i < n; ++i) {
    const double x = v[3 * i];
    const double y = v[3 * i + 1];
    EXPECT_NEAR(distanceToSquare(x, y), 0, 1e-9);
    EXPECT_EQ(v[3 * i + 2], 0.0);
    area += x * v[3 * (i + 1) + 1] - v[3 * (i + 1)] * y;
  }
  EXPECT_NEAR(area / 2, 100, 1e-9);
}

// With tolerance 0 the same five vertices stay an open path whose ends
// coincide; its offset is open, and the self-intersecting flag on the closed
// square gives the same outline as the plain path.
TEST(OffsetExport, OpenPathStaysOutsideAndTheSelfIntersectingFlagGivesTheSameLoop) {
  const OffsetCallResult open = callOffset(POLYARC_ROUND_CORNERS, 0.0, -1.0, kSquare);
  ASSERT_GE(open.returned, 1);
  for (std::size_t k = 0; k < open.list.counts.size(); ++k) {
    const std::vector<double> v = open.list.polyline(k);
    for (std::size_t i = 0; i < v.size() / 3; ++i) EXPECT_GT(distanceToSquare(v[3 * i], v[3 * i + 1]), 1 - 1e-4);
  }
  const OffsetCallResult plain = callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, kSquare);
  const OffsetCallResult flagged = callOffset(POLYARC_ROUND_CORNERS | POLYARC_SELF_INTERSECTING, 1e-6, -1.0, kSquare);
  ASSERT_EQ(plain.returned, 1);
  ASSERT_EQ(flagged.returned, 1);
  ASSERT_EQ(plain.list.counts, flagged.list.counts);
  const std::vector<double> a = plain.list.polyline(0);
  const std::vector<double> b = flagged.list.polyline(0);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << i;
}

TEST(OffsetExport, VanishingOffsetReturnsZeroWithEmptyArrays) {
  const OffsetCallResult call = callOffset(POLYARC_ROUND_CORNERS, 1e-6, 6.0, kSquare);
  EXPECT_EQ(call.returned, 0);
  EXPECT_TRUE(call.list.handedOut);
}

// Finite input near 1e300 overflows inside the engines; whatever comes of it,
// the caller gets either -1 with null arrays or only finite values.
TEST(OffsetExport, HugeInputNeverHandsOutANonFiniteValue) {
  int failures = 0;
  for (double s : {1e200, 1e300, 1.7e308}) {
    for (double bulge : {0.0, 0.5, 1.0, 1e300}) {
      for (double distance : {1.0, 1e300, -1e300, -1.7e308}) {
        for (int options : {POLYARC_SHARP_CORNERS, POLYARC_ROUND_CORNERS, POLYARC_SELF_INTERSECTING,
                            POLYARC_ROUND_CORNERS | POLYARC_SELF_INTERSECTING}) {
          const std::vector<double> v = {-s, -s, bulge, s, -s, 0, s, s, bulge, -s, s, 0, -s, -s, 0};
          const OffsetCallResult call = callOffset(options, 1e-6, distance, v);
          SCOPED_TRACE(::testing::Message() << s << " " << bulge << " " << distance << " " << options);
          if (call.returned < 0) {
            ++failures;
            EXPECT_FALSE(call.list.handedOut);
            continue;
          }
          for (double value : call.list.coordinates) ASSERT_TRUE(std::isfinite(value));
        }
      }
    }
  }
  EXPECT_TRUE(settingsAtDefaults());
  RecordProperty("failedCalls", failures);
}

TEST(OffsetExport, CppOffsetWithTheCallsToleranceGivesTheSameVertices) {
  const OffsetCallResult call = callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, kSquare);
  ASSERT_EQ(call.returned, 1);
  const PolylineList cpp =
      parallelOffset(square(0, 0, 10), -1.0, OffsetOptions{true, false, Tolerances{1e-6, 1e-6, 1e-6, 1e-6}});
  ASSERT_EQ(cpp.size(), 1u);
  EXPECT_TRUE(samePolylines(cpp, {writtenPolyline(call.list.polyline(0), true)}));
  EXPECT_TRUE(settingsAtDefaults());
}

}  // namespace
}  // namespace polyarc
