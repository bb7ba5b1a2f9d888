// Seeded random small shapes (size about 10) for the random property tests,
// and the CAD artefacts laid over them: shapes sharing an edge or an arc,
// copies moved, turned or scaled by about 1e-7, a shape nested in another
// and touching it at a vertex, near-duplicate vertices, segments and arcs
// shorter than the tolerance, thin wedges and slots, and sharp corners next
// to arcs. Every closed shape is simple (checked on its flattened outline)
// and counter-clockwise unless a family turns it round on purpose.
#pragma once

#include <polyarc/types.hpp>

#include "scale_random.h"

namespace polyarc::scale {

// A star-shaped closed outline of 3 to 10 vertices about a point near the
// origin, radii 3 to 6, some segments arcs (|bulge| up to maxBulge).
Polyline randomArcStar(SplitMix64& rng, double maxBulge);
// A convex outline with outward arcs (bulges in [0, maxBulge]).
Polyline randomConvex(SplitMix64& rng, double maxBulge);
// An open path of 2 to 8 vertices that does not cross itself, some of its
// segments arcs.
Polyline randomOpenPath(SplitMix64& rng);

// Two outlines that share one boundary segment, a straight edge or an arc
// (traversed either way round: b runs clockwise half of the time).
struct Pair {
  Polyline a;
  Polyline b;
};
Pair sharedBoundaryPair(SplitMix64& rng);
// A shape and a copy moved by about 1e-7, turned by about 1e-7 rad about a
// point near it, or scaled by 1 + about 1e-7 (the kind picked by the draw).
Pair nearCopyPair(SplitMix64& rng);
// A convex shape and a smaller one inside it whose apex touches it at one of
// its vertices (either one as a).
Pair nestedTouchingPair(SplitMix64& rng);

// Artefacts for the offset families.
Polyline withNearDuplicates(SplitMix64& rng, const Polyline& p, double spread);
Polyline withTinySegments(SplitMix64& rng, const Polyline& p, double length);
// A rectangle with a narrow slot cut into its top, or a thin wedge sticking
// out of it; width relative to the scale given.
Polyline wedgeOrSlot(SplitMix64& rng, double width);
// A polygon whose corners join straight segments to arcs that meet them at
// an angle (not tangent).
Polyline sharpCornersWithArcs(SplitMix64& rng);

// The same outline run the other way (closed) with its bulges negated.
Polyline reversed(const Polyline& p);
// The same closed outline starting at vertex k.
Polyline restarted(const Polyline& p, int k);
bool hasArcs(const Polyline& p);
// Simple (no crossing of its flattened outline) and, when closed, of positive area.
bool isSimpleShape(const Polyline& p);

}  // namespace polyarc::scale
