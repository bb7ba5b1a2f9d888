// The C++ interface: input validation, the settings around the engine run
// (applied and reset exactly as the C calls do), the memory limit's exception
// and the result check.
#include <polyarc/polyarc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <polyarc/polyarc.hpp>
#include <stdexcept>

#include "api/call_settings.h"
#include "api/conversion.h"
#include "api/engine_run.h"
#include "region/region.h"
#include "region/region_offset.h"

namespace polyarc {

// The geometry calls check their arguments first and throw std::invalid_argument while the
// thread's settings are still untouched. They then build a Settings value, put it in force through
// a SettingsScope inside withinBudget, and run the engine there. The scope ends with that lambda,
// so the defaults are back before the result is checked for non-finite values. Several region
// calls share runRegionCall, while offsetRegion and pocket go through the same steps themselves.
// The assertion here stops the build when the MiB macro and the byte default drift apart.
static_assert(CallLimits{}.memoryLimitBytes == std::uint64_t{POLYARC_DEFAULT_MEMORY_LIMIT_MB} << 20,
              "the C and the C++ calls share one default memory limit");

// Builds the whole text inside the message_ member, so what() only hands out a pointer, valid as
// long as the exception object lives.
BudgetExceeded::BudgetExceeded(std::uint64_t limitBytes) noexcept : limitBytes_(limitBytes) {
  // Written by hand: the message must not allocate, and printf's 64-bit
  // formats differ between C runtimes.
  static constexpr char kLead[] = "polyarc: the call needs more working memory than its budget of ";
  static constexpr char kTail[] = " bytes";
  // The largest 64-bit value has 20 decimal digits, the number the assertion below counts.
  char digits[21];
  std::size_t count = 0;
  std::uint64_t rest = limitBytes;
  // Digits come out lowest first, 1536 as 6, 3, 5, 1, and are copied in reverse below. The
  // do-while makes a limit of 0 still print one digit.
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  static_assert(sizeof kLead - 1 + sizeof digits - 1 + sizeof kTail <= sizeof message_, "the message fits");
  char* out = message_;
  std::memcpy(out, kLead, sizeof kLead - 1);
  out += sizeof kLead - 1;
  while (count > 0) *out++ = digits[--count];
  // Copies the full size, without the - 1 used for the lead, so the terminating null goes along
  // and message_ is a complete string.
  std::memcpy(out, kTail, sizeof kTail);
}

const char* BudgetExceeded::what() const noexcept { return message_; }

namespace {

// Runs one engine call (settings scope included), turning the engines'
// budget failure into the public exception.
template <class Run>
auto withinBudget(Run&& run) {
  try {
    // The scope inside run is destroyed during unwinding, before the handler starts, so
    // currentSettings is already reset there; the limit is taken from the exception instead. Other
    // exceptions pass through unchanged.
    return run();
  } catch (const MemoryBudgetExceeded& e) {
    throw BudgetExceeded(e.limitBytes);
  }
}

void requireValidTolerances(const Tolerances& t) {
  for (double value : {t.zeroTolerance, t.pointTolerance, t.joinTolerance, t.offsetTolerance}) {
    // The negation covers what is not accepted in one test: NaN, infinities, 0 and negatives end
    // in the throw.
    if (!(std::isfinite(value) && value > 0)) {
      throw std::invalid_argument("polyarc: every tolerance must be finite and greater than 0");
    }
  }
}

void requireFiniteVertices(const Polyline& p, const char* message) {
  if (!allFinite(p)) throw std::invalid_argument(message);
}

void requireClosedLoop(const Polyline& p, const char* message) {
  // Two vertices are enough because bulged segments can enclose an area: two half circles between
  // them make a full circle.
  if (!p.closed || p.vertices.size() < 2) throw std::invalid_argument(message);
}

// The engine's miter limit: 0 for none (the default 0 and +infinity); any
// other value below 1, and NaN, is rejected.
double miterLimitOf(const OffsetOptions& options) {
  const double limit = options.miterLimit;
  if (limit == 0.0 || limit == std::numeric_limits<double>::infinity()) return 0.0;
  // NaN fails limit >= 1.0, so the negation rejects it, as it does 0.5 and -infinity; 1.0 itself
  // passes.
  if (!(limit >= 1.0)) throw std::invalid_argument("polyarc: the miter limit must be at least 1 (or 0 for none)");
  return limit;
}

void requireFiniteResult(const PolylineList& list) {
  // std::range_error, not std::invalid_argument, lets a caller tell a failed result from rejected
  // input.
  if (!allFinite(list)) throw std::range_error("polyarc: the result holds a non-finite value");
}

}  // namespace

PolylineList parallelOffset(const Polyline& input, double distance, const OffsetOptions& options) {
  requireFiniteVertices(input, "polyarc: offset input holds a non-finite value");
  if (!std::isfinite(distance)) throw std::invalid_argument("polyarc: offset distance must be finite");
  requireValidTolerances(options.tolerances);
  const double miterLimit = miterLimitOf(options);
  // Comes after the checks, so a one-vertex input with a NaN distance still throws; with valid
  // arguments it gives an empty list without touching the settings.
  if (input.vertices.size() < 2) return {};

  PolylineList result = withinBudget([&] {
    Settings settings;
    settings.tolerances = options.tolerances;
    settings.offsetOptions = (options.roundCorners ? POLYARC_ROUND_CORNERS : POLYARC_SHARP_CORNERS) |
                             (options.selfIntersecting ? POLYARC_SELF_INTERSECTING : 0);
    settings.limits = options.limits;
    settings.threads = threadCount(options.threads);
    // An offset can move points outward, so the floor is set for the input's size plus the
    // distance: coordinates up to 100 with distance -5 give a magnitude of 105.
    SettingsScope scope(settings, largestCoordinate(input) + std::abs(distance));
    return runOffsetEngine(input, distance, OffsetEngineOptions{options.selfIntersecting, miterLimit});
  });
  requireFiniteResult(result);
  return result;
}

CombineOutput combine(const Polyline& a, const Polyline& b, CombineMode mode, const Tolerances& tolerances,
                      const CallLimits& limits, unsigned threads) {
  // Closedness and vertex count are tested before finiteness, so an open polyline holding a NaN is
  // reported as not closed.
  requireClosedLoop(a, "polyarc: combine needs a closed polyline a of at least 2 vertices");
  requireClosedLoop(b, "polyarc: combine needs a closed polyline b of at least 2 vertices");
  requireFiniteVertices(a, "polyarc: combine input a holds a non-finite value");
  requireFiniteVertices(b, "polyarc: combine input b holds a non-finite value");
  requireValidTolerances(tolerances);

  CombineOutput result = withinBudget([&] {
    // offsetOptions keeps its default, as in COMBINE.
    Settings settings;
    settings.tolerances = tolerances;
    settings.limits = limits;
    settings.threads = threadCount(threads);
    // No distance is added here, unlike in parallelOffset; the larger of the two inputs sets one
    // floor for both.
    SettingsScope scope(settings, std::max(largestCoordinate(a), largestCoordinate(b)));
    return runCombineEngine(a, b, mode);
  });
  requireFiniteResult(result.boundaries);
  requireFiniteResult(result.holes);
  return result;
}

namespace {

void requireValidLoops(const PolylineList& loops) {
  // An empty list passes. Its largest coordinate is then 0, for which precisionFloor returns 0 and
  // leaves the tolerances as given.
  for (const Polyline& p : loops) {
    requireClosedLoop(p, "polyarc: every region loop must be closed with at least 2 vertices");
    requireFiniteVertices(p, "polyarc: a region loop holds a non-finite value");
  }
}

double largestCoordinate(const PolylineList& loops) {
  double largest = 0.0;
  for (const Polyline& p : loops) largest = std::max(largest, largestCoordinate(p));
  return largest;
}

void requireFiniteResult(const Region& region) {
  for (const RegionPart& part : region.parts) {
    if (!allFinite(part.boundary)) throw std::range_error("polyarc: the result holds a non-finite value");
    requireFiniteResult(part.holes);
  }
}

// One region call: loops checked, the tolerances in force around the run
// (raised to what the coordinates resolve), the result checked.
template <class Run>
Region runRegionCall(const PolylineList& loops, const Tolerances& tolerances, const CallLimits& limits,
                     unsigned threads, Run&& run) {
  // Must precede the run: the largest coordinate taken below sets the precision floor and is only
  // meaningful for finite vertices.
  requireValidLoops(loops);
  requireValidTolerances(tolerances);
  Region result = withinBudget([&] {
    Settings settings;
    settings.tolerances = tolerances;
    settings.limits = limits;
    settings.threads = threadCount(threads);
    SettingsScope scope(settings, largestCoordinate(loops));
    // Takes no arguments: the callers pass lambdas that hold their inputs by reference, which stay
    // alive until this call returns.
    return run();
  });
  requireFiniteResult(result);
  return result;
}

}  // namespace

Region makeRegion(const PolylineList& loops, const Tolerances& tolerances, const CallLimits& limits, unsigned threads) {
  return runRegionCall(loops, tolerances, limits, threads, [&] { return regions::makeRegion(loops); });
}

Region combineRegions(const Region& a, const Region& b, CombineMode mode, const Tolerances& tolerances,
                      const CallLimits& limits, unsigned threads) {
  // A cast can give an enum variable a value outside its named constants, so the number itself is
  // checked before the engine sees it.
  const int modeValue = static_cast<int>(mode);
  if (modeValue < 0 || modeValue > 3)
    throw std::invalid_argument("polyarc: combineRegions needs one of the four modes");
  // The joined list serves only the checks and the magnitude. The engine gets a and b themselves,
  // since it has to know which operand a loop belongs to.
  PolylineList all = a.loops();
  // Held in a variable so that begin and end below belong to the same list.
  const PolylineList ofB = b.loops();
  all.insert(all.end(), ofB.begin(), ofB.end());
  return runRegionCall(all, tolerances, limits, threads, [&] { return regions::combineRegions(a, b, mode); });
}

Region unionAll(const PolylineList& loops, const Tolerances& tolerances, const CallLimits& limits, unsigned threads) {
  return runRegionCall(loops, tolerances, limits, threads, [&] { return regions::unionAll(loops); });
}

Region regionFromOrientedLoops(const PolylineList& loops, const Tolerances& tolerances, const CallLimits& limits,
                               unsigned threads) {
  return runRegionCall(loops, tolerances, limits, threads, [&] { return regions::regionFromOrientedLoops(loops); });
}

// The macros are fixed when this file is compiled, so a caller can compare the result with the
// macros of its own header.
Version libraryVersion() { return Version{POLYARC_VERSION_MAJOR, POLYARC_VERSION_MINOR, POLYARC_VERSION_PATCH}; }

namespace {

// Pockets deeper than this are refused: the step is too small for the region.
constexpr double kMostPocketLevels = 1e6;

// The largest absolute coordinate of the region's loops, after checking them.
double checkedRegionMagnitude(const Region& region) {
  double largest = 0.0;
  const auto check = [&](const Polyline& loop) {
    requireClosedLoop(loop, "polyarc: every loop of a region must be closed with at least 2 vertices");
    requireFiniteVertices(loop, "polyarc: a loop of the region holds a non-finite value");
    // Reached only after both checks passed, so no NaN or infinity enters the maximum. A region
    // without parts gives 0.
    largest = std::max(largest, largestCoordinate(loop));
  };
  for (const RegionPart& part : region.parts) {
    check(part.boundary);
    for (const Polyline& hole : part.holes) check(hole);
  }
  return largest;
}

// Shared by offsetRegion and pocket. The miter limit is not stored here; both callers validate it
// and pass it to the engine as an argument.
Settings offsetSettings(const OffsetOptions& options) {
  Settings settings;
  settings.tolerances = options.tolerances;
  settings.offsetOptions = options.roundCorners ? POLYARC_ROUND_CORNERS : POLYARC_SHARP_CORNERS;
  settings.limits = options.limits;
  settings.threads = threadCount(options.threads);
  return settings;
}

}  // namespace

Region offsetRegion(const Region& region, double distance, const OffsetOptions& options) {
  const double magnitude = checkedRegionMagnitude(region);
  if (!std::isfinite(distance)) throw std::invalid_argument("polyarc: offset distance must be finite");
  requireValidTolerances(options.tolerances);
  const double miterLimit = miterLimitOf(options);
  Region result = withinBudget([&] {
    // The magnitude was measured by the same walk that checked the loops, so it is already finite;
    // the distance is added as in parallelOffset.
    SettingsScope scope(offsetSettings(options), magnitude + std::abs(distance));
    return regions::offsetRegion(region, distance, miterLimit);
  });
  requireFiniteResult(result);
  return result;
}

std::vector<PocketRing> pocket(const Region& region, double firstDistance, double step, const OffsetOptions& options) {
  const double magnitude = checkedRegionMagnitude(region);
  if (!std::isfinite(firstDistance)) throw std::invalid_argument("polyarc: the first pocket distance must be finite");
  if (!(std::isfinite(step) && step > 0.0)) {
    throw std::invalid_argument("polyarc: the pocket step must be finite and greater than 0");
  }
  requireValidTolerances(options.tolerances);
  const double miterLimit = miterLimitOf(options);
  const double levels = regions::pocketLevelBound(region, firstDistance, step);
  // The comparison is negated so that a NaN bound is refused too. The cast to size_t below
  // therefore gets at most 1,000,000.
  if (!(levels <= kMostPocketLevels)) {
    throw std::invalid_argument("polyarc: the pocket step is too small for the region (over 1,000,000 levels)");
  }
  // Distances run evenly from the first to the last level, so the largest absolute one lies at an
  // end. With step 1 and 10 levels, a first distance of -2 ends at 8 and gives 8; -20 ends at -10
  // and gives 20.
  const double deepest = std::max(std::abs(firstDistance), std::abs(firstDistance + levels * step));
  std::vector<PocketRing> rings = withinBudget([&] {
    SettingsScope scope(offsetSettings(options), magnitude + deepest);
    return regions::pocketRings(region, firstDistance, step, miterLimit, static_cast<std::size_t>(levels));
  });
  for (const PocketRing& ring : rings) {
    // One non-finite ring fails the whole call; no partial list is returned.
    if (!allFinite(ring.loop)) throw std::range_error("polyarc: the result holds a non-finite value");
  }
  return rings;
}

}  // namespace polyarc
