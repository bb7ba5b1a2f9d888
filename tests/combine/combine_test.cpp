// The combine driver: the special cases that return copies of the inputs, the
// general procedure of every mode on squares, arcs and shared edges, and the
// area identities every correct combination obeys.
#include "combine/combine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "../support/loops.h"
#include "../support/reference_geometry.h"
#include "../support/shapes.h"
#include "geometry/intersection_search.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

using test::circle;
using test::closedPolyline;
using test::kAllModes;
using test::modeName;
using test::rectangle;
using test::sameLoop;
using test::sameLoops;
using test::testRegionArea;
using test::translated;

// Absolute slack for areas in the square, U-shape and tile tests, whose expected values lie
// between 1 and 18 in size. Tests that need another bound write it out themselves.
constexpr double kAreaTol = 1e-9;

// Compares coordinates and bulges with !=, index by index, so a loop that starts at another vertex
// or runs the other way does not match. A NaN coordinate makes a polyline differ even from itself.
// This strictness lets a test tell a copied input from a rebuilt one.
bool identical(const Polyline& p, const Polyline& q) {
  if (p.closed != q.closed || p.vertices.size() != q.vertices.size()) return false;
  for (std::size_t i = 0; i < p.vertices.size(); ++i) {
    const BulgeVertex& a = p.vertices[i];
    const BulgeVertex& b = q.vertices[i];
    if (a.x != b.x || a.y != b.y || a.bulge != b.bulge) return false;
  }
  return true;
}

// Which input each loop of a list must be an exact copy of: 'A' or 'B'.
void expectCopies(const PolylineList& list, const char* inputs, const Polyline& a, const Polyline& b) {
  // One letter stands for one loop, in list order, so "AB" demands exactly two loops with A's copy
  // first, and "" demands an empty list.
  const std::string expected = inputs;
  // The sizes must agree before the loop indexes both sequences by the same k. A failed ASSERT
  // leaves only this helper, so the calling test still goes on to its other list and modes.
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t k = 0; k < list.size(); ++k) {
    EXPECT_TRUE(identical(list[k], expected[k] == 'A' ? a : b)) << "loop " << k << " should be " << expected[k];
  }
}

// One row of the copy table: a pair of inputs and, for each mode, the letters that expectCopies
// turns into the loops it requires.
struct CopyCase {
  const char* name;
  Polyline a;
  Polyline b;
  // First and second list per mode, in the order union, difference,
  // intersection, xor.
  const char* first[4];
  // The list of holes. For B inside A the xor column reads "A" in first and "B" here: A is the
  // boundary and B, unchanged, its hole.
  const char* second[4];
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CopyCase. Failure messages then show the row's name instead of the raw bytes of the struct.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class SpecialCases : public ::testing::TestWithParam<CopyCase> {};

TEST_P(SpecialCases, ReturnExactCopiesOfTheInputsInTheRightLists) {
  const CopyCase& c = GetParam();
  // The index m picks both the mode and the column of the row, so kAllModes has to keep the order
  // union, difference, intersection, xor. For disjoint squares, m = 1 expects "A" and no holes,
  // and m = 2 expects two empty lists.
  for (int m = 0; m < 4; ++m) {
    SCOPED_TRACE(modeName(kAllModes[m]));
    const CombineOutput out = combineClosedPolylines(c.a, c.b, kAllModes[m]);
    expectCopies(out.boundaries, c.first[m], c.a, c.b);
    expectCopies(out.holes, c.second[m], c.a, c.b);
  }
}

// Where the boundaries coincide the result must be A's copy even if B turns the other way or
// starts at another corner, which identical can tell apart. Where one input lies inside the other,
// the hole keeps the direction it came with: a counter-clockwise B stays counter-clockwise as a
// hole of A. The last argument turns the row name into the test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Combine, SpecialCases,
    ::testing::Values(
        CopyCase{
            "IdenticalSquares", rectangle(0, 0, 1, 1), rectangle(0, 0, 1, 1), {"A", "", "A", ""}, {"", "", "", ""}},
        CopyCase{"IdenticalSquaresBClockwise",
                 rectangle(0, 0, 1, 1),
                 rectangle(0, 0, 1, 1, true),
                 {"A", "", "A", ""},
                 {"", "", "", ""}},
        CopyCase{"IdenticalSquaresBStartsAtAnotherCorner",
                 rectangle(0, 0, 1, 1),
                 closedPolyline({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}),
                 {"A", "", "A", ""},
                 {"", "", "", ""}},
        CopyCase{"IdenticalCircles", circle(0, 0, 1), circle(0, 0, 1, true), {"A", "", "A", ""}, {"", "", "", ""}},
        CopyCase{"Disjoint", rectangle(0, 0, 1, 1), rectangle(2, 0, 3, 1), {"AB", "A", "", "AB"}, {"", "", "", ""}},
        CopyCase{"BInsideA", rectangle(0, 0, 4, 4), rectangle(1, 1, 2, 2), {"A", "A", "B", "A"}, {"", "B", "", "B"}},
        CopyCase{"BClockwiseInsideAKeepsItsDirection",
                 rectangle(0, 0, 4, 4),
                 rectangle(1, 1, 2, 2, true),
                 {"A", "A", "B", "A"},
                 {"", "B", "", "B"}},
        CopyCase{"AInsideB", rectangle(1, 1, 2, 2), rectangle(0, 0, 4, 4), {"B", "", "A", "B"}, {"", "", "", "A"}},
        CopyCase{"CircleInsideCircle", circle(0, 0, 3), circle(0.5, 0, 1), {"A", "A", "B", "A"}, {"", "B", "", "B"}}),
    [](const ::testing::TestParamInfo<CopyCase>& row) { return std::string(row.param.name); });

