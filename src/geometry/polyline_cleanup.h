// Input clean-up before an engine sees a polyline: segments shorter than the
// tolerance (near-duplicate vertices, zero-length arcs) become points, and
// runs of collinear straight segments become one segment, and nearly full
// arcs become two halves. Everything it does
// moves the boundary by less than the tolerance.
#pragma once

#include "geometry/polyline.h"

namespace polyarc {

struct CleanupTolerances {
  double length = 0.0;         // segments shorter than this are points
  double straightBulge = 0.0;  // |bulge| below this is a straight segment
  double minChord = 0.0;       // arcs past a half turn with a shorter chord are halved
};

// The length of the segment from s to e along its path: the arc length for an
// arc, so that an arc of nearly a full turn (a chord of almost nothing, a
// bulge in the millions) counts as long.
double pathLengthOfSegment(const BulgeVertex& s, const BulgeVertex& e);

// The cleaned polyline. A segment shorter than the length tolerance is
// dropped and its two ends become one vertex at their midpoint (at the end
// vertex itself for the first and last segment of an open polyline, so that
// open ends stay where they are), keeping the bulge of the segment that leaves
// it. A vertex between two straight segments is dropped when it, and every
// vertex dropped before it in the same run, lies within half the length
// tolerance of the straight line that replaces them and the path does not
// turn back there: like the merging of a short segment's ends at its middle,
// that moves the boundary by at most half the tolerance, so that two copies
// of a shape that fall either side of the threshold (scaled or moved) still
// give offsets within the tolerance of each other. An arc of more than a half turn whose chord is below minChord (a
// nearly full circle given as one segment) is split at its middle into two
// arcs of half its sweep, so that no later step mistakes its ends for one
// point. A polyline that shrinks below two vertices comes back with what is
// left, which no engine offsets.
Polyline cleanupPolyline(const Polyline& input, CleanupTolerances tol);

}  // namespace polyarc
