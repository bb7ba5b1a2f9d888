// Joins at a shallow kink between a moved line and a moved arc, at a point
// tolerance of 1e-10: the crossing of line and circle lies far from where
// the segments really touch (one's end lies on the other within 1e-12), so
// the join must meet at that end instead of stepping back along the line.
// The segments are the raw offsets of two joints of a 100k-vertex arc
// spiral, where such steps broke the offset into thousands of pieces.
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "offset/joins.h"

namespace polyarc {
namespace {

struct ShallowJoinCase {
  const char* name;
  BulgeVertex lineStart;
  BulgeVertex lineEnd;
  BulgeVertex arcStart;
  BulgeVertex arcEnd;
};

void PrintTo(const ShallowJoinCase& c, std::ostream* os) { *os << c.name; }

class ShallowJoin : public ::testing::TestWithParam<ShallowJoinCase> {};

TEST_P(ShallowJoin, MeetsWithoutSteppingBack) {
  const ShallowJoinCase& c = GetParam();
  test::ScopedSettings scope(1, 1e-10);
  RawOffsetSegment seg1;
  seg1.start = c.lineStart;
  seg1.end = c.lineEnd;
  seg1.sourceStart = c.lineStart;
  seg1.sourceVertex = position(c.lineEnd);
  RawOffsetSegment seg2;
  seg2.start = c.arcStart;
  seg2.end = c.arcEnd;
  seg2.sourceStart = c.arcStart;
  seg2.sourceVertex = position(c.arcEnd);
  Polyline p;
  addVertex(p, seg1.start);
  joinSegments(seg1, seg2, false, p);
  ASSERT_GE(p.vertices.size(), 2u);
  const Point2 along = position(c.lineEnd) - position(c.lineStart);
  for (std::size_t i = 0; i + 1 < p.vertices.size(); ++i) {
    const Point2 step = position(p.vertices[i + 1]) - position(p.vertices[i]);
    EXPECT_GT(dot(step, along), 0.0) << "step " << i;
  }
  // Every vertex of the join lies on one of the two moved segments, and the
  // last one carries on along the arc to its end.
  for (const BulgeVertex& v : p.vertices) {
    const double off = std::min(test::distanceToSegment(position(v), c.lineStart, c.lineEnd),
                                test::distanceToSegment(position(v), c.arcStart, c.arcEnd));
    EXPECT_LT(off, 1e-10);
  }
  const BulgeVertex& last = p.vertices.back();
  EXPECT_LT(test::distanceToSegment(test::pointOnSegment(last, c.arcEnd, 0.5), c.arcStart, c.arcEnd), 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    SpiralJoints, ShallowJoin,
    ::testing::Values(ShallowJoinCase{"ArcStartsOnTheLine",
                                      {15.178002008798087, 16.829101883101277, 0},
                                      {15.174307282487307, 16.833510540371535, 0},
                                      {15.17430740892577, 16.8335103895214, 6.2832481479295707e-05},
                                      {15.170611668858122, 16.837917962246927, 0}},
                      ShallowJoinCase{"LineEndsOnTheArc",
                                      {14.984225795504992, 17.057275934361002, 0},
                                      {14.98046591312338, 17.061642828987875, 0},
                                      {14.98046604154294, 17.061642679855368, 6.2832481479295707e-05},
                                      {14.976705158003396, 17.066008474869331, 0}}),
    [](const ::testing::TestParamInfo<ShallowJoinCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace polyarc
