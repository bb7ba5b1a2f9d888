// Signed areas, and the crossings and shared stretches of two inputs: the
// orientation, order and chaining of coincident slices, their begin and end
// records, the rejoin across A's vertex 0, the internal or external flag of
// each stretch, and the coincide test.
#include "combine/combine_intersections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../support/shapes.h"
#include "combine/combine.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

using test::circle;
using test::closedPolyline;
using test::rectangle;

const double kPi = 3.141592653589793;

CombineIntersections intersectionsOf(const Polyline& a, const Polyline& b) {
  return findCombineIntersections(a, b, buildSegmentIndex(a));
}

void expectVertices(const Polyline& p, std::initializer_list<Point2> expected) {
  ASSERT_EQ(p.vertices.size(), expected.size());
  std::size_t k = 0;
  for (Point2 q : expected) {
    EXPECT_NEAR(p.vertices[k].x, q.x, 1e-12) << "vertex " << k;
    EXPECT_NEAR(p.vertices[k].y, q.y, 1e-12) << "vertex " << k;
    ++k;
  }
}

void expectRecord(const IntersectionRecord& r, std::uint32_t first, std::uint32_t second, Point2 p) {
  EXPECT_EQ(r.firstSegment, first);
  EXPECT_EQ(r.secondSegment, second);
  EXPECT_NEAR(r.point.x, p.x, 1e-12);
  EXPECT_NEAR(r.point.y, p.y, 1e-12);
}

