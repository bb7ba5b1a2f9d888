// Tests of the vertex operations: strict tolerant comparison of positions, the
// straight-segment test, appending with and without merging, and the segment
// count of open and closed polylines.
#include "geometry/polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace polyarc {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row is run through five calls that must all give the same answer: points in both orders, two
// vertices, and a vertex mixed with a point on either side.
struct EqualCase {
  const char* name;
  Point2 a;
  Point2 b;
  double eps;
  bool equal;
};

TEST(NearlyEqual, StrictOnBothAxesAndNeverForNaNOrZeroTolerance) {
  // The tie rows use 0.5 because it is exact in binary: 0.5 - 0 equals eps to the last bit, so
  // they tell < from <=. A decimal such as 0.1 could round to either side of the tie.
  const EqualCase cases[] = {
      {"identical", {1, 2}, {1, 2}, 1e-5, true},
      {"difference exactly eps in x is not equal", {0, 0}, {0.5, 0}, 0.5, false},
      {"difference exactly eps in y is not equal", {0, 0}, {0, 0.5}, 0.5, false},
      {"just below eps on both axes", {0, 0}, {0.4999, -0.4999}, 0.5, true},
      {"close in x, far in y", {0, 0}, {0, 1}, 0.5, false},
      {"eps zero, identical points", {3, 3}, {3, 3}, 0.0, false},
      {"negative eps", {3, 3}, {3, 3}, -1.0, false},
      {"NaN coordinate", {kNaN, 0}, {kNaN, 0}, 1.0, false},
      {"NaN eps", {0, 0}, {0, 0}, kNaN, false},
      {"infinite coordinates", {kInf, 0}, {kInf, 0}, 1.0, false},  // inf - inf is NaN
      {"infinite eps", {0, 0}, {1e300, -1e300}, kInf, true},
  };
  for (const EqualCase& c : cases) {
    // The expectations below do not stop the loop, so the trace is what ties a failure to its row.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nearlyEqual(c.a, c.b, c.eps), c.equal);
    EXPECT_EQ(nearlyEqual(c.b, c.a, c.eps), c.equal);
    BulgeVertex va{c.a.x, c.a.y, 7.0};
    BulgeVertex vb{c.b.x, c.b.y, -7.0};
    EXPECT_EQ(nearlyEqual(va, vb, c.eps), c.equal);  // the bulge plays no part
    EXPECT_EQ(nearlyEqual(va, c.b, c.eps), c.equal);
    EXPECT_EQ(nearlyEqual(c.a, vb, c.eps), c.equal);
  }
}

TEST(IsLineSegment, BulgeEqualToTheToleranceIsAnArc) {
  const double eps = 1e-5;
  EXPECT_FALSE(isLineSegment({0, 0, eps}, eps));
  EXPECT_FALSE(isLineSegment({0, 0, -eps}, eps));
  // nextafter towards 0 gives the largest double below eps, so together with the lines above it
  // pins the switch from line to arc to a single rounding step.
  EXPECT_TRUE(isLineSegment({0, 0, std::nextafter(eps, 0.0)}, eps));
  EXPECT_TRUE(isLineSegment({0, 0, -std::nextafter(eps, 0.0)}, eps));
  EXPECT_TRUE(isLineSegment({0, 0, 0.0}, eps));
  EXPECT_FALSE(isLineSegment({0, 0, 0.0}, 0.0));  // strict: nothing is below 0
  // Each ordered comparison with NaN is false, so a NaN bulge is never below the tolerance and
  // counts as an arc.
  EXPECT_FALSE(isLineSegment({0, 0, kNaN}, eps));
}

TEST(AddOrReplaceVertex, MergesOnlyWithinToleranceKeepingTheEarlierPosition) {
  Polyline p;
  addOrReplaceVertex(p, {1, 1, 0.5}, 0.1);
  // The size checks are ASSERTs because the indexing after them would run out of bounds if the
  // vertex were missing.
  ASSERT_EQ(p.vertices.size(), 1u);  // an empty polyline always appends
  EXPECT_EQ(p.vertices[0].bulge, 0.5);

  addOrReplaceVertex(p, {1.05, 0.95, -0.25}, 0.1);
  ASSERT_EQ(p.vertices.size(), 1u);
  EXPECT_EQ(p.vertices[0].x, 1.0);  // the earlier position survives
  EXPECT_EQ(p.vertices[0].y, 1.0);
  EXPECT_EQ(p.vertices[0].bulge, -0.25);  // the later bulge wins

  addOrReplaceVertex(p, {1.0, 1.2, 0.0}, 0.1);  // farther than eps in y only
  ASSERT_EQ(p.vertices.size(), 2u);
  EXPECT_EQ(p.vertices[1].y, 1.2);

  // The last vertex is now (1.0, 1.2), so the gap is exactly 0.5 in x and 0 in y; 0.5 < 0.5 fails
  // and nothing merges.
  addOrReplaceVertex(p, {1.5, 1.2, 0.0}, 0.5);  // exactly eps away in x: appended
  ASSERT_EQ(p.vertices.size(), 3u);

  addOrReplaceVertex(p, {1.5, 1.2, 0.3}, 0.0);  // eps 0 never merges
  ASSERT_EQ(p.vertices.size(), 4u);
  // The vertex at the same position keeps its bulge 0.0, which shows that 0.3 went to the new
  // entry.
  EXPECT_EQ(p.vertices[2].bulge, 0.0);
}

TEST(AddVertex, AlwaysAppendsEvenOnTopOfTheLastVertex) {
  Polyline p;
  addVertex(p, 1, 2, 0.5);
  addVertex(p, BulgeVertex{1, 2, -0.5});
  ASSERT_EQ(p.vertices.size(), 2u);
  EXPECT_EQ(p.vertices[1].bulge, -0.5);
}

TEST(SegmentCount, ClosedPolylinesCountTheClosingSegment) {
  Polyline p;
  // Zero vertices must give 0; taking 1 from an unsigned size would wrap round here.
  EXPECT_EQ(segmentCount(p), 0u);
  p.vertices = {{0, 0, 0}};
  EXPECT_EQ(segmentCount(p), 0u);
  p.closed = true;
  // A lone closed vertex still has a closing segment, from itself to itself.
  EXPECT_EQ(segmentCount(p), 1u);
  p.vertices = {{0, 0, 1}, {2, 0, 1}};
  EXPECT_EQ(segmentCount(p), 2u);  // there and back
  p.closed = false;
  EXPECT_EQ(segmentCount(p), 1u);
}

TEST(PolylineValue, LastBulgeOfAnOpenPolylineSurvivesCopyAndMove) {
  Polyline p;
  // The last bulge shapes no segment while the polyline is open, yet it is data that has to be
  // kept.
  p.vertices = {{0, 0, 0}, {1, 0, 0.75}};
  Polyline copy = p;
  EXPECT_EQ(copy.vertices.back().bulge, 0.75);
  Polyline moved = std::move(copy);
  EXPECT_EQ(moved.vertices.back().bulge, 0.75);
  // 3 * 3 + 4 * 4 is exact in doubles, so plain equality is enough.
  EXPECT_EQ(distanceSquared({1, 2}, {4, 6}), 25.0);
}

}  // namespace
}  // namespace polyarc
