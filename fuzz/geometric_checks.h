// Geometric checks on what the C exports return, beyond its form: a round
// offset lies at |distance| from its input, offset loops of a simple closed
// input are closed and do not cross themselves, and the areas of COMBINE's
// results add up (union + intersection = A + B, difference = A - intersection,
// xor = union - intersection). Each check runs only on inputs where it must
// hold: finite coordinates of moderate size, segments whose straightness no
// tolerance rule can read two ways, and for the loop and area checks inputs
// that are simple (no two parts within a few tolerances of each other).
// Allowances are multiples of the call's tolerances, scaled by the perimeter
// where areas are compared.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "check_geometry.h"
#include "fuzz_input.h"
#include "output_checks.h"

namespace polyarc {

// The four tolerances a call works with: the call's own when it is above 0,
// else the defaults.
struct CallTolerances {
  double zero = 1e-8;
  double point = 1e-5;
  double join = 1e-4;
  double offset = 1e-4;
};

inline CallTolerances callTolerances(double tolerance) {
  CallTolerances t;
  if (tolerance > 0.0) t.zero = t.point = t.join = t.offset = tolerance;
  return t;
}

// Tolerances of everyday size, or none (the defaults). Far finer ones leave
// the precision floor in charge and far coarser ones swallow the shapes;
// the form checks cover both.
inline bool defaultishTolerance(double tolerance) {
  return !(tolerance > 0.0) || (tolerance >= 1e-10 && tolerance <= 1.0);
}

inline double largestTolerance(const CallTolerances& t) {
  return std::max(std::max(t.zero, t.point), std::max(t.join, t.offset));
}

// Arcs whose sagitta is below this are taken as their chords: far below any
// allowance, and it keeps the centres of nearly straight arcs finite.
inline constexpr double kFlatSagitta = 1e-12;

// Coordinates and distances above this are left to the form checks.
inline constexpr double kSaneMagnitude = 1e6;

// What the checks know of one input polyline, in the form the call reads it.
struct CheckInput {
  bool sane = false;
  bool closed = false;
  std::size_t vertexCount = 0;  // after dropping the closing vertex
  const double* coordinates = nullptr;
  double largestMagnitude = 0.0;
  double largestBulge = 0.0;
};

// An input is sane when the call reads all of it, every value is finite and
// moderate, bulges stay below mostBulge, and each segment is either clearly
// an arc or clearly straight (|bulge| against the point tolerance and the
// sagitta against it tell the same).
inline CheckInput checkInputOf(const FuzzPolyline& p, double tolerance, double mostBulge) {
  CheckInput in;
  const std::size_t n = p.coordinates.size() / 3;
  if (p.nullArray || p.passedCount < 2 || static_cast<std::size_t>(p.passedCount) != n) return in;
  const double* c = p.coordinates.data();
  for (std::size_t i = 0; i < 3 * n; ++i) {
    if (!std::isfinite(c[i])) return in;
  }
  const double pointTolerance = callTolerances(tolerance).point;
  for (std::size_t i = 0; i < n; ++i) {
    in.largestMagnitude = std::max(in.largestMagnitude, std::max(std::abs(c[3 * i]), std::abs(c[3 * i + 1])));
    in.largestBulge = std::max(in.largestBulge, std::abs(c[3 * i + 2]));
  }
  if (in.largestMagnitude > kSaneMagnitude || in.largestBulge > mostBulge) return in;
  in.closed = tolerance > 0.0 && std::hypot(c[0] - c[3 * (n - 1)], c[1] - c[3 * (n - 1) + 1]) < tolerance;
  in.vertexCount = in.closed ? n - 1 : n;
  in.coordinates = c;
  const std::size_t segments = in.closed ? in.vertexCount : in.vertexCount - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const std::size_t j = (i + 1) % in.vertexCount;
    const double b = std::abs(c[3 * i + 2]);
    if (b == 0.0) continue;
    const double sagitta = b * 0.5 * std::hypot(c[3 * j] - c[3 * i], c[3 * j + 1] - c[3 * i + 1]);
    const bool arcByBulge = b >= pointTolerance;
    const bool arcBySagitta = sagitta >= pointTolerance;
    if (arcByBulge != arcBySagitta && sagitta > 0.5 * pointTolerance) return in;
  }
  in.sane = in.vertexCount >= 2;
  return in;
}

// Sixteen units in the last place of the largest magnitude: the precision
// floor under every tolerance.
inline double precisionFloor(double magnitude) {
  return 16.0 * (std::nextafter(magnitude, 2.0 * magnitude + 1.0) - magnitude);
}

