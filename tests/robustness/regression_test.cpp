// Hostile inputs through the C interface, among them every input the fuzz
// targets found a fault with (minimised): each call must come back with a
// well-formed result or a clean failure, never a crash, a non-finite value, a
// half-written result or changed settings. Under `make test-asan` the same
// rows also prove there is no leak or undefined behaviour on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "../support/calls.h"
#include "../support/output_checks.h"
#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"

namespace polyarc {
namespace {

using namespace test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double denorm = std::numeric_limits<double>::denorm_min();

// The same rules the fuzz targets enforce, on a copied result list.
void expectWellFormed(const ArrayList& list, bool closedLoops) {
  ASSERT_GE(list.polylineCount, 0);
  ASSERT_EQ(list.counts.size(), static_cast<std::size_t>(list.polylineCount));
  const char* problem = resultListProblem(list.polylineCount, list.counts.data(), list.coordinates.data(), closedLoops);
  if (problem != nullptr) ADD_FAILURE() << problem;
}

// A test name from a row's fault, e.g. "3_huge_bulge".
template <class Row>
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.fault; *c != 0; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

struct OffsetRow {
  const char* fault;  // what went wrong, or what the row guards against
  int options;
  double tolerance;
  double distance;
  std::vector<double> vertices;  // x, y, bulge per vertex
};

// What the log shows for a row (gtest would dump its bytes otherwise).
void PrintTo(const OffsetRow& row, std::ostream* os) {
  *os << "options " << row.options << ", tolerance " << row.tolerance << ", distance " << row.distance << ", "
      << row.vertices.size() / 3 << " vertices";
}

class HostileOffset : public ::testing::TestWithParam<OffsetRow> {};

TEST_P(HostileOffset, GivesAWellFormedResultOrACleanFailure) {
  const OffsetRow& row = GetParam();
  const OffsetCallResult result = callOffset(row.options, row.tolerance, row.distance, row.vertices);
  EXPECT_TRUE(settingsAtDefaults());
  ASSERT_GE(result.returned, -1);
  if (result.returned <= 0) {
    EXPECT_EQ(result.list.polylineCount, 0);
    EXPECT_TRUE(result.list.counts.empty());
    if (result.returned == -1) {
      EXPECT_FALSE(result.list.handedOut) << "a failed call handed out arrays";
    }
    return;
  }
  EXPECT_TRUE(result.list.handedOut);
  expectWellFormed(result.list, false);
}

const double squareVertices[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};

std::vector<double> scaledSquare(double scale) {
  std::vector<double> v(std::begin(squareVertices), std::end(squareVertices));
  for (std::size_t i = 0; i < v.size(); i += 3) {
    v[i] *= scale;
    v[i + 1] *= scale;
  }
  return v;
}

// The option bits of the rows.
constexpr int kSharp = POLYARC_SHARP_CORNERS;
constexpr int kRound = POLYARC_ROUND_CORNERS;
constexpr int kRoundCrossing = POLYARC_ROUND_CORNERS | POLYARC_SELF_INTERSECTING;

const OffsetRow offsetRows[] = {
    {"NaN coordinate", kRound, 1e-6, 1.0, {0, 0, 0, nan, 0, 0, 10, 10, 0, 0, 0, 0}},
    {"infinite coordinate", kRound, 1e-6, 1.0, {0, 0, 0, inf, 0, 0, 10, 10, 0, 0, 0, 0}},
    {"coordinates near 1e300 overflow inside", kRound, 1e-6, -1.0, scaledSquare(1e299)},
    {"coordinates near 1e300, distance as large", kRound, 1e-6, 1e300, scaledSquare(1e299)},
    {"denormal coordinates", kRound, 1e-300, denorm, scaledSquare(denorm)},
    {"huge bulge", kRound, 1e-6, 0.5, {0, 0, 1e300, 10, 0, 0, 10, 10, 0, 0, 0, 0}},
    {"largest bulge", kRound, 1e-6, 0.5, {0, 0, DBL_MAX, 10, 0, -DBL_MAX, 10, 10, 0}},
    {"NaN bulge", kRound, 1e-6, 0.5, {0, 0, nan, 10, 0, 0, 10, 10, 0, 0, 0, 0}},
    {"NaN distance", kRound, 1e-6, nan, scaledSquare(1.0)},
    {"infinite distance", kRound, 1e-6, inf, scaledSquare(1.0)},
    {"NaN tolerance", kRound, nan, 1.0, scaledSquare(1.0)},
    {"infinite tolerance closes everything", kRound, inf, 1.0, scaledSquare(1.0)},
    {"all vertices identical", kRound, 1e-6, 1.0, {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0}},
    {"all vertices identical with arcs", kRoundCrossing, 1e-6, 1.0, {1, 1, 1, 1, 1, -1, 1, 1, 1}},
    {"arc whose ends coincide", kRound, 1e-6, 0.5, {0, 0, 1, 0, 0, 0, 5, 0, 0}},
    {"collinear back and forth", kRound, 1e-6, 0.5, {0, 0, 0, 4, 0, 0, 1, 0, 0, 3, 0, 0, 2, 0, 0}},
    {"collinear back and forth, dual slicing",
     kRoundCrossing,
     1e-6,
     0.5,
     {0, 0, 0, 4, 0, 0, 1, 0, 0, 3, 0, 0, 0, 0, 0}},
    {"nearly coincident vertices", kRound, 0.0, 0.25, {0, 0, 0, 1e-9, 0, 0, 1e-9, 1e-9, 0.5, 2, 0, 0}},
    {"bulges around the point tolerance",
     kSharp,
     1e-6,
     0.5,
     {0, 0, 9.999e-6, 3, 0, 1.0001e-5, 3, 3, -9.999e-6, 0, 3, -1.0001e-5, 0, 0, 0}},
    {"near half circles", kRound, 1e-6, 0.5, {0, 0, 0.9999999, 2, 0, 1.0000001, 0, 0, 0}},
    {"two vertices closing onto one", kRound, 1e-6, 1.0, {0, 0, 0, 0, 0, 0}},
    {"every option bit set", -1, 1e-6, 1.0, scaledSquare(1.0)},
};

INSTANTIATE_TEST_SUITE_P(Rows, HostileOffset, ::testing::ValuesIn(offsetRows), rowName<OffsetRow>);

// Round offsets the fuzz targets found off their distance: every point of
// the result must lie at |distance| from the input.
class OffsetDistanceFinding : public ::testing::TestWithParam<OffsetRow> {};

TEST_P(OffsetDistanceFinding, RoundOffsetLiesAtTheDistance) {
  const OffsetRow& row = GetParam();
  const OffsetCallResult result = callOffset(row.options, row.tolerance, row.distance, row.vertices);
  ASSERT_GT(result.returned, 0);
  const std::size_t n = row.vertices.size() / 3;
  const bool closed =
      std::hypot(row.vertices[0] - row.vertices[3 * n - 3], row.vertices[1] - row.vertices[3 * n - 2]) < row.tolerance;
  const Polyline input = writtenPolyline(row.vertices, closed);
  for (std::size_t k = 0; k < result.list.counts.size(); ++k) {
    const std::vector<double> written = result.list.polyline(k);
    const std::size_t m = written.size() / 3;
    const bool loop = m >= 3 && written[0] == written[3 * m - 3] && written[1] == written[3 * m - 2];
    for (const Point2 p : samplePoints(writtenPolyline(written, loop), 4)) {
      EXPECT_NEAR(distanceToPolyline(p, input), std::abs(row.distance), 8.0 * std::max(row.tolerance, 1e-4))
          << "result " << k << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

// A path that turns straight back at a vertex (its next stretch runs back
// along the line it came, within the tolerance): the moved sides run
// parallel and never meet, and a straight bridge across the vertex let the
// next piece start inside the distance (0.165 from the input for distance
// 0.5). Open, closed with the self-intersecting flag, and closed without it
// (two spikes; a doubled line, which grows into a stadium).
const OffsetRow offsetDistanceRows[] = {
    {"open path turning straight back", kRound, 1e-6, 0.5, {0, 0, 0, 2, 1, 0, 0, 0, 0, 6, 1, 0}},
    {"open path turning back halfway", kRound, 0.0, 0.5, {0, 0, 0, 2, 1, 0, 1, 0.5, 0, 6, 1, 0}},
    {"closed path turning straight back, self-intersecting flag", kRoundCrossing, 1e-6, 0.5, {0, 0, 0,  2, 1, 0, 0,
                                                                                              0, 0, 6,  1, 0, 8, 0,
                                                                                              0, 4, -3, 0, 0, 0, 0}},
    {"closed spikes turning straight back", kRound, 1e-6, 0.5, {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0}},
    {"closed doubled line", kRound, 1e-6, -0.5, {0, 0, 0, 4, 0, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Rows, OffsetDistanceFinding, ::testing::ValuesIn(offsetDistanceRows), rowName<OffsetRow>);

struct CombineRow {
  const char* fault;
  int operation;
  double tolerance;
  std::vector<double> a;
  std::vector<double> b;
};

void PrintTo(const CombineRow& row, std::ostream* os) {
  *os << "operation " << row.operation << ", tolerance " << row.tolerance << ", " << row.a.size() / 3 << " and "
      << row.b.size() / 3 << " vertices";
}

class HostileCombine : public ::testing::TestWithParam<CombineRow> {};

TEST_P(HostileCombine, GivesWellFormedClosedLoopsOrZeroOutputs) {
  const CombineRow& row = GetParam();
  const CombineCallResult result = callCombine(row.operation, row.tolerance, row.a, row.b);
  EXPECT_TRUE(settingsAtDefaults());
  EXPECT_EQ(result.first.handedOut, result.second.handedOut) << "one result list handed out without the other";
  if (!result.first.handedOut) {
    EXPECT_EQ(result.first.polylineCount, 0);
    EXPECT_EQ(result.second.polylineCount, 0);
    return;
  }
  expectWellFormed(result.first, true);
  expectWellFormed(result.second, true);
}

const CombineRow combineRows[] = {
    {"NaN coordinate", POLYARC_UNION, 1e-6, {0, 0, 0, nan, 0, 0, 2, 2, 0, 0, 0, 0}, scaledSquare(0.2)},
    {"coordinates near 1e300 overflow inside", POLYARC_INTERSECTION, 1e-6, scaledSquare(1e299), scaledSquare(5e298)},
    {"denormal squares", POLYARC_UNION, 1e-300, scaledSquare(denorm), scaledSquare(2 * denorm)},
    {"huge bulge", POLYARC_XOR, 1e-6, {0, 0, 1e300, 10, 0, 0, 10, 10, 0, 0, 0, 0}, scaledSquare(0.5)},
    {"NaN bulge", POLYARC_DIFFERENCE, 1e-6, {0, 0, nan, 10, 0, 0, 10, 10, 0, 0, 0, 0}, scaledSquare(0.5)},
    {"loop of identical vertices", POLYARC_UNION, 1e-6, {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0}, scaledSquare(0.5)},
    {"two-vertex loop of half circles against itself",
     POLYARC_INTERSECTION,
     1e-6,
     {0, 0, 1, 2, 0, 1, 0, 0, 0},
     {0, 0, 1, 2, 0, 1, 0, 0, 0}},
    {"collinear back and forth", POLYARC_UNION, 1e-6, {0, 0, 0, 4, 0, 0, 1, 0, 0, 3, 0, 0, 0, 0, 0}, scaledSquare(0.3)},
    {"infinite tolerance", POLYARC_UNION, inf, scaledSquare(1.0), scaledSquare(0.5)},
};

INSTANTIATE_TEST_SUITE_P(Rows, HostileCombine, ::testing::ValuesIn(combineRows), rowName<CombineRow>);

}  // namespace
}  // namespace polyarc
