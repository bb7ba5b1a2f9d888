// Stitching offset slices into result polylines.
#include "offset/stitching.h"

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"

namespace polyarc {
namespace {

using test::makePolyline;

OffsetSlice slice(std::int32_t startIndex, std::vector<BulgeVertex> v) {
  OffsetSlice s;
  s.startIndex = startIndex;
  s.polyline = makePolyline(false, std::move(v));
  return s;
}

constexpr double kJoin = 1e-4;

TEST(StitchSlices, NoSliceNoResult) {
  test::ScopedSettings scope(1);
  EXPECT_TRUE(stitchSlices({}, true, 10, kJoin).empty());
}

TEST(StitchSlices, SingleSliceClosesOnlyForClosedInput) {
  test::ScopedSettings scope(1);
  std::vector<OffsetSlice> one = {slice(-1, {{0, 0, 0}, {10, 0, 0.5}, {0, 5e-5, 0}})};
  PolylineList closed = stitchSlices(one, true, 2, kJoin);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_TRUE(closed[0].closed);
  ASSERT_EQ(closed[0].vertices.size(), 2u);
  EXPECT_EQ(closed[0].vertices[1].bulge, 0.5);
  PolylineList open = stitchSlices(one, false, 2, kJoin);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_FALSE(open[0].closed);
  EXPECT_EQ(open[0].vertices.size(), 3u);
}

// A single slice closes at the join tolerance, a chain of several at the
// point tolerance: ends 5e-5 apart close the first but not the second.
TEST(StitchSlices, ChainsCloseAtThePointTolerance) {
  test::ScopedSettings scope(1);
  std::vector<OffsetSlice> two = {slice(0, {{0, 0, 0}, {10, 0, 0}}), slice(1, {{10, 0, 0}, {0, 5e-5, 0.25}})};
  PolylineList r = stitchSlices(two, true, 2, kJoin);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].closed);
  ASSERT_EQ(r[0].vertices.size(), 3u);
  EXPECT_EQ(r[0].vertices[2].bulge, 0.25);  // the open chain's last vertex keeps its bulge
  std::vector<OffsetSlice> exact = {slice(0, {{0, 0, 0}, {10, 0, 0}}), slice(1, {{10, 0, 0}, {5, 5, 0}, {0, 0, 0}})};
  PolylineList c = stitchSlices(exact, true, 2, kJoin);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_TRUE(c[0].closed);
  EXPECT_EQ(c[0].vertices.size(), 3u);
}

TEST(StitchSlices, StartsWithinTwiceTheToleranceOnBothAxesJoin) {
  test::ScopedSettings scope(1);
  std::vector<OffsetSlice> s = {slice(0, {{0, 0, 0}, {10, 0, 0}}),
                                slice(1, {{10 + 1.5 * kJoin, 1.5 * kJoin, 0}, {20, 0, 0}})};
  PolylineList r = stitchSlices(s, false, 2, kJoin);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].vertices.size(), 3u);
  std::vector<OffsetSlice> far = {slice(0, {{0, 0, 0}, {10, 0, 0}}), slice(1, {{10 + 2.5 * kJoin, 0, 0}, {20, 0, 0}})};
  EXPECT_EQ(stitchSlices(far, false, 2, kJoin).size(), 2u);
}

TEST(StitchSlices, CandidateOrderPrefersNearerIndexThenNotReturning) {
  test::ScopedSettings scope(1);
  // From slice 0 (start index 5) two slices start at its end (10, 0).
  struct Row {
    const char* name;
    std::int32_t indexA, indexB;  // start indices of the two candidates
    double expectedFirstX;        // x of the vertex after the junction
  } rows[] = {
      // Equal distance: b returns to the chain start (0, 0), so a wins.
      {"EqualDistanceNotReturningFirst", 7, 7, 20},
      // a is farther along the raw offset (wrapping past max index 9).
      {"NearerIndexWinsEvenIfReturning", 3, 6, 5},
      // Start index 0 and the max index lie equally far from index 5.
      {"WrapIsOneLessThanAFullTurn", 0, 9, 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<OffsetSlice> s = {slice(5, {{0, 0, 0}, {10, 0, 0}}), slice(row.indexA, {{10, 0, 0}, {20, 0, 0}}),
                                  slice(row.indexB, {{10, 0, 0}, {5, 5, 0}, {0, 0, 0}})};
    PolylineList r = stitchSlices(s, true, 9, kJoin);
    ASSERT_FALSE(r.empty());
    ASSERT_GE(r[0].vertices.size(), 3u);
    EXPECT_EQ(r[0].vertices[2].x, row.expectedFirstX);
  }
}

TEST(StitchSlices, ResultsFollowTheOrderOfTheirFirstSlices) {
  test::ScopedSettings scope(1);
  std::vector<OffsetSlice> s = {slice(0, {{0, 0, 0}, {1, 0, 0}}), slice(1, {{5, 5, 0}, {6, 5, 0}}),
                                slice(2, {{1, 0, 0}, {2, 0, 0}})};
  PolylineList r = stitchSlices(s, false, 2, kJoin);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].vertices.size(), 3u);
  EXPECT_EQ(r[1].vertices[0].x, 5.0);
}

// A start piece cut at its own first vertex has one vertex, and a two-vertex
// chain whose ends meet closes down to one vertex: neither is a result.
TEST(StitchSlices, ResultsOfFewerThanTwoVerticesAreDropped) {
  test::ScopedSettings scope(1);
  EXPECT_TRUE(stitchSlices({slice(0, {{1, 1, 0}})}, false, 3, kJoin).empty());
  EXPECT_TRUE(stitchSlices({slice(0, {{1, 1, 0.3}, {1, 1 + 1e-6, 0}})}, true, 3, kJoin).empty());
  std::vector<OffsetSlice> s = {slice(0, {{0, 0, 0}, {1, 0, 0}}), slice(1, {{1, 0, 1}, {0, 0, 0}}),
                                slice(2, {{7, 7, 0}, {7, 7 + 1e-6, 0}})};
  PolylineList r = stitchSlices(s, true, 2, kJoin);
  ASSERT_EQ(r.size(), 1u);  // the circle of two vertices; the dot is dropped
  EXPECT_TRUE(r[0].closed);
  EXPECT_EQ(r[0].vertices.size(), 2u);
}

}  // namespace
}  // namespace polyarc
