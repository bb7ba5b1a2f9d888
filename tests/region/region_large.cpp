// The large region rows: plates of 10,000 holes each (about 100k vertices)
// combined in every mode and judged against GEOS, under the ctest label
// "large" as the scale corpus's 100k rows.
#include <gtest/gtest.h>

#include <polyarc/polyarc.hpp>

#include "../scale/geos_reference.h"
#include "../support/loops.h"
#include "random_regions.h"
#include "region_judge.h"

namespace polyarc {
namespace {

class LargeRegions : public ::testing::TestWithParam<CombineMode> {};

TEST_P(LargeRegions, TenThousandHolesAgreeWithGeos) {
  const test::PlatePair pair = test::randomPlatePair(31, 100, 100);
  const Region a = makeRegion(test::loopsOf(pair.a));
  const Region b = makeRegion(test::loopsOf(pair.b));
  const Region result = combineRegions(a, b, GetParam());
  const double chord = test::kCoarseChordError;
  const scale::Reference ref = scale::referenceCombineRegions(pair.a, pair.b, GetParam(), chord);
  ASSERT_TRUE(ref.ok);
  EXPECT_EQ(test::judgeRegion(result, ref, test::regionAllowance(pair, chord), chord), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, LargeRegions,
                         ::testing::Values(CombineMode::Union, CombineMode::Difference, CombineMode::Intersection,
                                           CombineMode::Xor),
                         [](const ::testing::TestParamInfo<CombineMode>& row) { return test::modeName(row.param); });

}  // namespace
}  // namespace polyarc
