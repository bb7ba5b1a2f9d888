// Region booleans on random plates with holes, arcs and islands: the area
// identities every correct combination obeys (union + intersection = A + B,
// difference = A - intersection, xor = union - intersection) within the
// tolerance times both perimeters, and results that do not depend on the
// order, direction or start vertex of the input loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <polyarc/polyarc.hpp>
#include <string>
#include <vector>

#include "../scale/exact_arcs.h"
#include "random_regions.h"

namespace polyarc {
namespace {

// Adds signed areas: holes run clockwise and come out negative, so the plain sum over all loops is
// the net area. A 100 boundary with a 10 hole gives 90.
double exactRegionArea(const Region& r) {
  double area = 0.0;
  for (const Polyline& loop : r.loops()) area += scale::exactArea(loop);
  return area;
}

// Hole loops count as well as boundaries, because an edge moved within the tolerance shifts the
// area wherever it lies.
double perimeter(const Region& r) {
  double length = 0.0;
  for (const Polyline& loop : r.loops()) length += scale::exactLength(loop);
  return length;
}

// One row seeds one pair of plates. The name becomes the test's suffix, so it must be unique and
// made of letters and digits.
struct RandomCase {
  const char* name;
  std::uint64_t seed;
  int columns;
  int rows;
};

const RandomCase kRandomCases[] = {
    {"Small1", 1, 3, 3},  {"Small2", 2, 3, 3}, {"Small3", 3, 4, 3},   {"Medium4", 4, 6, 6},  {"Medium5", 5, 8, 5},
    {"Medium6", 6, 7, 7}, {"Wide7", 7, 16, 2}, {"Dense8", 8, 12, 12}, {"Dense9", 9, 10, 10}, {"Grid10", 10, 20, 20}};

class RegionIdentities : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RegionIdentities, AreasAddUp) {
  const RandomCase& c = GetParam();
  const test::PlatePair pair = test::randomPlatePair(c.seed, c.columns, c.rows);
  const Region a = makeRegion(test::loopsOf(pair.a));
  const Region b = makeRegion(test::loopsOf(pair.b));
  const double areaA = exactRegionArea(a);
  const double areaB = exactRegionArea(b);
  // Default tolerances, since the region calls here pass none of their own. Moving an edge
  // sideways by the tolerance changes the area by about that times its length.
  const double allowance = Tolerances{}.pointTolerance * (perimeter(a) + perimeter(b));
  const double u = exactRegionArea(combineRegions(a, b, CombineMode::Union));
  const double i = exactRegionArea(combineRegions(a, b, CombineMode::Intersection));
  const double d = exactRegionArea(combineRegions(a, b, CombineMode::Difference));
  const double x = exactRegionArea(combineRegions(a, b, CombineMode::Xor));
  // Without a real overlap the identities would hold trivially, with the difference equal to A and
  // the xor equal to the union.
  EXPECT_GT(i, 0.0);
  // With A = 10, B = 8 and an intersection of 3, the union must be 15, the difference 7 and the
  // xor 12.
  EXPECT_NEAR(u + i, areaA + areaB, allowance);
  EXPECT_NEAR(d, areaA - i, allowance);
  EXPECT_NEAR(x, u - i, allowance);
  // The region of the plate's loops is the plate itself.
  double parts = 0.0;
  // The generator already turns holes clockwise, so their areas are negative here too and are
  // added, not subtracted.
  for (const RegionPart& part : pair.a) {
    parts += scale::exactArea(part.boundary);
    for (const Polyline& hole : part.holes) parts += scale::exactArea(hole);
  }
  EXPECT_NEAR(areaA, parts, 1e-9 * std::fabs(parts));
}

INSTANTIATE_TEST_SUITE_P(Random, RegionIdentities, ::testing::ValuesIn(kRandomCases),
                         [](const ::testing::TestParamInfo<RandomCase>& row) { return row.param.name; });

// Compares position by position, so two regions match only if parts, holes and start vertices come
// in the same order. The reason is written only when the result is false.
bool sameRegion(const Region& p, const Region& q, std::string* why) {
  if (p.parts.size() != q.parts.size()) {
    *why = "part counts " + std::to_string(p.parts.size()) + " and " + std::to_string(q.parts.size());
    return false;
  }
  auto sameLoop = [](const Polyline& s, const Polyline& t) {
    if (s.closed != t.closed || s.vertices.size() != t.vertices.size()) return false;
    for (std::size_t k = 0; k < s.vertices.size(); ++k) {
      const BulgeVertex& u = s.vertices[k];
      const BulgeVertex& v = t.vertices[k];
      // Exact comparison without a tolerance: a difference in the last bit counts as a different
      // loop.
      if (u.x != v.x || u.y != v.y || u.bulge != v.bulge) return false;
    }
    return true;
  };
  for (std::size_t k = 0; k < p.parts.size(); ++k) {
    const RegionPart& s = p.parts[k];
    const RegionPart& t = q.parts[k];
    // The hole counts must match before the loop below indexes both lists with h.
    if (!sameLoop(s.boundary, t.boundary) || s.holes.size() != t.holes.size()) {
      *why = "part " + std::to_string(k) + " differs";
      return false;
    }
    for (std::size_t h = 0; h < s.holes.size(); ++h) {
      if (!sameLoop(s.holes[h], t.holes[h])) {
        *why = "hole " + std::to_string(h) + " of part " + std::to_string(k) + " differs";
        return false;
      }
    }
  }
  return true;
}

// The loops shuffled, about half of them turned round and every one started
// at another vertex.
PolylineList scrambled(PolylineList loops, scale::SplitMix64& rng) {
  // Fisher-Yates shuffle from the back; lists of zero or one loop are left as they are.
  for (std::size_t k = loops.size(); k > 1; --k)
    std::swap(loops[k - 1], loops[static_cast<std::size_t>(rng.below(static_cast<int>(k)))]);
  for (Polyline& loop : loops) {
    if (rng.chance(0.5)) loop = test::turned(loop);
    // Each bulge belongs to the segment leaving its vertex, so rotating whole vertices keeps the
    // shape. An offset of 0 keeps the start.
    std::rotate(loop.vertices.begin(), loop.vertices.begin() + rng.below(static_cast<int>(loop.vertices.size())),
                loop.vertices.end());
  }
  return loops;
}

// A region value as a caller may hand it over: parts in another order, every
// loop in any direction and from any vertex.
Region scrambled(const Region& r, scale::SplitMix64& rng) {
  Region out;
  for (const RegionPart& part : r.parts) {
    RegionPart p;
    // A list of one loop has nothing to shuffle, so the boundary is only turned and rotated.
    p.boundary = scrambled(PolylineList{part.boundary}, rng)[0];
    // Holes change order within their own part and never move to another one.
    p.holes = scrambled(part.holes, rng);
    out.parts.push_back(p);
  }
  for (std::size_t k = out.parts.size(); k > 1; --k) {
    std::swap(out.parts[k - 1], out.parts[static_cast<std::size_t>(rng.below(static_cast<int>(k)))]);
  }
  return out;
}

class RegionIndependence : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RegionIndependence, SameResultForAnyOrderAndDirection) {
  const RandomCase& c = GetParam();
  const test::PlatePair pair = test::randomPlatePair(c.seed, c.columns, c.rows);
  // A stream apart from the one that builds the plates, which starts from the bare seed: seed 2
  // gives 15839 here.
  scale::SplitMix64 rng{c.seed * 7919 + 1};
  const PolylineList loopsA = test::loopsOf(pair.a);
  const PolylineList loopsB = test::loopsOf(pair.b);
  const Region a = makeRegion(loopsA);
  const Region b = makeRegion(loopsB);
  std::string why;
  EXPECT_TRUE(sameRegion(a, makeRegion(scrambled(loopsA, rng)), &why)) << "makeRegion: " << why;
  PolylineList both = loopsA;
  both.insert(both.end(), loopsB.begin(), loopsB.end());
  // Plates A and B go in as one flat list, so the shuffle also mixes loops across the two.
  EXPECT_TRUE(sameRegion(unionAll(both), unionAll(scrambled(both, rng)), &why)) << "unionAll: " << why;
  for (CombineMode mode : {CombineMode::Union, CombineMode::Difference, CombineMode::Intersection, CombineMode::Xor}) {
    const Region base = combineRegions(a, b, mode);
    // The generator keeps advancing, so each mode gets a fresh scramble of both operands while the
    // expected region stays unscrambled.
    EXPECT_TRUE(sameRegion(base, combineRegions(scrambled(a, rng), scrambled(b, rng), mode), &why))
        << "mode " << static_cast<int>(mode) << ": " << why;
  }
}

INSTANTIATE_TEST_SUITE_P(Random, RegionIndependence, ::testing::ValuesIn(kRandomCases),
                         [](const ::testing::TestParamInfo<RandomCase>& row) { return row.param.name; });

// The oriented reading: boundaries counter-clockwise and holes clockwise
// give the plate; the same loops all counter-clockwise weld to the outline.
TEST(RegionReadings, OrientedLoopsAndWeldOfAPlate) {
  const test::PlatePair pair = test::randomPlatePair(11, 6, 6);
  const PolylineList loops = test::loopsOf(pair.a);
  const Region region = makeRegion(loops);
  std::string why;
  EXPECT_TRUE(sameRegion(region, regionFromOrientedLoops(region.loops()), &why)) << why;
  // The weld covers everything inside any loop, so holes fill up and islands are swallowed by the
  // outline.
  const Region welded = unionAll(loops);
  ASSERT_EQ(welded.parts.size(), 1u);
  EXPECT_TRUE(welded.parts[0].holes.empty());
  // The generator puts the outline in the first part, so its boundary alone is the expected area.
  EXPECT_NEAR(welded.area(), scale::exactArea(pair.a[0].boundary), 1e-9 * welded.area());
}

}  // namespace
}  // namespace polyarc
