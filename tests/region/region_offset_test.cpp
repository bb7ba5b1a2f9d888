// Offsets and pockets of whole regions: a part grows with its holes
// shrinking (and vanishing), shrinks with its holes growing, merging and
// breaking through, keeps exact figures with round and with sharp corners,
// agrees with a GEOS construction on random regions with holes and arcs
// whatever the order and direction of its loops, and pockets into rings that
// keep their distance from every wall and island.
#include <polyarc/polyarc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "../scale/geos_reference.h"
#include "../scale/random_shapes.h"
#include "../scale/scale_random.h"
#include "../support/calls.h"
#include "../support/loops.h"
#include "../support/reference_geometry.h"
#include "../support/shapes.h"
#include "geometry/measures.h"

namespace polyarc {
namespace {

constexpr double pi = 3.14159265358979323846;

// Counter-clockwise rectangle from (0, 0) to (w, h) with quarter-circle
// corners of radius rho.
Polyline roundedRectangle(double w, double h, double rho) {
  const double b = std::tan(pi / 8);
  return test::closedPolyline({{rho, 0, 0},
                               {w - rho, 0, b},
                               {w, rho, 0},
                               {w, h - rho, b},
                               {w - rho, h, 0},
                               {rho, h, b},
                               {0, h - rho, 0},
                               {0, rho, b}});
}

double distanceToLoops(Point2 p, const PolylineList& loops) {
  double nearest = std::numeric_limits<double>::infinity();
  for (const Polyline& loop : loops) nearest = std::min(nearest, test::distanceToPolyline(p, loop));
  return nearest;
}

// --- Growing a convex rounded plate with round holes and a slot ------------

struct CircleHole {
  double cx, cy, r;
};

// A convex rounded rectangle 80 x 50 (corner radius 5) with three round
// holes and a slot 20 long and 6 wide.
constexpr double kW = 80, kH = 50, kRho = 5, kSlotLength = 20, kSlotWidth = 6;
const CircleHole kHoles[] = {{15, 15, 3}, {65, 15, 2}, {15, 35, 4}};

PolylineList plateLoops() {
  PolylineList loops = {roundedRectangle(kW, kH, kRho)};
  for (const CircleHole& c : kHoles) loops.push_back(test::circle(c.cx, c.cy, c.r));
  loops.push_back(test::translated(test::stadium(kSlotLength, kSlotWidth), 35, 32));
  return loops;
}

struct GrowCase {
  std::string name;
  double d;
};

class GrowPlate : public testing::TestWithParam<GrowCase> {};

// Steiner's formula for the boundary (A + P d + pi d^2 for a convex shape
// with round corners); holes of radius r become r - d and vanish for d >= r;
// the slot narrows to w - 2 d and vanishes for d >= w / 2.
TEST_P(GrowPlate, BoundaryFollowsSteinerAndHolesShrinkByTheDistance) {
  const double d = GetParam().d;
  const PolylineList loops = plateLoops();
  const Region plate = makeRegion(loops);
  ASSERT_EQ(plate.parts.size(), 1u);
  ASSERT_EQ(plate.parts[0].holes.size(), 4u);

  const Region grown = offsetRegion(plate, d);
  ASSERT_EQ(grown.parts.size(), 1u);
  const RegionPart& part = grown.parts[0];
  const double a = kW * kH - (4 - pi) * kRho * kRho;
  const double p = 2 * (kW + kH) - 8 * kRho + 2 * pi * kRho;
  EXPECT_NEAR(signedArea(part.boundary), a + p * d + pi * d * d, 1e-8);
  for (Point2 q : test::samplePoints(part.boundary, 8)) EXPECT_NEAR(distanceToLoops(q, {loops[0]}), d, 1e-7);

  std::vector<double> expected;
  for (const CircleHole& c : kHoles) {
    if (d < c.r) expected.push_back(pi * (c.r - d) * (c.r - d));
  }
  const double w = kSlotWidth - 2 * d;
  if (w > 0) expected.push_back(kSlotLength * w + pi * w * w / 4);
  std::vector<double> areas;
  for (const Polyline& hole : part.holes) {
    EXPECT_LT(signedArea(hole), 0.0) << "holes run clockwise";
    areas.push_back(-signedArea(hole));
    // Every point of a hole lies at the distance from the input's holes.
    PolylineList inputHoles(loops.begin() + 1, loops.end());
    for (Point2 q : test::samplePoints(hole, 8)) EXPECT_NEAR(distanceToLoops(q, inputHoles), d, 1e-7);
  }
  std::sort(areas.begin(), areas.end());
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(areas.size(), expected.size());
  for (std::size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], expected[i], 1e-8) << i;
}

INSTANTIATE_TEST_SUITE_P(RegionOffset, GrowPlate,
                         testing::Values(GrowCase{"AllHolesStay", 1.0}, GrowCase{"SmallestHoleNearlyGone", 1.9},
                                         GrowCase{"SmallestHoleVanishes", 2.5}, GrowCase{"SlotVanishes", 3.2},
                                         GrowCase{"EveryHoleVanishes", 4.5}),
                         [](const testing::TestParamInfo<GrowCase>& row) { return row.param.name; });

// --- Shrinking: holes grow, merge, and break through -----------------------

// A 60 x 40 rectangle with holes of radius 3 at (20, 20) and (28, 20), 2
// apart, one of radius 3 at (5, 20), 2 from the left side, and one of
// radius 2 at (45, 20).
PolylineList shrinkPlate() {
  return {test::rectangle(0, 0, 60, 40), test::circle(20, 20, 3, true), test::circle(28, 20, 3, true),
          test::circle(5, 20, 3, true), test::circle(45, 20, 2, true)};
}

// Area of two discs of radius r whose centres lie c apart (c < 2 r).
double twoDiscs(double r, double c) {
  return 2 * pi * r * r - (2 * r * r * std::acos(c / (2 * r)) - 0.5 * c * std::sqrt(4 * r * r - c * c));
}

// Area of the circular segment of radius r cut off by a line h from its centre.
double circularSegment(double r, double h) { return r * r * std::acos(h / r) - h * std::sqrt(r * r - h * h); }

TEST(RegionOffset, ShrinkingKeepsApartHolesThatDoNotMeet) {
  const Region shrunk = offsetRegion(makeRegion(shrinkPlate()), -0.5);
  ASSERT_EQ(shrunk.parts.size(), 1u);
  EXPECT_EQ(shrunk.parts[0].holes.size(), 4u);
  EXPECT_NEAR(shrunk.area(), 59.0 * 39.0 - pi * (3 * 3.5 * 3.5 + 2.5 * 2.5), 1e-8);
}

TEST(RegionOffset, ShrinkingMergesHolesThatMeetAndOpensAHoleIntoTheBoundary) {
  const double d = 1.5, r = 4.5;
  const Region shrunk = offsetRegion(makeRegion(shrinkPlate()), -d);
  ASSERT_EQ(shrunk.parts.size(), 1u);
  // The two holes 2 apart are one; the one 2 from the side opened into it.
  ASSERT_EQ(shrunk.parts[0].holes.size(), 2u);
  const double brokenThrough = pi * r * r - circularSegment(r, 5 - d);
  const double expected = 57.0 * 37.0 - twoDiscs(r, 8) - pi * 3.5 * 3.5 - brokenThrough;
  EXPECT_NEAR(shrunk.area(), expected, 1e-8);
  // The broken-through boundary runs along the grown hole's circle.
  bool onCircle = false;
  for (const BulgeVertex& v : shrunk.parts[0].boundary.vertices) {
    if (std::abs(v.x - d) < 1e-9 && std::abs(std::hypot(v.x - 5, v.y - 20) - r) < 1e-9) onCircle = true;
  }
  EXPECT_TRUE(onCircle);
}

// A part with a 10 x 10 cavity reached by a channel 2 wide, grown by 1.5:
// the channel closes and the cavity, shrunk to 7 x 7, becomes a hole. At
// either end of the channel a bay is left between the quarter discs around
// its two corners: 1.5 x 2 less their union. And an island in a hole grows
// into a part of its own while the hole shrinks around it.
TEST(RegionOffset, GrowingClosesAChannelIntoAHoleAndKeepsIslandsApart) {
  const Polyline keyhole = test::closedPolyline({{0, 0, 0},
                                                 {30, 0, 0},
                                                 {30, 14, 0},
                                                 {20, 14, 0},
                                                 {20, 10, 0},
                                                 {10, 10, 0},
                                                 {10, 20, 0},
                                                 {20, 20, 0},
                                                 {20, 16, 0},
                                                 {30, 16, 0},
                                                 {30, 30, 0},
                                                 {0, 30, 0}});
  const Region grown = offsetRegion(makeRegion({keyhole}), 1.5);
  ASSERT_EQ(grown.parts.size(), 1u);
  ASSERT_EQ(grown.parts[0].holes.size(), 1u);
  const double r = 1.5;
  const double lens = 2 * r * r * std::acos(1 / r) - std::sqrt(4 * r * r - 4);
  const double bay = r * 2 - (pi * r * r / 2 - lens / 2);
  EXPECT_NEAR(-signedArea(grown.parts[0].holes[0]), 49.0 + bay, 1e-8);
  EXPECT_NEAR(signedArea(grown.parts[0].boundary), 33.0 * 33.0 - (4 - pi) * r * r - bay, 1e-8);
  const Region pocketed = offsetRegion(
      makeRegion({test::rectangle(0, 0, 20, 20), test::rectangle(4, 4, 16, 16), test::rectangle(8, 8, 12, 12)}), 1.0);
  // Boundary 22 x 22 (round corners), the hole 10 x 10 (sharp: its corners
  // move inwards), the island 6 x 6 with round corners: two parts.
  ASSERT_EQ(pocketed.parts.size(), 2u);
  EXPECT_NEAR(pocketed.area(), (484 - (4 - pi)) - 100 + (36 - (4 - pi)), 1e-8);
}

// --- Sharp corners with a miter limit --------------------------------------

struct SharpCase {
  std::string name;
  double miterLimit;
};

class SharpRegion : public testing::TestWithParam<SharpCase> {};

// A 30 x 20 plate with a 10 x 6 hole, grown by 2 with sharp corners: the
// boundary grows to 34 x 24 (A + P d + 4 d^2) while its corners, sqrt(2) d
// from their vertices, are within the limit, and loses a triangle of area
// ((sqrt(2) - R) d)^2 per corner below it; the hole shrinks to 6 x 2 (its
// corners turn inwards and are never cut).
TEST_P(SharpRegion, RectangleGrowsByFourDSquaredLessTheCutCorners) {
  const double limit = GetParam().miterLimit, d = 2;
  OffsetOptions options;
  options.roundCorners = false;
  options.miterLimit = limit;
  const Region grown =
      offsetRegion(makeRegion({test::rectangle(0, 0, 30, 20), test::rectangle(10, 7, 20, 13)}), d, options);
  ASSERT_EQ(grown.parts.size(), 1u);
  ASSERT_EQ(grown.parts[0].holes.size(), 1u);
  const double cut = limit > 0 ? std::max(0.0, std::sqrt(2.0) - limit) * d : 0.0;
  EXPECT_NEAR(signedArea(grown.parts[0].boundary), 600 + 100 * d + 4 * d * d - 4 * cut * cut, 1e-9);
  EXPECT_NEAR(-signedArea(grown.parts[0].holes[0]), 12.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(RegionOffset, SharpRegion,
                         testing::Values(SharpCase{"NoLimit", 0.0}, SharpCase{"LimitAboveTheCorners", 2.0},
                                         SharpCase{"CornersCut", 1.1}),
                         [](const testing::TestParamInfo<SharpCase>& row) { return row.param.name; });

// --- Random regions with holes and arcs against GEOS -----------------------

Polyline scaled(Polyline p, double s, double dx, double dy) {
  for (BulgeVertex& v : p.vertices) {
    v.x = v.x * s + dx;
    v.y = v.y * s + dy;
  }
  return p;
}

// An outline about 40 across with two to five holes about 5 across in it
// (some crossing each other or the outline, which the even-odd rule
// resolves) and now and then an island in a hole.
PolylineList randomRegionLoops(scale::SplitMix64& rng) {
  PolylineList loops = {scaled(scale::randomArcStar(rng, 0.4), 4.0, 0, 0)};
  const int holes = 2 + rng.below(4);
  for (int i = 0; i < holes; ++i) {
    const double a = rng.uniform(0, 2 * pi), r = rng.uniform(0, 8);
    loops.push_back(scaled(scale::randomArcStar(rng, 0.4), 0.5, r * std::cos(a), r * std::sin(a)));
  }
  if (rng.chance(0.5)) {
    const Polyline& hole = loops.back();
    double cx = 0, cy = 0;
    for (const BulgeVertex& v : hole.vertices) cx += v.x, cy += v.y;
    const double n = static_cast<double>(hole.vertices.size());
    loops.push_back(test::circle(cx / n, cy / n, 0.4));
  }
  return loops;
}

// The same region as a value with its parts and holes in reverse order,
// every loop run the other way and started at its second vertex.
Region scrambled(const Region& r) {
  Region out;
  for (auto part = r.parts.rbegin(); part != r.parts.rend(); ++part) {
    RegionPart p;
    p.boundary = test::startedAt(test::reversed(part->boundary), 1);
    for (auto hole = part->holes.rbegin(); hole != part->holes.rend(); ++hole) {
      p.holes.push_back(test::startedAt(test::reversed(*hole), 1));
    }
    out.parts.push_back(p);
  }
  return out;
}

double perimeter(const Region& r) {
  double total = 0;
  for (const Polyline& loop : r.loops()) total += test::testLength(loop);
  return total;
}

TEST(RegionOffset, RandomRegionsWithHolesAndArcsAgreeWithGeosInAnyOrderAndDirection) {
  scale::SplitMix64 rng{1313};
  const double chordError = 1e-4;
  int compared = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const Region region = makeRegion(randomRegionLoops(rng));
    if (region.parts.empty()) continue;
    // At distance 0 the scrambled value comes back as the region itself (a
    // crossing of two loops may be found again a little apart, well within
    // the point tolerance).
    const Region same = offsetRegion(scrambled(region), 0.0);
    ASSERT_EQ(same.parts.size(), region.parts.size());
    for (std::size_t i = 0; i < region.parts.size(); ++i) {
      EXPECT_TRUE(test::sameLoop(same.parts[i].boundary, region.parts[i].boundary, 1e-7));
      EXPECT_TRUE(test::sameLoops(same.parts[i].holes, region.parts[i].holes, 1e-7));
    }
    for (double d : {-1.5, -0.4, 0.4, 1.5}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", d " + std::to_string(d));
      const Region result = offsetRegion(region, d);
      const scale::Reference ref =
          scale::withoutSlivers(scale::referenceRoundOffsetRegion(region.parts, d, chordError), 1e-3);
      ASSERT_TRUE(ref.ok);
      // Flattened arcs lie inside their arcs by at most the chord error.
      const double allowance = chordError * (perimeter(region) + perimeter(result)) + 1e-6;
      EXPECT_NEAR(result.area(), ref.area, allowance);
      const int loops = static_cast<int>(result.loops().size());
      EXPECT_GE(loops, ref.loopsLow < 0 ? ref.loops : ref.loopsLow);
      EXPECT_LE(loops, ref.loopsHigh < 0 ? ref.loops : ref.loopsHigh);
      const Region again = offsetRegion(scrambled(region), d);
      ASSERT_EQ(again.parts.size(), result.parts.size());
      for (std::size_t i = 0; i < result.parts.size(); ++i) {
        EXPECT_TRUE(test::sameLoop(again.parts[i].boundary, result.parts[i].boundary, 1e-9)) << "part " << i;
        EXPECT_TRUE(test::sameLoops(again.parts[i].holes, result.parts[i].holes, 1e-9)) << "part " << i;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 80);
}

// Whether a vertex of one part lies on a vertex of another: parts that touch
// at a point.
bool partsTouch(const Region& r) {
  for (std::size_t i = 0; i < r.parts.size(); ++i) {
    for (std::size_t j = i + 1; j < r.parts.size(); ++j) {
      PolylineList others = r.parts[j].holes;
      others.push_back(r.parts[j].boundary);
      for (const BulgeVertex& a : r.parts[i].boundary.vertices) {
        for (const Polyline& loop : others) {
          for (const BulgeVertex& b : loop.vertices) {
            if (std::hypot(a.x - b.x, a.y - b.y) < 1e-7) return true;
          }
        }
      }
    }
  }
  return false;
}

// Straight-sided random regions grown and shrunk with sharp corners held to
// a miter limit agree with GEOS's mitre buffer, which cuts its corners
// square at the same distance along the bisector. Where two parts touch at
// points, GEOS's union of the parts makes the notch between them a hole,
// whose corners at those points grow mitre spikes into both parts when the
// region shrinks; the region keeps them as two parts, whose own offsets cut
// no such spikes (with round corners both come to the same). Those rows are
// left out when shrinking.
TEST(RegionOffset, SharpCornersWithAMiterLimitAgreeWithGeosMitreBuffers) {
  scale::SplitMix64 rng{2613};
  int compared = 0;
  for (int trial = 0; trial < 16; ++trial) {
    PolylineList loops;
    for (Polyline& loop : randomRegionLoops(rng)) {
      for (BulgeVertex& v : loop.vertices) v.bulge = 0.0;
      if (loop.vertices.size() > 2) loops.push_back(loop);
    }
    const Region region = makeRegion(loops);
    if (region.parts.empty()) continue;
    const bool touching = partsTouch(region);
    for (double limit : {1.0, 1.6, 4.0}) {
      for (double d : {-1.2, 0.6, 2.0}) {
        if (touching && d < 0) continue;
        SCOPED_TRACE("trial " + std::to_string(trial) + ", limit " + std::to_string(limit) + ", d " +
                     std::to_string(d));
        OffsetOptions options;
        options.roundCorners = false;
        options.miterLimit = limit;
        const Region result = offsetRegion(region, d, options);
        const scale::Reference ref = scale::referenceMitreOffsetRegion(region.parts, d, limit, 1e-6);
        ASSERT_TRUE(ref.ok);
        EXPECT_NEAR(result.area(), ref.area, 1e-6 * (1 + ref.area));
        EXPECT_EQ(static_cast<int>(result.loops().size()), ref.loops);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 90);
}

// --- Pockets ---------------------------------------------------------------

// A rounded pocket 40 x 30 with a round island and a slot-shaped one.
PolylineList pocketLoops() {
  return {roundedRectangle(40, 30, 3), test::circle(12, 15, 3), test::translated(test::stadium(6, 3), 24, 8)};
}

TEST(Pocket, RingsKeepTheirDistanceFromWallsAndIslandsAndNestOneLevelOut) {
  const PolylineList loops = pocketLoops();
  const Region region = makeRegion(loops);
  const double first = 1.0, step = 1.5;
  const std::vector<PocketRing> rings = pocket(region, first, step);
  ASSERT_FALSE(rings.empty());
  double deepest = 0;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const PocketRing& ring = rings[i];
    SCOPED_TRACE("ring " + std::to_string(i));
    const double level = (ring.distance - first) / step;
    EXPECT_NEAR(level, std::round(level), 1e-12);
    deepest = std::max(deepest, ring.distance);
    // A round offset's every point lies exactly at its distance from the
    // nearest wall or island: never nearer.
    for (Point2 q : test::samplePoints(ring.loop, 8)) EXPECT_NEAR(distanceToLoops(q, loops), ring.distance, 1e-7);
    EXPECT_EQ(signedArea(ring.loop) < 0, ring.hole);
    if (ring.distance == first) {
      EXPECT_FALSE(ring.parent.has_value());
      continue;
    }
    ASSERT_TRUE(ring.parent.has_value());
    ASSERT_LT(*ring.parent, i);
    const PocketRing& parent = rings[*ring.parent];
    EXPECT_FALSE(parent.hole);
    EXPECT_DOUBLE_EQ(parent.distance, ring.distance - step);
    const BulgeVertex& v = ring.loop.vertices[0];
    EXPECT_NE(windingNumber(parent.loop, Point2{v.x, v.y}), 0);
  }
  // The rings go on until the next one would leave nothing.
  EXPECT_FALSE(offsetRegion(region, -deepest).parts.empty());
  EXPECT_TRUE(offsetRegion(region, -(deepest + step)).parts.empty());
  // Rings come level by level.
  for (std::size_t i = 1; i < rings.size(); ++i) EXPECT_LE(rings[i - 1].distance, rings[i].distance);
}

TEST(Pocket, RejectsStepsAndDistancesItCannotUse) {
  const Region region = makeRegion(pocketLoops());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double step : {0.0, -1.0, nan, inf, 1e-9}) EXPECT_THROW(pocket(region, 1.0, step), std::invalid_argument);
  for (double first : {nan, inf}) EXPECT_THROW(pocket(region, first, 1.0), std::invalid_argument);
  for (double d : {nan, -inf}) EXPECT_THROW(offsetRegion(region, d), std::invalid_argument);
  Region open = region;
  open.parts[0].holes[0].closed = false;
  EXPECT_THROW(offsetRegion(open, 1.0), std::invalid_argument);
  OffsetOptions badLimit;
  badLimit.roundCorners = false;
  badLimit.miterLimit = 0.5;
  EXPECT_THROW(offsetRegion(region, 1.0, badLimit), std::invalid_argument);
  EXPECT_TRUE(pocket(Region{}, 1.0, 1.0).empty());
  EXPECT_TRUE(pocket(region, 100.0, 1.0).empty());
}

}  // namespace
// Loops (and pocket levels) offset side by side come back exactly as one
// thread gives them, at tolerances of the call's own and with sharp corners
// too: the workers run with the caller's settings.
TEST(RegionOffset, EveryThreadCountGivesTheSameRegionsAndRings) {
  scale::SplitMix64 rng{2718};
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    PolylineList loops = randomRegionLoops(rng);
    for (const PolylineList& more : {randomRegionLoops(rng), randomRegionLoops(rng)}) {
      for (const Polyline& loop : more) loops.push_back(scaled(loop, 1.0, 60.0 * (trial % 3 + 1), 0));
    }
    const Region region = makeRegion(loops);
    OffsetOptions options;
    options.tolerances = Tolerances{1e-7, 1e-7, 1e-7, 1e-7};
    options.roundCorners = trial % 2 == 0;
    options.miterLimit = trial % 4 == 1 ? 1.5 : 0.0;
    const Region grown = offsetRegion(region, 0.7, options);
    const Region shrunk = offsetRegion(region, -0.6, options);
    const std::vector<PocketRing> rings = pocket(region, 0.5, 1.25, options);
    ASSERT_FALSE(grown.parts.empty());
    ASSERT_GT(rings.size(), 4u);
    for (unsigned threads : {2u, 3u, 8u, 0u}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      options.threads = threads;
      EXPECT_TRUE(test::samePolylines(offsetRegion(region, 0.7, options).loops(), grown.loops()));
      EXPECT_TRUE(test::samePolylines(offsetRegion(region, -0.6, options).loops(), shrunk.loops()));
      const std::vector<PocketRing> again = pocket(region, 0.5, 1.25, options);
      ASSERT_EQ(again.size(), rings.size());
      for (std::size_t i = 0; i < rings.size(); ++i) {
        EXPECT_TRUE(test::samePolylines({again[i].loop}, {rings[i].loop}));
        EXPECT_EQ(again[i].distance, rings[i].distance);
        EXPECT_EQ(again[i].parent, rings[i].parent);
        EXPECT_EQ(again[i].hole, rings[i].hole);
      }
    }
  }
}

}  // namespace polyarc
