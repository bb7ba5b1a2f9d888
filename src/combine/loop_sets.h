// Boolean combination of two loop sets in one pass: every loop of both
// operands is cut at the nodes where any loops meet, every piece learns each
// operand's fill just left and just right of it, and the pieces where the
// result's fill changes are stitched by node id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "combine/nodes.h"
#include "combine/pieces.h"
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
// k crossings. Loops of one operand may cross or touch each other or
// themselves (crossings of neighbouring segments excepted). For EvenOdd and
// NonZero operands the
// result does not depend on the order or direction of the input loops.
LoopSetRun combineLoopSets(const LoopSet& a, const LoopSet& b, CombineMode mode);

// Loops cut at their nodes, with where each cut point lies along its two
// loops (for two inputs, A is loop 0 and B loop 1).
struct CutLoops {
  std::vector<BoundaryCut> ofLoop;         // no pieces for a loop no cut point lies on
  std::vector<std::uint32_t> positionOnA;  // entry k: cut point k's position along its loopA
  std::vector<std::uint32_t> positionOnB;  // and along its loopB
};

// Cuts every loop at the nodes of the contacts, joining nodes first (a few
// rounds, the nodes updated in place) where a piece no longer than twice the
// tolerance joins two of them, or where a node lies inside a shared span on
// one loop only within conflictReach of the span's end: cut points placed up
// to the tolerance off (the ends of two spans at one vertex, a crossing
// beside a span's end) then give the same nodes in the same order on both
// loops. Both drivers, of two loops and of loop sets, cut this way.
CutLoops cutAndContract(const std::vector<const Polyline*>& loops, const ContactSet& contacts, ContactNodes& nodes,
                        double tolerance, double conflictReach);

// The canonical form of a loop: it starts at its lowest-leftmost vertex
// (smallest x, then smallest y); every bulge stays with its vertex.
void rotateToCanonicalStart(Polyline& loop);

// The canonical order of loops in canonical form: by start vertex, then by
// signed area, then by their vertices.
bool canonicalBefore(const Polyline& p, const Polyline& q);

}  // namespace polyarc
