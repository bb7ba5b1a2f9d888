// Dual slicing: cuts at the opposite raw offset and at the end circles of an
// open input, the start piece, and the walk that ends at an open raw end.
#include "offset/dual_slicing.h"

#include <cmath>

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "geometry/spatial_index.h"
#include "offset/offset.h"
#include "offset/raw_offset.h"

namespace polyarc {
namespace {

using test::makePolyline;

std::vector<OffsetSlice> dualSlices(const Polyline& input, double distance) {
  return dualSliceAtIntersections(input, buildRawOffsetPolyline(input, distance),
                                  buildRawOffsetPolyline(input, -distance), distance);
}

// The end circle meets the last straight segment of A at its end vertex
// (parameter 1, accepted): the whole offset is the start piece, and the
// one-vertex walking piece after that cut is dropped.
TEST(DualSlice, SimpleOpenLineIsOneStartPiece) {
  test::ScopedSettings scope(1);
  Polyline line = makePolyline(false, {{0, 0, 0}, {10, 0, 0}});
  std::vector<OffsetSlice> slices = dualSlices(line, 1);
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].startIndex, 0);
  ASSERT_EQ(slices[0].polyline.vertices.size(), 2u);
  EXPECT_NEAR(slices[0].polyline.vertices[0].y, 1, 1e-12);
  EXPECT_NEAR(slices[0].polyline.vertices[1].x, 10, 1e-12);
}

TEST(EndCircleIntersections, CrossingAtTheVeryStartOfAStraightSegmentIsNoCut) {
  test::ScopedSettings scope(1);
  Polyline a = makePolyline(false, {{0, 1, 0}, {10, 1, 0}});
  SpatialIndex index = buildSegmentIndex(a);
  std::vector<EndCircleCut> cuts;
  endCircleIntersections(a, index, Point2{0, 0}, 1, cuts);
  EXPECT_TRUE(cuts.empty());
  endCircleIntersections(a, index, Point2{10, 0}, 1, cuts);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0].segment, 0u);
  EXPECT_NEAR(cuts[0].point.x, 10, 1e-12);
}

TEST(EndCircleIntersections, ArcCrossingsInsideTheSweepOnly) {
  test::ScopedSettings scope(1);
  // Clockwise half circle of radius 2 around the origin from (2, 0) through
  // (0, -2) to (-2, 0).
  Polyline a = makePolyline(false, {{2, 0, -1}, {-2, 0, 0}});
  SpatialIndex index = buildSegmentIndex(a);
  std::vector<EndCircleCut> cuts;
  endCircleIntersections(a, index, Point2{0, -2}, 1, cuts);
  ASSERT_EQ(cuts.size(), 2u);
  for (const EndCircleCut& c : cuts) {
    EXPECT_NEAR(std::hypot(c.point.x, c.point.y), 2, 1e-12);
    EXPECT_LT(c.point.y, 0);
  }
  cuts.clear();
  endCircleIntersections(a, index, Point2{0, 2}, 1, cuts);  // meets only the other half of the circle
  EXPECT_TRUE(cuts.empty());
}

TEST(DualSlice, UncutClosedInputRepeatsVertexZero) {
  test::ScopedSettings scope(5);
  Polyline square = makePolyline(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  std::vector<OffsetSlice> slices = dualSlices(square, -1);
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].startIndex, -1);
  Polyline raw = buildRawOffsetPolyline(square, -1);
  ASSERT_EQ(slices[0].polyline.vertices.size(), raw.vertices.size() + 1);
  EXPECT_EQ(slices[0].polyline.vertices.back().x, raw.vertices[0].x);
  EXPECT_EQ(slices[0].polyline.vertices.back().bulge, 0.0);
}

TEST(DualSlice, OverlapWithTheOtherOffsetCutsBothEnds) {
  test::ScopedSettings scope(1);
  // Hand-made raw offsets: A runs along y = 0 from 0 to 10, B shares the
  // stretch from 3 to 6 of it; the source lies far away.
  Polyline source = makePolyline(true, {{100, 100, 0}, {110, 100, 0}, {110, 110, 0}});
  Polyline a = makePolyline(true, {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}});
  Polyline b = makePolyline(true, {{3, 0, 0}, {6, 0, 0}, {6, -4, 0}, {3, -4, 0}});
  std::vector<OffsetSlice> slices = dualSliceAtIntersections(source, a, b, 1);
  // Cut at x = 3 and x = 6 on segment 0: the piece between them and the
  // walking piece from 6 round to 3.
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_NEAR(slices[0].polyline.vertices.front().x, 3, 1e-12);
  EXPECT_NEAR(slices[0].polyline.vertices.back().x, 6, 1e-12);
  EXPECT_NEAR(slices[1].polyline.vertices.front().x, 6, 1e-12);
  EXPECT_NEAR(slices[1].polyline.vertices.back().x, 3, 1e-12);
  // B never contributes a piece.
  for (const OffsetSlice& s : slices) {
    for (const BulgeVertex& v : s.polyline.vertices) EXPECT_GE(v.y, 0);
  }
}

TEST(DualSlice, OpenWalkRunsToTheEndAndNeverWraps) {
  test::ScopedSettings scope(1);
  // A crosses itself once; the piece after the last cut runs to A's end.
  Polyline source = makePolyline(false, {{100, 100, 0}, {110, 100, 0}});
  Polyline a = makePolyline(false, {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {5, -5, 0}});
  Polyline b;
  std::vector<OffsetSlice> slices = dualSliceAtIntersections(source, a, b, 1);
  ASSERT_EQ(slices.size(), 3u);
  EXPECT_EQ(slices[0].startIndex, 0);  // start piece: (0, 0) to the crossing (5, 0)
  EXPECT_NEAR(slices[0].polyline.vertices.back().x, 5, 1e-12);
  EXPECT_EQ(slices[2].startIndex, 2);  // from the crossing to A's last vertex
  EXPECT_NEAR(slices[2].polyline.vertices.back().y, -5, 1e-12);
  // A walking piece whose ends coincide survives whatever its length: the
  // loop from the crossing round to the crossing.
  EXPECT_EQ(slices[1].startIndex, 0);
  EXPECT_NEAR(slices[1].polyline.vertices.front().x, 5, 1e-12);
  EXPECT_NEAR(slices[1].polyline.vertices.back().x, 5, 1e-12);
}

TEST(DualSlice, OpenResultsAreTrimmedAtTheEndCircles) {
  test::ScopedSettings scope(1);
  // An L whose short leg is shorter than the distance: the inner offset of
  // the long side ends where it enters the circle around the leg's end.
  Polyline l = makePolyline(false, {{0, 0, 0}, {10, 0, 0}, {10, 0.5, 0}});
  PolylineList r = offsetPolyline(l, 1, false);
  ASSERT_EQ(r.size(), 1u);
  const Polyline& res = r[0];
  EXPECT_FALSE(res.closed);
  EXPECT_NEAR(res.vertices.front().x, 0, 1e-12);
  EXPECT_NEAR(res.vertices.front().y, 1, 1e-12);
  Point2 end{res.vertices.back().x, res.vertices.back().y};
  EXPECT_NEAR(test::testDistance(end, Point2{10, 0.5}), 1, 1e-9);
  EXPECT_NEAR(end.x, 10 - std::sqrt(0.75), 1e-9);
  EXPECT_NEAR(end.y, 1, 1e-9);
}

}  // namespace
}  // namespace polyarc
