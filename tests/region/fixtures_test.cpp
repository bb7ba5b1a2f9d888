// Regions on small fixtures whose figures follow by hand: a plate with four
// round holes and a bar over one hole (areas from circle segments), xor of
// two regions with holes, a hole touching its boundary at one point, an
// island in a hole, crossing loops read by even-odd, welding by non-zero and
// oriented loops. Each row gives the exact area and every part's boundary
// area with its hole count, so a hole given to the wrong boundary shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <polyarc/polyarc.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../scale/exact_arcs.h"
#include "../support/shapes.h"

namespace polyarc {
namespace {

using test::circle;
using test::closedPolyline;
using test::rectangle;

constexpr double kPi = 3.14159265358979323846;

// The area of the circle of radius r between two parallel chords at
// distance d on either side of its centre.
double circleStrip(double r, double d) {
  const double cap = r * r * std::acos(d / r) - d * std::sqrt(r * r - d * d);
  return kPi * r * r - 2.0 * cap;
}

enum class Build { Region, Weld, Oriented };

struct Part {
  double boundaryArea;
  int holes;
};

struct FixtureCase {
  const char* name;
  PolylineList a;
  PolylineList b;  // empty: the region of a alone
  CombineMode mode;
  Build build;
  double area;
  std::vector<Part> parts;  // by boundary area
};

Region buildOf(const PolylineList& loops, Build build) {
  switch (build) {
    case Build::Region:
      return makeRegion(loops);
    case Build::Weld:
      return unionAll(loops);
    case Build::Oriented:
      return regionFromOrientedLoops(loops);
  }
  return {};
}

PolylineList plate() {
  return {rectangle(0, 0, 100, 100), circle(25, 25, 10), circle(75, 25, 10), circle(25, 75, 10), circle(75, 75, 10)};
}

const double kHoles = 4.0 * kPi * 100.0;
// The bar [60, 110] x [20, 30] crosses the hole at (75, 25) through its
// middle strip and sticks out of the plate by [100, 110] x [20, 30].
const double kStrip = circleStrip(10.0, 5.0);

std::vector<FixtureCase> fixtureCases() {
  const PolylineList bar{rectangle(60, 20, 110, 30)};
  const PolylineList withHolesA{rectangle(0, 0, 10, 10), rectangle(6, 4, 8, 6)};
  const PolylineList withHolesB{rectangle(5, 0, 15, 10), rectangle(9, 2, 12, 3)};
  const Polyline diamondOnEdge = closedPolyline({{5, 0, 0}, {8, 3, 0}, {5, 6, 0}, {2, 3, 0}});
  const double plateArea = 10000.0 - kHoles;
  const double barInPlate = 400.0 - kStrip;
  return {
      {"PlateUnionBar",
       plate(),
       bar,
       CombineMode::Union,
       Build::Region,
       plateArea + kStrip + 100.0,
       // The bar splits the hole it crosses in two and sticks out on the right.
       {{10100.0, 5}}},
      {"PlateIntersectionBar",
       plate(),
       bar,
       CombineMode::Intersection,
       Build::Region,
       barInPlate,
       {{0.5 * barInPlate - 50.0, 0}, {0.5 * barInPlate + 50.0, 0}}},
      {"PlateDifferenceBar",
       plate(),
       bar,
       CombineMode::Difference,
       Build::Region,
       plateArea - barInPlate,
       // The bar cuts a notch into the plate's right side that takes in the hole.
       {{10000.0 - 400.0 - (kPi * 100.0 - kStrip), 3}}},
      {"PlateXorBar",
       plate(),
       bar,
       CombineMode::Xor,
       Build::Region,
       plateArea + 500.0 - 2.0 * barInPlate,
       // The bar's strip across the hole and its end beyond the plate are
       // parts of their own, touching the rest at corners only.
       {{100.0, 0}, {kStrip, 0}, {10000.0 - 400.0 - (kPi * 100.0 - kStrip), 3}}},
      // A \ B = [0, 5] x [0, 10]; A's hole lies in B only; B's hole is A's
      // only where it lies in A; B \ A = [10, 15] x [0, 10] less a notch.
      {"XorOfRegionsWithHoles",
       withHolesA,
       withHolesB,
       CombineMode::Xor,
       Build::Region,
       103.0,
       {{1.0, 0}, {4.0, 0}, {48.0, 0}, {50.0, 0}}},
      {"UnionOfRegionsWithHoles", withHolesA, withHolesB, CombineMode::Union, Build::Region, 150.0 - 2.0, {{150.0, 1}}},
      {"HoleTouchingBoundaryAtOnePoint",
       {rectangle(0, 0, 10, 10), diamondOnEdge},
       {},
       CombineMode::Union,
       Build::Region,
       82.0,
       {{100.0, 1}}},
      {"HoleTouchingBoundaryUnitedAcrossTheTouch",
       {rectangle(0, 0, 10, 10), diamondOnEdge},
       {rectangle(4, -2, 6, 1)},
       CombineMode::Union,
       Build::Region,
       // the bar's tab below the plate, and the diamond's tip below y = 1
       82.0 + 4.0 + 1.0,
       {{104.0, 1}}},
      {"IslandInHole",
       {rectangle(0, 0, 10, 10), rectangle(2, 2, 8, 8), rectangle(4, 4, 6, 6)},
       {},
       CombineMode::Union,
       Build::Region,
       68.0,
       {{4.0, 0}, {100.0, 1}}},
      {"IslandInHoleMinusRing",
       {rectangle(0, 0, 10, 10), rectangle(2, 2, 8, 8), circle(5, 5, 1)},
       {rectangle(1, 1, 9, 9), rectangle(3, 3, 7, 7)},
       CombineMode::Difference,
       Build::Region,
       100.0 - 64.0 + kPi,
       {{kPi, 0}, {100.0, 1}}},
      {"CrossingLoopsByEvenOdd",
       {rectangle(0, 0, 10, 10), rectangle(5, 5, 15, 15, true)},
       {},
       CombineMode::Union,
       Build::Region,
       150.0,
       {{75.0, 0}, {75.0, 0}}},
      {"HoleCrossingItsBoundary",
       {rectangle(0, 0, 10, 10), rectangle(8, 4, 12, 6)},
       {},
       CombineMode::Union,
       Build::Region,
       100.0 - 4.0 + 4.0,
       {{4.0, 0}, {96.0, 0}}},
      // The figure eight's lobes turn opposite ways: both are covered by
      // nesting and when welded, only the counter-clockwise one as given.
      {"FigureEightByEvenOdd",
       {test::figureEight(1.0)},
       {},
       CombineMode::Union,
       Build::Region,
       2.0,
       {{1.0, 0}, {1.0, 0}}},
      {"FigureEightWelded", {test::figureEight(1.0)}, {}, CombineMode::Union, Build::Weld, 2.0, {{1.0, 0}, {1.0, 0}}},
      {"FigureEightOriented", {test::figureEight(1.0)}, {}, CombineMode::Union, Build::Oriented, 1.0, {{1.0, 0}}},
      {"LoopCrossingItselfAndAnother",
       {test::figureEight(1.0), rectangle(-1, 0.5, 3, 1.5)},
       {},
       CombineMode::Union,
       Build::Region,
       // The bar less the lobes' parts in it (which cut it into four), plus
       // the lobes' parts above and below it.
       4.0 - 2.0 * 0.75 + 2.0 * 0.25,
       {{0.125, 0}, {0.125, 0}, {0.125, 0}, {0.125, 0}, {0.25, 0}, {0.25, 0}, {1.0, 0}, {1.0, 0}}},
      {"WeldFillsNestedAndClockwiseLoops",
       {rectangle(0, 0, 10, 10), rectangle(2, 2, 8, 8, true), rectangle(5, 5, 15, 15, true), rectangle(10, 0, 20, 5)},
       {},
       CombineMode::Union,
       Build::Weld,
       225.0,
       {{225.0, 0}}},
      {"WeldOfRingOfSquaresLeavesHole",
       {rectangle(0, 0, 3, 1), rectangle(2, 0, 3, 3), rectangle(0, 2, 3, 3), rectangle(0, 0, 1, 3)},
       {},
       CombineMode::Union,
       Build::Weld,
       8.0,
       {{9.0, 1}}},
      {"OrientedClockwiseLoopCutsOnlyMaterial",
       {rectangle(0, 0, 10, 10), rectangle(2, 2, 8, 8, true), rectangle(20, 20, 30, 30, true)},
       {},
       CombineMode::Union,
       Build::Oriented,
       64.0,
       {{100.0, 1}}},
  };
}

class RegionFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(RegionFixture, AreaAndPartsFollowByHand) {
  const FixtureCase& c = GetParam();
  Region r = buildOf(c.a, c.build);
  if (!c.b.empty()) r = combineRegions(r, makeRegion(c.b), c.mode);
  double exact = 0.0;
  for (const Polyline& loop : r.loops()) exact += scale::exactArea(loop);
  EXPECT_NEAR(exact, c.area, 1e-9 * (1.0 + c.area));
  EXPECT_NEAR(r.area(), c.area, 1e-9 * (1.0 + c.area));
  std::vector<Part> got;
  for (const RegionPart& part : r.parts) {
    EXPECT_GT(scale::exactArea(part.boundary), 0.0) << "a boundary runs counter-clockwise";
    for (const Polyline& hole : part.holes) EXPECT_LT(scale::exactArea(hole), 0.0) << "a hole runs clockwise";
    got.push_back(Part{scale::exactArea(part.boundary), static_cast<int>(part.holes.size())});
  }
  std::sort(got.begin(), got.end(), [](const Part& x, const Part& y) { return x.boundaryArea < y.boundaryArea; });
  ASSERT_EQ(got.size(), c.parts.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k].boundaryArea, c.parts[k].boundaryArea, 1e-9 * (1.0 + c.area)) << "part " << k;
    EXPECT_EQ(got[k].holes, c.parts[k].holes) << "part " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RegionFixture, ::testing::ValuesIn(fixtureCases()),
                         [](const ::testing::TestParamInfo<FixtureCase>& row) { return row.param.name; });

// Holes sit inside their own boundary: with the island's part between the
// outer boundary and an inner hole, every hole lies in the smallest boundary
// around it.
TEST(RegionParts, HolesGoToTheSmallestBoundaryAroundThem) {
  const Region r = makeRegion({rectangle(0, 0, 30, 30), rectangle(2, 2, 28, 28), rectangle(4, 4, 26, 26),
                               rectangle(6, 6, 8, 8), rectangle(22, 22, 24, 24)});
  ASSERT_EQ(r.parts.size(), 2u);
  // Canonical order: parts by their boundary's start vertex.
  EXPECT_EQ(r.parts[0].boundary.vertices.front().x, 0.0);
  EXPECT_EQ(r.parts[0].holes.size(), 1u);
  EXPECT_EQ(r.parts[1].boundary.vertices.front().x, 4.0);
  EXPECT_EQ(r.parts[1].holes.size(), 2u);
  EXPECT_NEAR(r.area(), 900.0 - 676.0 + 484.0 - 8.0, 1e-9);
}

// Two neighbouring arcs of A, nearly tangent at their shared vertex, cross
// again 0.0056 from it: a lobe of about 1e-9 in area. B shares the second
// arc, reversed, and lies outside A. The lobe must be cut off at that
// crossing, not bridged by moving a node: A less B is A, the union A + B.
TEST(RegionParts, NeighbouringArcsThatCrossAgainCloseTheirLobe) {
  const Polyline a = closedPolyline({{2.1918442645787102, 2.4577691730493676, -0.27200391222851555},
                                     {-1.3930692228859418, 4.3132211842829058, -0.4215845523833967},
                                     {-3.2307613446804653, -3.3721706202604396, -0.074765361734136976},
                                     {1.0485311884957151, -2.5365100271198688, 0}});
  const Polyline b = closedPolyline({{-7.0563249918163802, 4.0106917357449241, 0},
                                     {-5.5102318377108155, -0.48937280618564938, 0},
                                     {-3.2307613446804653, -3.3721706202604396, 0.4215845523833967},
                                     {-1.3930692228859418, 4.3132211842829058, 0}});
  const Tolerances t{1e-6, 1e-6, 1e-6, 1e-6};
  const double areaA = scale::exactArea(a), areaB = scale::exactArea(b);
  const Region ra = makeRegion({a}, t), rb = makeRegion({b}, t);
  EXPECT_NEAR(ra.area(), areaA, 1e-8);
  EXPECT_NEAR(combineRegions(ra, rb, CombineMode::Difference, t).area(), areaA, 1e-8);
  EXPECT_NEAR(combineRegions(ra, rb, CombineMode::Union, t).area(), areaA + areaB, 1e-8);
  EXPECT_NEAR(combineRegions(ra, rb, CombineMode::Intersection, t).area(), 0.0, 1e-8);
}

TEST(RegionParts, ZeroAreaAndEmptyInputGiveNothing) {
  EXPECT_TRUE(makeRegion({}).parts.empty());
  EXPECT_TRUE(makeRegion({closedPolyline({{0, 0, 0}, {1, 1, 0}})}).parts.empty());
  EXPECT_TRUE(unionAll({closedPolyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})}).parts.empty());
  // Two copies of one loop cancel by even-odd, and weld into one.
  EXPECT_TRUE(makeRegion({rectangle(0, 0, 1, 1), rectangle(0, 0, 1, 1, true)}).parts.empty());
  EXPECT_NEAR(unionAll({rectangle(0, 0, 1, 1), rectangle(0, 0, 1, 1, true)}).area(), 1.0, 1e-12);
}

TEST(RegionApi, RejectsLoopsThatBoundNoRegionAndBadTolerances) {
  Polyline open = rectangle(0, 0, 1, 1);
  open.closed = false;
  Polyline nan = rectangle(0, 0, 1, 1);
  nan.vertices[1].x = NAN;
  EXPECT_THROW(makeRegion({open}), std::invalid_argument);
  EXPECT_THROW(unionAll({nan}), std::invalid_argument);
  EXPECT_THROW(regionFromOrientedLoops({closedPolyline({{0, 0, 0}})}), std::invalid_argument);
  Tolerances bad;
  bad.pointTolerance = 0.0;
  EXPECT_THROW(makeRegion({rectangle(0, 0, 1, 1)}, bad), std::invalid_argument);
  Region broken;
  broken.parts.push_back(RegionPart{open, {}});
  EXPECT_THROW(combineRegions(broken, makeRegion({rectangle(0, 0, 1, 1)}), CombineMode::Union), std::invalid_argument);
  EXPECT_THROW(combineRegions(Region{}, Region{}, static_cast<CombineMode>(7)), std::invalid_argument);
}

}  // namespace
}  // namespace polyarc
