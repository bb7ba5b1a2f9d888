// The call protocol of the C exports, run against a substitute engine: what
// reaches the engine, the settings in force during the run and after it, the
// rejected inputs, engine failures, non-finite results, null pointers, the
// output format and FREE_offset_data.
#include <gtest/gtest.h>

#include <polyarc/polyarc.h>
#include <barrier>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "../support/shapes.h"
#include "api/call_settings.h"
#include "api/engine_run.h"

namespace polyarc {
namespace {

using test::makePolyline;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The fifth vertex repeats the first. A positive tolerance turns this into a loop of four
// vertices; zero leaves an open path of five.
const std::vector<double> square = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
const std::vector<double> shiftedSquare = {5, 5, 0, 15, 5, 0, 15, 15, 0, 5, 15, 0, 5, 5, 0};
// Its ends are about 14 apart, so no tolerance used here closes it.
const std::vector<double> openPath = {0, 0, 0, 10, 0, 0, 10, 10, 0};

// Values no call would store, to see whether a call touched the settings.
const Settings marker{Tolerances{0.5, 0.25, 0.125, 0.0625}, 77};

bool atDefaults() { return currentSettings == Settings{}; }

// What the substitute engine saw, and what it hands back.
struct EngineRecord {
  // Counts engine runs, so a test can prove that a rejected call never reached the engine. A test
  // that expects exactly one run in a loop must clear the record each time round.
  int runs = 0;
  Settings settings;
  Polyline input;
  Polyline inputB;
  double distance = 0;
  bool selfIntersecting = false;
  CombineMode mode = CombineMode::Union;
};
// One record per thread, so the two threads of the concurrency test don't overwrite each other's.
thread_local EngineRecord seen;
// Set by a test before the call and handed back by the recording engine. Left empty, a successful
// call returns 0.
thread_local PolylineList offsetResult;
thread_local CombineOutput combineResult;

PolylineList recordingOffset(const Polyline& input, double distance, bool selfIntersecting) {
  ++seen.runs;
  // Copied during the run because the export has reset the settings by the time it returns.
  seen.settings = currentSettings;
  seen.input = input;
  seen.distance = distance;
  seen.selfIntersecting = selfIntersecting;
  return offsetResult;
}

// The first operand goes into the same field that the offset engine uses for its only input. The
// distance and selfIntersecting fields are not touched.
CombineOutput recordingCombine(const Polyline& a, const Polyline& b, CombineMode mode) {
  ++seen.runs;
  seen.settings = currentSettings;
  seen.input = a;
  seen.inputB = b;
  seen.mode = mode;
  return combineResult;
}

template <class Failure>
[[noreturn]] void raise() {
  // std::length_error has no default constructor and needs a message, so it can't be made by the
  // general Failure{} below.
  if constexpr (std::is_same_v<Failure, std::length_error>) {
    throw std::length_error("vector too long");
  } else {
    throw Failure{};
  }
}

// Needs no return statement, since raise never comes back. The run is counted first, so a failed
// run still shows as a run.
template <class Failure>
PolylineList failingOffset(const Polyline&, double, bool) {
  ++seen.runs;
  raise<Failure>();
}

template <class Failure>
CombineOutput failingCombine(const Polyline&, const Polyline&, CombineMode) {
  ++seen.runs;
  raise<Failure>();
}

// A handler for std::exception alone would let this one escape through the C function into its
// caller.
PolylineList throwingIntOffset(const Polyline&, double, bool) {
  ++seen.runs;
  throw 42;  // not even a std::exception
}

// Has bulges of both signs and an arc on the closing segment. Its four vertices must come out as
// five.
const Polyline closedResult = makePolyline(true, {{-1, 0, 0}, {11, 0, 0.4}, {11, 10, 0}, {-1, 10, -0.4}});
// The bulge of 0.9 on the last vertex belongs to no segment, since the path is open. It shows that
// the value is written out as it stands all the same.
const Polyline openResult = makePolyline(false, {{2, 2, 0}, {3, 3, 0.9}});

class CallProtocol : public testing::Test {
 protected:
  // The substitute is installed on top of reset settings, and the record and both prepared results
  // are cleared, so no test depends on what an earlier one left.
  void SetUp() override {
    resetSettings();
    engineSubstitute = EngineSubstitute{recordingOffset, recordingCombine};
    seen = EngineRecord{};
    offsetResult = {};
    combineResult = {};
  }
  void TearDown() override {
    engineSubstitute = EngineSubstitute{};
    resetSettings();
  }

