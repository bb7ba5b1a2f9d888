// Merging cut points into nodes: the groups are the connected sets of points
// within the tolerance of each other, checked against a plain all-pairs
// search on clustered random points at several scales and far from the
// origin, plus the numbering rule and points that are not finite.
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "offset/nodes.h"

namespace polyarc {
namespace {

// Node ids by the all-pairs rule: connected sets of points within tolerance,
// numbered in the order of their first point.
std::vector<std::uint32_t> nodesByAllPairs(const std::vector<Point2>& points, double tolerance) {
  const std::size_t n = points.size();
  std::vector<std::uint32_t> group(n, 0xFFFFFFFFu);
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (group[i] != 0xFFFFFFFFu) continue;
    group[i] = next;
    std::vector<std::size_t> todo{i};
    while (!todo.empty()) {
      const std::size_t a = todo.back();
      todo.pop_back();
      for (std::size_t b = 0; b < n; ++b) {
        if (group[b] != 0xFFFFFFFFu) continue;
        const double dx = points[a].x - points[b].x;
        const double dy = points[a].y - points[b].y;
        if (dx * dx + dy * dy <= tolerance * tolerance) {
          group[b] = next;
          todo.push_back(b);
        }
      }
    }
    ++next;
  }
  return group;
}

struct NodesCase {
  const char* name;
  double scale;   // size of the drawing and of the tolerance alike
  double offset;  // how far from the origin the points lie
};

void PrintTo(const NodesCase& c, std::ostream* os) { *os << c.name; }

class MergeIntoNodes : public ::testing::TestWithParam<NodesCase> {};

TEST_P(MergeIntoNodes, GroupsAreTheConnectedSetsWithinTheTolerance) {
  const NodesCase& c = GetParam();
  const double tolerance = 1e-6 * c.scale;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Point2> points;
  // Clusters whose points lie up to two tolerances apart, so that some chain
  // through neighbours and some stay apart; a vertical run of points one
  // tolerance apart; and scattered points.
  for (int k = 0; k < 40; ++k) {
    const Point2 centre{c.offset + c.scale * unit(rng), c.offset + c.scale * unit(rng)};
    for (int m = 0; m < 6; ++m) {
      points.push_back(
          Point2{centre.x + 2 * tolerance * (unit(rng) - 0.5), centre.y + 2 * tolerance * (unit(rng) - 0.5)});
    }
  }
  for (int m = 0; m < 50; ++m) points.push_back(Point2{c.offset, c.offset + 0.999 * tolerance * m});
  for (int m = 0; m < 100; ++m)
    points.push_back(Point2{c.offset + c.scale * unit(rng), c.offset + c.scale * unit(rng)});
  const CutNodes nodes = mergeIntoNodes(points, tolerance);
  const std::vector<std::uint32_t> expected = nodesByAllPairs(points, tolerance);
  ASSERT_EQ(nodes.nodeOfPoint.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(nodes.nodeOfPoint[i], expected[i]) << "point " << i;
  // Each node stands at its first point.
  std::vector<bool> seen(nodes.nodePoints.size(), false);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::uint32_t id = nodes.nodeOfPoint[i];
    ASSERT_LT(id, nodes.nodePoints.size());
    if (seen[id]) continue;
    seen[id] = true;
    EXPECT_EQ(nodes.nodePoints[id].x, points[i].x);
    EXPECT_EQ(nodes.nodePoints[id].y, points[i].y);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, MergeIntoNodes,
                         ::testing::Values(NodesCase{"Unit", 1.0, 0.0}, NodesCase{"Millimetres", 1e-3, 0.0},
                                           NodesCase{"Kilometres", 1e3, 0.0}, NodesCase{"FarOut", 1.0, 1e6},
                                           NodesCase{"Negative", 1.0, -37.5}),
                         [](const ::testing::TestParamInfo<NodesCase>& row) { return std::string(row.param.name); });

TEST(MergeIntoNodes, PointsThatAreNotFiniteAreNodesOfTheirOwn) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Point2> points{{0, 0}, {inf, 0}, {inf, 0}, {nan, 1}, {5e-7, 0}, {0, nan}};
  const CutNodes nodes = mergeIntoNodes(points, 1e-6);
  EXPECT_EQ(nodes.nodeOfPoint, (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 4}));
  EXPECT_EQ(nodes.nodePoints.size(), 5u);
}

}  // namespace
}  // namespace polyarc
