// Input and output conversion at the C boundary and the size arithmetic
// behind the output arrays.
#include "api/conversion.h"
#include "../support/shapes.h"

#include <gtest/gtest.h>

#include <polyarc/polyarc.h>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace polyarc {
namespace {

using test::makePolyline;

// NaN compares unequal to everything, itself included, so the row that uses it checks the closed
// flag and the stored count, never the coordinates.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The square of the typical request: five vertices, the last on the first.
const std::vector<double> squareWithRepeat = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0.5, 0, 0, 0.25};

// One row of the closure table. The vertices are flat x, y, bulge triples, while count is in
// vertices and is passed on its own, so a row can give a negative one; a positive count must not
// exceed a third of the array's length, as only a bare pointer goes with it. A closed row stores
// one vertex fewer than count.
struct ClosureCase {
  const char* name;
  std::vector<double> vertices;
  int count;
  double tolerance;
  bool closed;
  std::size_t stored;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClosureCase; without it a failing row is printed as raw bytes.
void PrintTo(const ClosureCase& c, std::ostream* os) { *os << c.name; }

class ClosureDetection : public testing::TestWithParam<ClosureCase> {};

TEST_P(ClosureDetection, ClosesOnlyWhenToleranceStrictlyExceedsEndGap) {
  const ClosureCase& c = GetParam();
  const Polyline p = polylineFromArray(c.vertices.data(), c.count, c.tolerance);
  EXPECT_EQ(p.closed, c.closed);
  EXPECT_EQ(p.vertices.size(), c.stored);
}

// The two extreme rows rule out comparing plain squares. A gap of (3e-200, 4e-200) is 5e-200 long,
// over the tolerance of 4e-200, but its squares underflow to 0 and would close it. A gap of 2e200
// is under 1e201, but its square overflows to infinity and would leave it open. Row names become
// part of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosureDetection,
    testing::Values(
        ClosureCase{"RepeatedFirstVertexClosesWithPositiveTolerance", squareWithRepeat, 5, 1e-6, true, 4},
        ClosureCase{"ZeroToleranceNeverCloses", squareWithRepeat, 5, 0.0, false, 5},
        ClosureCase{"NegativeToleranceNeverCloses", squareWithRepeat, 5, -1.0, false, 5},
        ClosureCase{"NanToleranceNeverCloses", squareWithRepeat, 5, nan, false, 5},
        ClosureCase{"GapEqualToToleranceStaysOpen", {0, 0, 0, 5, 0, 0, 0, 0.5, 0}, 3, 0.5, false, 3},
        ClosureCase{"GapJustBelowToleranceCloses", {0, 0, 0, 5, 0, 0, 0, 0.4999, 0}, 3, 0.5, true, 2},
        // 3-4-5: a per-axis test would close this, the distance does not.
        ClosureCase{"DistanceNotPerAxisDecides", {0, 0, 0, 5, 5, 0, 3, 4, 0}, 3, 4.5, false, 3},
        ClosureCase{"TinyGapMeasuredWithoutUnderflow", {0, 0, 0, 1, 1, 0, 3e-200, 4e-200, 0}, 3, 4e-200, false, 3},
        ClosureCase{"HugeGapMeasuredWithoutOverflow", {1e200, 0, 0, 0, 5, 0, -1e200, 0, 0}, 3, 1e201, true, 2},
        ClosureCase{"NanCoordinateStaysOpen", {nan, 0, 0, 5, 0, 0, nan, 0, 0}, 3, inf, false, 3},
        ClosureCase{"OneVertexStoresNothing", {1, 2, 0}, 1, 1e-6, false, 0},
        ClosureCase{"NegativeCountStoresNothing", squareWithRepeat, -5, 1e-6, false, 0},
        ClosureCase{"TwoCoincidentVerticesKeepOne", {1, 1, 0, 1, 1, 0}, 2, 1e-6, true, 1}),
    [](const testing::TestParamInfo<ClosureCase>& row) { return row.param.name; });

TEST(PolylineFromArray, ClosedInputDropsLastVertexAndItsBulge) {
  const Polyline p = polylineFromArray(squareWithRepeat.data(), 5, 1e-6);
  ASSERT_TRUE(p.closed);
  ASSERT_EQ(p.vertices.size(), 4u);
  EXPECT_EQ(p.vertices[3].x, 0.0);
  EXPECT_EQ(p.vertices[3].y, 10.0);
  EXPECT_EQ(p.vertices[3].bulge, 0.5);  // now shapes the closing segment
}

// The gap here is 0, and 0 is not below a tolerance of 0, so the repeated vertex stays with its
// bulge of 0.25.
TEST(PolylineFromArray, OpenInputKeepsEveryVertexAndLastBulge) {
  const Polyline p = polylineFromArray(squareWithRepeat.data(), 5, 0.0);
  ASSERT_EQ(p.vertices.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p.vertices[i].x, squareWithRepeat[3 * i]);
    EXPECT_EQ(p.vertices[i].y, squareWithRepeat[3 * i + 1]);
    EXPECT_EQ(p.vertices[i].bulge, squareWithRepeat[3 * i + 2]);
  }
}

// The count claims five vertices, so the null pointer has to be noticed before anything is read.
TEST(PolylineFromArray, NullArrayHoldsNoVertices) {
  const Polyline p = polylineFromArray(nullptr, 5, 1e-6);
  EXPECT_TRUE(p.vertices.empty());
  EXPECT_FALSE(p.closed);
}

