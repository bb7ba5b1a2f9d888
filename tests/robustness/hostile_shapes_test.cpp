// The hostile shapes (flower, inward gear, comb against a strip, stray
// vertex, nested semicircles, hatch, back and forth along one line) at a
// modest size through the C exports with the default settings: each call
// gives a right answer, checked geometrically (sampled offset vertices at
// |distance| from the input, open offsets reaching both ends, combine areas
// fixed by the shapes). The same cases run at up to 100k vertices in the
// worst-case benchmark (bench/worst_case). A row is a case and its size, so
// more rows (other sizes, other settings) go into the same table.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "../support/hostile_cases.h"
#include "../support/settings_scope.h"

namespace polyarc {
namespace {

using namespace hostile;

struct HostileRow {
  HostileCase shape;
  int vertices;
};

void PrintTo(const HostileRow& row, std::ostream* os) { *os << row.shape.name << ", " << row.vertices << " vertices"; }

// Every case at 300 vertices.
std::vector<HostileRow> defaultRows() {
  std::vector<HostileRow> rows;
  for (const HostileCase& c : hostileCases()) rows.push_back(HostileRow{c, 300});
  return rows;
}

class HostileShapes : public ::testing::TestWithParam<HostileRow> {};

TEST_P(HostileShapes, GiveARightAnswerWithTheDefaultSettings) {
  const HostileRow& row = GetParam();
  const HostileCall call = row.shape.make(row.vertices);
  EXPECT_EQ(callAndCheck(call), "");
  EXPECT_TRUE(test::settingsAtDefaults());
}

std::string rowName(const ::testing::TestParamInfo<HostileRow>& row) { return row.param.shape.name; }

INSTANTIATE_TEST_SUITE_P(Modest, HostileShapes, ::testing::ValuesIn(defaultRows()), rowName);

// All four modes of the comb against the strip keep the area identities:
// union + intersection = A + B, difference = A - intersection, xor = union -
// intersection, and the overlap is the 100 the shapes fix.
TEST(HostileComb, AreasOfAllFourModesAgree) {
  const Polyline comb = hostileComb(75);
  const Polyline strip = combStrip();
  const auto area = [&](int operation) {
    const test::CombineCallResult r = test::callCombine(test::CombineRequest{operation, 1e-6, comb, strip});
    return listArea(r.first) - listArea(r.second);
  };
  const double a = test::testSignedArea(comb);
  const double b = test::testSignedArea(strip);
  const double uni = area(POLYARC_UNION);
  const double inter = area(POLYARC_INTERSECTION);
  const double slack = 1e-9 * (a + b);
  EXPECT_NEAR(inter, combStripOverlap, slack);
  EXPECT_NEAR(uni + inter, a + b, slack);
  EXPECT_NEAR(area(POLYARC_DIFFERENCE), a - inter, slack);
  EXPECT_NEAR(area(POLYARC_XOR), uni - inter, slack);
}

}  // namespace
}  // namespace polyarc
