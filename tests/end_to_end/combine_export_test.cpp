// The combine engine end to end through the C export: every operation on two
// overlapping squares, the closed-loop output format, areas adding up,
// results fed back in, and rejected inputs.
#include <polyarc/polyarc.h>

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../support/calls.h"
#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"

namespace polyarc {
namespace {

using namespace test;

// Signed area of a written loop, measured with the tests' own geometry.
double polygonArea(const std::vector<double>& v) { return testSignedArea(writtenPolyline(v, true)); }

void expectClosedFormat(const std::vector<double>& v) {
  ASSERT_GE(v.size(), 12u);  // at least three vertices and the repeated first
  const std::size_t n = v.size();
  EXPECT_EQ(v[0], v[n - 3]);
  EXPECT_EQ(v[1], v[n - 2]);
  EXPECT_EQ(v[2], v[n - 1]);
}

const std::vector<double> kA = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 0, 0, 0};
const std::vector<double> kB = {1, 1, 0, 3, 1, 0, 3, 3, 0, 1, 3, 0, 1, 1, 0};

TEST(CombineExport, EveryOperationOnOverlappingSquares) {
  struct Case {
    int operation;
    int loops;
    double area;  // summed signed area of the first list
  };
  // Any code other than the first three is union.
  const Case cases[] = {{POLYARC_DIFFERENCE, 1, 3},
                        {POLYARC_INTERSECTION, 1, 1},
                        {POLYARC_XOR, 2, 0},
                        {POLYARC_UNION, 1, 7},
                        {-1, 1, 7},
                        {100, 1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    const CombineCallResult call = callCombine(c.operation, 1e-6, kA, kB);
    ASSERT_EQ(call.first.polylineCount, c.loops);
    EXPECT_EQ(call.second.polylineCount, 0);
    double area = 0;
    for (std::size_t k = 0; k < call.first.counts.size(); ++k) {
      const std::vector<double> loop = call.first.polyline(k);
      expectClosedFormat(loop);
      area += polygonArea(loop);
    }
    EXPECT_NEAR(area, c.area, 1e-9);
  }
  const CombineCallResult u = callCombine(POLYARC_UNION, 1e-6, kA, kB);
  EXPECT_EQ(u.first.counts, std::vector<int>{9});  // eight vertices and the first repeated
  const CombineCallResult x = callCombine(POLYARC_XOR, 1e-6, kA, kB);
  ASSERT_EQ(x.first.polylineCount, 2);
  EXPECT_NEAR(polygonArea(x.first.polyline(0)) * polygonArea(x.first.polyline(1)), -9.0, 1e-9);  // one loop each way
}

// union + intersection = A + B and A minus B = A - intersection, measured
// with the tests' own area, for the two 10 x 10 squares overlapping in 5 x 5.
TEST(CombineExport, UnionAndIntersectionAreasAddUpToBothInputs) {
  const std::vector<double> square = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
  const std::vector<double> shifted = {5, 5, 0, 15, 5, 0, 15, 15, 0, 5, 15, 0, 5, 5, 0};
  auto area = [&](int operation) {
    const CombineCallResult call = callCombine(operation, 1e-6, square, shifted);
    CombineOutput out;
    for (std::size_t k = 0; k < call.first.counts.size(); ++k) {
      out.boundaries.push_back(writtenPolyline(call.first.polyline(k), true));
    }
    for (std::size_t k = 0; k < call.second.counts.size(); ++k) {
      out.holes.push_back(writtenPolyline(call.second.polyline(k), true));
    }
    return testRegionArea(out);
  };
  const double unionArea = area(POLYARC_UNION);
  const double intersectionArea = area(POLYARC_INTERSECTION);
  EXPECT_NEAR(unionArea, 175.0, 1e-9);
  EXPECT_NEAR(intersectionArea, 25.0, 1e-9);
  EXPECT_NEAR(area(POLYARC_DIFFERENCE), 75.0, 1e-9);
  EXPECT_NEAR(unionArea + intersectionArea, 200.0, 1e-9);
  EXPECT_TRUE(settingsAtDefaults());
}

TEST(CombineExport, HolesOfAUnionArriveInTheSecondList) {
  const std::vector<double> up = {0, 0, 0, 4, 0, 0, 4, 3, 0, 3, 3, 0, 3, 1, 0, 1, 1, 0, 1, 3, 0, 0, 3, 0, 0, 0, 0};
  const std::vector<double> down = {0.5, 2,   0, 1.5, 2,   0, 1.5, 4,   0, 2.5, 4,   0, 2.5, 2,
                                    0,   3.5, 2, 0,   3.5, 5, 0,   0.5, 5, 0,   0.5, 2, 0};
  const CombineCallResult call = callCombine(POLYARC_UNION, 1e-6, up, down);
  ASSERT_EQ(call.first.polylineCount, 1);
  ASSERT_EQ(call.second.polylineCount, 1);
  expectClosedFormat(call.second.polyline(0));
  EXPECT_NEAR(polygonArea(call.second.polyline(0)), -4.0, 1e-9);
  EXPECT_NEAR(polygonArea(call.first.polyline(0)), 18.0, 1e-9);
}

TEST(CombineExport, AResultFedBackInCombinesLikeTheShapeItIs) {
  const CombineCallResult inter = callCombine(POLYARC_INTERSECTION, 1e-6, kA, kB);
  ASSERT_EQ(inter.first.polylineCount, 1);
  const std::vector<double> square = inter.first.polyline(0);  // (1,1)-(2,2)
  const CombineCallResult again = callCombine(POLYARC_INTERSECTION, 1e-6, square, kA);
  ASSERT_EQ(again.first.polylineCount, 1);
  EXPECT_NEAR(polygonArea(again.first.polyline(0)), 1.0, 1e-9);
  const CombineCallResult nothing = callCombine(POLYARC_DIFFERENCE, 1e-6, square, kB);  // the square lies inside B
  EXPECT_EQ(nothing.first.polylineCount, 0);
  EXPECT_EQ(nothing.second.polylineCount, 0);
}

TEST(CombineExport, OpenOrUnclosedInputsGiveZeroOutputs) {
  const std::vector<double> open = {0, 0, 0, 2, 0, 0, 2, 2, 0};
  for (const auto& pair : {std::make_pair(open, kB), std::make_pair(kA, open)}) {
    const CombineCallResult call = callCombine(POLYARC_UNION, 1e-6, pair.first, pair.second);
    EXPECT_EQ(call.first.polylineCount, 0);
    EXPECT_EQ(call.second.polylineCount, 0);
    EXPECT_FALSE(call.first.handedOut);
    EXPECT_FALSE(call.second.handedOut);
  }
  const CombineCallResult zeroTolerance =
      callCombine(POLYARC_UNION, 0.0, kA, kB);  // nothing closes without a tolerance
  EXPECT_EQ(zeroTolerance.first.polylineCount, 0);
}

}  // namespace
}  // namespace polyarc