// Positions of a loop's vertices, sorted, for comparing shapes that may start
// at another vertex.
std::vector<std::pair<double, double>> sortedPositions(const Polyline& p) {
  // Pairs sort by x and then by y, so expected lists must be written in that order. Bulges and
  // turning sense are lost here, which is why callers check the signed area or the bulges
  // separately.
  std::vector<std::pair<double, double>> v;
  for (const BulgeVertex& x : p.vertices) v.emplace_back(x.x, x.y);
  std::sort(v.begin(), v.end());
  return v;
}

TEST(OverlappingSquares, EveryModeGivesTheRegionsOfTheBooleanOperation) {
  const Polyline a = rectangle(0, 0, 2, 2);
  const Polyline b = rectangle(1, 1, 3, 3);

  const CombineOutput u = combineClosedPolylines(a, b, CombineMode::Union);
  ASSERT_EQ(u.boundaries.size(), 1u);
  EXPECT_TRUE(u.holes.empty());
  // Three corners of A, three corners of B and the crossings (2,1) and (1,2) make eight. The
  // corners (2,2) and (1,1) lie inside the other square and drop out.
  EXPECT_EQ(u.boundaries[0].vertices.size(), 8u);
  // Inclusion and exclusion give 4 + 4 - 1 = 7, and the positive sign says that the loop turns
  // like A.
  EXPECT_NEAR(signedArea(u.boundaries[0]), 7.0, kAreaTol);

  const CombineOutput d = combineClosedPolylines(a, b, CombineMode::Difference);
  ASSERT_EQ(d.boundaries.size(), 1u);
  EXPECT_TRUE(d.holes.empty());
  EXPECT_NEAR(signedArea(d.boundaries[0]), 3.0, kAreaTol);  // the L of A outside B
  using P = std::vector<std::pair<double, double>>;
  // The comparison is exact, with no tolerance: the crossings of these integer squares must come
  // out as exactly (1,2) and (2,1).
  EXPECT_EQ(sortedPositions(d.boundaries[0]), (P{{0, 0}, {0, 2}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}));

  const CombineOutput i = combineClosedPolylines(a, b, CombineMode::Intersection);
  ASSERT_EQ(i.boundaries.size(), 1u);
  EXPECT_TRUE(i.holes.empty());
  EXPECT_NEAR(signedArea(i.boundaries[0]), 1.0, kAreaTol);
  EXPECT_EQ(sortedPositions(i.boundaries[0]), (P{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));

  const CombineOutput x = combineClosedPolylines(a, b, CombineMode::Xor);
  ASSERT_EQ(x.boundaries.size(), 2u);
  EXPECT_TRUE(x.holes.empty());
  double ccw = 0;
  double cw = 0;
  // The conditional yields a variable, so each loop is added to the sum of its own turning sense.
  // A single sum would be 3 - 3 = 0 and could not tell the right result from an empty one.
  for (const Polyline& loop : x.boundaries) (signedArea(loop) > 0 ? ccw : cw) += signedArea(loop);
  EXPECT_NEAR(ccw, 3.0, kAreaTol);  // the part of A outside B turns like A
  EXPECT_NEAR(cw, -3.0, kAreaTol);  // the part of B outside A turns the other way
}

TEST(OverlappingSquares, ClockwiseBGivesTheSameShapesTurningLikeA) {
  const Polyline a = rectangle(0, 0, 2, 2);
  // Xor is left out because it yields two loops here, of opposite senses, while the checks below
  // expect a single boundary that turns like A.
  for (CombineMode mode : {CombineMode::Union, CombineMode::Difference, CombineMode::Intersection}) {
    SCOPED_TRACE(modeName(mode));
    const CombineOutput withCcw = combineClosedPolylines(a, rectangle(1, 1, 3, 3), mode);
    const CombineOutput withCw = combineClosedPolylines(a, rectangle(1, 1, 3, 3, true), mode);
    ASSERT_EQ(withCw.boundaries.size(), 1u);
    ASSERT_EQ(withCcw.boundaries.size(), 1u);
    EXPECT_TRUE(withCw.holes.empty());
    EXPECT_NEAR(signedArea(withCw.boundaries[0]), signedArea(withCcw.boundaries[0]), kAreaTol);
    EXPECT_GT(signedArea(withCw.boundaries[0]), 0.0);
    // Equal areas alone could belong to different shapes, so the corner positions are compared
    // too. They are sorted first because the two results may start at different vertices.
    EXPECT_EQ(sortedPositions(withCw.boundaries[0]), sortedPositions(withCcw.boundaries[0]));
  }
  // With A clockwise every loop follows A.
  const CombineOutput u =
      combineClosedPolylines(rectangle(0, 0, 2, 2, true), rectangle(1, 1, 3, 3), CombineMode::Union);
  ASSERT_EQ(u.boundaries.size(), 1u);
  // The same region of 7 as with a counter-clockwise A; only the sign changes, although B is
  // counter-clockwise here.
  EXPECT_NEAR(signedArea(u.boundaries[0]), -7.0, kAreaTol);
}

// A U opening upwards and one opening downwards whose arms overlap at their
// tips: the union encloses an uncovered region.
TEST(UnionHoles, FacingUShapesEncloseAHoleThatGoesToTheSecondList) {
  // The base measures 4 by 1 and each arm 1 by 2, so the area is 4 + 2 + 2 = 8.
  const Polyline up =
      closedPolyline({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {3, 3, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}});
  // The bar measures 3 by 1 and each arm 1 by 2, which makes 7. Each arm overlaps an arm of the
  // other U in a piece 0.5 wide and 1 high.
  const Polyline down = closedPolyline(
      {{0.5, 2, 0}, {1.5, 2, 0}, {1.5, 4, 0}, {2.5, 4, 0}, {2.5, 2, 0}, {3.5, 2, 0}, {3.5, 5, 0}, {0.5, 5, 0}});
  for (bool clockwiseB : {false, true}) {
    SCOPED_TRACE(clockwiseB ? "B clockwise" : "B counter-clockwise");
    Polyline b = down;
    // Reversing the vertices alone is enough only because the bulges are 0. A bulge describes the
    // segment that leaves its vertex, so with arcs it would have to move to another vertex and
    // change sign.
    if (clockwiseB) std::reverse(b.vertices.begin(), b.vertices.end());
    const CombineOutput u = combineClosedPolylines(up, b, CombineMode::Union);
    ASSERT_EQ(u.boundaries.size(), 1u);
    ASSERT_EQ(u.holes.size(), 1u);
    EXPECT_GT(signedArea(u.boundaries[0]), 0.0);
    // The gap is 2 by 1 between the arms of the lower U (y from 1 to 2) plus 1 by 2 between the
    // arms of the upper one (y from 2 to 4), together 4.
    EXPECT_NEAR(signedArea(u.holes[0]), -4.0, kAreaTol);  // turns against A
    // up 8, down 7, their two tips overlap by 0.5 each; the outer loop also
    // encloses the hole
    EXPECT_NEAR(signedArea(u.boundaries[0]), 8.0 + 7.0 - 1.0 + 4.0, kAreaTol);
    EXPECT_NEAR(testRegionArea(u), 8.0 + 7.0 - 1.0, kAreaTol);
  }
}

// Two tiles sharing an edge from outside: B runs down the shared edge while A
// runs up it, whatever the turning senses say.
TEST(SharedEdges, TilesTouchingFromOutsideCombineAsTwoSeparateRegions) {
  const Polyline a = rectangle(0, 0, 1, 1);
  for (bool clockwiseB : {false, true}) {
    SCOPED_TRACE(clockwiseB ? "B clockwise" : "B counter-clockwise");
    const Polyline b = rectangle(1, 0, 2, 1, clockwiseB);

    const CombineOutput u = combineClosedPolylines(a, b, CombineMode::Union);
    // The shared edge vanishes from the union, so the tiles merge into one loop of area 2 instead
    // of staying two loops of area 1.
    ASSERT_EQ(u.boundaries.size(), 1u);
    EXPECT_TRUE(u.holes.empty());
    EXPECT_NEAR(signedArea(u.boundaries[0]), 2.0, kAreaTol);

    const CombineOutput d = combineClosedPolylines(a, b, CombineMode::Difference);
    ASSERT_EQ(d.boundaries.size(), 1u);
    // With tolerance 0 the difference must have A's exact vertices, though it may start at another
    // one: touching from outside takes nothing away from A.
    EXPECT_TRUE(sameLoop(d.boundaries[0], a, 0.0));

    const CombineOutput i = combineClosedPolylines(a, b, CombineMode::Intersection);
    EXPECT_TRUE(i.boundaries.empty());
    EXPECT_TRUE(i.holes.empty());

    const CombineOutput x = combineClosedPolylines(a, b, CombineMode::Xor);
    ASSERT_EQ(x.boundaries.size(), 2u);
    EXPECT_NEAR(testRegionArea(x), 2.0, kAreaTol);
    // Straight edges again, so swapping the vertex order reverses the loop completely. A is
    // counter-clockwise, so the xor is expected to hold whichever of b and reversedB is clockwise.
    Polyline reversedB = b;
    std::reverse(reversedB.vertices.begin(), reversedB.vertices.end());
    const Polyline& bLoop = clockwiseB ? b : reversedB;  // B's loop turns against A
    EXPECT_TRUE(sameLoops(x.boundaries, PolylineList{a, bLoop}, 0.0));
  }
}

// A pair of inputs with areas worked out by hand. The xor area has no field because it follows as
// union minus intersection.
struct AreaCase {
  const char* name;
  Polyline a;
  Polyline b;
  double unionArea;
  double differenceArea;
  double intersectionArea;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class KnownAreas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(KnownAreas, EveryModeGivesTheAreaOfItsRegion) {
  const AreaCase& c = GetParam();
  // The entries stand in the order of kAllModes, since the loop uses one index for both. For the
  // square with a circular bite they are 16 + pi/2, 16 - pi/2, pi/2 and, for xor, 16.
  const double expected[4] = {c.unionArea, c.differenceArea, c.intersectionArea, c.unionArea - c.intersectionArea};
  for (int m = 0; m < 4; ++m) {
    SCOPED_TRACE(modeName(kAllModes[m]));
    const CombineOutput out = combineClosedPolylines(c.a, c.b, kAllModes[m]);
    EXPECT_NEAR(testRegionArea(out), expected[m], 1e-9);
    for (const Polyline& loop : out.boundaries) EXPECT_TRUE(loop.closed);
    for (const Polyline& loop : out.holes) EXPECT_TRUE(loop.closed);
  }
}

const double kPi = 3.141592653589793;
// Lens of two unit circles whose centres are 1.2 apart.
const double kLens = 2.0 * std::acos(0.6) - 0.6 * 2.0 * 0.8;
// The counter-clockwise 270-degree unit arc from (1, 0) to (0, -1), closed by
// its chord.
const Polyline kThreeQuarterDisc = closedPolyline({{1, 0, std::tan(3 * kPi / 8)}, {0, -1, 0}});
// Three quarters of the unit disc give 3 pi / 4, and the chord adds the triangle (0,0), (1,0),
// (0,-1) of area 1/2, about 2.856 in total. The arc's bulge is the tangent of a quarter of its
// sweep, tan(67.5 degrees).
const double kThreeQuarterArea = 3 * kPi / 4 + 0.5;
// The part of the unit circle above y = 0.5.
const double kCapAbove = kPi / 3 - std::sqrt(3.0) / 4;

// Expected areas come from elementary pieces. The band of the three-quarter disc measures 4 by
// 1.5, hence the 6, and only the cap above y = 0.5 is shared. In the shared arc row A is a half
// disc and B the same half disc plus a triangle of area 1, so the difference is 0. For the
// slightly moved copy, exact geometry would leave about 1e-5 of A uncovered, far above the 1e-9
// allowed, so that row passes only if the two squares count as one.
INSTANTIATE_TEST_SUITE_P(
    Combine, KnownAreas,
    ::testing::Values(
        AreaCase{"OverlappingCirclesOfTwoSemicircles", closedPolyline({{0, -1, 1}, {0, 1, 1}}),
                 closedPolyline({{1.2, -1, 1}, {1.2, 1, 1}}), 2 * kPi - kLens, kPi - kLens, kLens},
        AreaCase{"CirclesWithVerticesOnTheOtherCircle", circle(0, 0, 1), circle(1, 0, 1, true),
                 2 * kPi - (2 * kPi / 3 - std::sqrt(3.0) / 2), kPi - (2 * kPi / 3 - std::sqrt(3.0) / 2),
                 2 * kPi / 3 - std::sqrt(3.0) / 2},
        AreaCase{"SquareWithACircularBite", rectangle(0, 0, 4, 4), circle(4, 2, 1), 16 + kPi / 2, 16 - kPi / 2,
                 kPi / 2},
        AreaCase{"BiteFromAClockwiseCircle", rectangle(0, 0, 4, 4), circle(4, 2, 1, true), 16 + kPi / 2, 16 - kPi / 2,
                 kPi / 2},
        AreaCase{"SharingPartOfAnEdgeInside", rectangle(0, 0, 2, 2), rectangle(1, 0, 3, 2), 6, 2, 2},
        AreaCase{"SharingPartOfAnEdgeInsideBClockwise", rectangle(0, 0, 2, 2), rectangle(1, 0, 3, 2, true), 6, 2, 2},
        AreaCase{"SharingPartOfAnEdgeFromOutside", rectangle(0, 0, 2, 2), rectangle(2, 1, 3, 3), 6, 4, 0},
        AreaCase{"SharingAWholeEdgeInside", rectangle(0, 0, 2, 2), rectangle(0, 0, 1, 2), 4, 2, 2},
        AreaCase{"SharingAnArcFromOutside", closedPolyline({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0}}),
                 closedPolyline({{2, 2, -1}, {2, 0, 0}, {4, 0, 0}, {4, 2, 0}}), 8, 4 + kPi / 2, 0},
        AreaCase{"ThreeQuarterDiscAgainstABand", kThreeQuarterDisc, rectangle(-2, 0.5, 2, 2),
                 kThreeQuarterArea + 6 - kCapAbove, kThreeQuarterArea - kCapAbove, kCapAbove},
        // Touching at single points, from outside and from inside: the xor
        // keeps the part of A and the part of B as separate loops.
        AreaCase{"CornersTouching", rectangle(0, 0, 1, 1), rectangle(1, 1, 2, 2, true), 2, 1, 0},
        AreaCase{"ApexTouchingAnEdgeFromOutside", rectangle(0, 0, 2, 2),
                 closedPolyline({{1, 2, 0}, {2, 3, 0}, {0, 3, 0}}), 5, 4, 0},
        AreaCase{"ApexTouchingAnEdgeFromInside", rectangle(0, 0, 2, 2),
                 closedPolyline({{1, 0, 0}, {1.5, 1, 0}, {0.5, 1, 0}}), 4, 3.5, 0.5},
        AreaCase{"TriangleInACornerTouchingItsVertex", rectangle(0, 0, 2, 2),
                 closedPolyline({{0, 0, 0}, {1, 0.5, 0}, {0.5, 1, 0}}), 4, 3.625, 0.375},
        AreaCase{"CircleTouchingAllFourSidesFromInside", rectangle(0, 0, 2, 2), circle(1, 1, 1), 4, 4 - kPi, kPi},
        AreaCase{"CircleTouchingASideFromOutside", rectangle(0, 0, 2, 2), circle(3, 1, 1, true), 4 + kPi, 4, 0},
        // Below y = -0.5 the disc keeps half a cap (x < 0) and a corner of the
        // triangle under its chord.
        AreaCase{"ThreeQuarterDiscAgainstABandBelow", kThreeQuarterDisc, rectangle(-2, -2, 2, -0.5),
                 kThreeQuarterArea + 6 - (kCapAbove / 2 + 0.125), kThreeQuarterArea - (kCapAbove / 2 + 0.125),
                 kCapAbove / 2 + 0.125},
        // A hole of the difference touching its boundary at a vertex is a
        // loop of its own, in the second list.
        AreaCase{"TriangleNestedInACircleTouchingItAtAVertex", circle(0, 0, 2),
                 closedPolyline({{2, 0, 0}, {1, 0.5, 0}, {1, -0.5, 0}}), 4 * kPi, 4 * kPi - 0.5, 0.5},
        AreaCase{"SharedArcTraversedTheSameWay", closedPolyline({{-1, 0, 0}, {1, 0, 1}}),
                 closedPolyline({{-1, 0, 0}, {0, -1, 0}, {1, 0, 1}}), kPi / 2 + 1, 0, kPi / 2},
        // Moved by less than the point tolerance, a copy is the same square.
        AreaCase{"CopyMovedByLessThanTheTolerance", rectangle(0, 0, 2, 2), rectangle(3e-6, -2e-6, 2 + 3e-6, 2 - 2e-6),
                 4, 0, 4}),
    [](const ::testing::TestParamInfo<AreaCase>& row) { return std::string(row.param.name); });

// The unit circles are centred at (0,0) and (1.2,0), so they cross at x = 0.6, where y is 0.8 or
// -0.8 because 0.36 + 0.64 = 1.
TEST(ArcResults, OverlappingCirclesIntersectInALensOfTwoArcs) {
  const Polyline a = closedPolyline({{0, -1, 1}, {0, 1, 1}});
  const Polyline b = closedPolyline({{1.2, -1, 1}, {1.2, 1, 1}});
  const CombineOutput out = combineClosedPolylines(a, b, CombineMode::Intersection);
  ASSERT_EQ(out.boundaries.size(), 1u);
  const Polyline& lens = out.boundaries[0];
  // The inputs have their own vertices at x = 0 and x = 1.2, outside the lens. Each side of it is
  // therefore a slice of a single semicircle, and only the two crossings remain as vertices.
  ASSERT_EQ(lens.vertices.size(), 2u);
  using P = std::vector<std::pair<double, double>>;
  const P corners = sortedPositions(lens);
  EXPECT_NEAR(corners[0].first, 0.6, 1e-12);
  EXPECT_NEAR(corners[0].second, -0.8, 1e-12);
  EXPECT_NEAR(corners[1].first, 0.6, 1e-12);
  EXPECT_NEAR(corners[1].second, 0.8, 1e-12);
  // Both arcs bulge outwards, counter-clockwise, each sweeping 2 acos(0.6).
  const double bulge = std::tan(2 * std::acos(0.6) / 4);
  // The half angle acos(0.6) gives a sweep of about 1.8546, and the tangent of a quarter of that
  // is 0.5. Both arcs have the same bulge, so it does not matter at which corner the loop starts.
  EXPECT_NEAR(lens.vertices[0].bulge, bulge, 1e-12);
  EXPECT_NEAR(lens.vertices[1].bulge, bulge, 1e-12);
}

// Region areas of A op B for the four modes.
struct Areas {
  // Union, difference, intersection and xor, in the order in which areasOf fills them by position.
  double u, d, i, x;
};
Areas areasOf(const Polyline& a, const Polyline& b) {
  return {testRegionArea(combineClosedPolylines(a, b, CombineMode::Union)),
          testRegionArea(combineClosedPolylines(a, b, CombineMode::Difference)),
          testRegionArea(combineClosedPolylines(a, b, CombineMode::Intersection)),
          testRegionArea(combineClosedPolylines(a, b, CombineMode::Xor))};
}

// Overlapping pairs with arcs, none touching at a point, for identities that
// hold whatever the exact result.
struct Pair {
  const char* name;
  Polyline a;
  Polyline b;
};
// Builds the pairs anew on each call, with the same values every time. The zigzags must stay
// first, because one test takes them as corpus()[0].
std::vector<Pair> corpus() {
  // A 4 by 3 rectangle with corners of radius 1. The bulge 0.41421 is tan(22.5 degrees), a quarter
  // turn.
  const Polyline rounded = closedPolyline({{1, 0, 0},
                                           {3, 0, 0.414213562373095},
                                           {4, 1, 0},
                                           {4, 2, 0.414213562373095},
                                           {3, 3, 0},
                                           {1, 3, 0.414213562373095},
                                           {0, 2, 0},
                                           {0, 1, 0.414213562373095}});
  const Polyline diamond = closedPolyline({{2.5, -1, 0}, {5, 1.5, 0}, {2.5, 4, 0}, {0.3, 1.5, 0}});
  const Polyline wavy =
      closedPolyline({{0, 0, 0.3}, {2, 0, -0.3}, {4, 0, 0.3}, {4, 2, -0.2}, {4, 4, 0.2}, {2, 4, -0.4}, {0, 4, 0}});
  const Polyline bulgyTriangle = closedPolyline({{1, -1, 0.5}, {5, 1, -0.25}, {1.5, 4.5, 0.1}});
  // Facing zigzags of lines and arcs that cross about twice per vertex: the
  // union has many holes and the intersection many small loops.
  auto zigzag = [](double base, double amplitude, double phase, bool right) {
    Polyline p;
    p.closed = true;
    std::vector<BulgeVertex> side;
    // Forty points, one unit apart in y and alternating to both sides of base, so y runs from
    // phase to 39 + phase. Even points start arcs of bulge 0.2 and odd ones arcs of -0.15.
    for (int i = 0; i < 40; ++i) {
      side.push_back({base + (i % 2 == 0 ? -amplitude : amplitude), i + phase, i % 2 == 0 ? 0.2 : -0.15});
    }
    // The last point is followed by a straight edge to the outer side of the polygon, not by
    // another arc of the zigzag.
    side.back().bulge = 0;
    if (right) {
      p.vertices.push_back({0, 0, 0});
      p.vertices.insert(p.vertices.end(), side.begin(), side.end());
      p.vertices.push_back({0, 39, 0});
    } else {
      // This polygon lies to the right of its zigzag. It goes up along x = 20 and must come down
      // the zigzag to stay counter-clockwise, so the side is inserted backwards.
      p.vertices = {{20, -1, 0}, {20, 41, 0}};
      p.vertices.insert(p.vertices.end(), side.rbegin(), side.rend());
      // After the reversal the arc from vertex k to k + 1 is the one that used to start at k + 1,
      // run the other way, so its bulge is taken from there and negated. Going upwards reads each
      // value before it is overwritten. The loop starts at 2 to skip the two straight outer
      // vertices.
      for (std::size_t k = 2; k + 1 < p.vertices.size(); ++k) p.vertices[k].bulge = -p.vertices[k + 1].bulge;
      p.vertices.back().bulge = 0;
    }
    return p;
  };
  return {
      {"FacingZigzags", zigzag(10, 0.4, 0, true), zigzag(10.1, 0.3, 0.5, false)},
      {"CircleAndSquare", circle(0, 0, 1.5), rectangle(0.3, -0.7, 3, 0.9)},
      {"RoundedRectangleAndDiamond", rounded, diamond},
      {"WavyAndBulgyTriangle", wavy, bulgyTriangle},
      {"WavyAndClockwiseCircle", wavy, circle(3.7, 2.2, 1.1, true)},
      {"ThreeQuarterDiscAndCircle", kThreeQuarterDisc, circle(0.9, 0.9, 0.7)},
      {"ClockwiseRoundedAndWavy",
       [&] {
         Polyline r = rounded;
         std::reverse(r.vertices.begin(), r.vertices.end());
         // the reversed bulges belong to the segment before each vertex
         const double first = r.vertices[0].bulge;
         // Bulges b0, b1, b2 stand as b2, b1, b0 after the reversal and must become -b1, -b0, -b2.
         // The closing segment needs the old b2, which the first step overwrites, so it is saved
         // beforehand.
         for (std::size_t k = 0; k + 1 < r.vertices.size(); ++k) r.vertices[k].bulge = -r.vertices[k + 1].bulge;
         r.vertices.back().bulge = -first;
         return r;
       }(),
       translated(wavy, 0.7, -1.3)},
  };
}

TEST(AreaIdentities, UnionPlusIntersectionIsAPlusBAndTheRestFollow) {
  for (const Pair& p : corpus()) {
    SCOPED_TRACE(p.name);
    const double areaA = std::fabs(signedArea(p.a));
    const double areaB = std::fabs(signedArea(p.b));
    const Areas r = areasOf(p.a, p.b);
    // Without this check, pairs that do not meet at all would satisfy the identities below with an
    // intersection of 0 and prove little.
    EXPECT_GT(r.i, 0.1);  // the pairs genuinely overlap
    EXPECT_NEAR(r.u + r.i, areaA + areaB, 1e-9);
    EXPECT_NEAR(r.d, areaA - r.i, 1e-9);
    EXPECT_NEAR(r.x, r.u - r.i, 1e-9);
    // Union, intersection and xor do not depend on the order of the inputs. The difference does:
    // it becomes B without A, so it is measured against areaB.
    const Areas swapped = areasOf(p.b, p.a);
    EXPECT_NEAR(swapped.u, r.u, 1e-9);
    EXPECT_NEAR(swapped.i, r.i, 1e-9);
    EXPECT_NEAR(swapped.x, r.x, 1e-9);
    EXPECT_NEAR(swapped.d, areaB - r.i, 1e-9);
  }
}

TEST(AreaIdentities, FacingZigzagsMakeManyHolesAndManySmallIntersections) {
  // Relies on the zigzags being the first entry of corpus.
  const Pair zigzags = corpus()[0];
  const CombineOutput u = combineClosedPolylines(zigzags.a, zigzags.b, CombineMode::Union);
  const CombineOutput i = combineClosedPolylines(zigzags.a, zigzags.b, CombineMode::Intersection);
  EXPECT_EQ(u.boundaries.size(), 1u);
  // A fills the plane to the left of its zigzag and B to the right of its own. Between crossings
  // the two sides either leave a gap, which becomes a hole of the union, or overlap, which gives a
  // small loop of the intersection.
  EXPECT_GT(u.holes.size(), 10u);
  EXPECT_GT(i.boundaries.size(), 10u);
}

TEST(AreaIdentities, BoundariesTurnLikeTheirRegionAndHolesAgainstIt) {
  for (const Pair& p : corpus()) {
    SCOPED_TRACE(p.name);
    const bool clockwiseA = signedArea(p.a) < 0;
    // Xor is left out because its loops cut from B turn against A even when they are boundaries.
    for (CombineMode mode : {CombineMode::Union, CombineMode::Difference, CombineMode::Intersection}) {
      SCOPED_TRACE(modeName(mode));
      const CombineOutput out = combineClosedPolylines(p.a, p.b, mode);
      for (const Polyline& loop : out.boundaries) EXPECT_EQ(signedArea(loop) < 0, clockwiseA);
      for (const Polyline& loop : out.holes) EXPECT_NE(signedArea(loop) < 0, clockwiseA);
    }
  }
}

// Every pair of rectangles on a small grid, in both turning senses and from
// every start corner: overlapping, nested, sharing whole or partial edges
// from inside or outside, identical, apart.
TEST(AreaIdentities, HoldForEveryPairOfGridRectangles) {
  // Four grid values give 6 intervals per axis, so there are 36 boxes and 36 * 36 = 1296 ordered
  // pairs.
  std::vector<std::array<int, 4>> boxes;
  for (int x0 = 0; x0 < 4; ++x0)
    for (int x1 = x0 + 1; x1 < 4; ++x1)
      for (int y0 = 0; y0 < 4; ++y0)
        for (int y1 = y0 + 1; y1 < 4; ++y1) boxes.push_back({x0, y0, x1, y1});
  // Rotating the list changes only the start vertex, not the loop. The start must lie from 0 to 4
  // because a rectangle has four vertices, and callers pass 0 to 3.
  auto shape = [](const std::array<int, 4>& r, bool clockwise, int start) {
    Polyline p = rectangle(r[0], r[1], r[2], r[3], clockwise);
    std::rotate(p.vertices.begin(), p.vertices.begin() + start, p.vertices.end());
    return p;
  };
  int variant = 0;
  for (const auto& ra : boxes) {
    for (const auto& rb : boxes) {
      // The counter picks one combination of senses and start corners per pair, so the test stays
      // a single pass over the pairs. Variant 7, for example, gives a clockwise A starting at
      // corner 3 and a clockwise B (7 / 2 = 3 is odd) starting at corner 7 / 3 = 2.
      ++variant;
      const Polyline a = shape(ra, variant % 2 == 1, variant % 4);
      const Polyline b = shape(rb, (variant / 2) % 2 == 1, (variant / 3) % 4);
      SCOPED_TRACE(::testing::Message() << "A " << ra[0] << ra[1] << ra[2] << ra[3] << " B " << rb[0] << rb[1] << rb[2]
                                        << rb[3] << " variant " << variant);
      const double areaA = std::fabs(signedArea(a));
      const double areaB = std::fabs(signedArea(b));
      const Areas r = areasOf(a, b);
      const int overlapX = std::min(ra[2], rb[2]) - std::max(ra[0], rb[0]);
      const int overlapY = std::min(ra[3], rb[3]) - std::max(ra[1], rb[1]);
      // Each extent is clamped before the product. Boxes 0,0,1,1 and 2,2,3,3 have overlaps of -1
      // and -1, whose plain product would claim an area of 1. Boxes that only touch have an extent
      // of 0.
      EXPECT_NEAR(r.i, std::max(overlapX, 0) * std::max(overlapY, 0), 1e-12);
      EXPECT_NEAR(r.u + r.i, areaA + areaB, 1e-12);
      EXPECT_NEAR(r.d, areaA - r.i, 1e-12);
      EXPECT_NEAR(r.x, r.u - r.i, 1e-12);
    }
  }
}

// Random star-shaped pairs with arcs up to more than a half turn, skipping
// inputs that cross themselves.
TEST(AreaIdentities, HoldForRandomStarShapesWithArcs) {
  // The fixed seed makes runs repeatable with one standard library. The distributions may produce
  // other numbers in another library, so the checks below do not depend on particular shapes.
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> radius(1, 2);
  std::uniform_real_distribution<double> jitter(0, 0.8);
  std::uniform_real_distribution<double> centre(-1.5, 1.5);
  auto star = [&](int n, double cx, double cy, double maxBulge) {
    std::uniform_real_distribution<double> bulge(-maxBulge, maxBulge);
    Polyline p;
    p.closed = true;
    for (int i = 0; i < n; ++i) {
      // Jitter stays below 0.8 of a step, so the angles keep increasing around the centre. With n
      // = 4, vertex 1 lies between 90 and 162 degrees and vertex 2 starts at 180.
      const double angle = 6.283185307179586 * (i + jitter(rng)) / n;
      const double r = radius(rng);
      p.vertices.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle), bulge(rng)});
    }
    return p;
  };
  // The identities compare region areas with signedArea, which for a loop that crosses itself no
  // longer measures the region: parts turning in opposite senses cancel.
  auto crossesItself = [](const Polyline& p) {
    std::vector<IntersectionRecord> self;
    findSelfIntersections(p, buildSegmentIndex(p), self);
    return !self.empty();
  };
  int tested = 0;
  for (int t = 0; t < 1500; ++t) {
    // A bulge of 1 is a half turn. Every fifth round allows 1.5, a sweep of about 225 degrees,
    // while the others stay at 0.3, about 67 degrees.
    const double maxBulge = t % 5 == 0 ? 1.5 : 0.3;
    const Polyline a = star(3 + t % 9, 0, 0, maxBulge);
    // Both shapes have 3 to 11 vertices. Dividing by 9 first changes B's count only after A has
    // gone through its nine, so over 81 rounds each pairing of counts occurs once.
    Polyline b = star(3 + (t / 9) % 9, centre(rng), centre(rng), maxBulge);
    if (t % 2 == 1) {
      std::reverse(b.vertices.begin(), b.vertices.end());
      const double first = b.vertices[0].bulge;
      // Odd rounds reverse B as a true reversal, with bulges shifted by one vertex and negated as
      // for the clockwise rounded rectangle in corpus.
      for (std::size_t k = 0; k + 1 < b.vertices.size(); ++k) b.vertices[k].bulge = -b.vertices[k + 1].bulge;
      b.vertices.back().bulge = -first;
    }
    // The random draws of a round are finished by now, so skipping a pair does not change the
    // shapes of later rounds.
    if (crossesItself(a) || crossesItself(b)) continue;
    ++tested;
    SCOPED_TRACE(t);
    const double areaA = std::fabs(signedArea(a));
    const double areaB = std::fabs(signedArea(b));
    const Areas r = areasOf(a, b);
    EXPECT_NEAR(r.u + r.i, areaA + areaB, 1e-6);
    EXPECT_NEAR(r.d, areaA - r.i, 1e-6);
    EXPECT_NEAR(r.x, r.u - r.i, 1e-6);
  }
  // Keeps the test from passing by skipping: at most 499 of the 1500 rounds may be dropped.
  EXPECT_GT(tested, 1000);
}

