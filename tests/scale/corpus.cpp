// The scale corpus (see corpus.h).
//
// How a case is judged, at each call tolerance t (all four engine tolerances
// set to t, as the C interface does), against GEOS on the inputs flattened
// with chord error e = 1e-7 x the shape size (200), computed once per case:
// - a closed offset: GEOS buffer of the flattened input (round joins with
//   enough segments a quadrant to stay within e of the arcs, or mitre joins
//   without limit for sharp corners). Every result loop closed, the same
//   number of loops (shells and holes), the area within the flattening bound
//   2 e (arc length of the input + the reference's boundary length for round
//   joins) plus t x the reference's boundary length, and no loop crossing
//   itself or another. With round corners, every point of the result also
//   lies at |d| from the input within 10 t (exact point-to-arc distance).
// - an open offset: GEOS offset curve of the flattened input with round
//   joins at 10k and 100k; at 1k, where the distances are largest, the
//   boundary of the region within |d| of the input less its caps and other
//   side (geos_reference.h), since GEOS simplifies the input of an offset by
//   1 % of the distance and at 1k that moves its length by up to 3e-3.
//   Against the spiral's analytic offset length (the offset segments' lengths
//   less d x the turning, exact but for terms in d x turn^3) GEOS is within
//   1e-4 at 10k and 3e-6 at 100k, the swept boundary within 2e-4 at 1k. The
//   same number of pieces, all open, the length within t x length plus the
//   flattening bound e / 10 x length (chords fall short of an arc by a part
//   e / (3 r) of its length, and the spiral's arcs have r > 15), and every
//   point at |d| from the input as above.
// - GEOS's buffer simplifies its input the same way; for the closed corpus
//   offsets it agrees with the swept region within 2e-3 in area at 1k and
//   10k (inside the allowances), so they keep the faster buffer.
// - a boolean: GEOS overlay of the flattened inputs. As for a closed offset,
//   with the flattening bound 2 e (arc length of A and B); xor results may
//   touch each other at the crossings of A and B, so only each loop's own
//   simplicity is checked there.
// - invariance (1k and 10k only): the input and tolerance scaled by 1e-3 and
//   by 1e3, and the input moved by (1e6, -1e6) (only at tolerances of at least
//   1e3 units in the last place of the moved coordinates), give the same
//   number of loops, the same area within t x perimeter, and every vertex of
//   each within the moved tolerance plus 1e3 units in the last place of the
//   other, moved alike.
#include "corpus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include <polyarc/polyarc.hpp>

#include "exact_arcs.h"
#include "geos_reference.h"
#include "judge.h"
#include "known_failures.h"
#include "shapes_scale.h"

