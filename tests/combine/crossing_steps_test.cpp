// Inside/outside carried from node to node along a boundary: the winding step
// at a certain crossing (sign, and none where a touch, a vertex or a flat
// angle leaves it uncertain), at a crossing through a vertex, and
// combinations of a comb of upright teeth with a thin strip that crosses,
// touches or runs along it, in both the two-loop driver and the loop-set
// pass, judged by their exact areas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "../support/loops.h"
#include "../support/reference_geometry.h"
#include "../support/shapes.h"
#include "combine/combine.h"
#include "combine/crossing_steps.h"
#include "combine/loop_sets.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

const double kPi = 3.141592653589793;

Polyline twoPoint(BulgeVertex s, BulgeVertex e) {
  Polyline p;
  p.closed = false;
  p.vertices = {s, e};
  return p;
}

struct StepCase {
  std::string name;
  Polyline own;    // segment 0 moves through q
  Polyline other;  // segment 0 is crossed
  Point2 q;
  int step;
};

TEST(CrossingStep, SignFollowsTheSideEnteredAndUncertainCrossingsGiveNone) {
  const double tol = pointTolerance();
  const Polyline east = twoPoint({0, 0, 0}, {10, 0, 0});
  const Polyline up = twoPoint({5, -5, 0}, {5, 5, 0});
  const Polyline down = twoPoint({5, 5, 0}, {5, -5, 0});
  // The upper half of the unit circle, counter-clockwise from (1, 0).
  const Polyline cap = twoPoint({1, 0, 1}, {-1, 0, 0});
  const Polyline rise = twoPoint({0, -3, 0}, {0, 3, 0});
  const std::vector<StepCase> cases = {
      // Moving east across an upward line leaves its left side.
      {"line leaves the left of a line", east, up, {5, 0}, -1},
      {"line enters the left of a line", east, down, {5, 0}, 1},
      {"line leaves a counter-clockwise arc's circle", rise, cap, {0, 1}, -1},
      {"counter-clockwise arc leaves the left of a line", cap, twoPoint({0, 5, 0}, {0, -5, 0}), {0, 1}, -1},
      {"arc crossed against its turn", rise, twoPoint({-1, 0, -1}, {1, 0, 0}), {0, 1}, 1},
      {"line touching an arc's top", twoPoint({-5, 1, 0}, {5, 1, 0}), cap, {0, 1}, 0},
      {"crossing at the crossed segment's end", east, twoPoint({5, 0, 0}, {5, 5, 0}), {5, 0}, 0},
      {"crossing a few tolerances from an end", east, twoPoint({5, 8 * tol, 0}, {5, -5, 0}), {5, 0}, 0},
      {"crossing flatter than the tolerance shows",
       east,
       twoPoint({0, -1e-3 * tol, 0}, {10, 1e-3 * tol, 0}),
       {5, 0},
       0},
      {"crossing point off the segments", east, up, {5, 5 * tol}, 0},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(crossingStep(c.own, 0, c.other, 0, c.q, tol), c.step) << c.name;
  }
}

Polyline closedPath(std::vector<BulgeVertex> v) {
  Polyline p;
  p.closed = true;
  p.vertices = std::move(v);
  return p;
}

struct NodeCase {
  std::string name;
  Polyline a;  // moves through the node
  Polyline b;  // the winding number that steps is B's
  std::vector<NodeCut> cuts;
  int step;
};

TEST(NodeStep, CrossingsAtAVertexStepLikeCrossingsAndTouchesAtAVertexDoNot) {
  const double tol = pointTolerance();
  const Polyline east = closedPath({{-10, 0, 0}, {10, 0, 0}, {0, -20, 0}});
  const Polyline bentUp = closedPath({{0, -5, 0}, {0, 0, 0}, {5, 5, 0}});
  const Polyline vAbove = closedPath({{-5, 5, 0}, {0, 0, 0}, {5, 5, 0}});
  const Polyline vBelow = closedPath({{-5, -5, 0}, {0, 0, 0}, {5, -5, 0}});
  const std::vector<NodeCase> cases = {
      // Going up past an eastward line enters its left.
      {"A's corner crosses B's line", bentUp, east, {{0, 0, {0, 0}}}, 1},
      {"A's corner met on both its segments", bentUp, east, {{0, 0, {0, 0}}, {1, 0, {0, 0}}}, 1},
      {"A's corner touches B's line", vAbove, east, {{0, 0, {0, 0}}}, 0},
      // B's corner turns right, so its left is everything left of either line.
      {"A's line crosses B's corner", east, bentUp, {{0, 0, {0, 0}}}, -1},
      {"B's corner touches A's line", east, vBelow, {{0, 0, {0, 0}}}, 0},
      {"corners of both", bentUp, vBelow, {{0, 0, {0, 0}}}, 0},
  };
  for (const NodeCase& c : cases) {
    EXPECT_EQ(nodeStep(c.a, c.b, c.cuts.data(), c.cuts.size(), tol, INFINITY).step, c.step) << c.name;
    EXPECT_EQ(nodeStep(c.a, c.b, c.cuts.data(), c.cuts.size(), tol, 16 * tol).step, 0)
        << c.name << ": another cut point too near";
  }
}