inline std::vector<CheckSegment> segmentsOfInput(const CheckInput& in) {
  return checkSegmentsOf(in.coordinates, in.vertexCount, in.closed, kFlatSagitta);
}

// Whether the chain is simple: no two of its parts come within gap of each
// other, apart from neighbouring segments at their shared vertex, and it never
// turns straight back at a vertex.
inline bool isSimpleChain(const std::vector<CheckSegment>& segments, bool closed, double gap) {
  const std::size_t m = segments.size();
  if (m < (closed ? 2u : 1u)) return false;
  for (const CheckSegment& s : segments) {
    if (s.length <= gap) return false;
  }
  const std::vector<CheckChord> chords = flattenSegments(segments, 0.25 * gap, 16);
  // Turning back: the chord leaving a vertex along the one arriving there.
  for (std::size_t k = 0; k < chords.size(); ++k) {
    if (!closed && k + 1 == chords.size()) break;
    const CheckChord& in = chords[k];
    const CheckChord& out = chords[(k + 1) % chords.size()];
    const CheckPoint back{in.a.x - in.b.x, in.a.y - in.b.y};
    const CheckPoint ahead{out.b.x - out.a.x, out.b.y - out.a.y};
    const double lengths = std::hypot(back.x, back.y) * std::hypot(ahead.x, ahead.y);
    if (lengths == 0.0) return false;
    const double dot = back.x * ahead.x + back.y * ahead.y;
    if (dot > 0.0 && std::abs(checkCross(back, ahead)) < 0.02 * lengths) return false;
  }
  auto neighbours = [&](std::size_t s, std::size_t t) { return t == s + 1 || (closed && s == 0 && t == m - 1); };
  bool simple = true;
  forOverlappingChords(chords, gap, [&](std::size_t i, std::size_t j) {
    const CheckChord& p = chords[i];
    const CheckChord& q = chords[j];
    if (p.segment == q.segment) return true;
    const std::size_t s = std::min(p.segment, q.segment);
    const std::size_t t = std::max(p.segment, q.segment);
    if (neighbours(s, t)) {
      // Only chords away from the shared vertex count.
      const bool touching = (p.a.x == q.b.x && p.a.y == q.b.y) || (p.b.x == q.a.x && p.b.y == q.a.y) ||
                            (p.a.x == q.a.x && p.a.y == q.a.y) || (p.b.x == q.b.x && p.b.y == q.b.y);
      if (touching) return true;
    }
    if (chordDistance(p, q) < gap + p.error + q.error) {
      simple = false;
      return false;
    }
    return true;
  });
  return simple;
}

// One loop or path of a result list, in array format.
struct ResultPolyline {
  const double* coordinates = nullptr;
  std::size_t vertexCount = 0;  // without the repeated closing vertex
  bool closed = false;
};

inline std::vector<ResultPolyline> resultPolylines(int polylineCount, const int* counts, const double* coordinates) {
  std::vector<ResultPolyline> out;
  const double* v = coordinates;
  for (int i = 0; i < polylineCount; ++i) {
    const std::size_t written = static_cast<std::size_t>(counts[i]);
    const double* last = v + 3 * (written - 1);
    ResultPolyline r;
    r.coordinates = v;
    r.closed = written >= 3 && last[0] == v[0] && last[1] == v[1] && last[2] == v[2];
    r.vertexCount = r.closed ? written - 1 : written;
    out.push_back(r);
    v += 3 * written;
  }
  return out;
}

// Reports a failed geometric check with its numbers, then aborts.
[[noreturn]] inline void geometryCheckFailed(const char* what, double found, double expected, double allowance) {
  std::fprintf(stderr, "polyarc geometry: %s: found %.17g, expected %.17g, allowance %.3g\n", what, found, expected,
               allowance);
  fuzzCheckFailed(what);
}

// No two non-neighbouring parts of a closed loop cross clearly (by more
// than margin on either side).
inline void checkLoopDoesNotCross(const ResultPolyline& loop, double margin) {
  const std::vector<CheckSegment> segments = checkSegmentsOf(loop.coordinates, loop.vertexCount, true, kFlatSagitta);
  const std::size_t m = segments.size();
  if (m < 3) return;
  const std::vector<CheckChord> chords = flattenSegments(segments, 0.25 * margin, 16);
  forOverlappingChords(chords, 0.0, [&](std::size_t i, std::size_t j) {
    const CheckChord& p = chords[i];
    const CheckChord& q = chords[j];
    const std::size_t s = std::min(p.segment, q.segment);
    const std::size_t t = std::max(p.segment, q.segment);
    if (s == t || t == s + 1 || (s == 0 && t == m - 1)) return true;
    if (chordsCrossClearly(p, q, margin + p.error + q.error)) {
      std::fprintf(stderr, "polyarc geometry: loop segments %zu and %zu cross near (%.17g, %.17g)\n", s, t, p.a.x,
                   p.a.y);
      fuzzCheckFailed("a result loop crosses itself");
    }
    return true;
  });
}