// Output arrays are released with FREE_offset_data, as a caller would.
struct Arrays {
  // Both start as null so that the destructor can run even when nothing was stored. It also runs
  // when a failed ASSERT leaves the test early. A copy would release the same arrays twice.
  int* counts = nullptr;
  double* coordinates = nullptr;
  ~Arrays() {
    FREE_offset_data(&counts);
    FREE_offset_data(&coordinates);
  }
};

// The closed triangle is written as 3 + 1 vertices and the open line as 2, so the second polyline
// starts at double 12 of 18.
TEST(PolylineListToArrays, ClosedRepeatsFirstVertexAndCountsItOpenDoesNot) {
  const PolylineList list = {makePolyline(true, {{0, 0, 0.25}, {4, 0, 0}, {4, 3, -0.5}}),
                             makePolyline(false, {{9, 9, 0}, {8, 8, 0.75}})};
  Arrays out;
  ASSERT_EQ(polylineListToArrays(list, &out.counts, &out.coordinates), 2);
  EXPECT_EQ(out.counts[0], 4);
  EXPECT_EQ(out.counts[1], 2);
  const std::vector<double> expected = {0, 0, 0.25, 4, 0, 0,   4, 3, -0.5, 0, 0, 0.25,  // first repeated, bulge too
                                        9, 9, 0,    8, 8, 0.75};                        // last bulge survives
  EXPECT_EQ(std::vector<double>(out.coordinates, out.coordinates + expected.size()), expected);
}

TEST(PolylineListToArrays, EmptyListGivesValidZeroLengthArrays) {
  Arrays out;
  EXPECT_EQ(polylineListToArrays({}, &out.counts, &out.coordinates), 0);
  EXPECT_NE(out.counts, nullptr);
  EXPECT_NE(out.coordinates, nullptr);
}

// There is no first vertex to repeat, so the count is 0 and not 1. The polyline still keeps its
// entry in counts, and the next one starts at coordinate 0.
TEST(PolylineListToArrays, ClosedPolylineWithoutVerticesWritesNothing) {
  const PolylineList list = {makePolyline(true, {}), makePolyline(false, {{1, 2, 3}})};
  Arrays out;
  ASSERT_EQ(polylineListToArrays(list, &out.counts, &out.coordinates), 2);
  EXPECT_EQ(out.counts[0], 0);
  EXPECT_EQ(out.counts[1], 1);
  EXPECT_EQ(out.coordinates[0], 1.0);
}

// max / 24 is the largest count of 24-byte items that fits. In the last case the product wraps to
// exactly 0, so a look at the result alone would take it for an empty array.
TEST(SizeArithmetic, ByteSizeThatOverflowsSizeTIsALengthError) {
  const std::size_t max = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(arrayBytes(0, 3 * sizeof(double)), 0u);
  EXPECT_EQ(arrayBytes(max / 24, 24), (max / 24) * 24);
  EXPECT_THROW(arrayBytes(max / 24 + 1, 24), std::length_error);
  EXPECT_THROW(arrayBytes(max / 2 + 1, 2), std::length_error);
}

TEST(SizeArithmetic, RunningTotalThatOverflowsIsALengthError) {
  const std::size_t max = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(addCount(max - 5, 5), max);
  EXPECT_THROW(addCount(max - 5, 6), std::length_error);
}

// The cast comes before the + 1, since adding to INT_MAX as an int would be signed overflow.
TEST(SizeArithmetic, CountsAbove32BitRangeAreALengthError) {
  EXPECT_EQ(toIntCount(static_cast<std::size_t>(INT_MAX)), INT_MAX);
  EXPECT_THROW(toIntCount(static_cast<std::size_t>(INT_MAX) + 1), std::length_error);
  EXPECT_THROW(toIntCount(std::numeric_limits<std::size_t>::max()), std::length_error);
}

// Both arrays are held at once, because an allocator may hand out a released address again.
TEST(Allocator, ZeroBytesStillGivesADistinctNonNullArray) {
  void* a = allocateArray(0);
  void* b = allocateArray(0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  releaseArray(a);
  releaseArray(b);
  releaseArray(nullptr);
}

// The finite values are so large that their squares overflow, yet they must pass. Each bad vertex
// spoils a different field and comes last in the second polyline, so a scan that stops early would
// miss it.
TEST(AllFinite, AnyNonFiniteCoordinateOrBulgeFails) {
  EXPECT_TRUE(allFinite({makePolyline(true, {{1e308, -1e308, 1e300}, {0, 0, 0}})}));
  EXPECT_TRUE(allFinite(PolylineList{}));
  for (const BulgeVertex bad : {BulgeVertex{nan, 0, 0}, BulgeVertex{0, inf, 0}, BulgeVertex{0, 0, -inf}}) {
    EXPECT_FALSE(allFinite({makePolyline(false, {{0, 0, 0}}), makePolyline(false, {{1, 1, 0}, bad})}));
  }
}

// 4 and 100 have both low bits clear, so masking the code to two bits would turn them into
// Difference.
TEST(CombineModeForOperation, OnlyZeroOneTwoSelectOtherThanUnion) {
  EXPECT_EQ(combineModeForOperation(0), CombineMode::Difference);
  EXPECT_EQ(combineModeForOperation(1), CombineMode::Intersection);
  EXPECT_EQ(combineModeForOperation(2), CombineMode::Xor);
  for (int op : {3, 4, 100, -1, INT_MIN, INT_MAX}) EXPECT_EQ(combineModeForOperation(op), CombineMode::Union) << op;
}

}  // namespace
}  // namespace polyarc