// n upright teeth of width 1 at pitch 2, 100 tall with semicircular tips, on
// a spine [0, 2n] x [-10, 0]; with a vertex on both sides of every tooth at
// height split when that lies inside (0, 100).
Polyline uprightComb(int n, double split) {
  const bool cut = split > 0 && split < 100;
  Polyline p;
  p.closed = true;
  p.vertices.push_back({0, -10, 0});
  p.vertices.push_back({2.0 * n, -10, 0});
  p.vertices.push_back({2.0 * n, 0, 0});
  for (int k = n - 1; k >= 0; --k) {
    const double left = 2.0 * k + 0.5;
    p.vertices.push_back({left + 1, 0, 0});
    if (cut) p.vertices.push_back({left + 1, split, 0});
    p.vertices.push_back({left + 1, 100, 1});
    p.vertices.push_back({left, 100, 0});
    if (cut) p.vertices.push_back({left, split, 0});
    p.vertices.push_back({left, 0, 0});
  }
  p.vertices.push_back({0, 0, 0});
  return p;
}

Polyline box(double x0, double y0, double x1, double y1) {
  Polyline p;
  p.closed = true;
  p.vertices = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  return p;
}

struct StripCase {
  std::string name;
  double split;  // the height of the vertices on the teeth's sides
  Polyline strip;
  double common;  // the area the strip shares with the comb
};

TEST(CombAgainstStrip, EveryModeHasTheExactAreaWhetherTheStripCrossesTouchesOrRunsAlong) {
  const int n = 300;
  const double combArea = 20.0 * n + n * (100.0 + kPi / 8);
  const std::vector<StripCase> cases = {
      {"across every tooth", 0, box(-1, 50, 2 * n + 1, 50.5), 0.5 * n},
      // A cap of the tip's half circle (radius 0.5) above a chord 0.25 from
      // its centre.
      {"across the teeth through their side vertices", 50, box(-1, 50, 2 * n + 1, 50.5), 0.5 * n},
      {"across the tips", 0, box(-1, 100.25, 2 * n + 1, 101), n * (kPi / 12 - 0.25 * std::sqrt(0.1875))},
      {"touching every tip", 0, box(-1, 100.5, 2 * n + 1, 101), 0.0},
      {"along the spine's top", 0, box(0.1, -5, 2 * n - 0.1, 0), (2 * n - 0.2) * 5},
      {"from tooth root to tooth root", 20, box(0.5, -5, 2 * n - 0.5, 20), (2 * n - 1) * 5 + 20.0 * n},
  };
  for (const StripCase& c : cases) {
    const Polyline comb = uprightComb(n, c.split);
    ASSERT_NEAR(std::fabs(test::testSignedArea(comb)), combArea, 1e-9 * combArea) << c.name;
    for (bool turned : {false, true}) {
      const Polyline strip = turned ? test::reversed(c.strip) : c.strip;
      const double a = combArea;
      const double b = std::fabs(test::testSignedArea(strip));
      for (CombineMode mode : test::kAllModes) {
        const double expected = mode == CombineMode::Union          ? a + b - c.common
                                : mode == CombineMode::Difference   ? a - c.common
                                : mode == CombineMode::Intersection ? c.common
                                                                    : a + b - 2 * c.common;
        const CombineRun run = combineWithReport(comb, strip, mode);
        EXPECT_EQ(run.openChains, 0u) << c.name << " " << test::modeName(mode);
        EXPECT_NEAR(test::testRegionArea(run.output), expected, 1e-9 * a)
            << c.name << (turned ? " (clockwise strip) " : " ") << test::modeName(mode);
        // The loop-set pass, whose loops turn with their region.
        const PolylineList combs{comb};
        const PolylineList strips{strip};
        const LoopSetRun sets =
            combineLoopSets(LoopSet{combs, FillRule::NonZero}, LoopSet{strips, FillRule::NonZero}, mode);
        double setArea = 0.0;
        for (const Polyline& loop : sets.loops) setArea += test::testSignedArea(loop);
        EXPECT_EQ(sets.openChains, 0u) << c.name << " " << test::modeName(mode) << " (loop sets)";
        EXPECT_NEAR(setArea, expected, 1e-9 * a)
            << c.name << (turned ? " (clockwise strip) " : " ") << test::modeName(mode) << " (loop sets)";
      }
    }
  }
}

}  // namespace
}  // namespace polyarc