  // The count is passed separately from the vector so that a test can lie about it. The arrays
  // land in the fixture's members: call release() before the next successful call, or the first
  // arrays are lost.
  int callOffset(int options, double tolerance, const std::vector<double>& v, int count) {
    return offset(options, tolerance, -1.0, v.data(), count, &counts, &coordinates);
  }
  void release() {
    FREE_offset_data(&counts);
    FREE_offset_data(&coordinates);
  }

  int* counts = nullptr;
  double* coordinates = nullptr;
};

TEST_F(CallProtocol, OffsetRunsEngineUnderCallToleranceAndOptionsThenRestoresDefaults) {
  // The return value is the number of polylines, here 0 because the substitute's prepared result
  // is empty. It doesn't mean that the call was refused; seen.runs tells the two apart.
  EXPECT_EQ(callOffset(POLYARC_ROUND_CORNERS | POLYARC_SELF_INTERSECTING, 1e-6, square, 5), 0);
  ASSERT_EQ(seen.runs, 1);
  // The call has one tolerance, and it must reach all four fields.
  EXPECT_TRUE((seen.settings ==
               Settings{Tolerances{1e-6, 1e-6, 1e-6, 1e-6}, POLYARC_ROUND_CORNERS | POLYARC_SELF_INTERSECTING}));
  EXPECT_TRUE(seen.input.closed);
  // Five vertices went in. The last lies within 1e-6 of the first, so it is dropped and the
  // polyline is marked closed.
  EXPECT_EQ(seen.input.vertices.size(), 4u);
  EXPECT_EQ(seen.distance, -1.0);
  EXPECT_TRUE(seen.selfIntersecting);
  EXPECT_TRUE(atDefaults());
  release();
}

TEST_F(CallProtocol, OffsetToleranceZeroOrLessKeepsDefaultTolerancesAndOpenInput) {
  // NaN belongs with zero and the negatives because no ordering comparison with it is true, so it
  // never counts as a positive tolerance.
  for (double tolerance : {0.0, -1.0, nan}) {
    SCOPED_TRACE(tolerance);
    seen = EngineRecord{};
    EXPECT_EQ(callOffset(3, tolerance, square, 5), 0);
    ASSERT_EQ(seen.runs, 1);
    Settings expected;
    // The options still apply when the tolerance does not: the two are independent of each other.
    expected.offsetOptions = 3;
    EXPECT_TRUE((seen.settings == expected));
    EXPECT_FALSE(seen.input.closed);
    EXPECT_EQ(seen.input.vertices.size(), 5u);
    EXPECT_TRUE(atDefaults());
    release();
  }
}

TEST_F(CallProtocol, OffsetSelfIntersectingComesFromBitTwoOnly) {
  // Only the bit of value 4 counts. 8 has it clear, while -1 has every bit set and so selects the
  // self-intersecting path.
  const std::vector<std::pair<int, bool>> cases = {{0, false}, {1, false}, {2, false}, {4, true},
                                                   {5, true},  {8, false}, {-1, true}};
  for (const auto& [options, selfIntersecting] : cases) {
    SCOPED_TRACE(options);
    callOffset(options, 1e-6, square, 5);
    EXPECT_EQ(seen.selfIntersecting, selfIntersecting);
    // The whole number reaches the settings as given, unknown bits included, not just the bits
    // that have a meaning.
    EXPECT_EQ(seen.settings.offsetOptions, options);
    release();
  }
}

struct RejectedOffset {
  const char* name;
  std::vector<double> vertices;
  int count;
  // A flag of its own, because data() of an empty vector isn't guaranteed to be null.
  bool nullArray;
};

TEST_F(CallProtocol, OffsetRejectedInputReturnsZeroWithoutTouchingSettings) {
  // The second case has two vertices 1e-9 apart under a tolerance of 1e-6. They count as a closed
  // loop, the repeat is dropped and one vertex is left, too few to offset.
  const std::vector<RejectedOffset> cases = {
      {"one vertex", {1, 2, 0}, 1, false},
      {"two vertices within the tolerance close to one", {1, 1, 0, 1, 1 + 1e-9, 0}, 2, false},
      {"zero count", square, 0, false},
      {"negative count", square, -3, false},
      {"null vertex array", {}, 5, true},
  };
  for (const RejectedOffset& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from the marker instead of the defaults shows that a refused call doesn't even
    // reset the settings. With defaults in place, a needless reset would go unnoticed.
    currentSettings = marker;
    int dummyInt = 0;
    double dummyDouble = 0;
    // The outputs start out non-null, so finding null afterwards proves that the call cleared
    // them. They point at local variables and must never go to FREE_offset_data.
    counts = &dummyInt;
    coordinates = &dummyDouble;
    EXPECT_EQ(offset(POLYARC_ROUND_CORNERS, 1e-6, 1.0, c.nullArray ? nullptr : c.vertices.data(), c.count, &counts,
                     &coordinates),
              0);
    EXPECT_EQ(counts, nullptr);
    EXPECT_EQ(coordinates, nullptr);
    EXPECT_EQ(seen.runs, 0);
    EXPECT_TRUE((currentSettings == marker));
  }
}

TEST_F(CallProtocol, OffsetWritesClosedResultsWithFirstVertexRepeated) {
  // The closed loop is written with 4 + 1 = 5 vertices and the open path with its 2. Together that
  // is 7 vertices or 21 doubles, laid end to end.
  offsetResult = {closedResult, openResult};
  ASSERT_EQ(callOffset(POLYARC_ROUND_CORNERS, 1e-6, square, 5), 2);
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts[0], 5);
  EXPECT_EQ(counts[1], 2);
  const std::vector<double> expected = {-1, 0, 0, 11, 0, 0.4, 11, 10, 0, -1, 10, -0.4, -1, 0, 0, 2, 2, 0, 3, 3, 0.9};
  EXPECT_EQ(std::vector<double>(coordinates, coordinates + expected.size()), expected);
  release();
  EXPECT_EQ(counts, nullptr);
  EXPECT_EQ(coordinates, nullptr);
}

TEST_F(CallProtocol, OffsetWithNoResultHandsOutZeroLengthArraysToFree) {
  EXPECT_EQ(callOffset(POLYARC_ROUND_CORNERS, 1e-6, square, 5), 0);
  EXPECT_EQ(seen.runs, 1);
  // This is how a caller tells an empty result from refused input: both return 0, but here the
  // pointers are non-null and have to be freed.
  EXPECT_NE(counts, nullptr);
  EXPECT_NE(coordinates, nullptr);
  release();
}

TEST_F(CallProtocol, OffsetEngineFailureReturnsMinusOneWithDefaultsRestored) {
  // The engines are plain function pointers, so each failure is its own instantiation of a
  // template or its own function.
  const std::vector<std::pair<const char*, PolylineList (*)(const Polyline&, double, bool)>> failures = {
      {"bad_alloc", failingOffset<std::bad_alloc>},
      {"length_error", failingOffset<std::length_error>},
      {"non-standard exception", throwingIntOffset},
  };
  for (const auto& [name, engine] : failures) {
    SCOPED_TRACE(name);
    engineSubstitute.offsetEngine = engine;
    // Uses a tolerance and options that differ from the defaults, so anything left behind by the
    // failed run would be visible.
    EXPECT_EQ(callOffset(POLYARC_ROUND_CORNERS | POLYARC_SELF_INTERSECTING, 1e-3, square, 5), -1);
    EXPECT_EQ(counts, nullptr);
    EXPECT_EQ(coordinates, nullptr);
    EXPECT_TRUE(atDefaults());
  }
  // The next call behaves as if the failed ones had never happened.
  engineSubstitute.offsetEngine = recordingOffset;
  seen = EngineRecord{};
  offsetResult = {openResult};
  // Tolerance 0 sets no tolerances, so the engine sees whatever was in place before. A leftover
  // 1e-3 from the failed calls would show up in the comparison below.
  EXPECT_EQ(callOffset(POLYARC_SHARP_CORNERS, 0.0, square, 5), 1);
  EXPECT_TRUE((seen.settings == Settings{Tolerances{}, 0}));
  release();
}

TEST_F(CallProtocol, OffsetNonFiniteResultIsAFailureNotGarbage) {
  // One bad value each in x, y and bulge, so leaving any of the three unchecked fails a case.
  for (const BulgeVertex bad : {BulgeVertex{nan, 0, 0}, BulgeVertex{0, inf, 0}, BulgeVertex{0, 0, nan}}) {
    // The bad vertex is the very last one, behind a complete good polyline. The whole output has
    // to be withheld, not just the polyline at fault.
    offsetResult = {closedResult, makePolyline(false, {{0, 0, 0}, bad})};
    EXPECT_EQ(callOffset(POLYARC_ROUND_CORNERS, 1e-6, square, 5), -1);
    EXPECT_EQ(counts, nullptr);
    EXPECT_EQ(coordinates, nullptr);
    EXPECT_TRUE(atDefaults());
  }
}

TEST_F(CallProtocol, OffsetNullOutputVariableIsAnErrorThatRunsNothing) {
  int dummyInt = 0;
  double dummyDouble = 0;
  double* coords = &dummyDouble;
  // The output that was given is still set to null, so the caller isn't left with a stale pointer.
  // The result is -1, unlike the 0 for refused vertices.
  EXPECT_EQ(offset(POLYARC_ROUND_CORNERS, 1e-6, 1.0, square.data(), 5, nullptr, &coords), -1);
  EXPECT_EQ(coords, nullptr);
  int* cnts = &dummyInt;
  EXPECT_EQ(offset(POLYARC_ROUND_CORNERS, 1e-6, 1.0, square.data(), 5, &cnts, nullptr), -1);
  EXPECT_EQ(cnts, nullptr);
  EXPECT_EQ(offset(POLYARC_ROUND_CORNERS, 1e-6, 1.0, square.data(), 5, nullptr, nullptr), -1);
  EXPECT_EQ(seen.runs, 0);
}

// Two threads inside the engine at the same moment each see their own call's
// settings: the settings are per thread.
std::barrier<>* bothInsideEngine = nullptr;

// The first wait holds each thread until both have applied their settings, so a shared variable
// would already hold the later one's values when they are recorded. The second wait keeps either
// thread from restoring the defaults before the other has recorded.
PolylineList meetingOffset(const Polyline& input, double distance, bool selfIntersecting) {
  bothInsideEngine->arrive_and_wait();
  PolylineList result = recordingOffset(input, distance, selfIntersecting);
  bothInsideEngine->arrive_and_wait();
  return result;
}

TEST(ConcurrentCalls, SettingsOfOneThreadNeverReachAnother) {
  // Both calls must reach the engine. If one were refused, the other thread would wait at the
  // barrier for ever, so the input has to stay valid.
  std::barrier<> meeting(2);
  // Set before the threads start and cleared after both have joined, so neither can find it null.
  bothInsideEngine = &meeting;
  auto run = [](int options, double tolerance, Settings* during, bool* restored) {
    // Each thread installs the substitute for itself and removes it at the end. The combine entry
    // is null because the thread only offsets.
    engineSubstitute = EngineSubstitute{meetingOffset, nullptr};
    int* counts = nullptr;
    double* coordinates = nullptr;
    // What the engine saw sits in this thread's own record, which the main thread can't read. It
    // is copied out through the pointers before the thread ends.
    offset(options, tolerance, 1.0, square.data(), 5, &counts, &coordinates);
    *during = seen.settings;
    *restored = atDefaults();
    FREE_offset_data(&counts);
    FREE_offset_data(&coordinates);
    engineSubstitute = EngineSubstitute{};
  };
  Settings duringA, duringB;
  bool restoredA = false, restoredB = false;
  // The two calls differ in both options and tolerance, so a leak of either from one thread to the
  // other changes a compared value.
  std::thread a(run, 0, 1e-3, &duringA, &restoredA);
  std::thread b(run, 5, 1e-7, &duringB, &restoredB);
  a.join();
  b.join();
  bothInsideEngine = nullptr;
  EXPECT_TRUE((duringA == Settings{Tolerances{1e-3, 1e-3, 1e-3, 1e-3}, 0}));
  EXPECT_TRUE((duringB == Settings{Tolerances{1e-7, 1e-7, 1e-7, 1e-7}, 5}));
  EXPECT_TRUE(restoredA);
  EXPECT_TRUE(restoredB);
}

// Inherits the setup and teardown, so each test starts with default settings, the recording
// engines and empty results.
class CombineProtocol : public CallProtocol {
 protected:
  // Takes raw pointers and counts so that a test can pass null or a wrong count. All six outputs
  // land in the fixture's fields.
  void callCombine(int operation, double tolerance, const double* a, int na, const double* b, int nb) {
    COMBINE(operation, tolerance, a, na, b, nb, &firstCount, &secondCount, &firstCounts, &firstCoordinates,
            &secondCounts, &secondCoordinates);
  }
  // The plain valid request: two overlapping squares. A positive tolerance is needed to close
  // them.
  void callCombine(int operation, double tolerance) {
    callCombine(operation, tolerance, square.data(), 5, shiftedSquare.data(), 5);
  }
  // Fills every output with something a correct call must overwrite. Release nothing until a call
  // has replaced the pointers, as they refer to members of the fixture.
  void prefillGarbage() {
    firstCount = secondCount = 99;
    firstCounts = secondCounts = &dummyInt;
    firstCoordinates = secondCoordinates = &dummyDouble;
  }
  // The null checks carry the meaning: an empty result also has both counts at 0, but its pointers
  // are not null.
  bool allZero() const {
    return firstCount == 0 && secondCount == 0 && firstCounts == nullptr && firstCoordinates == nullptr &&
           secondCounts == nullptr && secondCoordinates == nullptr;
  }
  void releaseAll() {
    FREE_offset_data(&firstCounts);
    FREE_offset_data(&firstCoordinates);
    FREE_offset_data(&secondCounts);
    FREE_offset_data(&secondCoordinates);
  }

