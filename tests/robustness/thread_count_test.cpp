// Worker threads inside one call: offsets and booleans of inputs big enough
// to split their work give the one-thread result bit for bit at every thread
// count and tolerance, through the C++ calls and through the C exports under
// POLYARC_THREADS, whose text is read as documented.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <polyarc/polyarc.h>
#include <polyarc/polyarc.hpp>

#include "../scale/shapes_scale.h"
#include "../support/calls.h"
#include "../support/settings_scope.h"
#include "api/call_settings.h"
#include "geometry/measures.h"

namespace polyarc {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Past the size below which a call stays on its own thread.
constexpr int kVertices = 20000;
const unsigned kThreadCounts[] = {2u, 3u, 8u, 0u};
const double kTolerances[] = {1e-7, 1e-4};

Tolerances allAt(double t) { return Tolerances{t, t, t, t}; }

// The gear and, as one closed polyline crossing the first at every tooth,
// the gear followed by a turned copy of itself.
Polyline crossedGears() {
  Polyline both = scale::gear(kVertices / 2);
  const double pitch = 2.0 * kPi / (kVertices / 16);
  const Polyline turned = scale::turned(scale::gear(kVertices / 2), 0.4 * pitch, 0.0, 0.0);
  both.vertices.insert(both.vertices.end(), turned.vertices.begin(), turned.vertices.end());
  return both;
}

struct OffsetCase {
  std::string name;
  Polyline input;
  double distance;
  bool round;
  bool selfIntersecting;
};

std::vector<OffsetCase> offsetCases() {
  const double pitch = scale::gearPitch(kVertices);
  return {
      {"GearOutRound", scale::gear(kVertices), -0.1 * pitch, true, false},
      {"GearInSharp", scale::gear(kVertices), 0.6 * pitch, false, false},
      // The spiral's turns lie 20 apart.
      {"SpiralOpenRound", scale::arcSpiral(kVertices, 7), 2.5, true, true},
      {"CrossedGearsSharp", crossedGears(), -0.2 * pitch, false, true},
  };
}

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

class ThreadCountOffset : public ::testing::TestWithParam<OffsetCase> {};

// Every thread count gives the one-thread offset, to the bit, and the result
// is not empty (so that the comparison says something).
TEST_P(ThreadCountOffset, EveryCountGivesTheOneThreadResult) {
  const OffsetCase& c = GetParam();
  for (double tolerance : kTolerances) {
    SCOPED_TRACE("tolerance " + std::to_string(tolerance));
    OffsetOptions options;
    options.roundCorners = c.round;
    options.selfIntersecting = c.selfIntersecting;
    options.tolerances = allAt(tolerance);
    const PolylineList serial = parallelOffset(c.input, c.distance, options);
    ASSERT_FALSE(serial.empty());
    for (unsigned threads : kThreadCounts) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      options.threads = threads;
      EXPECT_TRUE(test::samePolylines(parallelOffset(c.input, c.distance, options), serial));
    }
    EXPECT_TRUE(test::settingsAtDefaults());
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ThreadCountOffset, ::testing::ValuesIn(offsetCases()),
                         [](const ::testing::TestParamInfo<OffsetCase>& row) { return row.param.name; });

// The gear moved out by a tenth of its pitch on eight threads is still the
// right loop: its area lies between the gear's and the gear's plus its
// length times the distance plus the round corners' pi d^2.
TEST(ThreadCount, ThreadedGearOffsetHasTheRightArea) {
  const Polyline gear = scale::gear(kVertices);
  const double d = 0.1 * scale::gearPitch(kVertices);
  OffsetOptions options;
  options.threads = 8;
  const PolylineList moved = parallelOffset(gear, -d, options);
  ASSERT_EQ(moved.size(), 1u);
  const double area = signedArea(moved[0]);
  EXPECT_GT(area, signedArea(gear) + 0.5 * pathLength(gear) * d);
  EXPECT_LE(area, signedArea(gear) + pathLength(gear) * d + kPi * d * d + 1e-6);
}

// All four booleans of the gear and a turned, shifted copy (crossing at
// every tooth): every thread count gives the one-thread boundaries and holes.
TEST(ThreadCount, EveryCountGivesTheOneThreadBooleans) {
  const double pitch = scale::gearPitch(kVertices);
  const Polyline a = scale::gear(kVertices);
  const Polyline b =
      scale::turned(scale::gear(kVertices), 0.37 * 2.0 * kPi / (kVertices / 8), 0.13 * pitch, -0.07 * pitch);
  for (double tolerance : kTolerances) {
    for (CombineMode mode :
         {CombineMode::Union, CombineMode::Difference, CombineMode::Intersection, CombineMode::Xor}) {
      SCOPED_TRACE("tolerance " + std::to_string(tolerance) + ", mode " + std::to_string(static_cast<int>(mode)));
      const CombineOutput serial = combine(a, b, mode, allAt(tolerance));
      ASSERT_FALSE(serial.boundaries.empty());
      for (unsigned threads : kThreadCounts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const CombineOutput threaded = combine(a, b, mode, allAt(tolerance), CallLimits{}, threads);
        EXPECT_TRUE(test::samePolylines(threaded.boundaries, serial.boundaries));
        EXPECT_TRUE(test::samePolylines(threaded.holes, serial.holes));
      }
    }
  }
  EXPECT_TRUE(test::settingsAtDefaults());
}

// Sets POLYARC_THREADS (or clears it, for nullptr) for the scope's lifetime
// and restores what was there before.
struct ScopedThreadsVariable {
  std::optional<std::string> saved;