namespace polyarc::scale {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double shapeSize = 200.0;
constexpr double chordError = 1e-7 * shapeSize;
constexpr double callTolerances[] = {1e-4, 1e-6, 1e-8, 1e-10};
constexpr std::uint64_t starSeed = 0x5ca1e57a7ULL;
constexpr std::uint64_t spiralSeed = 0x5b1a1ULL;
const char* const tableFile = "known_failures.txt";

std::string sizeName(int n) { return n >= 1000 && n % 1000 == 0 ? std::to_string(n / 1000) + "k" : std::to_string(n); }

std::string toleranceName(double t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0e", t);
  std::string s = buf;  // 1e-04
  const auto e = s.find("e-0");
  if (e != std::string::npos) s.erase(e + 2, 1);
  return s;
}

struct Inputs {
  Polyline a;
  Polyline b;
  double distance = 0.0;
};

Inputs inputsOf(const CorpusCase& c) {
  const int n = c.vertices;
  Inputs in;
  if (c.shape == "gear") {
    in.a = gear(n);
    in.distance = c.distanceInUnits * gearPitch(n);
  } else if (c.shape == "star") {
    in.a = jitteredStar(n, starSeed);
    in.distance = c.distanceInUnits * starSpacing(n);
  } else if (c.shape == "spiral") {
    in.a = arcSpiral(n, spiralSeed);
    in.distance = c.distanceInUnits * spiralSegmentLength(n);
  } else if (c.shape == "gear_gear") {
    const double p = gearPitch(n);
    in.a = gear(n);
    in.b = turned(gear(n), 0.37 * 2.0 * pi / (n / 8), 0.13 * p, -0.07 * p);
  } else if (c.shape == "gear_circle") {
    const double p = gearPitch(n);
    in.a = gear(n);
    in.b = arcCircle(n, 0.011 * p, 0.007 * p, 0.21 * 2.0 * pi / n);
  } else if (c.shape == "star_star") {
    in.a = jitteredStar(n, starSeed);
    in.b = turned(in.a, pi / n, 0.0, 0.0);
  } else if (c.shape == "comb_comb") {
    const double pitch = 200.0 / ((n - 4) / 4);
    in.a = comb(n);
    in.b = turned(in.a, 1.3 * pitch / 190.0, 3.7, 0.5 * pitch);
  }
  return in;
}

Tolerances allTolerances(double t) { return Tolerances{t, t, t, t}; }

// One engine run; a thrown exception is a failure of the row.
struct Run {
  CombineOutput out;  // offsets go to the first list
  std::string error;
  double seconds = 0.0;
};

Run runEngine(const CorpusCase& c, const Inputs& in, double tolerance) {
  Run r;
  const auto start = std::chrono::steady_clock::now();
  try {
    if (c.kind == CaseKind::Combine) {
      r.out = combine(in.a, in.b, c.mode, allTolerances(tolerance));
    } else {
      OffsetOptions options;
      options.roundCorners = c.roundCorners;
      options.tolerances = allTolerances(tolerance);
      r.out.boundaries = parallelOffset(in.a, in.distance, options);
    }
  } catch (const std::exception& e) {
    r.error = std::string("threw ") + e.what();
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

Inputs movedInputs(const Inputs& in, const Move& m) {
  Inputs out;
  out.a = turned(scaled(in.a, m.k), 0.0, m.dx, m.dy);
  if (!in.b.vertices.empty()) out.b = turned(scaled(in.b, m.k), 0.0, m.dx, m.dy);
  out.distance = in.distance * m.k;
  return out;
}

double ulpOf(double v) { return std::nextafter(std::fabs(v), std::numeric_limits<double>::infinity()) - std::fabs(v); }

std::string judgeRun(const CorpusCase& c, const Inputs& in, const Reference& ref, const Run& run, double t) {
  if (!run.error.empty()) return run.error;
  const double noise = 1e-12 * shapeSize * shapeSize;
  const double slack = 10.0 * t + 1e-11 * shapeSize;
  if (c.kind == CaseKind::OffsetOpen) {
    const double allowance = (t + chordError / 10.0) * ref.perimeter + noise;
    std::string why = judgeOpen(run.out.boundaries, ref, allowance);
    if (why.empty()) why = judgeDistance(in.a, run.out.boundaries, in.distance, slack, chordError);
    return why;
  }
  if (c.kind == CaseKind::OffsetClosed) {
    const double flat = 2.0 * chordError * (arcLength(in.a) + (c.roundCorners ? ref.perimeter : 0.0));
    const double allowance = flat + t * ref.perimeter + noise;
    std::string why = judgeClosed(run.out.boundaries, offsetArea(run.out.boundaries), ref, allowance,
                                  Crossings::AnyLoops, chordError);
    if (why.empty() && c.roundCorners) why = judgeDistance(in.a, run.out.boundaries, in.distance, slack, chordError);
    return why;
  }
  // Loops of the exact answer thinner than the tolerance (where boundaries
  // nearly coincide, as in the turned star copies) are left out of the
  // reference: area at most t times perimeter.
  const Reference kept = withoutSlivers(ref, t);
  const double flat = 2.0 * chordError * (arcLength(in.a) + arcLength(in.b));
  const double allowance = flat + t * kept.perimeter + noise;
  const Crossings crossings = c.mode == CombineMode::Xor ? Crossings::WithinLoops : Crossings::AnyLoops;
  return judgeClosed(allLoops(run.out), combineArea(run.out, c.mode), kept, allowance, crossings, chordError);
}

}  // namespace

std::vector<CorpusCase> corpusCases(int vertices) {
  std::vector<CorpusCase> cases;
  const std::string size = sizeName(vertices);
  struct OffsetRow {
    const char* shape;
    const char* label;
    double units;
    bool round;
  };
  // Distances in the shape's unit: the gear's pitch p (1 p inwards removes
  // every tooth), the star's spacing s (3 s removes the jitter loops), the
  // spiral's segment length l. Sharp corners only on the straight star.
  const OffsetRow offsets[] = {
      {"gear", "out_small_round", -0.1, true},   {"gear", "in_small_round", 0.1, true},
      {"gear", "in_large_round", 1.0, true},     {"gear", "out_large_round", -1.0, true},
      {"star", "out_small_round", -0.1, true},   {"star", "in_small_round", 0.1, true},
      {"star", "in_large_round", 3.0, true},     {"star", "out_large_round", -3.0, true},
      {"star", "out_small_sharp", -0.1, false},  {"star", "in_small_sharp", 0.1, false},
      {"star", "in_large_sharp", 3.0, false},    {"star", "out_large_sharp", -3.0, false},
      {"spiral", "left_small_round", 0.1, true}, {"spiral", "right_small_round", -0.1, true},
      {"spiral", "left_large_round", 3.0, true}, {"spiral", "right_large_round", -3.0, true},
  };
  for (const OffsetRow& r : offsets) {
    CorpusCase c;
    c.shape = r.shape;
    c.name = std::string(r.shape) + "_" + size + "_offset_" + r.label;
    c.kind = c.shape == "spiral" ? CaseKind::OffsetOpen : CaseKind::OffsetClosed;
    c.vertices = vertices;
    c.distanceInUnits = r.units;
    c.roundCorners = r.round;
    cases.push_back(c);
  }
  const char* const pairs[] = {"gear_gear", "gear_circle", "star_star", "comb_comb"};
  const std::pair<CombineMode, const char*> modes[] = {{CombineMode::Union, "union"},
                                                       {CombineMode::Difference, "difference"},
                                                       {CombineMode::Intersection, "intersection"},
                                                       {CombineMode::Xor, "xor"}};
  for (const char* pair : pairs)
    for (const auto& [mode, label] : modes) {
      CorpusCase c;
      c.shape = pair;
      c.name = std::string(pair) + "_" + size + "_" + label;
      c.kind = CaseKind::Combine;
      c.vertices = vertices;
      c.mode = mode;
      cases.push_back(c);
    }
  return cases;
}

void runCorpusCase(const CorpusCase& c, bool invariance) {
  const Inputs in = inputsOf(c);
  const auto start = std::chrono::steady_clock::now();
  Reference ref;
  if (c.kind == CaseKind::OffsetOpen) {
    ref = c.vertices <= 1000 ? referenceOpenOffsetBySweep(in.a, in.distance, chordError)
                             : referenceOffsetOpen(in.a, in.distance, chordError);
  } else if (c.kind == CaseKind::OffsetClosed) {
    ref = referenceOffsetClosed(in.a, in.distance, c.roundCorners, chordError);
  } else {
    ref = referenceCombine(in.a, in.b, c.mode, chordError);
  }
  const double refSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("reference: %d loops, area %.10g, boundary %.10g (%.2f s)\n", ref.loops, ref.area, ref.perimeter,
              refSeconds);

  std::vector<RowVerdict> rows;
  double engineSeconds = 0.0;
  for (const double t : callTolerances) {
    const std::string tol = "_tol" + toleranceName(t);
    const Run base = runEngine(c, in, t);
    engineSeconds += base.seconds;
    const std::string why = judgeRun(c, in, ref, base, t);
    rows.push_back(RowVerdict{c.name + tol, why.empty(), why});
    if (!invariance) continue;
    const std::vector<Polyline> baseLoops = allLoops(base.out);
    const double areaSlack = t * totalLength(baseLoops) + 1e-12 * shapeSize * shapeSize;
    struct Variant {
      const char* label;
      Move move;
    };
    const Variant variants[] = {
        {"_scale1e-3", {1e-3, 0.0, 0.0}}, {"_scale1e3", {1e3, 0.0, 0.0}}, {"_shift", {1.0, 1e6, -1e6}}};
    for (const Variant& v : variants) {
      const double reach = std::fabs(v.move.dx) + v.move.k * shapeSize;
      if (t * v.move.k < 1e3 * ulpOf(reach)) continue;  // below the moved coordinates' precision
      const Inputs moved = movedInputs(in, v.move);
      const Run run = runEngine(c, moved, t * v.move.k);
      engineSeconds += run.seconds;
      std::string moveWhy = run.error.empty() ? base.error : run.error;
      if (moveWhy.empty())
        moveWhy = judgeMoved(baseLoops, allLoops(run.out), v.move, t * v.move.k + 1e3 * ulpOf(reach), areaSlack);
      rows.push_back(RowVerdict{c.name + v.label + tol, moveWhy.empty(), moveWhy});
    }
  }
  std::printf("engine runs: %.2f s\n", engineSeconds);
  settleRows(tablePath(tableFile), rows);
}

}  // namespace polyarc::scale
