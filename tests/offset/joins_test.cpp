// Joins between consecutive raw offset segments, in both corner styles.
#include "offset/joins.h"

#include <cmath>

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"

namespace polyarc {
namespace {

using test::kTestPi;

// Starts a polyline with seg1's start, joins seg1 to seg2 and returns it.
Polyline joined(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, double distance) {
  Polyline p;
  addVertex(p, seg1.start);
  joinSegments(seg1, seg2, distance < 0, p);
  return p;
}

RawOffsetSegment line(Point2 a, Point2 b, double distance) {
  return offsetLineSegment(BulgeVertex{a.x, a.y, 0}, BulgeVertex{b.x, b.y, 0}, distance);
}

TEST(Joins, ConvexCornerGetsAQuarterArcOrASharpPoint) {
  // The corner (10, 0) of a counter-clockwise square, offset outwards.
  for (int options : {1, 0}) {
    SCOPED_TRACE(options);
    test::ScopedSettings scope(options);
    Polyline p = joined(line({0, 0}, {10, 0}, -1), line({10, 0}, {10, 10}, -1), -1);
    if (options == 1) {
      ASSERT_EQ(p.vertices.size(), 3u);
      EXPECT_NEAR(p.vertices[1].x, 10, 1e-12);
      EXPECT_NEAR(p.vertices[1].y, -1, 1e-12);
      EXPECT_NEAR(p.vertices[1].bulge, std::tan(kTestPi / 8), 1e-12);
      EXPECT_NEAR(p.vertices[2].x, 11, 1e-12);
      EXPECT_NEAR(p.vertices[2].y, 0, 1e-12);
      EXPECT_EQ(p.vertices[2].bulge, 0.0);
    } else {
      ASSERT_EQ(p.vertices.size(), 2u);
      EXPECT_NEAR(p.vertices[1].x, 11, 1e-12);
      EXPECT_NEAR(p.vertices[1].y, -1, 1e-12);
      EXPECT_EQ(p.vertices[1].bulge, 0.0);
    }
  }
}

TEST(Joins, ConcaveCornerMeetsAtTheCrossingInBothStyles) {
  for (int options : {1, 0}) {
    test::ScopedSettings scope(options);
    Polyline p = joined(line({0, 0}, {10, 0}, 1), line({10, 0}, {10, 10}, 1), 1);
    ASSERT_EQ(p.vertices.size(), 2u);
    EXPECT_NEAR(p.vertices[1].x, 9, 1e-12);
    EXPECT_NEAR(p.vertices[1].y, 1, 1e-12);
  }
}

TEST(Joins, CollinearContinuationEmitsOneVertex) {
  test::ScopedSettings scope(1);
  Polyline p = joined(line({0, 0}, {5, 0}, 1), line({5, 0}, {10, 0}, 1), 1);
  ASSERT_EQ(p.vertices.size(), 2u);
  EXPECT_NEAR(p.vertices[1].x, 5, 1e-12);
  EXPECT_NEAR(p.vertices[1].y, 1, 1e-12);
}

// A path that turns straight back: the moved sides run parallel and never
// meet, so a half circle round the vertex's far side bridges them (with
// sharp corners too); a straight bridge would pass through the vertex.
TEST(Joins, ReversalIsBridgedByAHalfCircleRoundTheSourceVertex) {
  for (int options : {1, 0}) {
    test::ScopedSettings scope(options);
    Polyline p = joined(line({0, 0}, {10, 0}, 1), line({10, 0}, {0, 0}, 1), 1);
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_NEAR(p.vertices[1].x, 10, 1e-12);
    EXPECT_NEAR(p.vertices[1].y, 1, 1e-12);
    EXPECT_NEAR(p.vertices[1].bulge, -1.0, 1e-12);  // clockwise through (11, 0)
    EXPECT_NEAR(p.vertices[2].x, 10, 1e-12);
    EXPECT_NEAR(p.vertices[2].y, -1, 1e-12);
  }
}

TEST(Joins, TangentLineIntoArcMeetsAtTheOffsetJoint) {
  test::ScopedSettings scope(1);
  // Line along y = 0 into a counter-clockwise half circle of radius 5
  // around (10, 5); offset inwards by 1.
  RawOffsetSegment seg1 = line({0, 0}, {10, 0}, 1);
  RawOffsetSegment seg2 = offsetArcSegment(BulgeVertex{10, 0, 1}, BulgeVertex{10, 10, 0}, 1);
  Polyline p = joined(seg1, seg2, 1);
  ASSERT_EQ(p.vertices.size(), 2u);
  EXPECT_NEAR(p.vertices[1].x, 10, 1e-6);
  EXPECT_NEAR(p.vertices[1].y, 1, 1e-6);
  EXPECT_NEAR(p.vertices[1].bulge, 1, 1e-6);
}

TEST(Joins, BridgingArcBulgeSignFollowsTheDistanceSign) {
  test::ScopedSettings scope(1);
  // Left and right turns, offset on the side that leaves a gap.
  struct Row {
    Point2 a, b, c;
    double distance;
    double sign;
  } rows[] = {
      {{0, 0}, {10, 0}, {10, 10}, -1, 1},   // left turn, gap on the right
      {{0, 0}, {10, 0}, {10, -10}, 1, -1},  // right turn, gap on the left
  };
  for (const Row& r : rows) {
    Polyline p = joined(line(r.a, r.b, r.distance), line(r.b, r.c, r.distance), r.distance);
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_NEAR(p.vertices[1].bulge, r.sign * std::tan(kTestPi / 8), 1e-12);
    EXPECT_NEAR(connectingArcBulge(r.b, position(p.vertices[1]), position(p.vertices[2]), r.distance < 0),
                p.vertices[1].bulge, 0.0);
  }
}

TEST(Joins, CollapsedArcNextToALineIsBridgedInBothStyles) {
  for (int options : {1, 0}) {
    test::ScopedSettings scope(options);
    RawOffsetSegment arc = offsetArcSegment(BulgeVertex{0, 0, 1}, BulgeVertex{2, 0, 0}, 1.5);
    ASSERT_TRUE(arc.arcCollapsed);
    RawOffsetSegment next = line({2, 0}, {2, -5}, 1.5);
    Polyline p = joined(arc, next, 1.5);
    ASSERT_EQ(p.vertices.size(), 3u);
    EXPECT_NEAR(p.vertices[1].x, arc.end.x, 1e-12);
    EXPECT_NEAR(p.vertices[1].y, arc.end.y, 1e-12);
    EXPECT_NE(p.vertices[1].bulge, 0.0);
    EXPECT_EQ(p.vertices[2].bulge, 0.0);
  }
}

// A collapsed arc is no side of a corner: a line or an arc next to one is
// joined as with round corners in both styles, where the sharp rule would
// extend the collapsed record to the neighbour's circle.
TEST(Joins, CollapsedArcNextToAnArcJoinsAsWithRoundCorners) {
  RawOffsetSegment collapsed = offsetArcSegment(BulgeVertex{0, 0, -1}, BulgeVertex{2, 0, 0}, -1.5);
  ASSERT_TRUE(collapsed.arcCollapsed);
  RawOffsetSegment arc = offsetArcSegment(BulgeVertex{2, 0, 0.3}, BulgeVertex{6, -1, 0}, -1.5);
  ASSERT_FALSE(arc.arcCollapsed);
  RawOffsetSegment before = offsetArcSegment(BulgeVertex{-4, 1, 0.3}, BulgeVertex{0, 0, 0}, -1.5);
  RawOffsetSegment after = offsetArcSegment(BulgeVertex{2, 0, -1}, BulgeVertex{4, 0, 0}, -1.5);
  ASSERT_TRUE(after.arcCollapsed);
  Polyline round[2];
  Polyline sharp[2];
  for (int options : {1, 0}) {
    test::ScopedSettings scope(options);
    (options == 1 ? round : sharp)[0] = joined(collapsed, arc, -1.5);
    (options == 1 ? round : sharp)[1] = joined(before, after, -1.5);
  }
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(sharp[k].vertices.size(), round[k].vertices.size());
    for (std::size_t i = 0; i < sharp[k].vertices.size(); ++i) {
      EXPECT_EQ(sharp[k].vertices[i].x, round[k].vertices[i].x);
      EXPECT_EQ(sharp[k].vertices[i].y, round[k].vertices[i].y);
      EXPECT_EQ(sharp[k].vertices[i].bulge, round[k].vertices[i].bulge);
    }
  }
}

TEST(Joins, ConnectingArcTakesTheShorterWay) {
  // From angle 0 to angle 3 pi / 2 around the origin: the shorter way is a
  // quarter turn.
  double b = connectingArcBulge(Point2{0, 0}, Point2{1, 0}, Point2{0, -1}, true);
  EXPECT_NEAR(b, std::tan(kTestPi / 8), 1e-12);
  EXPECT_NEAR(connectingArcBulge(Point2{0, 0}, Point2{1, 0}, Point2{0, -1}, false), -b, 0.0);
}

TEST(Joins, SweepingArcTakesTheWholeTurnInTheDistanceDirection) {
  const double deg = kTestPi / 180;
  Point2 c{0, 0};
  Point2 p{1, 0};
  // Counter-clockwise from 0 to 200 degrees for a negative distance; the
  // shorter way would be 160 degrees, on another circle.
  Point2 q{std::cos(200 * deg), std::sin(200 * deg)};
  EXPECT_NEAR(sweepingArcBulge(c, p, q, true), std::tan(50 * deg), 1e-12);
  EXPECT_NEAR(connectingArcBulge(c, p, q, true), std::tan(40 * deg), 1e-12);
  // Clockwise from 0 to 160 degrees (200 degrees of sweep) for a positive one.
  Point2 r{std::cos(160 * deg), std::sin(160 * deg)};
  EXPECT_NEAR(sweepingArcBulge(c, p, r, false), -std::tan(50 * deg), 1e-12);
  // Within a half turn, and for points at one angle, it is the shorter way.
  for (Point2 s : {Point2{0, 1}, Point2{-1, 0}, Point2{2, 0}}) {
    EXPECT_EQ(sweepingArcBulge(c, p, s, true), connectingArcBulge(c, p, s, true));
  }
  EXPECT_EQ(sweepingArcBulge(c, p, Point2{0, -1}, false), connectingArcBulge(c, p, Point2{0, -1}, false));
}

// Two arcs that cross 0.14 before the spike they end in: at the tip the
// sides are swapped, so the right offset's gap spans 182.6 degrees
// counter-clockwise. The bridge must be that arc, on the circle of radius
// |d| around the tip, not the 177.4-degree arc of the same bulge sign on
// another circle.
TEST(Joins, BridgeAroundASpikeOfCrossingArcsTakesTheLongWay) {
  test::ScopedSettings scope(1);
  const BulgeVertex a{1.9143342292531573, -2.3178689991236117, -0.39497069148346781};
  const BulgeVertex tip{4.8277643339922642, -2.9997796355263757, -0.27882986040785906};
  const BulgeVertex b{4.3269747658552191, 2.5000792866649748, 0};
  const double d = -0.060751514509320259;
  RawOffsetSegment seg1 = offsetArcSegment(a, tip, d);
  RawOffsetSegment seg2 = offsetArcSegment(tip, b, d);
  ASSERT_TRUE(sourcesCrossBesideTheirVertex(seg1, seg2));
  Polyline p = joined(seg1, seg2, d);
  ASSERT_EQ(p.vertices.size(), 3u);
  EXPECT_GT(p.vertices[1].bulge, 1.0);
  test::TestSegment bridge = test::describeSegment(p.vertices[1], p.vertices[2]);
  EXPECT_NEAR(bridge.centre.x, tip.x, 1e-9);
  EXPECT_NEAR(bridge.centre.y, tip.y, 1e-9);
  EXPECT_NEAR(bridge.radius, -d, 1e-9);
  EXPECT_NEAR(bridge.sweep, 182.64 * kTestPi / 180, 1e-3);
}

// At a spike whose arcs do not cross, the inward offsets overlap and the
// bridge between them is dropped by slicing; the long way round would put an
// arc on the outer side of the spike, which survives as a spurious piece.
// The bridge keeps the shorter way there.
TEST(Joins, BridgeOverAnOverlapKeepsTheShorterWay) {
  test::ScopedSettings scope(1);
  const BulgeVertex a{3.3993313401918064, -1.8062277841337195, -0.54653775030747054};
  const BulgeVertex tip{6.7595909256940461, 1.2253358615501948, 0.41043707197532064};
  const BulgeVertex b{2.6082425350220095, 2.8579506325776851, 0};
  const double d = 2.4984592390246689;
  RawOffsetSegment seg1 = offsetArcSegment(a, tip, d);
  RawOffsetSegment seg2 = offsetArcSegment(tip, b, d);
  ASSERT_FALSE(sourcesCrossBesideTheirVertex(seg1, seg2));
  Polyline p = joined(seg1, seg2, d);
  ASSERT_EQ(p.vertices.size(), 3u);
  EXPECT_EQ(p.vertices[1].bulge,
            connectingArcBulge(position(tip), position(p.vertices[1]), position(p.vertices[2]), false));
  EXPECT_GT(p.vertices[1].bulge, -1.0);
}

TEST(Joins, TwoArcsOfOneCircleContinueWithTheSecondBulge) {
  test::ScopedSettings scope(1);
  RawOffsetSegment seg1 = offsetArcSegment(BulgeVertex{-1, 0, 1}, BulgeVertex{1, 0, 1}, -1);
  RawOffsetSegment seg2 = offsetArcSegment(BulgeVertex{1, 0, 1}, BulgeVertex{-1, 0, 1}, -1);
  Polyline p = joined(seg1, seg2, -1);
  ASSERT_EQ(p.vertices.size(), 2u);
  EXPECT_NEAR(p.vertices[1].x, 2, 1e-12);
  EXPECT_EQ(p.vertices[1].bulge, 1.0);
}

TEST(Joins, MovedArcBulgeUnfoldsOnlyPastAHalfTurn) {
  test::ScopedSettings scope(1);
  const double deg = kTestPi / 180;
  // Agreeing signs: the plain tan(sweep / 4).
  EXPECT_DOUBLE_EQ(movedArcBulge(std::tan(40 * deg), 100 * deg, false), std::tan(25 * deg));
  // A 170-degree arc now sweeping 190 degrees, folded to -170.
  EXPECT_NEAR(movedArcBulge(std::tan(42.5 * deg), -170 * deg, true), std::tan(47.5 * deg), 1e-12);
  // A small arc whose end passed its start keeps its bulge, as does a tiny
  // wrong-signed sweep from rounding.
  EXPECT_EQ(movedArcBulge(0.1, -5 * deg, true), 0.1);
  EXPECT_EQ(movedArcBulge(0.9, -1e-12, true), 0.9);
  // Clockwise the same way round.
  EXPECT_NEAR(movedArcBulge(-std::tan(42.5 * deg), 170 * deg, true), -std::tan(47.5 * deg), 1e-12);
}

}  // namespace
}  // namespace polyarc
