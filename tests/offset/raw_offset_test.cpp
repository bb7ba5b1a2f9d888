// Raw offset segments and their assembly into the raw offset polyline.
#include "offset/raw_offset.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "offset/offset.h"

namespace polyarc {
namespace {

using test::kTestPi;
using test::makePolyline;

void expectVertex(const BulgeVertex& v, double x, double y, double bulge) {
  EXPECT_NEAR(v.x, x, 1e-12);
  EXPECT_NEAR(v.y, y, 1e-12);
  EXPECT_NEAR(v.bulge, bulge, 1e-12);
}

TEST(RawOffset, OpenLineMovesToTheLeftForPositiveDistance) {
  test::ScopedSettings scope(1);
  Polyline line = makePolyline(false, {{0, 0, 0}, {10, 0, 0}});
  Polyline left = buildRawOffsetPolyline(line, 1);
  ASSERT_EQ(left.vertices.size(), 2u);
  EXPECT_FALSE(left.closed);
  expectVertex(left.vertices[0], 0, 1, 0);
  expectVertex(left.vertices[1], 10, 1, 0);
  Polyline right = buildRawOffsetPolyline(line, -1);
  ASSERT_EQ(right.vertices.size(), 2u);
  expectVertex(right.vertices[0], 0, -1, 0);
  expectVertex(right.vertices[1], 10, -1, 0);
}

TEST(RawOffset, SingleVertexGivesNothing) {
  test::ScopedSettings scope(1);
  Polyline one = makePolyline(false, {{1, 2, 0}});
  EXPECT_TRUE(buildRawOffsetPolyline(one, 1).vertices.empty());
  EXPECT_TRUE(offsetPolyline(one, 1, false).empty());
}

TEST(RawOffset, ArcShrunkToItsCentreCollapsesToAStraightRecord) {
  test::ScopedSettings scope(1);
  // Counter-clockwise semicircle of radius 1 around (1, 0).
  BulgeVertex s{0, 0, 1};
  BulgeVertex e{2, 0, 0};
  RawOffsetSegment seg = offsetArcSegment(s, e, 1);
  EXPECT_TRUE(seg.arcCollapsed);
  EXPECT_EQ(seg.start.bulge, 0.0);
  EXPECT_TRUE(buildRawOffsetPolyline(makePolyline(false, {s, e}), 1).vertices.empty());
}

TEST(RawOffset, ArcKeepsItsBulgeAndMovesTowardsOrAwayFromItsCentre) {
  test::ScopedSettings scope(1);
  struct Row {
    double bulge;
    double radius;
  } rows[] = {{1, 0.5}, {-1, 1.5}};  // counter-clockwise moves in, clockwise out
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bulge);
    RawOffsetSegment seg = offsetArcSegment(BulgeVertex{0, 0, row.bulge}, BulgeVertex{2, 0, 0}, 0.5);
    EXPECT_FALSE(seg.arcCollapsed);
    EXPECT_EQ(seg.start.bulge, row.bulge);
    EXPECT_NEAR(test::testDistance(position(seg.start), Point2{1, 0}), row.radius, 1e-12);
    EXPECT_NEAR(test::testDistance(position(seg.end), Point2{1, 0}), row.radius, 1e-12);
    EXPECT_EQ(seg.sourceVertex.x, 2.0);
  }
}

TEST(RawOffset, DistanceZeroReproducesTheInput) {
  test::ScopedSettings scope(1);
  Polyline input = makePolyline(true, {{0, 0, 0}, {10, 0, 0.3}, {10, 10, -0.5}, {0, 10, 0}});
  Polyline raw = buildRawOffsetPolyline(input, 0);
  ASSERT_EQ(raw.vertices.size(), input.vertices.size());
  EXPECT_TRUE(raw.closed);
  for (std::size_t i = 0; i < raw.vertices.size(); ++i) {
    const BulgeVertex& v = input.vertices[i];
    expectVertex(raw.vertices[i], v.x, v.y, v.bulge);
  }
}