TEST(Translation, ResultsMoveWithTheInputs) {
  for (const Pair& p : corpus()) {
    SCOPED_TRACE(p.name);
    for (CombineMode mode : kAllModes) {
      SCOPED_TRACE(modeName(mode));
      const double dx = 17.25;
      const double dy = -40.5;
      const CombineOutput here = combineClosedPolylines(p.a, p.b, mode);
      const CombineOutput there = combineClosedPolylines(translated(p.a, dx, dy), translated(p.b, dx, dy), mode);
      PolylineList moved;
      for (const Polyline& loop : here.boundaries) moved.push_back(translated(loop, dx, dy));
      // Loops are matched whatever their order in the list, within 1e-9 because moving the
      // coordinates rounds them differently from computing at the new place.
      EXPECT_TRUE(sameLoops(there.boundaries, moved, 1e-9));
      // The list is reused for the holes; boundaries left in it would upset the comparison.
      moved.clear();
      for (const Polyline& loop : here.holes) moved.push_back(translated(loop, dx, dy));
      EXPECT_TRUE(sameLoops(there.holes, moved, 1e-9));
    }
  }
}

TEST(Reproducibility, TheSameInputGivesTheSameLoopsInTheSameOrder) {
  for (const Pair& p : corpus()) {
    SCOPED_TRACE(p.name);
    for (CombineMode mode : kAllModes) {
      const CombineOutput first = combineClosedPolylines(p.a, p.b, mode);
      const CombineOutput second = combineClosedPolylines(p.a, p.b, mode);
      ASSERT_EQ(first.boundaries.size(), second.boundaries.size());
      for (std::size_t k = 0; k < first.boundaries.size(); ++k) {
        // Exact equality at equal indices also fixes the order of the loops, their start vertices
        // and the last bit of each coordinate.
        EXPECT_TRUE(identical(first.boundaries[k], second.boundaries[k]));
      }
    }
  }
}