  explicit ScopedThreadsVariable(const char* value) {
    if (const char* old = std::getenv("POLYARC_THREADS")) saved = old;
    set(value);
  }
  ~ScopedThreadsVariable() { set(saved ? saved->c_str() : nullptr); }
  ScopedThreadsVariable(const ScopedThreadsVariable&) = delete;
  ScopedThreadsVariable& operator=(const ScopedThreadsVariable&) = delete;

  static void set(const char* value) {
    if (value != nullptr) {
      setenv("POLYARC_THREADS", value, 1);
    } else {
      unsetenv("POLYARC_THREADS");
    }
  }
};

// The variable's text: a whole number in decimal digits, 0 for the hardware's
// count; anything else, and numbers past 1024, is 1.
TEST(ThreadsVariable, TextGivesTheThreadCount) {
  struct Row {
    const char* text;
    unsigned threads;
  };
  const Row rows[] = {
      {nullptr, 1}, {"", 1},        {"1", 1},    {"4", 4},    {"0", 0},
      {"0008", 8},  {"1024", 1024}, {"1025", 1}, {" 4", 1},   {"4 ", 1},
      {"+4", 1},    {"-4", 1},      {"2.5", 1},  {"four", 1}, {"99999999999999999999", 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(threadsFromText(row.text), row.threads) << (row.text ? row.text : "(unset)");
  }
}

// The C exports read POLYARC_THREADS at every call: unset, 1 and 4 give the
// same arrays for an offset and a combination big enough to split.
TEST(ThreadsVariable, CExportsGiveTheSameResultForEveryCount) {
  const double pitch = scale::gearPitch(kVertices);
  const std::vector<double> gear = test::toVertexArray(scale::gear(kVertices));
  const std::vector<double> turned = test::toVertexArray(
      scale::turned(scale::gear(kVertices), 0.37 * 2.0 * kPi / (kVertices / 8), 0.13 * pitch, -0.07 * pitch));
  std::optional<test::OffsetCallResult> offsetFirst;
  std::optional<test::CombineCallResult> combineFirst;
  for (const char* text : {static_cast<const char*>(nullptr), "1", "4", "0"}) {
    SCOPED_TRACE(text ? text : "(unset)");
    const ScopedThreadsVariable threads(text);
    const test::OffsetCallResult o = test::callOffset(POLYARC_SHARP_CORNERS, 1e-7, -0.2 * pitch, gear);
    const test::CombineCallResult c = test::callCombine(POLYARC_XOR, 1e-4, gear, turned);
    ASSERT_EQ(o.returned, 1);
    ASSERT_GT(c.first.polylineCount, 0);
    if (!offsetFirst) {
      offsetFirst = o;
      combineFirst = c;
      continue;
    }
    EXPECT_TRUE(o == *offsetFirst);
    EXPECT_TRUE(c == *combineFirst);
    EXPECT_TRUE(test::settingsAtDefaults());
  }
}

}  // namespace
}  // namespace polyarc
