// Calls from several threads are independent: offsets and combines with
// different tolerances and options run from 8 threads at once, through the C
// exports and the C++ API, and every result must equal the serial result of
// the same call; region offsets, and big offsets and combines, run their own
// worker threads the while. `make test-tsan` runs this under ThreadSanitizer,
// which also catches any shared state the calls touch.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "../scale/shapes_scale.h"
#include "../support/calls.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"

namespace polyarc {
namespace {

using namespace test;

// Eight points with arcs between them, bulging out and in by turns.
Polyline star() {
  return makePolyline(
      true, {BulgeVertex{3, 0, 0.2}, BulgeVertex{1, 1, -0.1}, BulgeVertex{0, 3, 0.2}, BulgeVertex{-1, 1, -0.1},
             BulgeVertex{-3, 0, 0.2}, BulgeVertex{-1, -1, -0.1}, BulgeVertex{0, -3, 0.2}, BulgeVertex{1, -1, -0.1}});
}

// Open, so six vertices give five segments and the last bulge bends nothing. The second and fifth
// segments are arcs, 0.3 and -0.5, curving opposite ways.
Polyline zigzag() {
  return makePolyline(false, {BulgeVertex{0, 0, 0}, BulgeVertex{2, 1, 0.3}, BulgeVertex{4, 0, 0}, BulgeVertex{6, 1, 0},
                              BulgeVertex{8, 0, -0.5}, BulgeVertex{9, 2, 0}});
}

// Bulges of 5e-4: arcs under a tolerance of 1e-6, straight under 1e-3, so the
// result shows which tolerance the engine saw.
// Sides whose sagitta (7.5e-4) is an arc's at tolerance 1e-6 and within a
// straight segment's at 1e-3.
Polyline nearlyStraight() {
  return makePolyline(true, {BulgeVertex{0, 0, 2.5e-4}, BulgeVertex{6, 0, 2.5e-4}, BulgeVertex{6, 6, 2.5e-4},
                             BulgeVertex{0, 6, 2.5e-4}});
}

// Crosses 7 shapes with 6 variants into 42 calls, so a call's index is 6 * shape + variant. A
// mismatch reported for offset call 27 is therefore shape 4, the zigzag, with variant 3: round
// corners, self-intersecting, tolerance 1e-6. Reordering either list changes what a reported
// number means.
std::vector<OffsetRequest> offsetCalls() {
  const std::vector<Polyline> shapes = {square(0, 0, 10), circle(0, 0, 2), stadium(4, 2),   star(),
                                        zigzag(),         figureEight(2),  nearlyStraight()};
  struct Variant {
    int options;
    double tolerance;
    double distance;
  };
  constexpr int round = POLYARC_ROUND_CORNERS;
  constexpr int sharp = POLYARC_SHARP_CORNERS;
  constexpr int crossing = POLYARC_SELF_INTERSECTING;
  const Variant variants[] = {{round, 1e-6, -1.0},           {round, 1e-4, 0.5},     {sharp, 1e-3, -0.5},
                              {round | crossing, 1e-6, 0.3}, {crossing, 0.05, 0.25}, {round, 1e-3, 0.7}};
  std::vector<OffsetRequest> calls;
  for (const Polyline& shape : shapes) {
    for (const Variant& v : variants) calls.push_back(OffsetRequest{v.options, v.tolerance, v.distance, shape});
  }
  return calls;
}

// Nests pair, operation and tolerance into 5 * 4 * 2 = 40 calls, indexed 8 * pair + 2 * operation
// + tolerance by position in each list. Combine call 19 is pair 2 (star and circle), operation 1
// (intersection), tolerance 1e-3.
std::vector<CombineRequest> combineCalls() {
  struct Pair {
    Polyline a;
    Polyline b;
  };
  const std::vector<Pair> pairs = {{square(0, 0, 2), square(1, 1, 2)},
                                   {circle(0, 0, 1.5), square(0, 0, 2)},
                                   {star(), circle(1, 0.5, 1.8)},
                                   {stadium(4, 2), star()},
                                   {nearlyStraight(), square(3, 3, 6)}};
  std::vector<CombineRequest> calls;
  for (const Pair& pair : pairs) {
    for (int operation : {POLYARC_DIFFERENCE, POLYARC_INTERSECTION, POLYARC_XOR, POLYARC_UNION}) {
      for (double tolerance : {1e-6, 1e-3}) calls.push_back(CombineRequest{operation, tolerance, pair.a, pair.b});
    }
  }
  return calls;
}

// Translates the C flags so that both APIs run the same request. Only the round and
// self-intersecting flags are read: the sharp row, and the row with no corner flag, get
// roundCorners false. A flag added to the table must be mapped here too, or the C++ calls would
// run without it.
OffsetOptions cppOptions(const OffsetRequest& call) {
  OffsetOptions options;
  options.roundCorners = (call.options & POLYARC_ROUND_CORNERS) != 0;
  options.selfIntersecting = (call.options & POLYARC_SELF_INTERSECTING) != 0;
  // A request carries a single tolerance, so it fills all four fields.
  options.tolerances = Tolerances{call.tolerance, call.tolerance, call.tolerance, call.tolerance};
  return options;
}

Tolerances cppTolerances(double t) { return Tolerances{t, t, t, t}; }

// A value other than the first three becomes Union, so a new operation in the table needs its own
// branch here.
CombineMode modeOf(int operation) {
  return operation == POLYARC_DIFFERENCE     ? CombineMode::Difference
         : operation == POLYARC_INTERSECTION ? CombineMode::Intersection
         : operation == POLYARC_XOR          ? CombineMode::Xor
                                             : CombineMode::Union;
}

// The serial results every threaded call is compared with.
struct Expected {
  std::vector<OffsetCallResult> offsetC;
  std::vector<PolylineList> offsetCpp;
  std::vector<CombineCallResult> combineC;
  std::vector<CombineOutput> combineCpp;
};

// Pushes one C and one C++ result per request, so entry i of each list belongs to request i of its
// table, and the workers look results up by that index. This has to finish before the threads
// start, because they read the lists without a lock.
Expected serialResults(const std::vector<OffsetRequest>& offsets, const std::vector<CombineRequest>& combines) {
  Expected e;
  for (const OffsetRequest& call : offsets) {
    e.offsetC.push_back(callOffset(call));
    e.offsetCpp.push_back(parallelOffset(call.input, call.distance, cppOptions(call)));
  }
  for (const CombineRequest& call : combines) {
    e.combineC.push_back(callCombine(call));
    e.combineCpp.push_back(combine(call.a, call.b, modeOf(call.operation), cppTolerances(call.tolerance)));
  }
  return e;
}

// The table only proves independence if the settings change the results:
// otherwise a leaked tolerance or corner style would go unnoticed.
TEST(Concurrency, TableResultsDependOnTheSettingsOfEachCall) {
  const std::vector<double> straightish = toVertexArray(nearlyStraight());
  const OffsetCallResult fine = callOffset(POLYARC_ROUND_CORNERS, 1e-6, 0.5, straightish);
  const OffsetCallResult coarse = callOffset(POLYARC_ROUND_CORNERS, 1e-3, 0.5, straightish);
  // The return codes come first: lists that differ because one call failed would say nothing about
  // the tolerance.
  ASSERT_EQ(fine.returned, 1);
  ASSERT_EQ(coarse.returned, 1);
  EXPECT_NE(fine.list, coarse.list) << "the tolerance of the call does not reach the engine";

  const std::vector<double> box = toVertexArray(square(0, 0, 10));
  // Corner style shows only where an offset passes round the outside of a corner, so the sign of
  // the distance matters: on the inner side the shifted edges simply meet and both styles would
  // agree.
  const OffsetCallResult round = callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, box);
  const OffsetCallResult sharp = callOffset(POLYARC_SHARP_CORNERS, 1e-6, -1.0, box);
  ASSERT_EQ(round.returned, 1);
  ASSERT_EQ(sharp.returned, 1);
  EXPECT_NE(round.list, sharp.list) << "the corner style of the call does not reach the engine";

