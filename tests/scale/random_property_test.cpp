// Seeded random property tests of both engines over small shapes (size about
// 10) with the CAD artefacts that break topology: shared and nearly shared
// boundaries, nested shapes touching at a vertex, near-duplicate vertices,
// sub-tolerance segments and arcs, thin wedges and slots, sharp corners next
// to arcs, and plain random shapes with arcs (both corner styles, open and
// closed, all four booleans). The call tolerance is 1e-6 throughout; inputs
// are flattened with chord error 1e-5 (1e-6 of the size) for GEOS.
//
// How a case is judged:
// - booleans: GEOS overlay of the flattened inputs; for the families whose
//   exact answer has slivers thinner than the tolerance (near copies, shared
//   boundaries) the fixed-precision overlay on a grid of the tolerance, and
//   reference loops with area at most tolerance x perimeter are left out.
//   The same loop count, the area within 2 e (arc length of A and B) + t x
//   (perimeters of A, B and the result), every loop closed and free of
//   crossings (xor loops may touch each other), no loop of zero area. A
//   shape nested in another and touching it at a vertex leaves a difference
//   or xor whose hole touches its shell: one pinched loop or two loops are
//   both right, so those are judged by area and count (one less allowed)
//   without the crossing check.
// - offsets of closed shapes: for round corners, the region within |d| of
//   the input (a disk at every vertex and a rectangle or annular sector
//   along every segment, flattened by the tests' own code and unioned by
//   GEOS) joined to the input or cut from it; GEOS's own buffer is not used
//   here, since it simplifies densely flattened arcs and then misses by far
//   more than the tolerance on some concave runs. For sharp corners on
//   straight-only shapes, GEOS's buffer with mitre joins. The same loop,
//   area and crossing checks as for booleans, and every result point at |d|
//   from the input (sharp corners: no nearer than |d|). Sharp corners on
//   shapes with arcs extend the arcs, which a mitre of flattened arcs does
//   not reproduce: those are judged by closure, crossings, no point nearer
//   than |d|, and an area no smaller (moving outwards) or no larger
//   (inwards) than the round-corner region's.
// - offsets of open paths (by at most 0.35, see openReach): with round
//   corners, the boundary of the same swept region less its end caps and
//   its other side; with sharp corners on straight-only paths, GEOS's
//   offset curve with mitre joins (its simplification of the input does not
//   touch straight segments). The same number of pieces, all open, the
//   length, every point at |d| from the input (sharp corners: no nearer).
//   Sharp corners on paths with arcs: every piece open and no point nearer
//   than |d|. Where the offsets of two segments touch (a near tangency) the
//   swept region cannot tell which side a stretch belongs to; such a case
//   may be listed as failing when it is not (one seed today, see the table).
// Failing seeds are listed in known_failures_random.txt (see
// known_failures.h for the rule and for re-recording).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include <polyarc/polyarc.hpp>

#include "exact_arcs.h"
#include "geos_reference.h"
#include "judge.h"
#include "known_failures.h"
#include "random_shapes.h"
#include "shapes_scale.h"

