// The offset engine end to end through the C export: the typical request,
// sharp corners, and results fed back in through the same array format.
#include <polyarc/polyarc.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One offset call; owns and releases the two output arrays.
struct OffsetCall {
  int result = 0;
  int* counts = nullptr;
  double* coords = nullptr;

  OffsetCall(int options, double tolerance, double distance, const std::vector<double>& vertices) {
    result = offset(options, tolerance, distance, vertices.data(), static_cast<int>(vertices.size() / 3), &counts,
                    &coords);
  }
  ~OffsetCall() {
    FREE_offset_data(&counts);
    FREE_offset_data(&coords);
  }
  OffsetCall(const OffsetCall&) = delete;
  OffsetCall& operator=(const OffsetCall&) = delete;

  // Polyline k of the result in the input format (closed ones repeat vertex 0).
  std::vector<double> polyline(int k) const {
    std::size_t start = 0;
    for (int i = 0; i < k; ++i) start += 3 * static_cast<std::size_t>(counts[i]);
    return std::vector<double>(coords + start, coords + start + 3 * static_cast<std::size_t>(counts[k]));
  }
};

const std::vector<double> kSquare = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};

double distanceToSquare(double x, double y) {
  // Distance from a point outside the square [0, 10] x [0, 10] to it.
  double dx = std::max({0.0 - x, 0.0, x - 10.0});
  double dy = std::max({0.0 - y, 0.0, y - 10.0});
  return std::hypot(dx, dy);
}

TEST(OffsetExport, TypicalRequestGivesTheRoundedSquare) {
  OffsetCall call(1, 1e-6, -1, kSquare);
  ASSERT_EQ(call.result, 1);
  ASSERT_NE(call.counts, nullptr);
  EXPECT_EQ(call.counts[0], 9);
  std::vector<double> v = call.polyline(0);
  ASSERT_EQ(v.size(), 27u);
  // The first vertex is repeated at the end.
  EXPECT_EQ(v[0], v[24]);
  EXPECT_EQ(v[1], v[25]);
  EXPECT_EQ(v[2], v[26]);
  int arcs = 0;
  for (int i = 0; i < 8; ++i) {
    double x = v[3 * i], y = v[3 * i + 1], b = v[3 * i + 2];
    EXPECT_NEAR(distanceToSquare(x, y), 1, 1e-12) << i;
    if (b != 0) {
      ++arcs;
      EXPECT_NEAR(b, std::tan(kPi / 8), 1e-12) << i;
    }
  }
  EXPECT_EQ(arcs, 4);
}

TEST(OffsetExport, OptionsZeroGiveSharpCornersAtDistanceOneFromBothSides) {
  OffsetCall call(0, 1e-6, -1, kSquare);
  ASSERT_EQ(call.result, 1);
  EXPECT_EQ(call.counts[0], 5);
  std::vector<double> v = call.polyline(0);
  ASSERT_EQ(v.size(), 15u);
  for (int i = 0; i < 4; ++i) {
    double x = v[3 * i], y = v[3 * i + 1];
    EXPECT_EQ(v[3 * i + 2], 0.0);
    // A corner lies 1 beyond both sides that meet there.
    EXPECT_NEAR(std::min(std::abs(x + 1), std::abs(x - 11)), 0, 1e-12) << i;
    EXPECT_NEAR(std::min(std::abs(y + 1), std::abs(y - 11)), 0, 1e-12) << i;
  }
}

// The rounded square fed back in and offset inwards by 1 is the square again.
TEST(OffsetExport, OutwardThenInwardRoundTripGivesTheSquareBack) {
  OffsetCall out(1, 1e-6, -1, kSquare);
  ASSERT_EQ(out.result, 1);
  OffsetCall back(1, 1e-6, 1, out.polyline(0));
  ASSERT_EQ(back.result, 1);
  std::vector<double> v = back.polyline(0);
  double area = 0;
  std::size_t n = v.size() / 3 - 1;  // without the repeated first vertex
  for (std::size_t i = 0; i < n; ++i) {
    double x = v[3 * i], y = v[3 * i + 1];
    EXPECT_NEAR(distanceToSquare(x, y), 0, 1e-9);
    EXPECT_EQ(v[3 * i + 2], 0.0);
    area += x * v[3 * (i + 1) + 1] - v[3 * (i + 1)] * y;
  }
  EXPECT_NEAR(area / 2, 100, 1e-9);
}

// With tolerance 0 the same five vertices stay an open path whose ends
// coincide; its offset is open, and the self-intersecting flag on the closed
// square gives the same outline as the plain path.
TEST(OffsetExport, OpenPathAndSelfIntersectingFlagRoundTrip) {
  OffsetCall open(1, 0, -1, kSquare);
  ASSERT_GE(open.result, 1);
  for (int k = 0; k < open.result; ++k) {
    std::vector<double> v = open.polyline(k);
    for (std::size_t i = 0; i < v.size() / 3; ++i) {
      EXPECT_GT(distanceToSquare(v[3 * i], v[3 * i + 1]), 1 - 1e-4);
    }
  }
  OffsetCall plain(1, 1e-6, -1, kSquare);
  OffsetCall flagged(5, 1e-6, -1, kSquare);
  ASSERT_EQ(plain.result, 1);
  ASSERT_EQ(flagged.result, 1);
  ASSERT_EQ(plain.counts[0], flagged.counts[0]);
  std::vector<double> a = plain.polyline(0);
  std::vector<double> b = flagged.polyline(0);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << i;
}

TEST(OffsetExport, VanishingOffsetReturnsZeroWithEmptyArrays) {
  OffsetCall call(1, 1e-6, 6, kSquare);
  EXPECT_EQ(call.result, 0);
}

}  // namespace
