// The C++ interface: the settings around the engine run (applied as the C
// calls apply them, reset also when the engine throws), input validation and
// the rejection of non-finite results.
#include <polyarc/polyarc.hpp>

#include <gtest/gtest.h>

#include <polyarc/polyarc.h>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "../support/shapes.h"
#include "api/call_settings.h"
#include "api/engine_run.h"

namespace polyarc {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Compares the whole Settings value, so tolerances and offsetOptions must both be back at their
// defaults. A call that restored just one of them fails here.
bool atDefaults() { return currentSettings == Settings{}; }

// The substitute engines run deep inside a call and can't return what they saw, so they leave it
// in these variables. SetUp resets this one and preparedList before each test.
thread_local Settings settingsDuringRun;
thread_local bool selfIntersectingSeen = false;
thread_local CombineMode modeSeen = CombineMode::Union;
thread_local PolylineList preparedList;

// The snapshot has to be taken in here: once parallelOffset returns, the settings are already back
// at their defaults and the test could no longer see what the engine ran under.
PolylineList recordingOffset(const Polyline&, double, bool selfIntersecting) {
  settingsDuringRun = currentSettings;
  selfIntersectingSeen = selfIntersecting;
  return preparedList;
}
// The prepared list goes out as the first list and the second stays empty, so one preparedList
// serves both engines.
CombineOutput recordingCombine(const Polyline&, const Polyline&, CombineMode mode) {
  settingsDuringRun = currentSettings;
  modeSeen = mode;
  return CombineOutput{preparedList, {}};
}
// Records before it throws, so a test can tell "applied, then restored" from "never applied".
PolylineList throwingOffset(const Polyline&, double, bool) {
  settingsDuringRun = currentSettings;
  throw std::bad_alloc();
}
CombineOutput throwingCombine(const Polyline&, const Polyline&, CombineMode) {
  settingsDuringRun = currentSettings;
  throw std::length_error("too long");
}

Polyline squareLoop() { return test::square(0, 0, 10); }

// Four different values, none shared by two fields, so a call that mixed up two tolerances would
// fail the comparison.
const Tolerances custom{1e-9, 2e-6, 3e-5, 4e-5};

class CppApi : public testing::Test {
 protected:
  // The offsetOptions value -100 is a sentinel that none of these tests passes in. If it is still
  // there after a call, no engine ran. The empty preparedList makes a plain call return no
  // polylines.
  void SetUp() override {
    resetSettings();
    engineSubstitute = EngineSubstitute{recordingOffset, recordingCombine};
    settingsDuringRun = Settings{Tolerances{}, -100};
    preparedList = {};
  }
  // Taking the substitute out again matters as much as the settings: a later test on this thread
  // would otherwise get the recording functions instead of its own engine.
  void TearDown() override {
    engineSubstitute = EngineSubstitute{};
    resetSettings();
  }
};

TEST_F(CppApi, ParallelOffsetRunsUnderGivenTolerancesAndCornerOptionsThenRestores) {
  struct Case {
    bool round, self;
    int options;
  };
  // Round corners add 1 and self-intersecting adds 4 to the option bits, so true/true gives 1 + 4
  // = 5 and false/false gives 0. All four combinations are listed.
  for (const Case c : {Case{true, false, 1}, Case{false, false, 0}, Case{false, true, 4}, Case{true, true, 5}}) {
    SCOPED_TRACE(c.options);
    parallelOffset(squareLoop(), 1.0, OffsetOptions{c.round, c.self, custom});
    EXPECT_TRUE((settingsDuringRun == Settings{custom, c.options}));
    EXPECT_EQ(selfIntersectingSeen, c.self);
    EXPECT_TRUE(atDefaults());
  }
}

TEST_F(CppApi, ParallelOffsetRestoresDefaultsWhenEngineThrowsAndLetsItPropagate) {
  engineSubstitute.offsetEngine = throwingOffset;
  EXPECT_THROW(parallelOffset(squareLoop(), 1.0, OffsetOptions{true, false, custom}), std::bad_alloc);
  EXPECT_TRUE((settingsDuringRun == Settings{custom, 1}));
  EXPECT_TRUE(atDefaults());
}

TEST_F(CppApi, CombineRunsUnderGivenTolerancesKeepsOptionsAndRestoresOnThrow) {
  // combine takes no corner options, so the engine must see the default offsetOptions, 1, beside
  // the custom tolerances.
  combine(squareLoop(), squareLoop(), CombineMode::Xor, custom);
  EXPECT_TRUE((settingsDuringRun == Settings{custom, 1}));
  EXPECT_EQ(modeSeen, CombineMode::Xor);
  EXPECT_TRUE(atDefaults());

  engineSubstitute.combineEngine = throwingCombine;
  EXPECT_THROW(combine(squareLoop(), squareLoop(), CombineMode::Union, custom), std::length_error);
  EXPECT_TRUE(atDefaults());
}

// Coordinates near 1e15 resolve no finer than 0.125: a tolerance of 1e-6
// there would call every real crossing a miss, so each tolerance is raised to
// 16 units in the last place of the largest magnitude; small drawings keep
// theirs.
TEST_F(CppApi, TolerancesFinerThanTheCoordinatesResolveAreRaisedToThePrecisionFloor) {
  Polyline far = squareLoop();
  for (BulgeVertex& v : far.vertices) v.x += 1e15;
  // Measures the spacing of doubles at the far edge plus the offset distance: 0.125 there, so the
  // floor is 16 * 0.125 = 2. The combine call below has no distance, but its coordinates share
  // that spacing, hence the same floor.
  const double floor = 16.0 * (std::nextafter(1e15 + 10.0 + 1.0, inf) - (1e15 + 10.0 + 1.0));
  parallelOffset(far, 1.0, OffsetOptions{true, false, custom});
  EXPECT_TRUE((settingsDuringRun.tolerances == Tolerances{floor, floor, floor, floor}));
  // Three tolerances lie below the floor of 2 and are raised. The fourth, 10, lies above it and
  // must survive, so the floor acts on each field separately and never lowers one.
  combine(far, far, CombineMode::Union, Tolerances{1e-6, 1e-6, 1e-6, 10.0});
  EXPECT_TRUE((settingsDuringRun.tolerances == Tolerances{floor, floor, floor, 10.0}));
  EXPECT_TRUE(atDefaults());

  // With coordinates near 10 the floor is about 3e-14, far below the finest custom tolerance of
  // 1e-9, so nothing changes.
  parallelOffset(squareLoop(), 1.0, OffsetOptions{true, false, custom});
  EXPECT_TRUE((settingsDuringRun.tolerances == custom));

  // The C interface applies the same floor.
  std::vector<double> vertices;
  for (const BulgeVertex& v : far.vertices) vertices.insert(vertices.end(), {v.x, v.y, v.bulge});
  // The C format has no closed flag. The loop is closed by writing its first vertex again, which
  // makes five vertices. The call's tolerance of 1 is again below the floor of 2.
  vertices.insert(vertices.end(), {far.vertices[0].x, far.vertices[0].y, 0.0});
  int* counts = nullptr;
  double* xyb = nullptr;
  ::offset(1, 1.0, 1.0, vertices.data(), 5, &counts, &xyb);
  EXPECT_TRUE((settingsDuringRun.tolerances == Tolerances{floor, floor, floor, floor}));
  FREE_offset_data(&counts);
  FREE_offset_data(&xyb);
}

TEST_F(CppApi, InvalidInputThrowsInvalidArgumentBeforeTouchingSettings) {
  Polyline nanVertex = squareLoop();
  nanVertex.vertices[2].y = nan;
  Polyline infBulge = squareLoop();
  infBulge.vertices[1].bulge = inf;
  // An open polyline is fine for parallelOffset but not for combine, which needs loops.
  Polyline open = squareLoop();
  open.closed = false;
  Polyline single;
  single.closed = true;
  single.vertices = {{1, 1, 0}};

  EXPECT_THROW(parallelOffset(nanVertex, 1.0), std::invalid_argument);
  EXPECT_THROW(parallelOffset(infBulge, 1.0), std::invalid_argument);
  EXPECT_THROW(parallelOffset(squareLoop(), nan), std::invalid_argument);
  EXPECT_THROW(parallelOffset(squareLoop(), -inf), std::invalid_argument);
  // Each entry spoils one field in one way: zero, negative, NaN, infinite. The other three stay
  // valid, so a check that skipped a field would let its entry through.
  for (Tolerances bad : {Tolerances{0, 1e-5, 1e-4, 1e-4}, Tolerances{1e-8, -1, 1e-4, 1e-4},
                         Tolerances{1e-8, 1e-5, nan, 1e-4}, Tolerances{1e-8, 1e-5, 1e-4, inf}}) {
    EXPECT_THROW(parallelOffset(squareLoop(), 1.0, OffsetOptions{true, false, bad}), std::invalid_argument);
    EXPECT_THROW(combine(squareLoop(), squareLoop(), CombineMode::Union, bad), std::invalid_argument);
  }
  // Limits below 1 are refused, and 0.999999 tests that edge closely. NaN needs its own entry
  // because a plain "less than 1" comparison is false for it.
  for (double badLimit : {nan, 0.5, -1.0, -inf, 0.999999}) {
    OffsetOptions options;
    options.roundCorners = false;
    options.miterLimit = badLimit;
    EXPECT_THROW(parallelOffset(squareLoop(), 1.0, options), std::invalid_argument) << badLimit;
  }
  EXPECT_THROW(combine(open, squareLoop(), CombineMode::Union), std::invalid_argument);
  EXPECT_THROW(combine(squareLoop(), single, CombineMode::Union), std::invalid_argument);
  EXPECT_THROW(combine(squareLoop(), nanVertex, CombineMode::Union), std::invalid_argument);
  EXPECT_EQ(settingsDuringRun.offsetOptions, -100);  // no engine ran
  EXPECT_TRUE(atDefaults());
}

// Too few vertices is an empty answer here, not an error, while combine above throws for its
// one-vertex loop.
TEST_F(CppApi, FewerThanTwoVerticesGiveNoOffsetWithoutRunning) {
  Polyline single;
  single.vertices = {{1, 1, 0}};
  EXPECT_TRUE(parallelOffset(single, 1.0).empty());
  EXPECT_EQ(settingsDuringRun.offsetOptions, -100);
}

TEST_F(CppApi, NonFiniteResultIsARangeError) {
  Polyline bad;
  // The NaN sits in the second vertex, so checking just the first one would miss it.
  bad.vertices = {{0, 0, 0}, {nan, 1, 0}};
  preparedList = {bad};
  EXPECT_THROW(parallelOffset(squareLoop(), 1.0), std::range_error);
  EXPECT_THROW(combine(squareLoop(), squareLoop(), CombineMode::Union), std::range_error);
  EXPECT_TRUE(atDefaults());
}

TEST_F(CppApi, ResultIsHandedBackUnchanged) {
  Polyline loop = squareLoop();
  // The bulge is on the last vertex, which describes the segment back to the start. It must
  // survive, and the size of 4 shows that the C++ result does not repeat the first vertex as the C
  // output does.
  loop.vertices[3].bulge = 0.5;
  preparedList = {loop};
  const PolylineList result = parallelOffset(squareLoop(), -1.0);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_TRUE(result[0].closed);
  ASSERT_EQ(result[0].vertices.size(), 4u);
  EXPECT_EQ(result[0].vertices[3].bulge, 0.5);
}

TEST(LibraryVersion, MatchesTheCHeaderMacros) {
  // The macros are fixed when this test is compiled, while the function answers from the library,
  // so a header and library that don't belong together show up here.
  const Version v = libraryVersion();
  EXPECT_EQ(v.major, POLYARC_VERSION_MAJOR);
  EXPECT_EQ(v.minor, POLYARC_VERSION_MINOR);
  EXPECT_EQ(v.patch, POLYARC_VERSION_PATCH);
}

}  // namespace
}  // namespace polyarc
