// Stitching pieces into closed loops: closing rules, the join tolerance, the
// choice among candidates, and pieces consumed by chains that never close.
#include "combine/loop_stitching.h"

#include <gtest/gtest.h>

#include "../support/shapes.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

// An open piece of a loop.
Polyline piece(std::vector<BulgeVertex> vertices) { return test::makePolyline(false, std::move(vertices)); }

TEST(StitchLoops, ALensOfTwoArcPiecesClosesIntoTwoVertices) {
  const PolylineList pieces = {piece({{0, -1, 0.5}, {0, 1, 0}}), piece({{0, 1, 0.5}, {0, -1, 0}})};
  const PolylineList loops = stitchLoops(pieces, joinTolerance());
  ASSERT_EQ(loops.size(), 1u);
  const Polyline& lens = loops[0];
  EXPECT_TRUE(lens.closed);
  ASSERT_EQ(lens.vertices.size(), 2u);
  EXPECT_EQ(lens.vertices[0].y, -1.0);
  EXPECT_EQ(lens.vertices[0].bulge, 0.5);
  EXPECT_EQ(lens.vertices[1].y, 1.0);
  EXPECT_EQ(lens.vertices[1].bulge, 0.5);  // the join point takes the next piece's bulge
}

TEST(StitchLoops, APieceReturningToItsStartClosesOnlyWithThreeVertices) {
  const PolylineList triangle = {piece({{0, 0, 0}, {1, 0, 0}, {0, 1, 0.2}, {0, 0, 0}})};
  const PolylineList loops = stitchLoops(triangle, joinTolerance());
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(loops[0].vertices.size(), 3u);
  EXPECT_EQ(loops[0].vertices[2].bulge, 0.2);  // the closing segment's bulge
  EXPECT_TRUE(stitchLoops({piece({{0, 0, 1}, {0, 0, 0}})}, joinTolerance()).empty());
  EXPECT_TRUE(stitchLoops({}, joinTolerance()).empty());
}

TEST(StitchLoops, EndsJoinWithinTwiceTheToleranceOnEachAxisAndNoFarther) {
  const double tol = joinTolerance();
  for (double gap : {1.5, 2.5}) {
    SCOPED_TRACE(gap);
    const PolylineList pieces = {piece({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}),
                                 piece({{2 + gap * tol, 2, 0}, {0, 2, 0}, {0, 0, 0}})};
    const PolylineList loops = stitchLoops(pieces, tol);
    if (gap < 2) {
      ASSERT_EQ(loops.size(), 1u);
      EXPECT_EQ(loops[0].vertices.size(), 4u);
      EXPECT_EQ(loops[0].vertices[2].x, 2 + gap * tol);  // the join took the second piece's start
    } else {
      EXPECT_TRUE(loops.empty());  // neither chain closes
    }
  }
}

TEST(StitchLoops, LoopsComeInTheOrderOfThePiecesTheyStartFrom) {
  const PolylineList pieces = {piece({{10, 0, 0}, {11, 0, 0}, {11, 1, 0}}), piece({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}),
                               piece({{1, 1, 0}, {0, 1, 0}, {0, 0, 0}}), piece({{11, 1, 0}, {10, 1, 0}, {10, 0, 0}})};
  const PolylineList loops = stitchLoops(pieces, joinTolerance());
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_EQ(loops[0].vertices[0].x, 10.0);
  EXPECT_EQ(loops[1].vertices[0].x, 0.0);
}

TEST(StitchLoops, PiecesOfADiscardedChainAreNotTriedAgain) {
  // Piece 0 leads into piece 1, which goes nowhere; piece 2 would close with
  // piece 1 but it is already consumed.
  const PolylineList pieces = {piece({{0, 0, 0}, {1, 0, 0}}), piece({{1, 0, 0}, {1, 1, 0}, {5, 5, 0}}),
                               piece({{5, 5, 0}, {0, 3, 0}, {1, 0, 0}})};
  const PolylineList loops = stitchLoops(pieces, joinTolerance());
  EXPECT_TRUE(loops.empty());
}

TEST(StitchLoopsAlternating, AChainPrefersToSwitchBetweenPiecesOfBAndOfA) {
  // Two pieces start at (1,0): one of A (index 1) and one of B (index 2).
  // After B's piece 0 the chain takes A's piece even though B's comes first.
  const PolylineList pieces = {piece({{0, 0, 0}, {1, 0, 0}}), piece({{1, 0, 0}, {1, 1, 0}, {0, 0, 0}}),
                               piece({{1, 0, 0}, {1, -1, 0}, {0, 0, 0}})};
  const PolylineList plain = stitchLoops({pieces[0], pieces[2], pieces[1]}, joinTolerance());
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].vertices[2].y, -1.0);  // the first candidate
  const PolylineList alternating = stitchLoopsAlternating({pieces[0], pieces[2], pieces[1]}, joinTolerance(), 2);
  ASSERT_EQ(alternating.size(), 1u);
  EXPECT_EQ(alternating[0].vertices[2].y, 1.0);  // the piece of A
  // When the wanted group has no candidate the first one is taken.
  const PolylineList onlyB = stitchLoopsAlternating(pieces, joinTolerance(), 3);
  ASSERT_EQ(onlyB.size(), 1u);
  EXPECT_EQ(onlyB[0].vertices[2].y, 1.0);
}

TEST(StitchLoops, PiecesWithNonFiniteEndsNeverJoin) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const PolylineList pieces = {piece({{nan, 0, 0}, {1, 0, 0}}), piece({{1, 0, 0}, {inf, 0, 0}}), piece({}),
                               piece({{inf, 0, 0}, {nan, 0, 0}})};
  EXPECT_TRUE(stitchLoops(pieces, joinTolerance()).empty());
  EXPECT_TRUE(stitchLoopsAlternating(pieces, joinTolerance(), 1).empty());
}

}  // namespace
}  // namespace polyarc