namespace polyarc::scale {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double tolerance = 1e-6;
constexpr double chordError = 1e-5;
constexpr double noise = 1e-11;
// Open paths are offset by at most this: their segments are 1.5 to 4 long
// and turn by up to 2.2 rad, so every segment keeps a stretch whose offset is
// not cut away by its neighbours. Larger distances leave only the offsets of
// end regions, where the offset curve of GEOS and the engine's cut at the
// end circles legitimately differ.
constexpr double openReach = 0.35;
const char* const tableFile = "known_failures_random.txt";
// A case GEOS cannot judge (it gives up on a few flattened inputs) counts as
// passed, and is counted apart.
const char* const skipped = "skipped";

Tolerances callTolerances() { return Tolerances{tolerance, tolerance, tolerance, tolerance}; }

CombineMode modeOf(int k) { return static_cast<CombineMode>(k % 4); }

// ---- Booleans --------------------------------------------------------------

enum class CombineKind { Plain, Sliver, Touching };

std::string judgeCombine(const Polyline& a, const Polyline& b, CombineMode mode, CombineKind kind) {
  CombineOutput out;
  try {
    out = combine(a, b, mode, callTolerances());
  } catch (const std::exception& e) {
    return std::string("threw ") + e.what();
  }
  const bool sliver = kind == CombineKind::Sliver;
  Reference ref = referenceCombine(a, b, mode, chordError, sliver ? tolerance : 0.0, tolerance);
  if (!ref.ok) return skipped;
  const std::vector<Polyline> loops = allLoops(out);
  std::string why = judgeNoEmptyLoops(loops, 1e-3 * tolerance);
  if (!why.empty()) return why;
  const double perimeters = ref.perimeter + exactLength(a) + exactLength(b);
  const double allowance = 2.0 * chordError * (arcLength(a) + arcLength(b)) + tolerance * perimeters + noise;
  Crossings crossings = mode == CombineMode::Xor ? Crossings::WithinLoops : Crossings::AnyLoops;
  if (kind == CombineKind::Touching && (mode == CombineMode::Difference || mode == CombineMode::Xor)) {
    crossings = Crossings::None;
    if (static_cast<int>(loops.size()) == ref.loops - 1) ref.loops -= 1;
  }
  return judgeClosed(loops, combineArea(out, mode), ref, allowance, crossings, chordError);
}

std::string randomPairCase(SplitMix64& rng) {
  const Polyline a = randomArcStar(rng, 0.5);
  Polyline b = randomArcStar(rng, 0.5);
  const double angle = rng.uniform(0.0, 2.0 * pi);
  const double dx = rng.uniform(-4.0, 4.0);
  const double dy = rng.uniform(-4.0, 4.0);
  b = turned(b, angle, dx, dy);
  if (rng.chance(0.25)) b = reversed(b);
  return judgeCombine(a, b, modeOf(rng.below(4)), CombineKind::Plain);
}

std::string sharedBoundaryCase(SplitMix64& rng) {
  const Pair p = sharedBoundaryPair(rng);
  return judgeCombine(p.a, p.b, modeOf(rng.below(4)), CombineKind::Sliver);
}

std::string nearCopyCase(SplitMix64& rng) {
  const Pair p = nearCopyPair(rng);
  return judgeCombine(p.a, p.b, modeOf(rng.below(4)), CombineKind::Sliver);
}

std::string nestedTouchingCase(SplitMix64& rng) {
  const Pair p = nestedTouchingPair(rng);
  return judgeCombine(p.a, p.b, modeOf(rng.below(4)), CombineKind::Touching);
}

// ---- Offsets ---------------------------------------------------------------

// With artefacts laid over a shape, base is that shape without them: the
// reference is built from it (the artefacts are below the tolerance, and a
// near-duplicate vertex may fold the outline by a hair, which GEOS rejects),
// while the distances are checked against the input itself.
std::string judgeOffset(const Polyline& input, double d, bool round, const Polyline* base = nullptr) {
  const Polyline& shape = base != nullptr ? *base : input;
  PolylineList out;
  try {
    OffsetOptions options;
    options.roundCorners = round;
    options.tolerances = callTolerances();
    out = parallelOffset(input, d, options);
  } catch (const std::exception& e) {
    return std::string("threw ") + e.what();
  }
  const double slack = 10.0 * tolerance;
  std::string why = judgeNoEmptyLoops(out, 1e-3 * tolerance);
  if (!why.empty()) return why;
  const bool straight = !hasArcs(shape);
  if (!input.closed) {
    for (const Polyline& p : out)
      if (p.closed) return "a closed piece from an open input";
    if (round || straight) {
      const Reference ref =
          round ? referenceOpenOffsetBySweep(shape, d, chordError) : referenceOffsetOpen(shape, d, chordError, false);
      if (!ref.ok) return skipped;
      const double allowance = 2.0 * chordError * ref.perimeter + tolerance * (ref.perimeter + 1.0) + noise;
      why = judgeOpen(out, ref, allowance);
    }
    if (why.empty()) why = judgeDistance(input, out, d, slack, chordError, !round);
    return why;
  }
  // Mitre joins from GEOS's buffer for sharp corners on straight-only
  // shapes; otherwise the round-corner region swept by the tests' own code.
  const bool mitre = !round && straight;
  const Reference ref = mitre ? referenceOffsetClosed(shape, d, false, chordError, tolerance)
                              : referenceRoundOffsetBySweep(shape, d, chordError, tolerance);
  if (!ref.ok) return skipped;
  const double allowance = 2.0 * chordError * (arcLength(shape) + ref.perimeter) + tolerance * ref.perimeter + noise;
  const double area = offsetArea(out);
  if (round || straight) {
    why = judgeClosed(out, area, ref, allowance, Crossings::AnyLoops, chordError);
  } else {
    // Sharp corners on arcs, against the round-corner reference: a result
    // whose boundary keeps |d| from the input holds the round-corner region
    // when it grows (d < 0 for these counter-clockwise shapes) and lies
    // within it when it shrinks.
    Reference any = ref;
    any.loops = static_cast<int>(out.size());
    any.area = area;
    why = judgeClosed(out, area, any, 0.0, Crossings::AnyLoops, chordError);
    const bool outwards = d < 0.0;
    if (why.empty() && (outwards ? !(area >= ref.area - allowance) : !(area <= ref.area + allowance)))
      why = "area " + formatDouble(area) + (outwards ? " below" : " above") + " the round-corner reference " +
            formatDouble(ref.area);
  }
  if (why.empty()) why = judgeDistance(input, out, d, slack, chordError, !round);
  return why;
}

double randomDistance(SplitMix64& rng, double lo, double hi) {
  const double sign = rng.chance(0.5) ? 1.0 : -1.0;
  return sign * rng.uniform(lo, hi);
}

std::string closedShapeCase(SplitMix64& rng) {
  const Polyline p = rng.chance(0.2) ? randomArcStar(rng, 0.0) : randomArcStar(rng, 0.5);
  const double d = randomDistance(rng, 0.05, 2.5);
  return judgeOffset(p, d, rng.chance(0.5));
}

std::string openPathCase(SplitMix64& rng) {
  const Polyline p = randomOpenPath(rng);
  const double d = randomDistance(rng, 0.05, openReach);
  return judgeOffset(p, d, rng.chance(0.5));
}

Polyline closedOrOpen(SplitMix64& rng) { return rng.chance(0.7) ? randomArcStar(rng, 0.5) : randomOpenPath(rng); }

std::string nearDuplicateCase(SplitMix64& rng) {
  const Polyline base = closedOrOpen(rng);
  const Polyline p = withNearDuplicates(rng, base, 0.5 * tolerance);
  const double d = randomDistance(rng, 0.05, p.closed ? 2.0 : openReach);
  return judgeOffset(p, d, rng.chance(0.5), &base);
}

std::string tinySegmentCase(SplitMix64& rng) {
  const Polyline base = closedOrOpen(rng);
  const Polyline p = withTinySegments(rng, base, 0.5 * tolerance);
  const double d = randomDistance(rng, 0.05, p.closed ? 2.0 : openReach);
  return judgeOffset(p, d, rng.chance(0.5), &base);
}

std::string wedgeSlotCase(SplitMix64& rng) {
  const double width = rng.uniform(0.05, 1.0);
  const Polyline p = wedgeOrSlot(rng, width);
  const double d = randomDistance(rng, 0.2, 2.0) * width;
  return judgeOffset(p, d, rng.chance(0.5));
}

std::string sharpArcCornerCase(SplitMix64& rng) {
  const Polyline p = sharpCornersWithArcs(rng);
  return judgeOffset(p, randomDistance(rng, 0.05, 2.0), false);
}

// ---- The families ----------------------------------------------------------

struct Family {
  const char* name;
  int cases;
  std::string (*run)(SplitMix64&);
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

std::uint64_t seedOf(const std::string& family, int k) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a of the name, then the case number
  for (const char c : family) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h ^ (static_cast<std::uint64_t>(k) * 0x9e3779b97f4a7c15ULL);
}

void runFamily(const Family& f) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<RowVerdict> rows;
  rows.reserve(static_cast<std::size_t>(f.cases));
  int failed = 0;
  int skips = 0;
  const char* v = std::getenv("POLYARC_SCALE_VERBOSE");
  const bool verbose = v != nullptr && std::string(v) == "1";
  // POLYARC_SCALE_SEED=k runs case k alone (and records nothing), to study it.
  const char* only = std::getenv("POLYARC_SCALE_SEED");
  if (only != nullptr) {
    const int k = std::atoi(only);
    SplitMix64 rng{seedOf(f.name, k)};
    std::printf("  %s_seed%d: %s\n", f.name, k, f.run(rng).c_str());
    return;
  }
  for (int k = 0; k < f.cases; ++k) {
    SplitMix64 rng{seedOf(f.name, k)};
    std::string why = f.run(rng);
    if (why == skipped) {
      ++skips;
      why.clear();
    }
    // The first few reasons (all with POLYARC_SCALE_VERBOSE=1), so that a
    // run shows how the family fails.
    if (!why.empty() && (++failed <= 5 || verbose)) std::printf("  %s_seed%d: %s\n", f.name, k, why.c_str());
    rows.push_back(RowVerdict{std::string(f.name) + "_seed" + std::to_string(k), why.empty(), why});
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %d of %d cases fail (%.2f %%), %d not judged, %.2f s\n", f.name, failed, f.cases,
              100.0 * failed / f.cases, skips, seconds);
  settleRows(tablePath(tableFile), rows, false);
}

