// The memory budget of a call: hostile drawings stopped by a low budget fail
// cleanly through both interfaces (BudgetExceeded in C++, -1 or empty outputs
// in C) and leave the settings and the charged count at rest for the next
// call; POLYARC_MEMORY_LIMIT_MB is read at every C call; budgets are per
// thread; the default lets a large ordinary call through.
#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <polyarc/polyarc.h>
#include <polyarc/polyarc.hpp>

#include "../support/calls.h"
#include "../support/hostile_shapes.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "api/call_settings.h"
#include "geometry/measures.h"
#include "geometry/memory_budget.h"

namespace polyarc {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr double kPi = 3.14159265358979323846;

// One hostile call: an offset of a by distance, or (with b) a combination.
struct HostileCall {
  std::string name;
  Polyline a;
  std::optional<Polyline> b;
  double distance = 0.0;
  CombineMode mode = CombineMode::Union;
};

// Each shape at a size whose working arrays need well over 1 MiB.
std::vector<HostileCall> hostileCalls() {
  using namespace hostile;
  const Polyline comb = hostileComb(2000);
  return {
      {"FlowerInward", flower(1000), std::nullopt, flowerDistance},
      {"FlowerOutward", flower(2000), std::nullopt, -flowerDistance},
      {"GearInward", hostileGear(8000), std::nullopt, gearInwardDistance()},
      {"BackAndForthOpen", backAndForth(1000, false), std::nullopt, backAndForthDistance},
      {"BackAndForthClosed", backAndForth(1000, true), std::nullopt, backAndForthDistance},
      {"NestedSemicirclesOpen", nestedSemicircles(2000, false), std::nullopt, semicircleDistance},
      {"NestedSemicirclesClosed", nestedSemicircles(2000, true), std::nullopt, -semicircleDistance},
      {"Hatch", hatch(2000), std::nullopt, hatchDistance},
      {"WavyPathWithStray", wavyPathWithStray(3000), std::nullopt, strayDistance},
      {"CombUnionStrip", comb, combStrip(), 0.0, CombineMode::Union},
      {"CombLessStrip", comb, combStrip(), 0.0, CombineMode::Difference},
  };
}

// The C operation code of a C++ mode.
int operationOf(CombineMode mode) {
  switch (mode) {
    case CombineMode::Difference:
      return POLYARC_DIFFERENCE;
    case CombineMode::Intersection:
      return POLYARC_INTERSECTION;
    case CombineMode::Xor:
      return POLYARC_XOR;
    case CombineMode::Union:
      break;
  }
  return POLYARC_UNION;
}

// An ordinary call after a stopped one: the 10 x 10 square moved out by 1
// with round corners covers 100 + 40 + pi.
void expectOrdinaryOffsetWorks() {
  const Polyline square{true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}};
  const PolylineList moved = parallelOffset(square, -1.0);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_NEAR(signedArea(moved[0]), 140.0 + kPi, 1e-6);
}

// Sets POLYARC_MEMORY_LIMIT_MB (or clears it, for nullptr) for the scope's
// lifetime and restores what was there before.
struct ScopedLimitVariable {
  std::optional<std::string> saved;

  explicit ScopedLimitVariable(const char* value) {
    if (const char* old = std::getenv("POLYARC_MEMORY_LIMIT_MB")) saved = old;
    set(value);
  }
  ~ScopedLimitVariable() { set(saved ? saved->c_str() : nullptr); }
  ScopedLimitVariable(const ScopedLimitVariable&) = delete;
  ScopedLimitVariable& operator=(const ScopedLimitVariable&) = delete;

  static void set(const char* value) {
    if (value != nullptr) {
      setenv("POLYARC_MEMORY_LIMIT_MB", value, 1);
    } else {
      unsetenv("POLYARC_MEMORY_LIMIT_MB");
    }
  }
};

class HostileBudget : public ::testing::TestWithParam<HostileCall> {};

