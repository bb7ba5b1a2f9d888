// The combine driver: the special cases in which the result is made of copies
// of the inputs (the boundaries coincide, or they never meet), and otherwise
// the general procedure of each mode that cuts both boundaries, keeps the
// pieces the mode asks for, and stitches them into loops; the union sorts its
// loops into boundaries and holes by their turning sense.
#include "combine/combine.h"

#include "combine/combine_intersections.h"
#include "combine/containment.h"
#include "combine/loop_stitching.h"
#include "combine/slice_collection.h"
#include "geometry/measures.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// What one mode does in the general case.
struct ModeProcedure {
  KeepRule ruleForB;
  bool reverseBWhenSameSense;  // else reverse B's pieces when the senses differ
  KeepRule ruleForA;
  bool alternating;  // stitchLoopsAlternating, else stitchLoops
};

// Union, difference and intersection; the xor is made of two differences.
ModeProcedure procedureOf(CombineMode mode) {
  switch (mode) {
    case CombineMode::Union:
      return {KeepRule::KeepOutside, false, KeepRule::KeepOutside, false};
    case CombineMode::Intersection:
      return {KeepRule::KeepInside, false, KeepRule::KeepInside, false};
    case CombineMode::Difference:
    case CombineMode::Xor:
      break;
  }
  return {KeepRule::KeepInside, true, KeepRule::KeepOutside, true};
}

// Copies of the shared stretches that bound the result. An internal stretch
// bounds the union and the intersection once; an external one (A and B
// touching from outside) bounds the difference once, as part of A.
void appendSharedStretches(const CombineIntersections& info, CombineMode mode, PolylineList& slices) {
  for (std::size_t k = 0; k < info.sharedStretches.size(); ++k) {
    const bool internal = k < info.internalStretches.size() ? info.internalStretches[k] : true;
    if (internal == (mode != CombineMode::Difference)) slices.push_back(info.sharedStretches[k]);
  }
}

// The loops of the general procedure of the union, the difference or the
// intersection: B's pieces, reversed where the mode needs it, then A's
// pieces, then the shared stretches that bound the result, stitched together.
PolylineList generalLoops(const Polyline& a, const Polyline& b, CombineMode mode, const CombineIntersections& info,
                          const SpatialIndex& indexOfA, const SpatialIndex& indexOfB) {
  const ModeProcedure procedure = procedureOf(mode);
  // B's pieces are tested against A and A's against B, each through the
  // other's segment index, which bounds every segment only when all its
  // coordinates are finite.
  const SpatialIndex* testIndexOfA = hasFiniteCoordinates(a) ? &indexOfA : nullptr;
  const SpatialIndex* testIndexOfB = hasFiniteCoordinates(b) ? &indexOfB : nullptr;
  PolylineList slices;
  collectSlices(b, CutSide::B, procedure.ruleForB, a, testIndexOfA, info, slices);
  const bool sameSense = info.clockwiseA == info.clockwiseB;
  if (procedure.reverseBWhenSameSense == sameSense) {
    for (Polyline& piece : slices) reverseDirection(piece);
  }
  const std::size_t nB = slices.size();
  collectSlices(a, CutSide::A, procedure.ruleForA, b, testIndexOfB, info, slices);
  appendSharedStretches(info, mode, slices);
  const double joinTol = joinTolerance();
  return procedure.alternating ? stitchLoopsAlternating(slices, joinTol, nB) : stitchLoops(slices, joinTol);
}

// The result made of copies of the inputs when the boundaries coincide or
// never meet; false when the general procedure has to run.
bool specialCase(const Polyline& a, const Polyline& b, CombineMode mode, const CombineIntersections& info,
                 CombineOutput& out) {
  if (boundariesCoincide(info)) {
    if (mode == CombineMode::Union || mode == CombineMode::Intersection) out.boundaries.push_back(a);
    return true;
  }
  if (!info.sharedStretches.empty() || !info.crossings.empty()) return false;
  // Apart: only the first vertex of each input is tested.
  if (windingNumber(b, position(a.vertices[0])) != 0) {  // A inside B
    switch (mode) {
      case CombineMode::Union:
        out.boundaries.push_back(b);
        break;
      case CombineMode::Difference:
        break;
      case CombineMode::Intersection:
        out.boundaries.push_back(a);
        break;
      case CombineMode::Xor:
        out.boundaries.push_back(b);
        out.holes.push_back(a);
        break;
    }
  } else if (windingNumber(a, position(b.vertices[0])) != 0) {  // B inside A
    switch (mode) {
      case CombineMode::Union:
        out.boundaries.push_back(a);
        break;
      case CombineMode::Difference:
      case CombineMode::Xor:
        out.boundaries.push_back(a);
        out.holes.push_back(b);
        break;
      case CombineMode::Intersection:
        out.boundaries.push_back(b);
        break;
    }
  } else {  // neither inside the other
    if (mode != CombineMode::Intersection) out.boundaries.push_back(a);
    if (mode == CombineMode::Union || mode == CombineMode::Xor) out.boundaries.push_back(b);
  }
  return true;
}

}  // namespace

CombineOutput combineClosedPolylines(const Polyline& a, const Polyline& b, CombineMode mode) {
  CombineOutput out;
  const int modeValue = static_cast<int>(mode);
  if (modeValue < 0 || modeValue > 3) return out;
  // Only closed inputs of at least 2 vertices bound a region.
  if (!a.closed || !b.closed || a.vertices.size() < 2 || b.vertices.size() < 2) return out;

  const SpatialIndex indexOfA = buildSegmentIndex(a);
  const CombineIntersections info = findCombineIntersections(a, b, indexOfA);
  if (specialCase(a, b, mode, info, out)) return out;

  const SpatialIndex indexOfB = buildSegmentIndex(b);
  if (mode == CombineMode::Xor) {
    // The parts of A outside B, then the parts of B outside A turned against
    // A. Made as two differences, a point where A and B only touch from
    // outside closes each part's loop there instead of joining the two parts
    // into one loop with a lobe turning each way, as a single alternating
    // stitch over all pieces does; everywhere else the loops are the same.
    out.boundaries = generalLoops(a, b, CombineMode::Difference, info, indexOfA, indexOfB);
    const CombineIntersections swapped = findCombineIntersections(b, a, indexOfB);
    PolylineList partsOfB = generalLoops(b, a, CombineMode::Difference, swapped, indexOfB, indexOfA);
    for (Polyline& loop : partsOfB) {
      if (info.clockwiseA == info.clockwiseB) reverseDirection(loop);
      out.boundaries.push_back(std::move(loop));
    }
    return out;
  }
  PolylineList loops = generalLoops(a, b, mode, info, indexOfA, indexOfB);
  if (mode != CombineMode::Union) {
    out.boundaries = std::move(loops);
    return out;
  }
  // A union loop that turns like A bounds a region; one that turns the other
  // way is a hole in it (a loop of zero area counts as counter-clockwise).
  for (Polyline& loop : loops) {
    if ((signedArea(loop) < 0.0) == info.clockwiseA) {
      out.boundaries.push_back(std::move(loop));
    } else {
      out.holes.push_back(std::move(loop));
    }
  }
  return out;
}

}  // namespace polyarc