class CombineFamily : public testing::TestWithParam<Family> {};
class OffsetFamily : public testing::TestWithParam<Family> {};

TEST_P(CombineFamily, MatchesGeos) { runFamily(GetParam()); }
TEST_P(OffsetFamily, MatchesGeos) { runFamily(GetParam()); }

std::string familyName(const testing::TestParamInfo<Family>& info) { return info.param.name; }

// 10,000 booleans: random pairs with arcs in all four modes, shared edges and
// arcs either way round, copies moved, turned or scaled by about 1e-7, and
// shapes nested inside others touching them at a vertex. 10,200 offsets:
// random closed shapes and open paths with arcs in both corner styles,
// near-duplicate vertices, sub-tolerance segments and arcs (and collinear
// runs of them), thin wedges and slots, and sharp corners next to arcs.
const Family combineFamilies[] = {
    {"random_pairs", 2500, randomPairCase},
    {"shared_edge_or_arc", 2500, sharedBoundaryCase},
    {"near_copies", 2500, nearCopyCase},
    {"nested_touching", 2500, nestedTouchingCase},
};
const Family offsetFamilies[] = {
    {"random_closed", 1700, closedShapeCase},     {"random_open", 1700, openPathCase},
    {"near_duplicates", 1700, nearDuplicateCase}, {"tiny_segments", 1700, tinySegmentCase},
    {"wedges_and_slots", 1700, wedgeSlotCase},    {"sharp_by_arcs", 1700, sharpArcCornerCase},
};

INSTANTIATE_TEST_SUITE_P(Random, CombineFamily, testing::ValuesIn(combineFamilies), familyName);
INSTANTIATE_TEST_SUITE_P(Random, OffsetFamily, testing::ValuesIn(offsetFamilies), familyName);

}  // namespace
}  // namespace polyarc::scale