TEST(SignedArea, CountsArcsByTheirCircularSegmentsAndSignsByTurningSense) {
  struct Case {
    const char* name;
    Polyline p;
    double area;
  };
  const Case cases[] = {
      {"counter-clockwise unit square", rectangle(0, 0, 1, 1), 1.0},
      {"clockwise unit square", rectangle(0, 0, 1, 1, true), -1.0},
      {"circle of two semicircles", circle(0, 0, 1), kPi},
      {"clockwise circle", circle(0, 0, 1, true), -kPi},
      // The area is exact: a flat arc adds its thin segment, about two thirds
      // of chord times sagitta, however far below the tolerance.
      {"flat arc adds its segment", closedPolyline({{0, 0, 1e-6}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
       1.0 + 2.0 / 3.0 * 0.5e-6},
      {"270-degree arc closed by its chord", closedPolyline({{1, 0, std::tan(3 * kPi / 8)}, {0, -1, 0}}),
       3 * kPi / 4 + 0.5},
      {"clockwise 270-degree arc", closedPolyline({{0, -1, -std::tan(3 * kPi / 8)}, {1, 0, 0}}), -(3 * kPi / 4 + 0.5)},
      {"square with a half disc on its right", closedPolyline({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0}}),
       4 + kPi / 2},
      {"open polyline", Polyline{false, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, 0.0},
      {"one vertex", closedPolyline({{1, 1, 0}}), 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(signedArea(c.p), c.area, 1e-12) << c.name;
}

TEST(CombineIntersections, NoOverlapsLeaveTheCoincidentListsEmptyAndTheCrossingsAsFound) {
  const Polyline a = rectangle(0, 0, 2, 2);
  const Polyline b = rectangle(1, 1, 3, 3, true);
  const CombineIntersections info = intersectionsOf(a, b);
  IntersectionResults search;
  findIntersections(a, b, buildSegmentIndex(a), search);
  ASSERT_EQ(info.crossings.size(), search.intersects.size());
  EXPECT_EQ(info.crossings.size(), 2u);
  for (std::size_t k = 0; k < info.crossings.size(); ++k) {
    expectRecord(info.crossings[k], search.intersects[k].firstSegment, search.intersects[k].secondSegment,
                 search.intersects[k].point);
  }
  EXPECT_TRUE(info.sharedStretches.empty());
  EXPECT_TRUE(info.coincidentStarts.empty());
  EXPECT_TRUE(info.coincidentEnds.empty());
  EXPECT_TRUE(info.internalStretches.empty());
  EXPECT_FALSE(info.clockwiseA);
  EXPECT_TRUE(info.clockwiseB);
}

TEST(CoincidentSlices, IdenticalSquaresShareOneStretchClosingAtAsVertexZero) {
  const Polyline a = rectangle(0, 0, 1, 1);
  const CombineIntersections info = intersectionsOf(a, a);
  ASSERT_EQ(info.sharedStretches.size(), 1u);
  expectVertices(info.sharedStretches[0], {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  ASSERT_EQ(info.coincidentStarts.size(), 1u);
  ASSERT_EQ(info.coincidentEnds.size(), 1u);
  expectRecord(info.coincidentStarts[0], 3, 3, {0, 0});
  expectRecord(info.coincidentEnds[0], 3, 3, {0, 0});
  EXPECT_TRUE(info.internalStretches[0]);
  EXPECT_TRUE(boundariesCoincide(info));
}

TEST(CoincidentSlices, SquaresSharingPartsOfTwoEdgesGiveTwoSlicesInAsOrder) {
  const Polyline a = rectangle(0, 0, 2, 2);
  const CombineIntersections info = intersectionsOf(a, rectangle(1, 0, 3, 2));
  ASSERT_EQ(info.sharedStretches.size(), 2u);
  expectVertices(info.sharedStretches[0], {{1, 0}, {2, 0}});  // on A's segment 0
  expectVertices(info.sharedStretches[1], {{2, 2}, {1, 2}});
  ASSERT_EQ(info.coincidentStarts.size(), 2u);
  ASSERT_EQ(info.coincidentEnds.size(), 2u);
  expectRecord(info.coincidentStarts[0], 0, 3, {1, 0});  // on B's vertex 0: filed under B's segment before it
  expectRecord(info.coincidentEnds[0], 0, 0, {2, 0});
  expectRecord(info.coincidentStarts[1], 1, 2, {2, 2});  // on A's vertex 2: filed under A's segment 1
  expectRecord(info.coincidentEnds[1], 2, 2, {1, 2});
  EXPECT_TRUE(info.crossings.empty());
  EXPECT_FALSE(boundariesCoincide(info));
}

TEST(CoincidentSlices, AStretchThroughAsVertexZeroIsRejoinedIntoOneSliceLast) {
  // B fills A's lower left corner and shares the stretch (0,1)-(0,0)-(1,0)
  // that runs through A's vertex 0, and part of A's top edge.
  const Polyline a = rectangle(0, 0, 2, 2);
  const Polyline b = closedPolyline({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0.5, 2, 0}, {0.5, 1, 0}, {0, 1, 0}});
  const CombineIntersections info = intersectionsOf(a, b);
  ASSERT_EQ(info.sharedStretches.size(), 2u);
  expectVertices(info.sharedStretches[0], {{1, 2}, {0.5, 2}});
  expectVertices(info.sharedStretches[1], {{0, 1}, {0, 0}, {1, 0}});
  ASSERT_EQ(info.coincidentStarts.size(), 2u);
  ASSERT_EQ(info.coincidentEnds.size(), 2u);
  expectRecord(info.coincidentStarts[1], 3, 4, {0, 1});  // made for the part on A's last segment
  expectRecord(info.coincidentEnds[1], 0, 0, {1, 0});    // made for the part on A's segment 0
  ASSERT_EQ(info.internalStretches.size(), 2u);
  EXPECT_TRUE(info.internalStretches[0]);
  EXPECT_TRUE(info.internalStretches[1]);
}

TEST(CoincidentSlices, ASliceCarriesTheBulgesOfAsArcBetweenItsEnds) {
  // A's right side is a half disc; B's left side is the lower quarter of it.
  const Polyline a = closedPolyline({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0}});
  const double quarter = std::tan(kPi / 8);
  const Polyline b = closedPolyline({{2, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, -quarter}});
  const CombineIntersections info = intersectionsOf(a, b);
  ASSERT_EQ(info.sharedStretches.size(), 1u);
  const Polyline& s = info.sharedStretches[0];
  expectVertices(s, {{2, 0}, {3, 1}});
  EXPECT_NEAR(s.vertices[0].bulge, quarter, 1e-12);  // the quarter from (2,0) to (3,1)
  EXPECT_NEAR(s.vertices[1].bulge, quarter, 1e-12);  // the rest of A's arc
  EXPECT_FALSE(info.internalStretches[0]);           // B touches the half disc from outside
}

TEST(CoincidentSlices, HalvesOfCoincidentSemicirclesMakeOneStretchWithoutCrossings) {
  const Polyline a = closedPolyline({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0}});
  const Polyline b = closedPolyline({{2, 2, -1}, {2, 0, 0}, {4, 0, 0}, {4, 2, 0}});
  const CombineIntersections info = intersectionsOf(a, b);
  EXPECT_TRUE(info.crossings.empty());
  ASSERT_EQ(info.sharedStretches.size(), 1u);
  expectVertices(info.sharedStretches[0], {{2, 0}, {3, 1}, {2, 2}});
  EXPECT_FALSE(info.internalStretches[0]);
}

// Internal: both interiors on one side of the stretch. External: they touch
// from outside. Neither follows from the turning senses alone.
TEST(StretchFlags, InternalOrExternalFollowsTheSideOfBothInteriors) {
  struct Case {
    const char* name;
    Polyline a;
    Polyline b;
    bool internal;
  };
  const Case cases[] = {
      {"overlapping, both counter-clockwise", rectangle(0, 0, 2, 2), rectangle(1, 0, 3, 2), true},
      {"overlapping, B clockwise", rectangle(0, 0, 2, 2), rectangle(1, 0, 3, 2, true), true},
      {"overlapping, A clockwise", rectangle(0, 0, 2, 2, true), rectangle(1, 0, 3, 2), true},
      {"tiles, both counter-clockwise", rectangle(0, 0, 1, 1), rectangle(1, 0, 2, 1), false},
      {"tiles, B clockwise", rectangle(0, 0, 1, 1), rectangle(1, 0, 2, 1, true), false},
      {"tiles, both clockwise", rectangle(0, 0, 1, 1, true), rectangle(1, 0, 2, 1, true), false},
      {"circles sharing a whole arc inside", circle(0, 0, 1), closedPolyline({{-1, 0, 1}, {1, 0, 0}}), true},
      {"half discs back to back", closedPolyline({{-1, 0, 1}, {1, 0, 0}}), closedPolyline({{-1, 0, 0}, {1, 0, 1}}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CombineIntersections info = intersectionsOf(c.a, c.b);
    ASSERT_FALSE(info.sharedStretches.empty());
    ASSERT_EQ(info.internalStretches.size(), info.sharedStretches.size());
    for (std::size_t k = 0; k < info.sharedStretches.size(); ++k) EXPECT_EQ(info.internalStretches[k], c.internal);
  }
}

TEST(Coincide, ATinyTouchWhoseEndsLieWithinPointToleranceIsNotACoincidence) {
  const Polyline a = rectangle(0, 0, 100, 100);
  const Polyline b = closedPolyline({{99.999995, 0, 0}, {99.999995, -10, 0}, {110, -10, 0}, {110, 0, 0}});
  const CombineIntersections info = intersectionsOf(a, b);
  ASSERT_EQ(info.coincidentStarts.size(), 1u);
  ASSERT_EQ(info.coincidentEnds.size(), 1u);
  ASSERT_TRUE(nearlyEqual(info.coincidentStarts[0].point, info.coincidentEnds[0].point, pointTolerance()));
  EXPECT_FALSE(boundariesCoincide(info));
  // The same curve traced from another start and the other way still is one.
  EXPECT_TRUE(
      boundariesCoincide(intersectionsOf(a, closedPolyline({{100, 100, 0}, {100, 0, 0}, {0, 0, 0}, {0, 100, 0}}))));
}

}  // namespace
}  // namespace polyarc