// One shared stretch of 5e-6 whose two ends lie within pointTolerance of each
// other is a touch, not two coinciding boundaries.
TEST(TinyTouch, AShortSharedStretchDoesNotMakeTheBoundariesCoincide) {
  // B hangs below A's bottom right corner and shares only the stretch from x = 99.999995 to 100.
  // Taken for coinciding boundaries, the pair would give A alone as union and nothing as
  // difference, so the areas below would miss by about 100 and 10000.
  const Polyline a = rectangle(0, 0, 100, 100);
  const Polyline b = closedPolyline({{99.999995, 0, 0}, {99.999995, -10, 0}, {110, -10, 0}, {110, 0, 0}});
  const double areaA = 10000;
  const double areaB = std::fabs(signedArea(b));
  EXPECT_NEAR(testRegionArea(combineClosedPolylines(a, b, CombineMode::Union)), areaA + areaB, 1e-6);
  const CombineOutput d = combineClosedPolylines(a, b, CombineMode::Difference);
  ASSERT_EQ(d.boundaries.size(), 1u);
  EXPECT_NEAR(testRegionArea(d), areaA, 1e-6);
  EXPECT_NEAR(testRegionArea(combineClosedPolylines(a, b, CombineMode::Intersection)), 0.0, 1e-6);
  const CombineOutput x = combineClosedPolylines(a, b, CombineMode::Xor);
  EXPECT_EQ(x.boundaries.size(), 2u);
  EXPECT_NEAR(testRegionArea(x), areaA + areaB, 1e-6);
}

