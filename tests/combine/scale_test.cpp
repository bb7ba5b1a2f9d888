// Combinations at the sizes and tolerances of real drawings: gears with fillet
// arcs against a turned copy and against a circle of many arcs through the
// tooth band, and jittered stars against a copy turned by half a vertex
// spacing, at 1k and 10k vertices and tolerances 1e-4 to 1e-10. Judged by
// loop counts known from the shapes, by the area identities of the four
// modes, and by every chain of kept pieces closing.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "../support/loops.h"
#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "combine/combine.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

using test::kAllModes;
using test::modeName;
using test::reversed;
using test::testLength;
using test::testRegionArea;
using test::testSignedArea;

const double kPi = 3.141592653589793;

BulgeVertex polar(double angle, double radius, double bulge) {
  return BulgeVertex{radius * std::cos(angle), radius * std::sin(angle), bulge};
}

// A gear of n / 8 teeth on radius 100, 8 vertices a tooth: radial flanks
// between fillet arcs of bulge 0.3 (concave ones -0.3), a tip arc and a root
// arc, turned by `turn` and shifted by (dx, 0).
Polyline gear(int n, double turn, double dx) {
  const int teeth = n / 8;
  const double step = 2 * kPi / teeth;
  const double pitch = 100 * step;
  const double root = 100 - 0.25 * pitch;
  const double tip = 100 + 0.25 * pitch;
  const double tipArc = std::tan(0.3 * step / 4);
  const double rootArc = std::tan(0.5 * step / 4);
  Polyline p;
  p.closed = true;
  for (int t = 0; t < teeth; ++t) {
    const double a = turn + t * step;
    for (const BulgeVertex& v :
         {polar(a, root, -0.3), polar(a + 0.05 * step, root + 0.05 * pitch, 0),
          polar(a + 0.05 * step, tip - 0.05 * pitch, 0.3), polar(a + 0.1 * step, tip, tipArc),
          polar(a + 0.4 * step, tip, 0.3), polar(a + 0.45 * step, tip - 0.05 * pitch, 0),
          polar(a + 0.45 * step, root + 0.05 * pitch, -0.3), polar(a + 0.5 * step, root, rootArc)}) {
      p.vertices.push_back(BulgeVertex{v.x + dx, v.y, v.bulge});
    }
  }
  return p;
}

// A circle of n arcs of radius r about the origin.
Polyline arcCircle(int n, double r) {
  Polyline p;
  p.closed = true;
  const double bulge = std::tan(2 * kPi / n / 4);
  for (int i = 0; i < n; ++i) p.vertices.push_back(polar(2 * kPi * i / n, r, bulge));
  return p;
}

// A star of n straight segments on radius 75 whose vertex radii jitter by up
// to the vertex spacing, turned by `turn`.
Polyline jitteredStar(int n, double turn, unsigned seed) {
  std::mt19937 rng(seed);
  const double spacing = 2 * kPi * 75 / n;
  std::uniform_real_distribution<double> jitter(-spacing, spacing);
  Polyline p;
  p.closed = true;
  for (int i = 0; i < n; ++i) p.vertices.push_back(polar(turn + 2 * kPi * i / n, 75 + jitter(rng), 0));
  return p;
}

struct ScaleCase {
  std::string name;
  Polyline a;
  Polyline b;
  double tol;
  // Known loop counts (boundaries and holes) per mode, or -1 where the shapes
  // leave the count open.
  int loops[4];
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleCombinations : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleCombinations, LoopCountsAndAreaIdentitiesHold) {
  const ScaleCase& c = GetParam();
  const test::ScopedSettings scope(1, c.tol);
  const double areaA = std::fabs(testSignedArea(c.a));
  const double areaB = std::fabs(testSignedArea(c.b));
  // Cut points merge within the tolerance, which moves boundaries by at most
  // that much; the rest is rounding of sums over many segments.
  const double allowance = 4 * c.tol * (testLength(c.a) + testLength(c.b)) + 1e-10 * (areaA + areaB);
  double area[4];
  for (int m = 0; m < 4; ++m) {
    SCOPED_TRACE(modeName(kAllModes[m]));
    const CombineRun run = combineWithReport(c.a, c.b, kAllModes[m]);
    EXPECT_EQ(run.openChains, 0u);
    area[m] = testRegionArea(run.output);
    if (c.loops[m] >= 0) {
      EXPECT_EQ(run.output.boundaries.size() + run.output.holes.size(), static_cast<std::size_t>(c.loops[m]));
    }
    for (const PolylineList* list : {&run.output.boundaries, &run.output.holes}) {
      for (const Polyline& loop : *list) {
        EXPECT_GT(std::fabs(testSignedArea(loop)), 0.5 * c.tol * testLength(loop)) << "a loop of no real area";
      }
    }
  }
  EXPECT_NEAR(area[0] + area[2], areaA + areaB, allowance);
  EXPECT_NEAR(area[1], areaA - area[2], allowance);
  EXPECT_NEAR(area[3], area[0] - area[2], allowance);
  EXPECT_GT(area[2], 0.5 * std::min(areaA, areaB));
}

std::vector<ScaleCase> scaleCases() {
  std::vector<ScaleCase> cases;
  for (int n : {1000, 10000}) {
    const int teeth = n / 8;
    const double step = 2 * kPi / teeth;
    const Polyline g = gear(n, 0, 0);
    const Polyline turned = gear(n, 0.37 * step, 0.01 * 100 * step);
    const Polyline ring = arcCircle(n, 100);
    const Polyline star = jitteredStar(n, 0, 7);
    const Polyline starTurned = jitteredStar(n, kPi / n, 7);
    for (double tol : {1e-4, 1e-6, 1e-8, 1e-10}) {
      char suffix[64];
      std::snprintf(suffix, sizeof suffix, "%dVerticesTolerance%.0e", n, tol);
      std::string s = suffix;
      for (char& ch : s) {
        if (ch == '-' || ch == '+') ch = '_';
      }
      // The union of a gear and its turned copy is one outline and so is
      // their intersection; beyond the circle stick out the tooth tips, one
      // loop each, and between the teeth the circle leaves one gap each.
      cases.push_back(ScaleCase{"GearAndTurnedCopy" + s, g, turned, tol, {1, -1, 1, -1}});
      cases.push_back(ScaleCase{"GearAndCircleOfArcs" + s, g, ring, tol, {1, teeth, 1, 2 * teeth}});
      // Both stars are star-shaped about the origin, so are their union and
      // intersection.
      cases.push_back(ScaleCase{"StarAndCopyTurnedByHalfASpacing" + s, star, starTurned, tol, {1, -1, 1, -1}});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Combine, ScaleCombinations, ::testing::ValuesIn(scaleCases()),
                         [](const ::testing::TestParamInfo<ScaleCase>& row) { return row.param.name; });

}  // namespace
}  // namespace polyarc
