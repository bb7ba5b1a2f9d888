// Boolean combination of two loop sets in one pass: every loop of both
// operands is cut at the nodes where any loops meet, every piece learns each
// operand's fill just left and just right of it, and the pieces where the
// result's fill changes are stitched by node id.
#pragma once

#include <cstddef>

#include "geometry/polyline.h"

namespace polyarc {

// How an operand's loops fill the plane, from the winding number w of its
// loops around a point.
enum class FillRule : int {
  EvenOdd = 0,   // w odd: by nesting parity, whatever the directions
  NonZero = 1,   // w != 0 after turning every loop counter-clockwise: every loop filled
  Positive = 2,  // w > 0 of the loops as given
};

// One operand: closed loops (open ones and those of fewer than 2 vertices are
// ignored) read by a fill rule.
struct LoopSet {
  const PolylineList& loops;
  FillRule rule;
};

struct LoopSetRun {
  // The result's loops, each with the covered side on its left: boundaries
  // counter-clockwise, holes clockwise.
  PolylineList loops;
  // Chains of kept pieces that could not close (a fault of the engine).
  std::size_t openChains = 0;
};

// The combination of a and b by mode, in O((n + k) log n) for n vertices and
// k crossings. Loops of one operand may cross or touch each other; a loop
// that crosses itself is not resolved. For EvenOdd and NonZero operands the
// result does not depend on the order or direction of the input loops.
LoopSetRun combineLoopSets(const LoopSet& a, const LoopSet& b, CombineMode mode);

// The canonical form of a loop: it starts at its lowest-leftmost vertex
// (smallest x, then smallest y); every bulge stays with its vertex.
void rotateToCanonicalStart(Polyline& loop);

// The canonical order of loops in canonical form: by start vertex, then by
// signed area, then by their vertices.
bool canonicalBefore(const Polyline& p, const Polyline& q);

}  // namespace polyarc
