// Stitching offset slices into result polylines by the nodes they start and
// end at.
#include "offset/stitching.h"

#include <cmath>

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "slice_fixture.h"

namespace polyarc {
namespace {

using test::makePolyline;

OffsetSlice slice(std::uint32_t from, std::uint32_t to, std::vector<BulgeVertex> v) {
  return test::sliceBetween(from, to, std::move(v));
}

TEST(StitchSlices, NoSliceNoResult) {
  test::ScopedSettings scope(1);
  EXPECT_TRUE(stitchSlices({}, true, true).empty());
}

TEST(StitchSlices, AWholeLoopClosesOnlyForClosedInput) {
  test::ScopedSettings scope(1);
  std::vector<OffsetSlice> one = {slice(0, 0, {{0, 0, 0}, {10, 0, 0.5}, {0, 0, 0}})};
  PolylineList closed = stitchSlices(one, true, true);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_TRUE(closed[0].closed);
  ASSERT_EQ(closed[0].vertices.size(), 2u);
  EXPECT_EQ(closed[0].vertices[1].bulge, 0.5);
  PolylineList open = stitchSlices(one, false, true);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_FALSE(open[0].closed);
  EXPECT_EQ(open[0].vertices.size(), 3u);
}

// Ends join by node id alone: ends at one point with different nodes stay
// apart, and slices given in any order chain from the open end.
TEST(StitchSlices, JoinsByNodeIdNotByNearbyEnds) {
  test::ScopedSettings scope(1);
  std::vector<OffsetSlice> apart = {slice(kOpenEnd, 1, {{0, 0, 0}, {10, 0, 0}}),
                                    slice(2, kOpenEnd, {{10, 0, 0}, {20, 0, 0}})};
  EXPECT_EQ(stitchSlices(apart, false, true).size(), 2u);
  std::vector<OffsetSlice> shuffled = {slice(2, kOpenEnd, {{20, 0, 0}, {30, 0, 0}}),
                                       slice(1, 2, {{10, 0, 0.25}, {20, 0, 0}}),
                                       slice(kOpenEnd, 1, {{0, 0, 0}, {10, 0, 0}})};
  PolylineList r = stitchSlices(shuffled, false, true);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].vertices.size(), 4u);
  EXPECT_EQ(r[0].vertices[0].x, 0.0);
  EXPECT_EQ(r[0].vertices[1].bulge, 0.25);
  EXPECT_EQ(r[0].vertices[3].x, 30.0);
}

// The bottom of a 10 x 10 square found twice: straight from node 0 to node
// 2 (the leftmost turn at node 0, which a chain takes), and through node 1 a
// little below it. The chain starts on the second way, at node 1, so it once
// came back to node 0, went on along the straight and stopped at node 2 with
// nothing left: two open chains. Two ways within the tolerance of each other
// are one stretch: the square closes along the straight and the other way
// goes. Ways apart by more than the tolerance both stay.
TEST(StitchSlices, OneStretchFoundTwiceBetweenTwoNodesIsKeptOnce) {
  test::ScopedSettings scope(1);
  for (const double dip : {1e-5, 1.0}) {
    SCOPED_TRACE(dip);
    std::vector<OffsetSlice> slices = {slice(1, 2, {{5, -dip, 0}, {10, 0, 0}}),
                                       slice(2, 0, {{10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}),
                                       slice(0, 1, {{0, 0, 0}, {5, -dip, 0}}), slice(0, 2, {{0, 0, 0}, {10, 0, 0}})};
    PolylineList r = stitchSlices(slices, true, true);
    double length = 0.0;
    for (const Polyline& p : r) length += test::testLength(p);
    if (dip < 1e-4) {
      ASSERT_EQ(r.size(), 1u);
      EXPECT_TRUE(r[0].closed);
      EXPECT_NEAR(test::testSignedArea(r[0]), 100.0, 1e-12);
      EXPECT_NEAR(length, 40.0, 1e-12);
    } else {
      double all = 0.0;
      for (const OffsetSlice& s : slices) all += test::testLength(s.polyline);
      EXPECT_NEAR(length, all, 1e-12);
    }
  }
}

// Two unit squares touching at the origin, both cut there; the first is cut
// at (1, 1) too, and its chain starts there, so on arrival at the origin two
// slices leave. Counter-clockwise results take the leftmost turn and stay two
// squares; the other turn makes one figure eight. (A chain that comes back to
// its own start node closes there.)
TEST(StitchSlices, AtATouchingPointTheTurnTowardsTheInsideWins) {
  test::ScopedSettings scope(1);
  std::vector<OffsetSlice> ccw = {slice(1, 0, {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}),
                                  slice(0, 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}),
                                  slice(0, 0, {{0, 0, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}, {0, 0, 0}})};
  PolylineList r = stitchSlices(ccw, true, true);
  ASSERT_EQ(r.size(), 2u);
  for (const Polyline& p : r) {
    EXPECT_TRUE(p.closed);
    EXPECT_NEAR(test::testSignedArea(p), 1.0, 1e-12);
  }
  PolylineList eight = stitchSlices(ccw, true, false);
  ASSERT_EQ(eight.size(), 1u);
  EXPECT_NEAR(test::testSignedArea(eight[0]), 2.0, 1e-12);
  // The clockwise mirror images take the rightmost turn.
  std::vector<OffsetSlice> cw = {slice(1, 0, {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}}),
                                 slice(0, 1, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}),
                                 slice(0, 0, {{0, 0, 0}, {0, -1, 0}, {-1, -1, 0}, {-1, 0, 0}, {0, 0, 0}})};
  PolylineList m = stitchSlices(cw, true, false);
  ASSERT_EQ(m.size(), 2u);
  for (const Polyline& p : m) EXPECT_NEAR(test::testSignedArea(p), -1.0, 1e-12);
}

