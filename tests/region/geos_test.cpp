// Region booleans against GEOS on finely flattened input: the area, the
// number of loops and which holes lie in which boundary (every boundary's
// area with its hole count), on random plates with holes, arcs and islands,
// up to plates of about 1,000 holes. The plates' parts go to GEOS as the
// generator built them, so the reference never sees the engine's regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <polyarc/polyarc.hpp>
#include <string>
#include <vector>

#include "../scale/exact_arcs.h"
#include "../scale/geos_reference.h"
#include "random_regions.h"
#include "region_judge.h"

namespace polyarc {
namespace {

struct GeosCase {
  const char* name;
  std::uint64_t seed;
  int columns;
  int rows;
};

const GeosCase kGeosCases[] = {{"Plate3x3", 21, 3, 3},   {"Plate5x4", 22, 5, 4},   {"Plate8x8", 23, 8, 8},
                               {"Plate12x9", 24, 12, 9}, {"Strip40x2", 25, 40, 2}, {"Holes1024", 26, 32, 32},
                               {"Holes1000", 27, 40, 25}};

class RegionAgainstGeos : public ::testing::TestWithParam<GeosCase> {};

TEST_P(RegionAgainstGeos, AreasLoopsAndHoleAssignmentAgree) {
  const GeosCase& c = GetParam();
  const test::PlatePair pair = test::randomPlatePair(c.seed, c.columns, c.rows);
  const Region a = makeRegion(test::loopsOf(pair.a));
  const Region b = makeRegion(test::loopsOf(pair.b));
  for (CombineMode mode : {CombineMode::Union, CombineMode::Difference, CombineMode::Intersection, CombineMode::Xor}) {
    const Region result = combineRegions(a, b, mode);
    const scale::Reference ref = scale::referenceCombineRegions(pair.a, pair.b, mode, test::kChordError);
    ASSERT_TRUE(ref.ok);
    const std::string verdict = test::judgeRegion(result, ref, test::regionAllowance(pair));
    EXPECT_EQ(verdict, "") << "mode " << static_cast<int>(mode);
  }
}

INSTANTIATE_TEST_SUITE_P(Random, RegionAgainstGeos, ::testing::ValuesIn(kGeosCases),
                         [](const ::testing::TestParamInfo<GeosCase>& row) { return row.param.name; });

}  // namespace
}  // namespace polyarc
