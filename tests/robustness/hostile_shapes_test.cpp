// The hostile shapes (flower, inward gear, comb against a strip, stray
// vertex, nested semicircles, hatch, back and forth along one line) at a
// modest size through the C exports with the default settings: each call
// gives a right answer, checked geometrically (sampled offset vertices at
// |distance| from the input, open offsets reaching both ends, combine areas
// fixed by the shapes). The same cases run at up to 100k vertices in the
// worst-case benchmark (bench/worst_case). A row is a case and its size, so
// more rows (other sizes, other settings) go into the same table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <polyarc/polyarc.hpp>

#include "../support/hostile_cases.h"
#include "../support/reference_geometry.h"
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

// The paths along one line at a size whose pairwise search ran to seconds
// and hundreds of megabytes: their copies of a few segments are searched
// once per kind.
std::vector<HostileRow> alongOneLineRows() {
  std::vector<HostileRow> rows;
  for (const HostileCase& c : hostileCases()) {
    if (std::string(c.name).rfind("back_and_forth", 0) == 0) rows.push_back(HostileRow{c, 3000});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(AlongOneLine, HostileShapes, ::testing::ValuesIn(alongOneLineRows()), rowName);

// Doubling back on itself along one line from x = 0 to x = 10, a closed
// path's offset is one stadium: a 10 by 2d rectangle with half discs at its
// ends, every point at d from the path.
TEST(HostileBackAndForth, ClosedOffsetIsOneStadium) {
  const Polyline path = backAndForth(3000, true);
  const double d = backAndForthDistance;
  const PolylineList out = parallelOffset(path, d);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_TRUE(out[0].closed);
  EXPECT_NEAR(std::abs(test::testSignedArea(out[0])), 10.0 * 2.0 * d + kHostilePi * d * d, 1e-9);
  const std::vector<test::TestSegment> source = test::segmentsOf(path);
  for (const Point2& p : test::samplePoints(out[0], 2)) {
    EXPECT_NEAR(test::distanceToPolyline(source, p), d, 1e-9);
  }
}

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

// The gear inwards by 0.4 of its radius with tolerances so coarse that the
// scallops of the offset between neighbouring teeth fall below them: pieces
// on a root arc and on the straight root beside it are then both clear, and
// the stitching sees two ways round between the same places. The result is
// still one closed loop at 40 from the gear everywhere within the tolerance,
// enclosing what the loop made with a fine tolerance does, within the
// tolerance times its length. Both rows gave open chains once (the first no
// loop at all, the second a loop and hundreds of two-vertex scraps); the
// tolerance grows as the square of the tooth pitch, as the scallops do.
TEST(HostileGear, InwardOffsetWithScallopsBelowTheToleranceIsOneLoop) {
  struct Row {
    int vertices;
    double tolerance;  // offset and join
  };
  for (const Row row : {Row{2000, 2.25e-2}, Row{5000, 3.6e-3}}) {
    SCOPED_TRACE(row.vertices);
    const Polyline gear = hostileGear(row.vertices);
    const PolylineList fine = parallelOffset(gear, 40.0);
    ASSERT_EQ(fine.size(), 1u);
    OffsetOptions options;
    options.tolerances.offsetTolerance = row.tolerance;
    options.tolerances.joinTolerance = row.tolerance;
    const PolylineList coarse = parallelOffset(gear, 40.0, options);
    ASSERT_EQ(coarse.size(), 1u);
    ASSERT_TRUE(coarse[0].closed);
    const std::vector<test::TestSegment> source = test::segmentsOf(gear);
    // About 500 points spread over the loop: on its vertices and inside its
    // segments.
    const std::vector<Point2> samples = test::samplePoints(coarse[0], 3);
    double worst = 0.0;
    for (std::size_t i = 0; i < samples.size(); i += samples.size() / 500 + 1) {
      worst = std::max(worst, std::abs(test::distanceToPolyline(source, samples[i]) - 40.0));
    }
    EXPECT_LE(worst, row.tolerance);
    const double length = test::testLength(coarse[0]);
    EXPECT_NEAR(test::testSignedArea(coarse[0]), test::testSignedArea(fine[0]), row.tolerance * length);
  }
}

}  // namespace
}  // namespace polyarc
