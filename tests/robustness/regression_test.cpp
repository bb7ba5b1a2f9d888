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
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "../../fuzz/shape_families.h"
#include "../support/calls.h"
#include "../support/output_checks.h"
#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"

namespace polyarc {
namespace {

using namespace test;

// Two tables of rows drive two parameterised tests, one for offsets and one for combining two
// shapes. Each test makes a single call, checks that the settings are back at their defaults, and
// then decides from the return value or the handed-out flag whether arrays should exist. Lists
// that do exist go to expectWellFormed, which runs resultListProblem over them. No row states the
// geometry it expects, so a clean failure passes just as a well-formed result does.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double denorm = std::numeric_limits<double>::denorm_min();

// The same rules the fuzz targets enforce, on a copied result list.
void expectWellFormed(const ArrayList& list, bool closedLoops) {
  // A negative count would become a huge std::size_t in the cast below. A failing ASSERT leaves
  // only this function, so the calling test carries on.
  ASSERT_GE(list.polylineCount, 0);
  // The raw pointers passed on next carry no length, so the count has to match the copied array
  // first.
  ASSERT_EQ(list.counts.size(), static_cast<std::size_t>(list.polylineCount));
  const char* problem = resultListProblem(list.polylineCount, list.counts.data(), list.coordinates.data(), closedLoops);
  if (problem != nullptr) ADD_FAILURE() << problem;
}

// A test name from a row's fault, e.g. "3_huge_bulge".
template <class Row>
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  // The index keeps names unique when two rows share the same fault text, which gtest requires.
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.fault; *c != 0; ++c) {
    // gtest names may hold only letters, digits and underscores, so each other character becomes
    // an underscore: row 3 starts "3_coordinates_near_1e300__distance". The cast is needed because
    // std::isalnum is undefined for negative char values.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// The table fills rows by position, so a change in field order must be made there too.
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
  // Checked before any branch can return, so that failed and empty calls are covered as well.
  EXPECT_TRUE(settingsAtDefaults());
  ASSERT_GE(result.returned, -1);
  // Zero and -1 both mean no polylines, but only -1 also forbids handed-out arrays; for zero the
  // test accepts either state.
  if (result.returned <= 0) {
    EXPECT_EQ(result.list.polylineCount, 0);
    EXPECT_TRUE(result.list.counts.empty());
    if (result.returned == -1) {
      EXPECT_FALSE(result.list.handedOut) << "a failed call handed out arrays";
    }
    return;
  }
  EXPECT_TRUE(result.list.handedOut);
  // Closed loops are not demanded here, since some rows are open paths, such as the nearly
  // coincident vertices that run from (0, 0) to (2, 0).
  expectWellFormed(result.list, false);
}

// A 10 by 10 counter-clockwise square whose fifth vertex repeats the first to close it.
const double squareVertices[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};

// Only x and y are scaled, because a bulge is a ratio and does not depend on size. A scale of
// 1e299 gives sides of 1e300: finite themselves, but their squares overflow a double.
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

// Add new rows at the end, because the position is part of the test name. A bulge b spans an angle
// of 4 atan(b), so 1 is a half circle and 0.9999999 and 1.0000001 fall just either side of it.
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
  // The tolerance's own slack (as the fuzz targets allow it: a dozen
  // tolerances, more along bulging arcs) where that is the tighter one.
  double largestBulge = 0.0;
  for (std::size_t i = 0; i < n; ++i) largestBulge = std::max(largestBulge, std::abs(row.vertices[3 * i + 2]));
  const double tolerance = row.tolerance > 0.0 ? row.tolerance : 1e-4;  // none given: the defaults
  const double slack = std::min(8.0 * std::max(tolerance, 1e-4), 12.0 * tolerance * (1.0 + largestBulge));
  for (std::size_t k = 0; k < result.list.counts.size(); ++k) {
    const std::vector<double> written = result.list.polyline(k);
    const std::size_t m = written.size() / 3;
    const bool loop = m >= 3 && written[0] == written[3 * m - 3] && written[1] == written[3 * m - 2];
    for (const Point2 p : samplePoints(writtenPolyline(written, loop), 4)) {
      EXPECT_NEAR(distanceToPolyline(p, input), std::abs(row.distance), slack)
          << "result " << k << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

// clang-format off
// A flower of 9 petals through the origin (each a line out, an arc, a line
// back), as an open path.
const std::vector<double> flowerThroughOnePoint = {
    0, 0, 0,
    9.6002145445704308, -2.7992643137471629, 0.32248062015503881,
    9.6002145445704308, 2.7992643137471629, 0,
    0, 0, 0,
    9.1535234217325385, 4.0265380872151013, 0.32248062015503881,
    5.5548585875037997, 8.315259831949648, 0,
    0, 0, 0,
    4.4237969597848199, 8.9682785671832583, 0.32248062015503881,
    -1.0896774380323893, 9.9404528609637879, 0,
    0, 0, 0,
    -2.3758732646729555, 9.713661834252429, 0.32248062015503881,
    -7.2243412798974704, 6.9143975205052666, 0,
    0, 0, 0,
    -8.0638459837001477, 5.9139147737486883, 0.32248062015503881,
    -9.9786555472886178, 0.65301873523360987, 0,
    0, 0, 0,
    -9.9786555472886178, -0.65301873523360754, 0.32248062015503881,
    -8.0638459837001477, -5.9139147737486866, 0,
    0, 0, 0,
    -7.2243412798974749, -6.9143975205052621, 0.32248062015503881,
    -2.3758732646729621, -9.713661834252429, 0,
    0, 0, 0,
    -1.0896774380323939, -9.9404528609637879, 0.32248062015503881,
    4.4237969597848164, -8.9682785671832601, 0,
    0, 0, 0,
    5.5548585875037944, -8.3152598319496498, 0.32248062015503881,
    9.1535234217325367, -4.026538087215104, 0,
    0, 0, 0,
};
// Closed paths that turn exactly back at a vertex (repeated vertices left out).
const std::vector<double> turningBackAtShortSegment = {
    0, 0, 0,  -0.25, -0.25, 5.434722104253712e-323,  8.5, 8.5, 0,  0, 0, 0,  -17.75, 15.75, 0,
    23.75, 24.75, 1.875,  24.5, 26.25, 0,  0, 0, 0,  0, 30.5, 0,  4, 0, 0,  0, 0, 0,
};
// Near half circles, then a path down to a vertex 5e-5 above the first one
// and straight back up (27 vertices, many repeated).
const std::vector<double> halfCirclesTurningBackBesideFirst = {
    1e-12, -21.25, 1.000000005,  1e-12, 1e-12, 1.000000005,  1e-5, 1e-12, 1.000000005,
    1e-12, 1e-12, 1.000000005,  1e-12, 1e-12, 1.000000005,  29.5, 0.0001, 1.000000005,
    -2.4736103689288149e-185, 0, 0,  1.001e-12, -21.24995, 0,  0, 0, 1.000000005,
    1e-12, 1e-12, 1.0000000000010001,  8.2405223050995141e-73, -2.3539067940483801e-185, -1.609375,
    -1e-21, -1e-21, 5.3050855484384894e-312,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,
    0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,  0, 0, 0,
};
const std::vector<double> spikesTurningBackWithNoiseOptions = {
    0, 0, 0,  -16.25, 0, 0,  -0.25, 0, 0,  15.25, -6, 0,  0, 0, 0,  -8, -16.25, 0,  0, 0, 0,
    -15.75, -15.75, 0,  0, 0, 0,  0, 0, -1.0000000000010001,  0, 0, -1,  0, 0, 0,
    1.2005403386965125e-309, 0, 0,  0, 0, 0,
};
// clang-format on

// A drawing of a generated family, from the bytes its decoder reads after the
// family byte (size, proportions, seed, flags, scale, shift).
std::vector<double> familyVertices(std::uint8_t family, const std::vector<std::uint8_t>& bytes) {
  std::size_t k = 0;
  return takeFamilyShape(family, [&]() { return k < bytes.size() ? bytes[k++] : std::uint8_t{0}; }).coordinates;
}

constexpr std::uint8_t kCombFamily = 2;
constexpr std::uint8_t kHatchFamily = 5;
constexpr int kRoundCrossingSpareBit = kRoundCrossing | 2;  // bit 1 means nothing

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
    // Arcs that turn straight back: a half circle then a line back along its
    // end tangent, and an arc retracing itself.
    {"half circle turning straight back along its tangent", kRound, 1e-6, 0.7, {0, 0, 1, 2, 0, 0, 2, -3, 0}},
    {"arc retracing itself, self-intersecting flag", kRoundCrossing, 1e-6, -0.3, {0, 0, 0.5, 2, 0, -0.5, 0, 0, 0}},
    // An arc that turns nearly straight back along its chord: its offset runs
    // 0.0066 inside the chord's distance, touching the chord's offset only
    // near its ends, so nothing cut it (a negative tolerance: the defaults).
    {"arc turning nearly straight back along its chord", kRound, -1e-76, -6.0, {-25, 0,   0,       -25, -25, -1e-14,
                                                                                -25, -25, -1e-14,  -25, -25, -1e-14,
                                                                                -25, -25, -0.0005, 0,   0,   0,
                                                                                -25, -25, -1e-14}},
    // Petals moved far less than the tolerance: the raw offsets of a petal
    // arc on its two sides are nearly one circle, and the point where they
    // touch came out 1.6 away from either.
    {"flower moved by 1e-8", kRound, -1.7e268, 1e-8, flowerThroughOnePoint},
    // The same with the touching point inside the circles (4.6 off them).
    {"arc there and back moved by 2e-8",
     kRound,
     -1e-184,
     2e-8,
     {-12.25, 0.25, 0, 4, -25.75, 0.984375, -12.25, 0.25, 0}},
    // Open paths with a vertex on their first one: the join round it runs
    // along the end circle, and the piece went on past the first segment's
    // side (0.224 from the input at 0.25; 0.445 at 0.5).
    {"open path with a vertex on its first, then a tiny arc",
     kRound,
     1e-6,
     0.25,
     {0, 0, 0, 4, 9.124581901150671e-313, 1.0000608563423157, 4, 2.0000000000582077, 0, 0, -4.1867802890214162e-151,
      0.015625, 0.0002, 0.0002, 0}},
    // Two half circles a hair apart in centre, offset far beyond their size:
    // their moved circles are one within the tolerance, but the first moved
    // arc kept its half turn's bulge over a chord whose end had moved to the
    // second's start, and strayed 5e-5 off the circle.
    {"two half circles on nearly one centre",
     kRound,
     1e-6,
     0.3,
     {5e-6, 5e-6, -1, 1e-5, 1e-5, -1, 5.005e-6, 5.000000001e-6, 0, 0, 0, 0}},
    {"open path coming back through its first vertex",
     kRound,
     1e-6,
     0.5,
     {1e-314, 0, 0, -8, -16.25, 0, 0.25, -16.25005, 0, 0, 0, 0, 31.75, 3.75, 0}},
    // Paths that turn exactly back at a vertex whose moved sides, rounded,
    // crossed far behind the vertex instead of running parallel: the vertex
    // was bridged straight across, not by a half circle, and a piece started
    // inside the distance (10.897 at 11.25; 6.61 at 10 with noise option
    // bits; 5.81 at 6 beside a half circle).
    {"closed path turning back at a short first segment", kRound, -1e-185, 11.25, turningBackAtShortSegment},
    {"closed spikes turning back, noise option bits", -1242723071, nan, 10, spikesTurningBackWithNoiseOptions},
    {"open half circle and spikes turning back",
     kRound,
     -1e-76,
     -6,
     {0, 1e-15, 0, 0, 16, 1, 0, 1.2640795239148595e-315, 0, -4, 15.75, 0, 0, 0, 0, 4, -15.75, 0, 0, 0.25, -1}},
    // A comb whose teeth the clean-up folds into a zigzag at a coarse
    // tolerance, and hatches of lines closer than their tolerance: the raw
    // offsets cross themselves again and again at points closer than the
    // tolerance, and chained through such neighbours, one node spanned more
    // than 100 units and carried a piece's end across the drawing (onto the
    // input).
    {"open comb at tolerance 1 chaining nodes", kRoundCrossingSpareBit, 1.0, 19.75,
     familyVertices(kCombFamily, {0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 0x4f, 3, 9, 0})},
    {"closed hatch at tolerance 0.1 chaining nodes inward", kRoundCrossingSpareBit, 0.1, -1.5,
     familyVertices(kHatchFamily, {0xb5, 0x02, 8, 82, 0xa5, 0xa5, 0x01, 0x00, 0, 0, 0})},
    {"open hatch at tolerance 0.1 chaining nodes inward", kRoundCrossingSpareBit, 0.1, -4.75,
     familyVertices(kHatchFamily, {0xa0, 0xf7, 198, 176, 0x3e, 0xe8, 0x00, 0xa0, 3, 0, 4})},
    // A closed hatch offset far out: the join arc at its end is cut hundreds
    // of times at points less than the point tolerance apart, and the walk
    // along it, moved onto each cut with the arc's bulge kept, drifted off
    // its circle (2.3 off the distance at 40; 1.5 at 12.5 with 6786 vertices
    // at tolerance 0.1).
    {"closed hatch cut again and again along one arc", kRound, 0.25, 40.0,
     familyVertices(kHatchFamily, {0xff, 0x03, 0, 0, 0, 0, 0, 0, 0, 0x2e, 0xb1})},
    // An open path of near half circles that turns straight back at a vertex
    // 5e-5 from its first one (a negative tolerance: the defaults): the half
    // circle round that vertex passes the start of the opposite side's raw
    // offset closer than the tolerance but not within the point tolerance,
    // so it was cut nowhere there and its first quarter, inside the first
    // arc's distance, was kept (0.0004 from the input at 0.1).
    {"open path turning back beside its first vertex", kRound, -2.5301706769898654e-98, 0.1,
     halfCirclesTurningBackBesideFirst},
};

INSTANTIATE_TEST_SUITE_P(Rows, OffsetDistanceFinding, ::testing::ValuesIn(offsetDistanceRows), rowName<OffsetRow>);

// Offsets of simple closed inputs the fuzz targets found with open results:
// each result must be a closed loop, and for a distance below the
// tolerance, the loops enclose the input's area to within the tolerance
// times its length.
class OffsetLoopFinding : public ::testing::TestWithParam<OffsetRow> {};

TEST_P(OffsetLoopFinding, SimpleClosedInputGivesClosedLoopsOfItsArea) {
  const OffsetRow& row = GetParam();
  const OffsetCallResult result = callOffset(row.options, row.tolerance, row.distance, row.vertices);
  ASSERT_GT(result.returned, 0);
  double area = 0.0;
  for (std::size_t k = 0; k < result.list.counts.size(); ++k) {
    const std::vector<double> written = result.list.polyline(k);
    const std::size_t m = written.size() / 3;
    ASSERT_TRUE(m >= 3 && written[0] == written[3 * m - 3] && written[1] == written[3 * m - 2])
        << "result " << k << " of " << result.list.counts.size() << " is open";
    area += testSignedArea(writtenPolyline(written, true));
  }
  const Polyline input = writtenPolyline(row.vertices, true);
  EXPECT_NEAR(std::abs(area), std::abs(testSignedArea(input)), row.tolerance * testLength(input));
}

// A comb offset by 1e-5 at tolerance 1e-4 on both sides (the
// self-intersecting flag): at each inner corner the moved sides' join merged
// within the tolerance, leaving a raw segment that touches the input at its
// end, and the crossing test, which finds touches within the point
// tolerance, dropped it though every point of it lay at the distance within
// the tolerance; the loop came back as 313 open pieces.
const OffsetRow offsetLoopRows[] = {
    {"comb offset below its tolerance", kRoundCrossing, 1e-4, 9.999999e-6,
     familyVertices(kCombFamily, {0xb9, 0x3f, 0x00, 0xb4, 0x14, 0x01, 0x00, 0xe7, 0x42, 0xe7, 0xe7})},
};

INSTANTIATE_TEST_SUITE_P(Rows, OffsetLoopFinding, ::testing::ValuesIn(offsetLoopRows), rowName<OffsetRow>);

struct CombineRow {
  const char* fault;
  int operation;
  double tolerance;
  // Both operands use the same x, y, bulge triples as the offset rows.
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
  // The branch below looks only at the first list, so this check is what lets it speak for both.
  EXPECT_EQ(result.first.handedOut, result.second.handedOut) << "one result list handed out without the other";
  if (!result.first.handedOut) {
    EXPECT_EQ(result.first.polylineCount, 0);
    EXPECT_EQ(result.second.polylineCount, 0);
    return;
  }
  // Unlike offsets, both combine lists must consist of closed loops.
  expectWellFormed(result.first, true);
  expectWellFormed(result.second, true);
}

// The loop of half circles has two arcs of bulge 1 on a chord of 2, which make a full circle of
// radius 1 about (1, 0). Passing it as both operands makes the boundaries coincide everywhere.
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

// Area of a result list pair: first-list loops minus second-list loops.
double resultArea(const CombineCallResult& r) {
  double area = 0.0;
  for (std::size_t k = 0; k < r.first.counts.size(); ++k) {
    area += std::abs(testSignedArea(writtenPolyline(r.first.polyline(k), true)));
  }
  for (std::size_t k = 0; k < r.second.counts.size(); ++k) {
    area -= std::abs(testSignedArea(writtenPolyline(r.second.polyline(k), true)));
  }
  return area;
}

// Booleans the fuzz targets found with areas that do not add up: union and
// intersection together cover A and B (|U| + |I| = |A| + |B|), the
// intersection is no larger than either input, and the requested operation's
// area follows from the two.
class CombineAreaFinding : public ::testing::TestWithParam<CombineRow> {};

TEST_P(CombineAreaFinding, AreasAddUp) {
  const CombineRow& row = GetParam();
  const double a = std::abs(testSignedArea(writtenPolyline(row.a, true)));
  const double b = std::abs(testSignedArea(writtenPolyline(row.b, true)));
  const CombineCallResult u = callCombine(POLYARC_UNION, row.tolerance, row.a, row.b);
  const CombineCallResult i = callCombine(POLYARC_INTERSECTION, row.tolerance, row.a, row.b);
  const CombineCallResult asked = callCombine(row.operation, row.tolerance, row.a, row.b);
  ASSERT_TRUE(u.first.handedOut && i.first.handedOut && asked.first.handedOut);
  const double slack = 1e-7 * (a + b);
  const double areaU = resultArea(u);
  const double areaI = resultArea(i);
  EXPECT_NEAR(areaU + areaI, a + b, slack) << "union " << areaU << ", intersection " << areaI;
  EXPECT_LE(areaI, std::min(a, b) + slack);
  const double want = row.operation == POLYARC_XOR          ? areaU - areaI
                      : row.operation == POLYARC_DIFFERENCE ? a - areaI
                      : row.operation == POLYARC_UNION      ? areaU
                                                            : areaI;
  EXPECT_NEAR(resultArea(asked), want, slack);
}

// clang-format off
// Closed nested semicircles, and a near copy of them.
const std::vector<double> nestedSemicircles = {
    100004.79658974821, 100000, 1,
    99995.203410251794, 100000, 0,
    99994.203797848691, 100000, -1,
    100005.79620215131, 100000, 0,
    100006.79581455441, 100000, 1,
    99993.204185445589, 100000, 0,
    99992.204573042487, 100000, -1,
    100007.79542695751, 100000, 0,
    100008.79503936062, 100000, 1,
    99991.204960639385, 100000, 0,
    99990.205348236283, 100000, -1,
    100009.79465176372, 100000, 0,
    100010.79426416682, 100000, 1,
    99989.20573583318, 100000, 0,
    99988.206123430078, 100000, -1,
    100011.79387656992, 100000, 0,
    100012.79348897302, 100000, 1,
    99987.206511026976, 100000, 0,
    99986.206898623874, 100000, -1,
    100013.79310137613, 100000, 0,
    100014.79271377921, 100000, 1,
    99985.207286220786, 100000, 0,
    99984.207673817684, 100000, -1,
    100015.79232618232, 100000, 0,
    100016.79193858542, 100000, 1,
    99983.208061414582, 100000, 0,
    99982.208449011479, 100000, -1,
    100017.79155098852, 100000, 0,
    100018.79116339162, 100000, 1,
    99981.208836608377, 100000, 0,
    99980.209224205275, 100000, -1,
    100019.79077579473, 100000, 0,
    100020.79038819783, 100000, 1,
    99979.209611802173, 100000, 0,
    99978.209999399071, 100000, -1,
    100021.79000060093, 100000, 0,
    100022.78961300403, 100000, 1,
    99977.210386995968, 100000, 0,
    99976.210774592866, 100000, -1,
    100023.78922540713, 100000, 0,
    100024.78883781022, 100000, 1,
    99975.211162189778, 100000, 0,
    99975.211162189778, 99999.000387596898, 0,
    100004.79658974821, 99999.000387596898, 0,
    100004.79658974821, 100000, 0,
};
const std::vector<double> nestedSemicirclesNearCopy = {
    100004.79658974821, 100000, 1,
    99995.203410251794, 100000, 0,
    99994.203797848691, 100000, -1,
    100005.79620215131, 100000, 0,
    100006.79581455441, 100000, 1,
    99993.204185445589, 100000, 0,
    99992.204578042481, 100000, -1,
    100007.79542695751, 100000, 0,
    100008.79503936062, 100000, 1,
    99991.204960639385, 100000, 0,
    99990.205348236283, 100000, -1,
    100009.79465176372, 100000, 0,
    100010.79426416682, 100000, 1,
    99989.20573583318, 100000, 0,
    99988.206123430078, 100000, -1,
    100011.79387656992, 100000, 0,
    100012.79348897302, 100000, 1,
    99987.206511026976, 100000, 0,
    99986.206898623874, 100000, -1,
    100013.79310137613, 100000, 0,
    100014.79271377921, 100000, 1,
    99985.207286220786, 100000, 0,
    99984.207673817684, 100000, -1,
    100015.79232618232, 100000, 0,
    100016.79193858542, 100000, 1,
    99983.208061414582, 100000, 0,
    99982.208449011479, 100000, -1,
    100017.79155098852, 100000, 0,
    100018.79116339162, 100000, 1,
    99981.208836608377, 100000, 0,
    99980.209224205275, 100000, -1,
    100019.79077579473, 100000, 0,
    100020.79039319782, 100000, 1,
    99979.209611802173, 100000, 0,
    99978.209999399071, 100000, -1,
    100021.79000060093, 100000, 0,
    100022.78961300403, 100000, 1,
    99977.210386995968, 100000, 0,
    99976.210774592866, 100000, -1,
    100023.78922540713, 100000, 0,
    100024.78883781022, 100000, 1,
    99975.211162189778, 100000, 0,
    99975.211162189778, 99999.000387596898, 0,
    100004.79658974821, 99999.000387596898, 0,
    100004.79658974821, 100000, 0,
};
// clang-format on

// clang-format off
// A closed blob of nearly straight arcs, and a copy of it with one vertex
// nudged.
const std::vector<double> blob = {
    13.244843880272889, 3.25, 0.00030022160749889948,
    13.038076169406951, 5.2615007866909167, 0.00078160846728456482,
    12.432751361914173, 7.1906289601433677, -0.00018686132539243205,
    11.453989553145837, 8.9601452542625708, 0.00062446632604374523,
    10.140131504440344, 10.498414226009997, -0.00087010015455564634,
    8.5425615809106645, 11.741129652281819, 0.00032210233372041751,
    6.7257608757076053, 12.63483407702603, -0.00061238783267145321,
    4.7653038358985196, 13.141381014776492, -0.0011215218370884035,
    2.7433236518788977, 13.240806251393431, 2.7028217910423297e-05,
    0.7433667000457933, 12.931188221825078, -9.637408395159643e-05,
    -1.1532797771254355, 12.226696350123744, -0.0010890234584071141,
    -2.8697633038240067, 11.156082401488195, -0.00078530361691638202,
    -4.3359307117452195, 9.7623079064141756, -7.8484550378916449e-05,
    -5.4915485228988228, 8.1019552490862115, 0.00085823779138140765,
    -6.289506369302627, 6.2430394323292706, 0.00053698203216678115,
    -6.6976030068814811, 4.261572354620597, 0.00041649902506689265,
    -6.6989876959409091, 2.2382868362647623, 0.00050743302066205112,
    -6.2925966602095169, 0.25599098264361864, 0.00066347252850967181,
    -5.494189848156541, -1.6034213042039207, -0.00086720352418199738,
    -4.3368241141212662, -3.2630748671969956, -2.4725141411384787e-05,
    -2.8692514032709147, -4.6554210804937046, -0.00018565400250781741,
    -1.1524449383667124, -5.7249944155618557, 0.00056084797588469755,
    0.74388111623897579, -6.4292014294247952, 0.0010506727305065907,
    2.7434309323570019, -6.7386908606210749, -0.00054919713135142038,
    4.7649266879625323, -6.63891912307834, 0.0010696199340272403,
    6.7248965237233023, -6.1325002571094949, 0.00055027783761606359,
    8.5420463337316441, -5.2403030146446099, 0.00037581606166181168,
    10.141693775744766, -4.0000577344888395, -0.00094238837209270978,
    11.458720446932496, -2.463438053519484, 0.0010504053584506432,
    12.439309406899044, -0.69344323888955151, 3.2804856188497588e-05,
    13.042912014632005, 1.23750542185239, 0.00034470565864378442,
    13.244843880272889, 3.25, 0,
};
const std::vector<double> blobNudged = {
    13.244843885272889, 3.2499999999989999, 0.00030022160749889948,
    13.038076169406951, 5.2615007866899166, 0.00078160846728456482,
    12.432751361914173, 7.1906289601433677, -0.00018686132539243205,
    11.453989553145837, 8.9601452492625704, 0.00062446632604374523,
    10.140131504440344, 10.498414226009997, -0.00087010015455564634,
    8.5425815809106638, 11.740929652281819, 0.00032210233372041751,
    6.7257608757076053, 12.63483407702603, -0.00061238783267145321,
    4.7653038358985205, 13.141381014776492, -0.0011215218370884035,
    2.7433236518788977, 13.240806251393431, 2.7028217910423297e-05,
    0.7433667000457933, 12.931188221825078, -9.637408395159643e-05,
    -1.1532797771254355, 12.226696350123742, -0.0010890234584071141,
    -2.8697633038240067, 11.156082401488195, -0.00078530361691638202,
    -4.3359307117452195, 9.7623079064141756, -7.8484550378916449e-05,
    -5.4915485228988228, 8.1019552490862115, 0.00085823779138140765,
    -6.289506369302627, 6.2430394323292706, 0.00053698203216678115,
    -6.6976030068814811, 4.261572354620597, 0.00041649902506689265,
    -6.6989876959409091, 2.2380868362647623, 0.00050743302066205112,
    -6.2925966602095169, 0.25599098264361864, 0.00066347252850967181,
    -5.494189848156541, -1.6034213042039207, -0.00086720352418199738,
    -4.3368241141212662, -3.2630748671969956, -2.4725141411384787e-05,
    -2.8692514032709147, -4.6554210804937046, -0.00018565400250781741,
    -1.1524449333667124, -5.7249944155628558, 0.00056084797588469755,
    0.74388111623897579, -6.4292014294257953, 0.0010506727305065907,
    2.7434309323570019, -6.7386908606210749, -0.00054919713135142038,
    4.7649266879625323, -6.63891912307834, 0.0010696199340272403,
    6.7248965237233023, -6.1325002571094949, 0.00055027783761606359,
    8.5420463337316441, -5.2403030146446099, 0.00037581606166181168,
    10.141693775744766, -4.0000577344888395, -0.00094238837209270978,
    11.458720446932496, -2.463438053519484, 0.0010504053584506432,
    12.439309406899044, -0.69344323888955151, 3.2804856188497588e-05,
    13.042912014632005, 1.23750542185239, 0.00034470565864378442,
    13.244843880272889, 3.25, 0,
};
// clang-format on

// Arcs of the two nearly on one circle touched at a point far off both, and
// the intersection (736.87) came out larger than either input (545.96).
const CombineRow combineAreaRows[] = {
    {"nested semicircles and a near copy", POLYARC_XOR, 1e-6, nestedSemicircles, nestedSemicirclesNearCopy},
    // The same with the touching point inside the circles: areas off by
    // 5.8e-4 on 624.
    {"blob and a nudged copy", POLYARC_XOR, 1e-6, blob, blobNudged},
};

INSTANTIATE_TEST_SUITE_P(Rows, CombineAreaFinding, ::testing::ValuesIn(combineAreaRows), rowName<CombineRow>);

}  // namespace
}  // namespace polyarc