  int firstCount = 0, secondCount = 0;
  int* firstCounts = nullptr;
  double* firstCoordinates = nullptr;
  int* secondCounts = nullptr;
  double* secondCoordinates = nullptr;
  int dummyInt = 0;
  double dummyDouble = 0;
};

TEST_F(CombineProtocol, OperationsOtherThanZeroOneTwoSelectUnion) {
  // Any number without a meaning of its own falls to union, negative ones included, instead of
  // being refused.
  const std::vector<std::pair<int, CombineMode>> cases = {{POLYARC_DIFFERENCE, CombineMode::Difference},
                                                          {POLYARC_INTERSECTION, CombineMode::Intersection},
                                                          {POLYARC_XOR, CombineMode::Xor},
                                                          {POLYARC_UNION, CombineMode::Union},
                                                          {4, CombineMode::Union},
                                                          {100, CombineMode::Union},
                                                          {-1, CombineMode::Union}};
  for (const auto& [operation, mode] : cases) {
    SCOPED_TRACE(operation);
    seen = EngineRecord{};
    callCombine(operation, 1e-6);
    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.mode, mode);
    releaseAll();
  }
}

TEST_F(CombineProtocol, CombineSetsToleranceButNotOptionsThenRestoresDefaults) {
  // The 6 is put in place beforehand because COMBINE has no options argument. The engine must
  // still see it, but afterwards it is gone: the settings go back to the defaults, not to what
  // they were before the call.
  currentSettings.offsetOptions = 6;
  callCombine(POLYARC_DIFFERENCE, 1e-6);
  ASSERT_EQ(seen.runs, 1);
  EXPECT_TRUE((seen.settings == Settings{Tolerances{1e-6, 1e-6, 1e-6, 1e-6}, 6}));
  EXPECT_TRUE(seen.input.closed);
  EXPECT_EQ(seen.input.vertices.size(), 4u);
  EXPECT_EQ(seen.inputB.vertices.size(), 4u);
  // Only the second square starts at x = 5, so this also catches swapped operands.
  EXPECT_EQ(seen.inputB.vertices[0].x, 5.0);
  EXPECT_TRUE(atDefaults());  // offsetOptions back at 1 too
  releaseAll();
}