// A budget of 1 MiB stops every hostile call with BudgetExceeded, naming the
// budget; the settings are back at their defaults and nothing stays charged,
// so the next call on the thread, under the default budget, works.
TEST_P(HostileBudget, CppCallThrowsBudgetExceededAndTheNextCallWorks) {
  const HostileCall& c = GetParam();
  const CallLimits low{kMiB};
  try {
    if (c.b) {
      combine(c.a, *c.b, c.mode, Tolerances{}, low);
    } else {
      OffsetOptions options;
      options.limits = low;
      parallelOffset(c.a, c.distance, options);
    }
    ADD_FAILURE() << "the call ran within 1 MiB";
  } catch (const BudgetExceeded& e) {
    EXPECT_EQ(e.limitBytes(), kMiB);
    EXPECT_NE(std::string(e.what()).find("1048576 bytes"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(test::settingsAtDefaults());
  EXPECT_EQ(chargedMemory(), 0u);
  expectOrdinaryOffsetWorks();
}

// Through the C exports the same budget comes from POLYARC_MEMORY_LIMIT_MB:
// offset returns -1 with no arrays, COMBINE leaves every output zero; once
// the variable is gone the default holds again.
TEST_P(HostileBudget, CExportFailsUnderTheEnvironmentsBudgetAndTheNextCallWorks) {
  const HostileCall& c = GetParam();
  {
    ScopedLimitVariable limit("1");
    if (c.b) {
      const test::CombineCallResult r =
          test::callCombine(operationOf(c.mode), 1e-6, test::toVertexArray(c.a), test::toVertexArray(*c.b));
      EXPECT_EQ(r, test::CombineCallResult{});
    } else {
      const test::OffsetCallResult r =
          test::callOffset(POLYARC_ROUND_CORNERS, 1e-6, c.distance, test::toVertexArray(c.a));
      EXPECT_EQ(r.returned, -1);
      EXPECT_FALSE(r.list.handedOut);
    }
    EXPECT_TRUE(test::settingsAtDefaults());
    EXPECT_EQ(chargedMemory(), 0u);
  }
  ScopedLimitVariable unset(nullptr);
  const Polyline square{true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}};
  const test::OffsetCallResult after = test::callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, test::toVertexArray(square));
  ASSERT_EQ(after.returned, 1);
  EXPECT_NEAR(signedArea(test::writtenPolyline(after.list.polyline(0), true)), 140.0 + kPi, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostileBudget, ::testing::ValuesIn(hostileCalls()),
                         [](const ::testing::TestParamInfo<HostileCall>& row) { return row.param.name; });

// The region calls take the budget as their last argument (the offsets in
// their options) and stop alike: the gear's inward offset as a region, its
// pocket, and the comb welded to the strip.
TEST(RegionBudget, RegionCallsThrowBudgetExceeded) {
  const CallLimits low{kMiB};
  OffsetOptions options;
  options.limits = low;
  const Polyline gear = hostile::hostileGear(8000);
  const Region gearRegion = makeRegion({gear});
  const PolylineList combAndStrip{hostile::hostileComb(2000), hostile::combStrip()};
  EXPECT_THROW(offsetRegion(gearRegion, -hostile::gearInwardDistance(), options), BudgetExceeded);
  EXPECT_THROW(pocket(gearRegion, hostile::gearInwardDistance(), 20.0, options), BudgetExceeded);
  EXPECT_THROW(unionAll(combAndStrip, Tolerances{}, low), BudgetExceeded);
  EXPECT_THROW(makeRegion(combAndStrip, Tolerances{}, low), BudgetExceeded);
  EXPECT_THROW(regionFromOrientedLoops(combAndStrip, Tolerances{}, low), BudgetExceeded);
  EXPECT_THROW(combineRegions(makeRegion({combAndStrip[0]}), makeRegion({combAndStrip[1]}), CombineMode::Union,
                              Tolerances{}, low),
               BudgetExceeded);
  EXPECT_TRUE(test::settingsAtDefaults());
  EXPECT_EQ(chargedMemory(), 0u);
  expectOrdinaryOffsetWorks();
}

// The variable's text: whole MiB in decimal digits, 0 for no limit, too many
// to count in bytes for none either; anything else is the default.
TEST(MemoryLimitVariable, TextGivesTheLimit) {
  const std::uint64_t fallback = CallLimits{}.memoryLimitBytes;
  EXPECT_EQ(fallback, std::uint64_t{POLYARC_DEFAULT_MEMORY_LIMIT_MB} * kMiB);
  struct Row {
    const char* text;
    std::uint64_t limit;
  };
  const Row rows[] = {
      {nullptr, fallback},
      {"", fallback},
      {"1", kMiB},
      {"0", 0},
      {"0004096", 4096 * kMiB},
      {"17592186044415", 17592186044415 * kMiB},
      {"17592186044416", 0},
      {"99999999999999999999999", 0},
      {" 1", fallback},
      {"1 ", fallback},
      {"+1", fallback},
      {"-1", fallback},
      {"1.5", fallback},
      {"1MB", fallback},
      {"one", fallback},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(memoryLimitFromText(row.text), row.limit) << (row.text ? row.text : "(unset)");
  }
}

// The C calls read the variable at every call: 0 lifts the limit and text
// that is no number keeps the default, so the gear's inward offset that 1 MiB
// stops runs to its one loop: the gear's teeth lie between radii 99.2 and
// 100.8, so the loop lies between the circles of radii 59 and 61.
TEST(MemoryLimitVariable, ReadAtEveryCall) {
  const std::vector<double> gear = test::toVertexArray(hostile::hostileGear(8000));
  const double distance = hostile::gearInwardDistance();
  for (const char* text : {"1", "0", "1MB", "1"}) {
    ScopedLimitVariable limit(text);
    const test::OffsetCallResult r = test::callOffset(POLYARC_ROUND_CORNERS, 1e-6, distance, gear);
    if (std::string(text) == "1") {
      EXPECT_EQ(r.returned, -1);
      continue;
    }
    ASSERT_EQ(r.returned, 1) << text;
    const double area = signedArea(test::writtenPolyline(r.list.polyline(0), true));
    EXPECT_GT(area, kPi * 59.0 * 59.0) << text;
    EXPECT_LT(area, kPi * 61.0 * 61.0) << text;
  }
}

// Budgets and counts are per thread: a call stopped by 1 MiB on one thread
// neither stops nor is helped by a call running beside it on another thread
// under the default.
TEST(MemoryBudgetThreads, EachThreadCountsItsOwnCall) {
  const Polyline gear = hostile::hostileGear(8000);
  OffsetOptions low;
  low.limits = CallLimits{kMiB};
  std::barrier start(2);
  bool lowStopped = false;
  std::size_t defaultLoops = 0;
  std::thread lowThread([&] {
    start.arrive_and_wait();
    try {
      parallelOffset(gear, hostile::gearInwardDistance(), low);
    } catch (const BudgetExceeded&) {
      lowStopped = true;
    }
  });
  std::thread defaultThread([&] {
    start.arrive_and_wait();
    defaultLoops = parallelOffset(gear, hostile::gearInwardDistance()).size();
  });
  lowThread.join();
  defaultThread.join();
  EXPECT_TRUE(lowStopped);
  EXPECT_EQ(defaultLoops, 1u);
}

// The worker threads of one call charge one budget: what a worker holds
// counts against its neighbours' charges, a MemoryScope hands a worker's
// charges back to the total, and what the workers leave charged is the
// caller's once they are done.
TEST(MemoryBudgetThreads, WorkersOfOneCallShareItsBudget) {
  currentSettings.limits = CallLimits{1000};
  {
    MemoryShare share;
    chargeMemory(300);
    std::thread worker([&] {
      share.join();
      {
        const MemoryScope task;
        chargeMemory(600);
        EXPECT_EQ(share.total.load(), 900u);
      }
      chargeMemory(500);
      MemoryShare::leave();
    });
    worker.join();
    EXPECT_EQ(share.total.load(), 800u);
    EXPECT_THROW(chargeMemory(201), MemoryBudgetExceeded);
    chargeMemory(200);
  }
  EXPECT_EQ(chargedMemory(), 1000u);
  resetChargedMemory();
  currentSettings = Settings{};

  // Through a pocket on four threads: stopped by a low budget as on one,
  // identical rings under the default, and nothing left counted.
  const Region gears = makeRegion({hostile::hostileGear(2000), test::translated(hostile::hostileGear(2000), 250, 0),
                                   test::translated(hostile::hostileGear(2000), 0, 250)});
  OffsetOptions options;
  options.threads = 4;
  const std::vector<PocketRing> serial = pocket(gears, 5.0, 5.0);
  const std::vector<PocketRing> threaded = pocket(gears, 5.0, 5.0, options);
  ASSERT_EQ(threaded.size(), serial.size());
  for (std::size_t i = 0; i < serial.size(); ++i) {
    EXPECT_TRUE(test::samePolylines({threaded[i].loop}, {serial[i].loop}));
  }
  options.limits = CallLimits{kMiB};
  EXPECT_THROW(pocket(gears, 5.0, 5.0, options), BudgetExceeded);
  EXPECT_THROW(offsetRegion(gears, -hostile::gearInwardDistance(), options), BudgetExceeded);
  EXPECT_TRUE(test::settingsAtDefaults());
  EXPECT_EQ(chargedMemory(), 0u);
}

// A call whose work is split over worker threads inside the engine stops at
// its budget as a one-thread call does, wherever the budget runs out: the
// gear's inward offset and the union of two crossing gears on four threads,
// under budgets from 1 to 64 MiB, either give the unlimited one-thread
// result or throw BudgetExceeded, and leave nothing charged and the
// settings at their defaults. Through the C exports (POLYARC_THREADS 4) the
// low budget fails the calls as it does on one thread.
TEST(MemoryBudgetThreads, ThreadedEngineCallsStopCleanly) {
  const Polyline gear = hostile::hostileGear(20000);
  const Polyline other = test::translated(gear, 0.3, 0.1);
  const double distance = hostile::gearInwardDistance();
  OffsetOptions unlimited;
  unlimited.limits = CallLimits{0};
  const PolylineList offsetSerial = parallelOffset(gear, distance, unlimited);
  const CombineOutput unionSerial = combine(gear, other, CombineMode::Union, Tolerances{}, CallLimits{0});
  int stopped = 0;
  for (std::uint64_t mebibytes : {1u, 2u, 4u, 8u, 16u, 32u, 64u}) {
    SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
    OffsetOptions options;
    options.threads = 4;
    options.limits = CallLimits{mebibytes * kMiB};
    try {
      EXPECT_TRUE(test::samePolylines(parallelOffset(gear, distance, options), offsetSerial));
    } catch (const BudgetExceeded& e) {
      EXPECT_EQ(e.limitBytes(), mebibytes * kMiB);
      ++stopped;
    }
    EXPECT_TRUE(test::settingsAtDefaults());
    EXPECT_EQ(chargedMemory(), 0u);
    try {
      const CombineOutput u = combine(gear, other, CombineMode::Union, Tolerances{}, options.limits, 4);
      EXPECT_TRUE(test::samePolylines(u.boundaries, unionSerial.boundaries));
    } catch (const BudgetExceeded&) {
      ++stopped;
    }
    EXPECT_TRUE(test::settingsAtDefaults());
    EXPECT_EQ(chargedMemory(), 0u);
  }
  EXPECT_GE(stopped, 2);
  {
    ScopedLimitVariable limit("1");
    const char* saved = std::getenv("POLYARC_THREADS");
    const std::string savedText = saved ? saved : "";
    setenv("POLYARC_THREADS", "4", 1);
    const test::OffsetCallResult r = test::callOffset(POLYARC_ROUND_CORNERS, 1e-6, distance, test::toVertexArray(gear));
    const test::CombineCallResult c =
        test::callCombine(POLYARC_UNION, 1e-6, test::toVertexArray(gear), test::toVertexArray(other));
    if (saved) {
      setenv("POLYARC_THREADS", savedText.c_str(), 1);
    } else {
      unsetenv("POLYARC_THREADS");
    }
    EXPECT_EQ(r.returned, -1);
    EXPECT_EQ(c.first.polylineCount, 0);
    EXPECT_EQ(c.second.polylineCount, 0);
  }
  EXPECT_TRUE(test::settingsAtDefaults());
  EXPECT_EQ(chargedMemory(), 0u);
  expectOrdinaryOffsetWorks();
}

// The default budget lets an ordinary 100k-vertex call through: the gear
// moved out by a tenth of its tooth pitch is one loop whose area lies
// between the gear's and the gear's plus its length times the distance plus
// the round corners' pi d^2.
TEST(MemoryBudgetDefault, LetsALargeOrdinaryOffsetThrough) {
  ScopedLimitVariable unset(nullptr);
  const Polyline gear = hostile::hostileGear(100000);
  const double d = -hostile::gearPlainDistance(100000);
  const test::OffsetCallResult r = test::callOffset(POLYARC_ROUND_CORNERS, 1e-6, -d, test::toVertexArray(gear));
  ASSERT_EQ(r.returned, 1);
  const double area = signedArea(test::writtenPolyline(r.list.polyline(0), true));
  const double gearArea = signedArea(gear);
  EXPECT_GT(area, gearArea);
  EXPECT_LE(area, gearArea + pathLength(gear) * d + kPi * d * d + 1e-6);
}

}  // namespace
}  // namespace polyarc