  const CombineCallResult unionResult =
      callCombine(POLYARC_UNION, 1e-6, toVertexArray(square(0, 0, 2)), toVertexArray(square(1, 1, 2)));
  EXPECT_EQ(unionResult.first.polylineCount, 1);
}

TEST(Concurrency, EightThreadsGetTheSerialResultOfEveryCall) {
  const std::vector<OffsetRequest> offsets = offsetCalls();
  const std::vector<CombineRequest> combines = combineCalls();
  const Expected expected = serialResults(offsets, combines);

  constexpr int threadCount = 8;
  constexpr int rounds = 10;
  std::atomic<int> mismatches{0};
  std::atomic<int> dirtySettings{0};
  std::vector<std::string> firstMismatch(threadCount);
  // Holds the workers back until all eight have arrived, so early threads don't finish before late
  // ones begin. The count must equal the number of threads started, or they wait forever.
  std::latch start(threadCount);

  auto work = [&](int thread) {
    start.arrive_and_wait();
    auto note = [&](const std::string& what) {
      mismatches.fetch_add(1);
      std::string& first = firstMismatch[static_cast<std::size_t>(thread)];  // this thread's own slot
      if (first.empty()) first = what;
    };
    // Each thread walks the calls from its own starting point, interleaving
    // C and C++ calls, so neighbours run different tolerances at once.
    const std::size_t n = offsets.size() + combines.size();
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t step = 0; step < n; ++step) {
        // With 42 + 40 = 82 calls and a stride of 7, which shares no factor with 82, a round
        // visits every index once. Thread 0 starts round 0 at 0, 7, 14, while thread 1 starts at
        // 11. If the tables grew to a multiple of 7, a round would repeat some calls and skip
        // others.
        const std::size_t i = (step * 7 + static_cast<std::size_t>(thread) * 11 + static_cast<std::size_t>(round)) % n;
        // Because 82 is even and 7 and 11 are odd, i has the parity of step + thread + round. Even
        // rounds thus send odd indices through C++ and odd rounds send even ones, so over ten
        // rounds a thread makes each call five times through either API.
        const bool viaCpp = ((step + static_cast<std::size_t>(thread)) & 1) != 0;
        if (i < offsets.size()) {
          const OffsetRequest& call = offsets[i];
          if (viaCpp) {
            if (!samePolylines(parallelOffset(call.input, call.distance, cppOptions(call)), expected.offsetCpp[i])) {
              note("C++ offset call " + std::to_string(i));
            }
          } else if (callOffset(call) != expected.offsetC[i]) {
            note("C offset call " + std::to_string(i));
          }
        } else {
          // Combines follow the offsets in the shared numbering: i = 42 is combine 0.
          const std::size_t k = i - offsets.size();
          const CombineRequest& call = combines[k];
          if (viaCpp) {
            const CombineOutput out = combine(call.a, call.b, modeOf(call.operation), cppTolerances(call.tolerance));
            // Boundaries and holes are compared separately, so a loop that moved from one list to
            // the other counts as a mismatch.
            if (!samePolylines(out.boundaries, expected.combineCpp[k].boundaries) ||
                !samePolylines(out.holes, expected.combineCpp[k].holes)) {
              note("C++ combine call " + std::to_string(k));
            }
          } else if (callCombine(call) != expected.combineC[k]) {
            note("C combine call " + std::to_string(k));
          }
        }
        // Checked on the worker itself, straight after the call, since the settings belong to the
        // calling thread and a check after the join would look at the main thread's.
        if (!settingsAtDefaults()) dirtySettings.fetch_add(1);
      }
    }
  };

  std::vector<std::thread> threads;
  // Each thread gets its own copy of the closure, but the captures are references, so they share
  // the counters and tables in this function and must be joined before it returns.
  for (int t = 0; t < threadCount; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(dirtySettings.load(), 0) << "a call left its thread's settings changed";
  EXPECT_EQ(mismatches.load(), 0);
  // The slots are plain strings, readable here only because the joins have ended all writing.
  for (int t = 0; t < threadCount; ++t) {
    if (!firstMismatch[static_cast<std::size_t>(t)].empty()) {
      ADD_FAILURE() << "thread " << t << ": first differing result: " << firstMismatch[static_cast<std::size_t>(t)];
    }
  }
}