TEST(Robustness, NonFiniteHugeAndDegenerateInputsReturn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Polyline square = rectangle(0, 0, 2, 2);
  // The entries cover NaN and infinite values, coordinates whose squares overflow, subnormal
  // sizes, repeated points, zero area, a loop that crosses itself, and an empty and an open
  // polyline. An ordinary square stands among them as well.
  const std::vector<Polyline> odd = {
      closedPolyline({{nan, 0, 0}, {1, nan, 0}, {1, 1, nan}}),
      closedPolyline({{0.5, 0.5, 0}, {inf, 0.5, 0}, {inf, inf, 1}, {-inf, 3, 0}}),
      closedPolyline({{1, 1, inf}, {3, 1, -inf}}),
      closedPolyline({{-1e308, -1e308, 0}, {1e308, -1e308, 1}, {1e308, 1e308, -0.5}, {-1e308, 1e308, 0}}),
      closedPolyline({{1e-310, 0, 0}, {2e-310, 0, 1}, {2e-310, 1e-310, 0}}),
      closedPolyline({{1, 1, 0}, {1, 1, 0}}),             // both vertices at one point
      closedPolyline({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}),  // arcs without chords
      closedPolyline({{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}),  // zero area, folding back
      closedPolyline({{1, 0, 0}, {3, 0, 0}, {3, 0, 0}, {1, 0, 0}}),
      rectangle(0, 0, 2, 2),
      closedPolyline({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}),  // a bow tie
      Polyline{true, {}},
      Polyline{false, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}},
  };
  std::size_t loops = 0;
  for (const Polyline& p : odd) {
    // Each shape meets the square and then itself, which also sends odd input through the handling
    // of coinciding boundaries.
    for (const Polyline& q : {square, p}) {
      for (CombineMode mode : kAllModes) {
        const CombineOutput out = combineClosedPolylines(p, q, mode);
        const CombineOutput back = combineClosedPolylines(q, p, mode);
        for (const CombineOutput* o : {&out, &back}) {
          // No areas are checked, since many of these inputs have no meaningful region. What must
          // hold is that the calls return and that each loop they give is closed and has vertices.
          for (const Polyline& loop : o->boundaries) EXPECT_TRUE(loop.closed && !loop.vertices.empty());
          for (const Polyline& loop : o->holes) EXPECT_TRUE(loop.closed && !loop.vertices.empty());
          loops += o->boundaries.size() + o->holes.size();
        }
      }
    }
  }
  // The checks on single loops pass trivially when there are none, so at least one combination has
  // to produce a loop. The ordinary square combined with its equal does so for union.
  EXPECT_GT(loops, 0u);
  // A mode value outside the four must give two empty lists, even for identical squares, where
  // union and intersection would return a copy.
  const CombineOutput bad = combineClosedPolylines(square, square, static_cast<CombineMode>(7));
  EXPECT_TRUE(bad.boundaries.empty() && bad.holes.empty());
}

}  // namespace
}  // namespace polyarc