TEST_F(CombineProtocol, RejectedInputLeavesOutputsZeroAndSettingsUntouched) {
  // These two close into a loop, but dropping the repeat leaves one vertex, which is too few.
  const std::vector<double> twoCoincident = {1, 1, 0, 1, 1, 0};
  struct Case {
    const char* name;
    double tolerance;
    // Raw pointers, so that a case can hold null. The vectors behind them must outlive the table.
    const double* a;
    int na;
    const double* b;
    int nb;
  };
  const std::vector<Case> cases = {
      {"tolerance zero never closes", 0.0, square.data(), 5, shiftedSquare.data(), 5},
      {"negative tolerance never closes", -1e-6, square.data(), 5, shiftedSquare.data(), 5},
      {"NaN tolerance never closes", nan, square.data(), 5, shiftedSquare.data(), 5},
      {"open A", 1e-6, openPath.data(), 3, shiftedSquare.data(), 5},
      {"open B", 1e-6, square.data(), 5, openPath.data(), 3},
      {"A of two coincident vertices keeps one", 1e-6, twoCoincident.data(), 2, shiftedSquare.data(), 5},
      {"null A array", 1e-6, nullptr, 5, shiftedSquare.data(), 5},
      {"null B array", 1e-6, square.data(), 5, nullptr, 5},
      {"negative count of B", 1e-6, square.data(), 5, shiftedSquare.data(), -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    currentSettings = marker;
    // Starting from garbage shows that the outputs are cleared before the input is judged, not
    // just left at zero from earlier.
    prefillGarbage();
    callCombine(POLYARC_UNION, c.tolerance, c.a, c.na, c.b, c.nb);
    EXPECT_TRUE(allZero());
    EXPECT_EQ(seen.runs, 0);
    EXPECT_TRUE((currentSettings == marker));
  }
}

TEST_F(CombineProtocol, BothListsWrittenWithClosedLoopsRepeatingFirstVertex) {
  // Three vertices, so four are written, which makes the 12 doubles compared below.
  const Polyline hole = makePolyline(true, {{4, 4, 0}, {6, 4, 0}, {5, 6, 0.2}});
  combineResult = CombineOutput{{closedResult}, {hole}};
  callCombine(POLYARC_DIFFERENCE, 1e-6);
  ASSERT_EQ(firstCount, 1);
  ASSERT_EQ(secondCount, 1);
  EXPECT_EQ(firstCounts[0], 5);
  EXPECT_EQ(secondCounts[0], 4);
  const std::vector<double> expectedHole = {4, 4, 0, 6, 4, 0, 5, 6, 0.2, 4, 4, 0};
  EXPECT_EQ(std::vector<double>(secondCoordinates, secondCoordinates + 12), expectedHole);
  // Double 12 is the x of the fifth vertex, the repeat of the first loop's start at -1.
  EXPECT_EQ(firstCoordinates[12], -1.0);
  releaseAll();
  EXPECT_TRUE(firstCounts == nullptr && secondCoordinates == nullptr);
}

TEST_F(CombineProtocol, EmptyResultListsAreValidZeroLengthArrays) {
  callCombine(POLYARC_INTERSECTION, 1e-6);
  EXPECT_EQ(firstCount, 0);
  EXPECT_EQ(secondCount, 0);
  // COMBINE returns nothing, so non-null pointers are the caller's only sign that the operation
  // succeeded with an empty result and did not fail.
  EXPECT_TRUE(firstCounts && firstCoordinates && secondCounts && secondCoordinates);
  releaseAll();
}

TEST_F(CombineProtocol, EngineFailureLeavesEveryOutputZeroWithDefaultsRestored) {
  for (auto engine : {failingCombine<std::bad_alloc>, failingCombine<std::length_error>}) {
    engineSubstitute.combineEngine = engine;
    // The garbage is renewed for each engine, so the zeros left by the previous failure can't pass
    // for this one's.
    prefillGarbage();
    callCombine(POLYARC_UNION, 1e-3);
    EXPECT_TRUE(allZero());
    EXPECT_TRUE(atDefaults());
  }
}

TEST_F(CombineProtocol, NonFiniteSecondListWithholdsTheFirstToo) {
  // The first list is good and the second holds a NaN. Both lists have to be checked before either
  // is handed out, or the caller would get half a result.
  combineResult = CombineOutput{{closedResult}, {makePolyline(true, {{0, 0, 0}, {1, nan, 0}, {0, 1, 0}})}};
  callCombine(POLYARC_UNION, 1e-6);
  EXPECT_TRUE(allZero());
  // The reverse case: an infinite bulge in the first list, with the second one empty. No release
  // is needed between the two calls, since the first left only null pointers.
  combineResult = CombineOutput{{makePolyline(true, {{0, 0, inf}, {1, 0, 0}})}, {}};
  callCombine(POLYARC_UNION, 1e-6);
  EXPECT_TRUE(allZero());
}

TEST_F(CombineProtocol, AnyNullOutputZeroesTheOthersAndRunsNothing) {
  // Leaves out one output at a time, in argument order.
  for (int missing = 0; missing < 6; ++missing) {
    SCOPED_TRACE(missing);
    prefillGarbage();
    COMBINE(POLYARC_UNION, 1e-6, square.data(), 5, shiftedSquare.data(), 5, missing == 0 ? nullptr : &firstCount,
            missing == 1 ? nullptr : &secondCount, missing == 2 ? nullptr : &firstCounts,
            missing == 3 ? nullptr : &firstCoordinates, missing == 4 ? nullptr : &secondCounts,
            missing == 5 ? nullptr : &secondCoordinates);
    // The variable left out keeps its garbage because the call never got its address. The other
    // five must be cleared, which shows that one null argument doesn't stop the clearing.
    EXPECT_EQ(firstCount, missing == 0 ? 99 : 0);
    EXPECT_EQ(secondCount, missing == 1 ? 99 : 0);
    EXPECT_EQ(firstCounts, missing == 2 ? &dummyInt : nullptr);
    EXPECT_EQ(firstCoordinates, missing == 3 ? &dummyDouble : nullptr);
    EXPECT_EQ(secondCounts, missing == 4 ? &dummyInt : nullptr);
    EXPECT_EQ(secondCoordinates, missing == 5 ? &dummyDouble : nullptr);
    EXPECT_EQ(seen.runs, 0);
  }
}

// Uses no fixture, so no substitute engine is installed for the offset call below.
TEST(FreeOffsetData, NullPointerNullVariableAndSecondReleaseAreHarmless) {
  FREE_offset_data(nullptr);
  double* coordinates = nullptr;
  FREE_offset_data(&coordinates);
  EXPECT_EQ(coordinates, nullptr);

  int* counts = nullptr;
  ASSERT_GE(offset(POLYARC_ROUND_CORNERS, 1e-6, 1.0, square.data(), 5, &counts, &coordinates), 0);
  ASSERT_NE(counts, nullptr);
  // Releasing also sets the caller's variable to null, which is why the second release finds
  // nothing to do. This holds only for the same variable: a copy of the pointer would still hold
  // the freed address.
  FREE_offset_data(&counts);
  EXPECT_EQ(counts, nullptr);
  FREE_offset_data(&counts);
  FREE_offset_data(&coordinates);
  FREE_offset_data(&coordinates);
  EXPECT_EQ(coordinates, nullptr);
}

}  // namespace
}  // namespace polyarc