// Which geometric checks ran on one call (printed with POLYARC_FUZZ_PRINT).
struct GeometryChecksRun {
  bool distances = false;
  bool loops = false;
  bool areas = false;
};

// The round offset's checks: every sampled result point lies at |distance|
// from the input; for a simple closed input every result is a closed loop
// that does not cross itself.
inline GeometryChecksRun checkOffsetGeometry(int options, double tolerance, double distance, const FuzzPolyline& input,
                                             int polylineCount, const int* counts, const double* coordinates) {
  GeometryChecksRun run;
  if ((options & 1) == 0) return run;  // sharp corners reach farther than |distance|
  if (!std::isfinite(distance) || std::abs(distance) > kSaneMagnitude) return run;
  if (!defaultishTolerance(tolerance)) return run;
  const double mostBulge = 4.0;
  const CheckInput in = checkInputOf(input, tolerance, mostBulge);
  if (!in.sane) return run;
  const CallTolerances tol = callTolerances(tolerance);
  const double floor = precisionFloor(in.largestMagnitude + std::abs(distance));
  const std::vector<CheckSegment> source = segmentsOfInput(in);
  // A closed input without the self-intersecting flag is taken for simple;
  // on one that touches or crosses itself the engine promises nothing.
  const bool simple = in.closed && isSimpleChain(source, true, 4.0 * largestTolerance(tol) + 64.0 * floor);
  if (in.closed && (options & 4) == 0 && !simple) return run;
  run.distances = true;
  const double allowance = 4.0 * (tol.point + tol.join + tol.offset) * (1.0 + in.largestBulge) + 64.0 * floor;
  const std::vector<ResultPolyline> results = resultPolylines(polylineCount, counts, coordinates);

  // Samples spread evenly over the result, within a budget of distance
  // evaluations.
  std::size_t resultSegments = 0;
  for (const ResultPolyline& r : results) resultSegments += r.closed ? r.vertexCount : r.vertexCount - 1;
  const std::size_t budget = std::max<std::size_t>(256, 1000000 / std::max<std::size_t>(1, source.size()));
  const std::size_t stride = std::max<std::size_t>(1, 4 * resultSegments / budget);
  const double want = std::abs(distance);
  std::size_t seen = 0;
  for (const ResultPolyline& r : results) {
    const std::vector<CheckSegment> segments = checkSegmentsOf(r.coordinates, r.vertexCount, r.closed, kFlatSagitta);
    for (std::size_t k = 0; k < segments.size(); ++k, ++seen) {
      if (seen % stride != 0 && k + 1 != segments.size()) continue;
      const CheckSegment& s = segments[k];
      const double ts[] = {0.0, 0.25, 0.5, 0.75, 1.0};
      for (double t : ts) {
        if (!s.arc && (t == 0.25 || t == 0.75)) continue;
        const CheckPoint p = checkPointAlong(s, t);
        const double d = distanceToCheckSegments(source, p);
        if (!(std::abs(d - want) <= allowance)) {
          std::fprintf(stderr, "polyarc geometry: result point (%.17g, %.17g), segment %zu at %.2f\n", p.x, p.y, k, t);
          geometryCheckFailed("a round offset point is not at |distance| from the input", d, want, allowance);
        }
      }
    }
  }

  if (!simple) return run;
  run.loops = true;
  for (const ResultPolyline& r : results) {
    fuzzCheck(r.closed, "the offset of a simple closed input has an open result");
    checkLoopDoesNotCross(r, allowance);
  }
  return run;
}

// Area of a result pair of lists: first-list loops (each turning either
// way, or signed by A's turning sense when signedByA) minus second-list
// loops.
inline double resultArea(const std::vector<ResultPolyline>& first, const std::vector<ResultPolyline>& second,
                         double senseOfA, bool signedByA) {
  double area = 0.0;
  for (const ResultPolyline& r : first) {
    const double a = checkSignedArea(checkSegmentsOf(r.coordinates, r.vertexCount, true, kFlatSagitta));
    area += signedByA ? senseOfA * a : std::abs(a);
  }
  for (const ResultPolyline& r : second) {
    area -= std::abs(checkSignedArea(checkSegmentsOf(r.coordinates, r.vertexCount, true, kFlatSagitta)));
  }
  return area;
}