TEST(RawOffset, ClosedSquareOutwardHasEightVerticesWithQuarterArcs) {
  test::ScopedSettings scope(1);
  Polyline square = makePolyline(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  Polyline raw = buildRawOffsetPolyline(square, -1);
  ASSERT_EQ(raw.vertices.size(), 8u);
  EXPECT_TRUE(raw.closed);
  const double q = std::tan(kTestPi / 8);
  // The closing join placed vertex 0 where the first side now starts.
  expectVertex(raw.vertices[0], 0, -1, 0);
  expectVertex(raw.vertices[1], 10, -1, q);
  expectVertex(raw.vertices[2], 11, 0, 0);
  expectVertex(raw.vertices[7], -1, 0, q);
}

// A repeated vertex used to put a straight notch into the corner; its
// zero-length segment now makes no record and the corner is one quarter arc.
TEST(RawOffset, RepeatedVertexLeavesNoNotch) {
  test::ScopedSettings scope(1);
  Polyline plain = makePolyline(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  Polyline repeated = makePolyline(true, {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  EXPECT_EQ(computeRawOffsetSegments(repeated, -1).size(), 4u);
  Polyline a = buildRawOffsetPolyline(plain, -1);
  Polyline b = buildRawOffsetPolyline(repeated, -1);
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  for (std::size_t i = 0; i < a.vertices.size(); ++i) {
    expectVertex(b.vertices[i], a.vertices[i].x, a.vertices[i].y, a.vertices[i].bulge);
  }
  // Both slicing paths keep the whole outline.
  for (bool dual : {false, true}) {
    PolylineList results = offsetPolyline(repeated, -1, dual);
    ASSERT_EQ(results.size(), 1u) << dual;
    EXPECT_NEAR(std::abs(test::testSignedArea(results[0])), 100 + 40 + kTestPi, 1e-9);
  }
}

TEST(RawOffset, AllSegmentsOfZeroLengthGiveAnEmptyOffset) {
  test::ScopedSettings scope(1);
  Polyline dots = makePolyline(true, {{3, 3, 0.5}, {3, 3, 0}, {3, 3, 0}});
  EXPECT_TRUE(computeRawOffsetSegments(dots, 1).empty());
  EXPECT_TRUE(buildRawOffsetPolyline(dots, 1).vertices.empty());
  EXPECT_TRUE(offsetPolyline(dots, 1, false).empty());
  EXPECT_TRUE(offsetPolyline(dots, 1, true).empty());
}

TEST(RawOffset, TinySegmentIsStillMovedAlongItsOwnNormal) {
  test::ScopedSettings scope(1);
  RawOffsetSegment seg = offsetLineSegment(BulgeVertex{0, 0, 0}, BulgeVertex{0, 1e-9, 0}, 1);
  EXPECT_NEAR(seg.start.x, -1, 1e-12);
  EXPECT_NEAR(seg.end.x, -1, 1e-12);
}

TEST(RawOffset, ClosingJoinFirstVertexIsNotRepeated) {
  test::ScopedSettings scope(1);
  Polyline square = makePolyline(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  Polyline raw = buildRawOffsetPolyline(square, 1);
  ASSERT_EQ(raw.vertices.size(), 4u);
  expectVertex(raw.vertices[0], 1, 1, 0);
  expectVertex(raw.vertices[3], 1, 9, 0);
}

// A sharp corner that extends a 170-degree arc by 20 degrees: the folded
// sweep is -170 degrees, and keeping the old bulge on the new chord would put
// the arc on another circle. The arc must stay on the offset circle.
TEST(RawOffset, SharpCornerExtendsAnArcPastAHalfTurn) {
  test::ScopedSettings scope(0);
  const double deg = kTestPi / 180;
  Point2 a{5 * std::cos(170 * deg), 5 * std::sin(170 * deg)};  // arc end, radius 5 around the origin
  Point2 p{6 * std::cos(190 * deg), 6 * std::sin(190 * deg)};  // where the offset line must meet radius 6
  // The path turns left by about 134 degrees at a, along a line whose offset
  // to the right by 1 runs back through p (the line at distance 1 from a
  // through p that enters the offset circle there).
  Point2 w{p.x - a.x, p.y - a.y};
  double theta = std::atan2(w.y, w.x) - kTestPi - std::asin(1 / std::hypot(w.x, w.y));
  Point2 lineEnd{a.x + 10 * std::cos(theta), a.y + 10 * std::sin(theta)};
  Polyline input = makePolyline(false, {{5, 0, std::tan(170 * deg / 4)}, {a.x, a.y, 0}, {lineEnd.x, lineEnd.y, 0}});
  Polyline raw = buildRawOffsetPolyline(input, -1);
  ASSERT_EQ(raw.vertices.size(), 3u);
  EXPECT_NEAR(raw.vertices[1].x, p.x, 1e-9);
  EXPECT_NEAR(raw.vertices[1].y, p.y, 1e-9);
  EXPECT_NEAR(raw.vertices[0].bulge, std::tan(190 * deg / 4), 1e-9);
  test::TestSegment arc = test::describeSegment(raw.vertices[0], raw.vertices[1]);
  EXPECT_NEAR(arc.centre.x, 0, 1e-9);
  EXPECT_NEAR(arc.centre.y, 0, 1e-9);
  EXPECT_NEAR(arc.radius, 6, 1e-9);
}

// The closing join of a closed raw offset moves vertex 0 back along the
// same arc: the 170-degree arc, already extended to 190 degrees at its end,
// now also starts 8 degrees early and sweeps 198 degrees.
TEST(RawOffset, ClosingJoinMovesAnArcStartPastAHalfTurn) {
  test::ScopedSettings scope(0);
  const double deg = kTestPi / 180;
  Point2 a{5 * std::cos(170 * deg), 5 * std::sin(170 * deg)};
  Point2 p{6 * std::cos(190 * deg), 6 * std::sin(190 * deg)};
  Point2 w{p.x - a.x, p.y - a.y};
  double theta = std::atan2(w.y, w.x) - kTestPi - std::asin(1 / std::hypot(w.x, w.y));
  Point2 lineEnd{a.x + 10 * std::cos(theta), a.y + 10 * std::sin(theta)};
  // The closing line arrives at (5, 0) along a line whose offset to the right
  // by 1 passes through q, 8 degrees before the arc's start on radius 6.
  Point2 q{6 * std::cos(-8 * deg), 6 * std::sin(-8 * deg)};
  Point2 wq{q.x - 5, q.y};
  double phi = std::atan2(wq.y, wq.x) + std::asin(1 / std::hypot(wq.x, wq.y));
  Point2 x{5 - 10 * std::cos(phi), -10 * std::sin(phi)};
  Polyline input =
      makePolyline(true, {{5, 0, std::tan(170 * deg / 4)}, {a.x, a.y, 0}, {lineEnd.x, lineEnd.y, 0}, {x.x, x.y, 0}});
  Polyline raw = buildRawOffsetPolyline(input, -1);
  ASSERT_GE(raw.vertices.size(), 3u);
  EXPECT_NEAR(raw.vertices[0].x, q.x, 1e-9);
  EXPECT_NEAR(raw.vertices[0].y, q.y, 1e-9);
  EXPECT_NEAR(raw.vertices[1].x, p.x, 1e-9);
  EXPECT_NEAR(raw.vertices[1].y, p.y, 1e-9);
  EXPECT_NEAR(raw.vertices[0].bulge, std::tan(198 * deg / 4), 1e-9);
  test::TestSegment arc = test::describeSegment(raw.vertices[0], raw.vertices[1]);
  EXPECT_NEAR(arc.centre.x, 0, 1e-9);
  EXPECT_NEAR(arc.centre.y, 0, 1e-9);
  EXPECT_NEAR(arc.radius, 6, 1e-9);
}

// The ordinary case of the same rule: an arc ended at a point within a half
// turn keeps the plain folded sweep.
TEST(RawOffset, TangentArcLineJointKeepsThePlainSweep) {
  test::ScopedSettings scope(0);
  // Quarter arc of radius 5 around the origin from (5, 0) to (0, 5), then a
  // tangent line on to (-5, 5); offset inwards.
  Polyline input = makePolyline(false, {{5, 0, std::tan(kTestPi / 8)}, {0, 5, 0}, {-5, 5, 0}});
  Polyline raw = buildRawOffsetPolyline(input, 1);
  ASSERT_EQ(raw.vertices.size(), 3u);
  test::TestSegment arc = test::describeSegment(raw.vertices[0], raw.vertices[1]);
  EXPECT_NEAR(arc.radius, 4, 1e-9);
  EXPECT_NEAR(arc.centre.x, 0, 1e-9);
  EXPECT_NEAR(arc.centre.y, 0, 1e-9);
  EXPECT_NEAR(raw.vertices[1].y, 4, 1e-9);
  EXPECT_NEAR(raw.vertices[0].bulge, std::tan(kTestPi / 8), 1e-9);
}

// A ring of n vertices about the origin, radius 100 give or take 0.4, of
// lines and arcs bulging both ways, every seventh vertex followed by a copy
// of itself moved by far less than the point tolerance (there the joins put
// their point on the last vertex instead of adding one).
Polyline wavyRing(int n, bool closed) {
  Polyline p;
  p.closed = closed;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * kTestPi * k / n;
    const double r = 100.0 + (k % 3 == 0 ? 0.4 : 0.0);
    const double bulge = k % 4 == 1 ? 0.3 : (k % 4 == 3 ? -0.6 : 0.0);
    if (k % 7 == 0) {
      p.vertices.push_back(BulgeVertex{r * std::cos(a), r * std::sin(a), 0.0});
      p.vertices.push_back(BulgeVertex{r * std::cos(a) + 1e-13, r * std::sin(a), bulge});
    } else {
      p.vertices.push_back(BulgeVertex{r * std::cos(a), r * std::sin(a), bulge});
    }
  }
  return p;
}

// Empty arrays may have null data, which memcmp must not be given.
bool sameBytes(const void* a, const void* b, std::size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; }

// Long raw offsets are joined in chunks on several threads: the vertices and
// kites are the one-thread ones to the bit, through round and sharp corners,
// arcs that collapse past their centre and joins that put their point on the
// last vertex.
TEST(RawOffset, ChunkedJoinsGiveTheOneThreadRawOffset) {
  struct Row {
    const char* name;
    bool closed;
    int options;
    double distance;
    double miterLimit;
  };
  const Row rows[] = {
      {"closed round outward", true, 1, -0.3, 0.0},
      {"closed round inward, arcs collapse", true, 1, 0.3, 0.0},
      {"closed sharp, miter limit", true, 0, -0.2, 2.0},
      {"open sharp", false, 0, 0.05, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Polyline input = wavyRing(20000, row.closed);
    test::ScopedSettings scope(row.options);
    std::vector<MiterKite> kites1;
    const Polyline serial = buildRawOffsetPolyline(input, row.distance, &kites1, row.miterLimit);
    ASSERT_GT(serial.vertices.size(), input.vertices.size() / 2);
    for (unsigned threads : {2u, 8u}) {
      currentSettings.threads = threads;
      std::vector<MiterKite> kites;
      const Polyline chunked = buildRawOffsetPolyline(input, row.distance, &kites, row.miterLimit);
      currentSettings.threads = 1;
      EXPECT_EQ(chunked.closed, serial.closed);
      ASSERT_EQ(chunked.vertices.size(), serial.vertices.size()) << threads << " threads";
      EXPECT_TRUE(
          sameBytes(chunked.vertices.data(), serial.vertices.data(), serial.vertices.size() * sizeof(BulgeVertex)));
      ASSERT_EQ(kites.size(), kites1.size());
      EXPECT_TRUE(sameBytes(kites.data(), kites1.data(), kites1.size() * sizeof(MiterKite)));
    }
  }
}

}  // namespace
}  // namespace polyarc
