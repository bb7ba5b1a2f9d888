// Merging cut points into nodes: the groups are the connected sets of points
// within the tolerance of each other (a set too wide split), checked against
// a plain all-pairs search on clustered random points at several scales and
// far from the origin and on piles of nearly coincident points, plus the
// numbering rule and points that are not finite.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/settings.h"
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
  // The run (49 tolerances long) chains into one connected set too wide for
  // a node: it is split, so that no point lies farther than the tolerance
  // from the point its node stands at, and no node takes points of two sets.
  // Every other set is one node, numbered as by the all-pairs rule with the
  // run's nodes in the place of its one.
  const std::uint32_t run = expected[240];
  std::vector<std::uint32_t> setOfNode(nodes.nodePoints.size(), 0xFFFFFFFFu);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::uint32_t id = nodes.nodeOfPoint[i];
    ASSERT_LT(id, nodes.nodePoints.size());
    if (setOfNode[id] == 0xFFFFFFFFu) setOfNode[id] = expected[i];
    EXPECT_EQ(setOfNode[id], expected[i]) << "point " << i;
  }
  const auto runNodes = static_cast<std::uint32_t>(std::count(setOfNode.begin(), setOfNode.end(), run));
  EXPECT_GE(runNodes, 25u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::uint32_t id = nodes.nodeOfPoint[i];
    if (expected[i] == run) {
      EXPECT_LE(std::hypot(points[i].x - nodes.nodePoints[id].x, points[i].y - nodes.nodePoints[id].y), tolerance)
          << "point " << i;
    } else {
      EXPECT_EQ(id, expected[i] < run ? expected[i] : expected[i] + runNodes - 1) << "point " << i;
    }
  }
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

// Piles of hundreds of nearly coincident points (exact copies, copies one
// unit in the last place off, a spread a third of the tolerance wide): two
// piles joined only through a point between them, one pile just out of
// reach, and the same far out, where the cells are too coarse for the
// tolerance and only equal points can be taken together unchecked.
TEST(MergeIntoNodes, PilesOfNearlyCoincidentPointsAreGroupedAsByAllPairs) {
  const double tolerance = 1e-6;
  for (const double offset : {0.0, 0.25, 1e17}) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(-0.5, 0.5);
    const double t = std::max(tolerance, std::nextafter(offset, 2 * offset + 1) - offset);
    const std::vector<Point2> centres{
        {offset, offset}, {offset + 1.6 * t, offset}, {offset + 0.8 * t, offset + 3.5 * t}, {offset, offset + 7.0 * t}};
    std::vector<Point2> points;
    for (int m = 0; m < 300; ++m) {
      const Point2 c = centres[static_cast<std::size_t>(m) % centres.size()];
      switch (m % 3) {
        case 0:
          points.push_back(c);
          break;
        case 1:
          points.push_back(Point2{std::nextafter(c.x, 1e300), std::nextafter(c.y, -1e300)});
          break;
        default:
          points.push_back(Point2{c.x + t * unit(rng) / 3, c.y + t * unit(rng) / 3});
      }
    }
    points.push_back(Point2{offset + 0.8 * t, offset});  // bridges the first two piles
    const CutNodes nodes = mergeIntoNodes(points, tolerance);
    EXPECT_EQ(nodes.nodeOfPoint, nodesByAllPairs(points, tolerance)) << "offset " << offset;
  }
}

TEST(MergeIntoNodes, PointsThatAreNotFiniteAreNodesOfTheirOwn) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Point2> points{{0, 0}, {inf, 0}, {inf, 0}, {nan, 1}, {5e-7, 0}, {0, nan}};
  const CutNodes nodes = mergeIntoNodes(points, 1e-6);
  EXPECT_EQ(nodes.nodeOfPoint, (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 4}));
  EXPECT_EQ(nodes.nodePoints.size(), 5u);
}

// Many points merged on several threads (the cells, the cliques and the
// node numbers in chunks): the one-thread nodes to the bit, with piles of
// equal points whose cells straddle chunk seams, chains wide enough to be
// split and points that are not finite.
TEST(MergeIntoNodes, ThreadsGiveTheOneThreadNodes) {
  const double tolerance = 1e-6;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Point2> points;
  for (int k = 0; k < 40000; ++k) {
    if (k % 5000 < 2500) {
      points.push_back(Point2{0.25, 0.5});  // one pile across many chunks
    } else if (k % 7 == 0) {
      points.push_back(Point2{1.0 + 0.6 * tolerance * (k % 300), 2.0});  // chains
    } else if (k % 1001 == 0) {
      points.push_back(Point2{nan, 1.0});
    } else {
      points.push_back(Point2{unit(rng) * 1e-3, unit(rng) * 1e-3});
    }
  }
  const CutNodes serial = mergeIntoNodes(points, tolerance);
  for (unsigned threads : {3u, 8u}) {
    currentSettings.threads = threads;
    const CutNodes threaded = mergeIntoNodes(points, tolerance);
    currentSettings = Settings{};
    EXPECT_EQ(threaded.nodeOfPoint, serial.nodeOfPoint) << threads << " threads";
    ASSERT_EQ(threaded.nodePoints.size(), serial.nodePoints.size());
    EXPECT_EQ(
        std::memcmp(threaded.nodePoints.data(), serial.nodePoints.data(), serial.nodePoints.size() * sizeof(Point2)),
        0);
  }
}

}  // namespace
}  // namespace polyarc