TEST(StitchSlices, AChainOfAClosedInputThatCannotComeBackStaysOpen) {
  test::ScopedSettings scope(1);
  std::vector<OffsetSlice> s = {slice(0, 1, {{0, 0, 0}, {10, 0, 0}}), slice(1, 2, {{10, 0, 0}, {10, 10, 0}})};
  PolylineList r = stitchSlices(s, true, true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].closed);
  EXPECT_EQ(r[0].vertices.size(), 3u);
}

// Loops whose area is no more than the offset tolerance times their length
// have no width: a back-and-forth line and a dot are dropped, the same shapes
// given some width survive, at any scale with the tolerance scaled alike.
TEST(StitchSlices, SliverLoopsAndSingleVerticesAreDropped) {
  for (double scale : {1e-3, 1.0, 1e3}) {
    SCOPED_TRACE(scale);
    test::ScopedSettings scope(1, 1e-4 * scale);
    const double s = scale;
    EXPECT_TRUE(stitchSlices({slice(kOpenEnd, kOpenEnd, {{s, s, 0}})}, false, true).empty());
    std::vector<OffsetSlice> sliver = {slice(0, 1, {{0, 0, 0}, {s, 0, 0}}),
                                       slice(1, 0, {{s, 0, 0}, {0.5 * s, 0.5e-4 * s, 0}, {0, 0, 0}})};
    EXPECT_TRUE(stitchSlices(sliver, true, true).empty());
    std::vector<OffsetSlice> thin = {slice(0, 1, {{0, 0, 0}, {s, 0, 0}}),
                                     slice(1, 0, {{s, 0, 0}, {0.5 * s, 1e-2 * s, 0}, {0, 0, 0}})};
    PolylineList r = stitchSlices(thin, true, true);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].closed);
    EXPECT_EQ(r[0].vertices.size(), 3u);
  }
}

}  // namespace
}  // namespace polyarc

namespace polyarc {
namespace {

using test::makePolyline;

OffsetSlice piece(std::uint32_t from, std::uint32_t to, std::vector<BulgeVertex> v) {
  return test::sliceBetween(from, to, std::move(v));
}

// A square of side 10 cut into four sides, the third ending gap short of the
// fourth's start at another node: within eight tolerances the chain goes on
// across the gap and closes; farther it stays open, as a broken loop must.
TEST(StitchSlices, GapsOfAFewTolerancesAreBridgedAndWiderOnesAreNot) {
  for (double scale : {1e-3, 1.0, 1e3}) {
    SCOPED_TRACE(scale);
    const double tol = 1e-4 * scale;
    test::ScopedSettings scope(1, tol);
    const double s = 10 * scale;
    auto square = [&](double gap) {
      return std::vector<OffsetSlice>{piece(0, 1, {{0, 0, 0}, {s, 0, 0}}), piece(1, 2, {{s, 0, 0}, {s, s, 0}}),
                                      piece(2, 3, {{s, s, 0}, {gap, s, 0}}), piece(4, 0, {{0, s, 0}, {0, 0, 0}})};
    };
    PolylineList near = stitchSlices(square(3 * tol), true, true);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_TRUE(near[0].closed);
    EXPECT_NEAR(test::testSignedArea(near[0]), s * s, 1e-9 * s * s);
    PolylineList far = stitchSlices(square(20 * tol), true, true);
    ASSERT_EQ(far.size(), 1u);
    EXPECT_FALSE(far[0].closed);
  }
}

// A branch that ends where nothing leaves, beside one that goes on round the
// loop, is no part of it; a scrap shorter than 64 tolerances is no result.
TEST(StitchSlices, DeadBranchesAndScrapsAreDropped) {
  test::ScopedSettings scope(1, 1e-4);
  std::vector<OffsetSlice> s = {piece(0, 1, {{0, 0, 0}, {10, 0, 0}}), piece(1, 5, {{10, 0, 0}, {10, 0.01, 0}}),
                                piece(1, 2, {{10, 0, 0}, {10, 10, 0}}),
                                piece(2, 0, {{10, 10, 0}, {0, 10, 0}, {0, 0, 0}})};
  PolylineList r = stitchSlices(s, true, true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].closed);
  EXPECT_NEAR(test::testSignedArea(r[0]), 100.0, 1e-9);
  std::vector<OffsetSlice> open = {piece(kOpenEnd, 1, {{0, 0, 0}, {10, 0, 0}}),
                                   piece(7, 8, {{20, 0, 0}, {20.005, 0, 0}})};
  PolylineList o = stitchSlices(open, false, true);
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].vertices.size(), 2u);
}

}  // namespace
}  // namespace polyarc