// One COMBINE result as the checks read it.
struct CombineLists {
  bool handedOut = false;
  std::vector<ResultPolyline> first;
  std::vector<ResultPolyline> second;
};

// Sane, simple closed inputs for the area identities; null when the pair
// does not qualify.
struct CombineCheckInputs {
  bool ok = false;
  std::vector<CheckSegment> a;
  std::vector<CheckSegment> b;
  double allowance = 0.0;  // for an area
  double crossingMargin = 0.0;
};

inline CombineCheckInputs combineCheckInputs(double tolerance, const FuzzPolyline& a, const FuzzPolyline& b) {
  CombineCheckInputs out;
  if (!(tolerance > 0.0) || !defaultishTolerance(tolerance)) return out;
  const double mostBulge = 10.0;
  const CheckInput ia = checkInputOf(a, tolerance, mostBulge);
  const CheckInput ib = checkInputOf(b, tolerance, mostBulge);
  if (!ia.sane || !ib.sane || !ia.closed || !ib.closed || ia.vertexCount < 2 || ib.vertexCount < 2) return out;
  const CallTolerances tol = callTolerances(tolerance);
  const double floor = precisionFloor(std::max(ia.largestMagnitude, ib.largestMagnitude));
  const double gap = 4.0 * largestTolerance(tol) + 64.0 * floor;
  out.a = segmentsOfInput(ia);
  out.b = segmentsOfInput(ib);
  if (!isSimpleChain(out.a, true, gap) || !isSimpleChain(out.b, true, gap)) return out;
  const double perimeter = checkLength(out.a) + checkLength(out.b);
  const double bulges = 1.0 + std::max(ia.largestBulge, ib.largestBulge);
  out.allowance = (4.0 * largestTolerance(tol) + 64.0 * floor) * perimeter * bulges;
  out.crossingMargin = 4.0 * largestTolerance(tol) * bulges + 64.0 * floor;
  out.ok = true;
  return out;
}

inline void checkCombineAreas(int operation, const CombineCheckInputs& in, const CombineLists& requested,
                              const CombineLists& unionLists, const CombineLists& intersectionLists) {
  fuzzCheck(unionLists.handedOut && intersectionLists.handedOut && requested.handedOut,
            "COMBINE failed on simple closed inputs");
  const double signedA = checkSignedArea(in.a);
  const double senseOfA = signedA < 0 ? -1.0 : 1.0;
  const double areaA = std::abs(signedA);
  const double areaB = std::abs(checkSignedArea(in.b));
  const double u = resultArea(unionLists.first, unionLists.second, senseOfA, false);
  const double i = resultArea(intersectionLists.first, intersectionLists.second, senseOfA, false);
  if (!(std::abs(u + i - areaA - areaB) <= in.allowance)) {
    std::fprintf(stderr, "polyarc geometry: A %.17g, B %.17g, union %.17g, intersection %.17g\n", areaA, areaB, u, i);
    geometryCheckFailed("union + intersection differs from A + B", u + i, areaA + areaB, in.allowance);
  }
  if (operation == POLYARC_DIFFERENCE) {
    const double d = resultArea(requested.first, requested.second, senseOfA, true);
    if (!(std::abs(d - (areaA - i)) <= in.allowance)) {
      std::fprintf(stderr, "polyarc geometry: A %.17g, B %.17g, intersection %.17g\n", areaA, areaB, i);
      geometryCheckFailed("difference differs from A - intersection", d, areaA - i, in.allowance);
    }
  }
  if (operation == POLYARC_XOR) {
    const double x = resultArea(requested.first, requested.second, senseOfA, false);
    if (!(std::abs(x - (u - i)) <= in.allowance)) {
      std::fprintf(stderr, "polyarc geometry: A %.17g, B %.17g, union %.17g, intersection %.17g\n", areaA, areaB, u, i);
      geometryCheckFailed("xor differs from union - intersection", x, u - i, in.allowance);
    }
  }
  for (const CombineLists* lists : {&requested, &unionLists, &intersectionLists}) {
    for (const ResultPolyline& r : lists->first) checkLoopDoesNotCross(r, in.crossingMargin);
    for (const ResultPolyline& r : lists->second) checkLoopDoesNotCross(r, in.crossingMargin);
  }
}

}  // namespace polyarc