// Region offsets that use worker threads of their own, called from several
// threads at once with different tolerances: the workers take their caller's
// settings, not their neighbours', and leave none behind.
TEST(Concurrency, WorkerThreadsOfARegionOffsetRunWithTheirCallersSettings) {
  PolylineList loops;
  for (int k = 0; k < 12; ++k) loops.push_back(translated(nearlyStraight(), 8.0 * k, 0));
  const Region region = makeRegion(loops);
  OffsetOptions fine;
  fine.tolerances = Tolerances{1e-6, 1e-6, 1e-6, 1e-6};
  OffsetOptions coarse;
  coarse.tolerances = Tolerances{1e-3, 1e-3, 1e-3, 1e-3};
  const PolylineList expectedFine = offsetRegion(region, 0.5, fine).loops();
  const PolylineList expectedCoarse = offsetRegion(region, 0.5, coarse).loops();
  ASSERT_FALSE(samePolylines(expectedFine, expectedCoarse)) << "the tolerance does not reach the engine";
  fine.threads = 4;
  coarse.threads = 4;

  constexpr int callers = 4;
  std::atomic<int> mismatches{0};
  std::atomic<int> dirtySettings{0};
  std::latch start(callers);
  auto work = [&](int caller) {
    start.arrive_and_wait();
    for (int round = 0; round < 5; ++round) {
      const bool useFine = ((caller + round) & 1) == 0;
      const PolylineList got = offsetRegion(region, 0.5, useFine ? fine : coarse).loops();
      if (!samePolylines(got, useFine ? expectedFine : expectedCoarse)) mismatches.fetch_add(1);
      if (!settingsAtDefaults()) dirtySettings.fetch_add(1);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < callers; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(dirtySettings.load(), 0);
}

// Big calls that split their own work over worker threads inside the
// engines, from several callers at once at different tolerances: every
// caller gets the one-thread result of its own call, and no setting stays
// behind. Under ThreadSanitizer this also checks that the workers of one
// call share nothing unguarded with each other or with other calls.
TEST(Concurrency, EngineWorkersRunWithTheirCallersSettings) {
  const int n = 6000;  // past the size below which a call stays serial
  const Polyline gear = scale::gear(n);
  const Polyline turned = scale::turned(gear, 0.37 * 2.0 * 3.14159265358979323846 / (n / 8), 0.03, -0.02);
  const double distance = -0.1 * scale::gearPitch(n);
  const double tolerances[] = {1e-7, 1e-4};
  std::vector<PolylineList> expectedOffsets;
  std::vector<CombineOutput> expectedUnions;
  for (double t : tolerances) {
    OffsetOptions options;
    options.roundCorners = t < 1e-5;
    options.tolerances = cppTolerances(t);
    expectedOffsets.push_back(parallelOffset(gear, distance, options));
    expectedUnions.push_back(combine(gear, turned, CombineMode::Union, cppTolerances(t)));
  }
  ASSERT_FALSE(samePolylines(expectedOffsets[0], expectedOffsets[1])) << "the settings do not reach the engine";

  constexpr int callers = 4;
  std::atomic<int> mismatches{0};
  std::atomic<int> dirtySettings{0};
  std::latch start(callers);
  auto work = [&](int caller) {
    start.arrive_and_wait();
    for (int round = 0; round < 2; ++round) {
      const std::size_t k = static_cast<std::size_t>(caller + round) % 2;
      OffsetOptions options;
      options.roundCorners = tolerances[k] < 1e-5;
      options.tolerances = cppTolerances(tolerances[k]);
      options.threads = 3;
      if (!samePolylines(parallelOffset(gear, distance, options), expectedOffsets[k])) mismatches.fetch_add(1);
      const CombineOutput u = combine(gear, turned, CombineMode::Union, cppTolerances(tolerances[k]), CallLimits{}, 3);
      if (!samePolylines(u.boundaries, expectedUnions[k].boundaries) ||
          !samePolylines(u.holes, expectedUnions[k].holes)) {
        mismatches.fetch_add(1);
      }
      if (!settingsAtDefaults()) dirtySettings.fetch_add(1);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < callers; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(dirtySettings.load(), 0);
}

}  // namespace
}  // namespace polyarc
