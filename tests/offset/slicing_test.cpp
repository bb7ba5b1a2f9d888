// Slicing a closed raw offset at its self-intersections and the two distance
// tests behind it.
#include "offset/slicing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "geometry/cut_order.h"
#include "geometry/segment.h"
#include "geometry/spatial_index.h"
#include "slice_fixture.h"

namespace polyarc {
namespace {

using test::makePolyline;

Polyline farSquare() { return test::square(100, 100, 10); }

using test::figureEight;

TEST(PointClearOfSource, ExactlyAtTheReducedDistanceIsNotClear) {
  test::ScopedSettings scope(1);
  Polyline source = makePolyline(false, {{0, 0, 0}, {10, 0, 0}});
  SpatialIndex index = buildSegmentIndex(source);
  std::vector<std::uint32_t> stack;
  // |distance| - tolerance = 0.75, exactly representable.
  EXPECT_FALSE(pointClearOfSource(index, source, Point2{5, 0.75}, 1, 0.25, stack));
  EXPECT_TRUE(pointClearOfSource(index, source, Point2{5, 0.75 + 1e-12}, 1, 0.25, stack));
  EXPECT_TRUE(pointClearOfSource(index, source, Point2{5, -0.8}, -1, 0.25, stack));
  // Nothing near: clear.
  EXPECT_TRUE(pointClearOfSource(index, source, Point2{50, 50}, 1, 0.25, stack));
  // A NaN point's query box overlaps nothing, so it passes; it must not hang.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(pointClearOfSource(index, source, Point2{nan, 0}, 1, 0.25, stack));
}

TEST(PointClearOfSource, MeasuresArcsExactly) {
  test::ScopedSettings scope(1);
  // The counter-clockwise 270-degree unit arc from (1, 0) to (0, -1).
  Polyline source = makePolyline(false, {{1, 0, std::tan(3 * test::kTestPi / 8)}, {0, -1, 0}});
  SpatialIndex index = buildSegmentIndex(source);
  std::vector<std::uint32_t> stack;
  // (0.6, 0.6) lies 1 - 0.6 sqrt 2 = 0.151 from the arc, 45 degrees along it.
  EXPECT_FALSE(pointClearOfSource(index, source, Point2{0.6, 0.6}, 0.2, 1e-4, stack));
  EXPECT_TRUE(pointClearOfSource(index, source, Point2{0.6, 0.6}, 0.15, 1e-4, stack));
}

TEST(SegmentCrossesSource, TouchingCounts) {
  test::ScopedSettings scope(1);
  Polyline source = makePolyline(false, {{0, 0, 0}, {10, 0, 0}});
  SpatialIndex index = buildSegmentIndex(source);
  std::vector<std::uint32_t> stack;
  EXPECT_TRUE(segmentCrossesSource(index, source, BulgeVertex{5, -1, 0}, BulgeVertex{5, 1, 0}, stack));
  EXPECT_TRUE(segmentCrossesSource(index, source, BulgeVertex{5, 0, 0}, BulgeVertex{5, 1, 0}, stack));
  EXPECT_FALSE(segmentCrossesSource(index, source, BulgeVertex{5, 0.5, 0}, BulgeVertex{5, 1, 0}, stack));
  // An arc bulging down to the source: the semicircle from (4, 1) to (6, 1)
  // through (5, 0).
  EXPECT_TRUE(segmentCrossesSource(index, source, BulgeVertex{4, 1, 1}, BulgeVertex{6, 1, 0}, stack));
  EXPECT_FALSE(segmentCrossesSource(index, source, BulgeVertex{4, 1, -1}, BulgeVertex{6, 1, 0}, stack));
}

TEST(SliceAtIntersections, TooFewRawVerticesGiveNoSlice) {
  test::ScopedSettings scope(1);
  Polyline source = farSquare();
  EXPECT_TRUE(sliceAtIntersections(source, Polyline{true, {}}, 1).empty());
  EXPECT_TRUE(sliceAtIntersections(source, makePolyline(true, {{0, 0, 0}}), 1).empty());
}

// Nothing cuts the raw offset, so it lies wholly inside or outside the
// distance: vertex 0 and the middle of its middle segment decide.
TEST(SliceAtIntersections, UncutRawOffsetIsOneSliceDecidedByPointsInsideIt) {
  test::ScopedSettings scope(1);
  Polyline raw = makePolyline(true, {{0, 0, 0.2}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  std::vector<OffsetSlice> slices = sliceAtIntersections(farSquare(), raw, 1);
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].startIndex, -1);
  EXPECT_EQ(slices[0].startNode, slices[0].endNode);
  EXPECT_NE(slices[0].startNode, kOpenEnd);
  EXPECT_FALSE(slices[0].polyline.closed);
  ASSERT_EQ(slices[0].polyline.vertices.size(), 5u);
  EXPECT_EQ(slices[0].polyline.vertices[4].x, 0.0);
  EXPECT_EQ(slices[0].polyline.vertices[4].bulge, 0.0);
  EXPECT_EQ(slices[0].polyline.vertices[0].bulge, 0.2);
  // Vertex 0, or the middle of segment 1, within the distance: nothing.
  Polyline near = makePolyline(true, {{0, 0, 0}, {-10, 0, 0}, {-10, -10, 0}});
  EXPECT_TRUE(sliceAtIntersections(makePolyline(false, {{0, 0.5, 0}, {1, 0.5, 0}}), near, 1).empty());
  EXPECT_TRUE(sliceAtIntersections(makePolyline(false, {{-10.5, -5, 0}, {-10.5, -4, 0}}), near, 1).empty());
  EXPECT_EQ(sliceAtIntersections(makePolyline(false, {{-20, -20, 0}, {-19, -20, 0}}), near, 1).size(), 1u);
}

TEST(SliceAtIntersections, CrossingCutsBothSegmentsIntoTwoLoops) {
  test::ScopedSettings scope(1);
  std::vector<OffsetSlice> slices = sliceAtIntersections(farSquare(), figureEight(1), 1);
  ASSERT_EQ(slices.size(), 2u);
  // Each walks from the cut on its segment to the cut on the other one.
  EXPECT_EQ(slices[0].startIndex, 0);
  EXPECT_EQ(slices[1].startIndex, 2);
  for (const OffsetSlice& s : slices) {
    ASSERT_EQ(s.polyline.vertices.size(), 4u);
    EXPECT_NEAR(s.polyline.vertices.front().x, 1, 1e-12);
    EXPECT_NEAR(s.polyline.vertices.back().x, 1, 1e-12);
    EXPECT_NEAR(test::testLength(s.polyline), 2 + 2 * std::sqrt(2.0), 1e-12);
  }
}

// A loop is dropped when its area is at most the tolerance times its length,
// whatever the scale: the rule has no length of its own. The lobes of a long
// thin figure eight (length 1e4 tol, width 2w) have area 1e4 tol w and length
// about 2e4 tol.
TEST(SliceAtIntersections, SliverLoopsAreDroppedRelativeToTheTolerance) {
  for (double tol : {1e-4, 1e-1, 10.0}) {
    SCOPED_TRACE(tol);
    test::ScopedSettings scope(1, tol);
    const double l = 1e4 * tol;
    Polyline source = makePolyline(true, {{100 * l, 100 * l, 0}, {110 * l, 100 * l, 0}, {110 * l, 110 * l, 0}});
    auto thinEight = [&](double w) {
      return makePolyline(true, {{0, 0, 0}, {2 * l, 2 * w, 0}, {2 * l, 0, 0}, {0, 2 * w, 0}});
    };
    EXPECT_TRUE(sliceAtIntersections(source, thinEight(tol), l).empty());
    EXPECT_EQ(sliceAtIntersections(source, thinEight(4 * tol), l).size(), 2u);
  }
}

TEST(SliceAtIntersections, PiecesCloseToTheSourceAreDropped) {
  test::ScopedSettings scope(1);
  // A source triangle reaching into the right loop of the figure eight.
  Polyline source = makePolyline(true, {{1.95, 0.5, 0}, {1.95, 1.5, 0}, {50, 1, 0}});
  std::vector<OffsetSlice> slices = sliceAtIntersections(source, figureEight(1), 0.1);
  ASSERT_EQ(slices.size(), 1u);
  for (const BulgeVertex& v : slices[0].polyline.vertices) EXPECT_LT(v.x, 1 + 1e-12);
}

TEST(CutPoints, SortBySegmentThenDistanceWithNanLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<CutPoint> cuts = {{2, 1.0, {1, 0}, {1, 0}}, {1, nan, {2, 0}, {2, 0}},  {1, 0.5, {3, 0}, {3, 0}},
                                {2, 1.0, {4, 0}, {4, 0}}, {1, 0.25, {5, 0}, {5, 0}}, {0, 9, {6, 0}, {6, 0}}};
  sortCutPoints(cuts);
  double xs[] = {6, 5, 3, 2, 1, 4};  // equal keys keep their order
  for (std::size_t i = 0; i < cuts.size(); ++i) EXPECT_EQ(cuts[i].point.x, xs[i]) << i;
  EXPECT_EQ(firstCutOf(cuts, 1), 1u);
  EXPECT_EQ(firstCutOf(cuts, 2), 4u);
  EXPECT_EQ(firstCutOf(cuts, 3), cuts.size());
}

// Past the point opposite its start, the chord distance along an arc of more
// than a half turn shrinks again: cuts at 60, 200 and 280 degrees on a
// 300-degree arc would come out as 60, 280, 200 by chord distance.
TEST(CutPoints, FollowAnArcOfMoreThanAHalfTurnInItsTurningDirection) {
  test::ScopedSettings scope(1);
  const double deg = kPi / 180.0;
  Polyline raw = makePolyline(false, {{1, 0, std::tan(75 * deg)}, {std::cos(300 * deg), std::sin(300 * deg), 0}});
  std::vector<CutPoint> cuts;
  for (double a : {280.0, 60.0, 200.0}) addCutPoint(cuts, raw, 0, Point2{std::cos(a * deg), std::sin(a * deg)});
  sortCutPoints(cuts);
  const double expected[] = {60, 200, 280};
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    EXPECT_NEAR(cuts[i].point.x, std::cos(expected[i] * deg), 1e-12) << i;
    EXPECT_NEAR(cuts[i].point.y, std::sin(expected[i] * deg), 1e-12) << i;
  }
}

// A cut on a line that repeats the last cut at its place (the one it would
// follow in sorted order) goes; one after a different cut at the same place,
// or on an arc, stays.
TEST(CutPoints, ACopyOfTheLastCutAtItsPlaceOnALineIsDropped) {
  test::ScopedSettings scope(1);
  // A line along y = 0, a half circle up to y = 2, a line back.
  Polyline raw = makePolyline(false, {{0, 0, 0}, {10, 0, 1}, {10, 2, 0}, {0, 2, 0}});
  std::vector<CutPoint> cuts;
  addCutPoint(cuts, raw, 0, Point2{5, 0});
  LastCuts last = lastCutsOfLines(raw, cuts);
  struct Step {
    std::uint32_t segment;
    Point2 p;
    bool kept;
  };
  const Step steps[] = {
      {0, {5, 0}, false},                                                               // a copy of the first cut
      {0, {5, 1e-9}, true},                                                             // the same place, another point
      {0, {5, 0}, true},                                                                // no longer the last cut there
      {0, {5, 0}, false},   {0, {6, 0}, true}, {0, {6, 0}, false}, {1, {11, 1}, true},  // on the arc
      {1, {11, 1}, true},   {2, {3, 2}, true}, {2, {3, 2}, false},
  };
  for (const Step& s : steps) {
    const std::size_t before = cuts.size();
    addCutPoint(cuts, raw, s.segment, s.p);
    dropIfRepeated(raw, last, cuts);
    EXPECT_EQ(cuts.size(), before + (s.kept ? 1u : 0u)) << s.segment << " " << s.p.x << " " << s.p.y;
  }
  sortCutPoints(cuts);
  const double ys[] = {0, 1e-9, 0, 0, 1, 1, 2};
  ASSERT_EQ(cuts.size(), 7u);
  for (std::size_t i = 0; i < cuts.size(); ++i) EXPECT_EQ(cuts[i].point.y, ys[i]) << i;
}

// The near touches asked once per place of a raw offset whose vertices
// repeat are those asked vertex by vertex, less copies, bit for bit; a raw
// offset whose vertices stand apart gets the same list either way.
TEST(CutPoints, NearTouchesAskedByPlaceAreThoseAskedByVertex) {
  // Runs back and forth along y = 0 between a few places, some of them
  // bulged; and a fine zigzag whose vertices all differ.
  auto alongOneLine = [](bool closed) {
    std::vector<std::array<double, 3>> v;
    for (int i = 0; i < 600; ++i) {
      const double x = i % 2 == 0 ? 0.5 * (i % 3) : 10.0 - 0.25 * (i % 5);
      v.push_back({x, i % 4 < 2 ? 0.0 : 1e-5, i % 10 == 5 ? 0.2 : 0.0});
    }
    Polyline p;
    p.closed = closed;
    for (const auto& w : v) p.vertices.push_back(BulgeVertex{w[0], w[1], w[2]});
    return p;
  };
  Polyline zigzag;
  for (int i = 0; i < 600; ++i) zigzag.vertices.push_back(BulgeVertex{3e-5 * i, i % 2 == 0 ? 0.0 : 1.5e-4, 0.0});
  const Polyline raws[] = {alongOneLine(false), alongOneLine(true), zigzag};
  auto bitsOf = [](const CutPoint& c) {
    return std::array<std::uint64_t, 6>{c.segment,
                                        std::bit_cast<std::uint64_t>(c.along),
                                        std::bit_cast<std::uint64_t>(c.point.x),
                                        std::bit_cast<std::uint64_t>(c.point.y),
                                        std::bit_cast<std::uint64_t>(c.onRaw.x),
                                        std::bit_cast<std::uint64_t>(c.onRaw.y)};
  };
  auto distinct = [&](const std::vector<CutPoint>& cuts) {
    std::vector<std::array<std::uint64_t, 6>> keys;
    for (const CutPoint& c : cuts) keys.push_back(bitsOf(c));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
  };
  for (std::size_t r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const Polyline& raw = raws[r];
    const SpatialIndex index = buildSegmentIndex(raw);
    std::vector<CutPoint> byVertex;
    std::vector<CutPoint> byPlace;
    addCutPoint(byVertex, raw, 0, position(raw.vertices[1]));
    byPlace = byVertex;
    appendNearVertexCuts(raw, index, 1e-4, byVertex, false);
    appendNearVertexCuts(raw, index, 1e-4, byPlace, true);
    ASSERT_GT(byVertex.size(), 600u);
    EXPECT_EQ(distinct(byPlace), distinct(byVertex));
    if (r == 2) {
      ASSERT_EQ(byPlace.size(), byVertex.size());
      for (std::size_t i = 0; i < byPlace.size(); ++i) EXPECT_EQ(bitsOf(byPlace[i]), bitsOf(byVertex[i])) << i;
    } else {
      EXPECT_LT(byPlace.size(), byVertex.size());
    }
  }
}

// Nested semicircles about one centre, each end reaching out by a spike
// whose tip lies just inside or just outside the reach of the arc two rings
// out: every wide arc's box holds the smaller rings' vertices. The cuts are
// those of every vertex against every segment.
TEST(NearVertexCuts, ConcentricArcsCutWhereEveryPairTouches) {
  const double tolerance = 1e-6;
  const double reach = kNearVertexInTolerances * tolerance;
  const double offsets[] = {0.5, -0.9, 1.2, -2.0, 0.0, 0.97};  // in reaches, off the circle
  Polyline raw;
  for (int k = 1; k <= 150; ++k) {
    const double r = k;
    const bool leftToRight = k % 2 == 1;
    raw.vertices.push_back(BulgeVertex{leftToRight ? -r : r, 0.0, leftToRight ? -1.0 : 1.0});
    raw.vertices.push_back(BulgeVertex{leftToRight ? r : -r, 0.0, 0.0});
    const double tip = r + 2.0 + offsets[k % 6] * reach;
    const double angle = leftToRight ? 0.05 + 0.001 * k : kPi - 0.05 - 0.001 * k;
    raw.vertices.push_back(BulgeVertex{tip * std::cos(angle), tip * std::sin(angle), 0.0});
  }
  const std::size_t n = raw.vertices.size();
  auto bitsOf = [](const CutPoint& c) {
    return std::array<std::uint64_t, 6>{c.segment,
                                        std::bit_cast<std::uint64_t>(c.along),
                                        std::bit_cast<std::uint64_t>(c.point.x),
                                        std::bit_cast<std::uint64_t>(c.point.y),
                                        std::bit_cast<std::uint64_t>(c.onRaw.x),
                                        std::bit_cast<std::uint64_t>(c.onRaw.y)};
  };
  std::vector<std::array<std::uint64_t, 6>> expected;
  std::size_t tipTouches = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 v = position(raw.vertices[i]);
    const std::uint32_t own = static_cast<std::uint32_t>(i + 1 == n ? i - 1 : i);
    for (std::uint32_t j = 0; j + 1 < n; ++j) {
      if (j == i || j + 1 == i) continue;
      const Point2 q = closestPointOnSegment(raw.vertices[j], raw.vertices[j + 1], v);
      if (!(distanceSquared(q, v) <= reach * reach)) continue;
      if (i % 3 == 2) ++tipTouches;
      std::vector<CutPoint> pair;
      addCutPoint(pair, raw, j, q);
      addCutPoint(pair, raw, own, q);
      pair[1].onRaw = v;
      pair[1].along = cutOrderKey(raw.vertices[own], raw.vertices[own + 1], v);
      for (const CutPoint& c : pair) expected.push_back(bitsOf(c));
    }
  }
  // The tips 0.5, 0.97 and 0 reaches off touch, the others do not.
  // The tips 0.5, -0.9, 0 and 0.97 reaches off the circle two rings out
  // touch it (98 of them), those 1.2 and -2 off do not.
  EXPECT_EQ(tipTouches, 98u);
  std::vector<CutPoint> cuts;
  appendNearVertexCuts(raw, buildSegmentIndex(raw), tolerance, cuts, false);
  std::vector<std::array<std::uint64_t, 6>> got;
  for (const CutPoint& c : cuts) got.push_back(bitsOf(c));
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace polyarc

namespace polyarc {
namespace {

using test::makePolyline;

OffsetSlice between(std::uint32_t from, std::uint32_t to, std::vector<BulgeVertex> v) {
  return test::sliceBetween(from, to, std::move(v));
}

// Node 0 at (0, 0), 1 at (1, 0), 2 at (1, 1e-5), 3 at (2, 0), with the
// tolerance 1e-4: the stretch from 0 to 1 found twice (once 3e-5 off) keeps
// its first copy; a stretch there and back between 1 and 3 (a sliver) goes
// entirely; a piece of 1e-5 between 1 and 2 merges them.
TEST(SettleCoincidentPieces, DuplicatesThereAndBackAndShortPiecesGo) {
  test::ScopedSettings scope(1, 1e-4);
  const std::vector<Point2> nodes = {{0, 0}, {1, 0}, {1, 1e-5}, {2, 0}};
  std::vector<OffsetSlice> s = {
      between(0, 1, {{0, 0, 0}, {1, 0, 0}}),    between(0, 1, {{0, 0, 0}, {0.5, 3e-5, 0}, {1, 0, 0}}),
      between(1, 3, {{1, 0, 0}, {2, 0, 0}}),    between(3, 1, {{2, 0, 0}, {1.5, 2e-5, 0}, {1, 0, 0}}),
      between(1, 2, {{1, 0, 0}, {1, 1e-5, 0}}), between(2, 0, {{1, 1e-5, 0.5}, {0, 0, 0}})};
  collapseShortPieces(s, 0, nodes, 1e-4);
  dropCoincidentPieces(s, 0, 1e-4);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].startNode, 0u);
  EXPECT_EQ(s[0].endNode, 1u);
  EXPECT_EQ(s[0].polyline.vertices.size(), 2u);  // the first copy
  // The arc back to 0 now starts at node 1, moved onto its point.
  EXPECT_EQ(s[1].startNode, 1u);
  EXPECT_EQ(s[1].polyline.vertices.front().y, 0.0);
  EXPECT_EQ(s[1].polyline.vertices.front().bulge, 0.5);
}

// A swallowtail: 0 -> 1 -> 2 -> 0 round a triangle of area far below the
// tolerance times its length, between the stretches that arrive at 0 and
// leave from 2. The three merge into node 0; the stretches meet there.
TEST(SettleCoincidentPieces, ASliverTriangleIsOnePoint) {
  test::ScopedSettings scope(1, 1e-6);
  const std::vector<Point2> nodes = {{0, 0}, {1e-4, 1e-9}, {2e-4, 0}, {-1, 0}, {1, 0}};
  std::vector<OffsetSlice> s = {between(3, 0, {{-1, 0, 0}, {0, 0, 0}}), between(0, 1, {{0, 0, 0}, {1e-4, 1e-9, 0}}),
                                between(1, 2, {{1e-4, 1e-9, 0}, {2e-4, 0, 0}}),
                                between(2, 0, {{2e-4, 0, 0}, {0, 0, 0}}), between(2, 4, {{2e-4, 0, 0}, {1, 0, 0}})};
  collapseSliverTriangles(s, 0, nodes, 1e-6);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].endNode, 0u);
  EXPECT_EQ(s[1].startNode, 0u);
  EXPECT_EQ(s[1].polyline.vertices.front().x, 0.0);
}

}  // namespace
}  // namespace polyarc
