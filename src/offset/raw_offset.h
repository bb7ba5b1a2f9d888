// The raw offset of a polyline: every segment moved by the distance on its
// own, then consecutive moved segments joined into one polyline that may still
// hold loops and stretches closer to the input than the distance.
#pragma once

#include <vector>

#include "geometry/polyline.h"
#include "offset/miter_kites.h"

namespace polyarc {

// One input segment moved by the offset distance, before joining.
struct RawOffsetSegment {
  BulgeVertex start;          // moved start; bulge = the source bulge, or 0 when the arc collapsed
  BulgeVertex end;            // moved end; bulge copied from the source end vertex
  Point2 sourceVertex;        // the input vertex the source segment ends at (shared with the next one)
  BulgeVertex sourceStart;    // the input vertex the source segment starts at, with the source bulge
  bool arcCollapsed = false;  // an arc whose offset radius fell below zeroTolerance, now straight
};

RawOffsetSegment offsetLineSegment(const BulgeVertex& s, const BulgeVertex& e, double distance);
RawOffsetSegment offsetArcSegment(const BulgeVertex& s, const BulgeVertex& e, double distance);

// One record per segment in segment order (the closing segment last), except
// that a segment whose end points are exactly equal makes no record: it has
// no direction to move along, and its neighbours are joined directly.
std::vector<RawOffsetSegment> computeRawOffsetSegments(const Polyline& input, double distance);

// The joined raw offset at distance, with the input's closed flag; empty when
// fewer than two vertices would remain. When kites is given, the miter kites
// of its sharp corners are appended to it. A miterLimit above 0 cuts every
// sharp corner square at miterLimit * |distance| from its source vertex where
// it would reach farther.
Polyline buildRawOffsetPolyline(const Polyline& input, double distance, std::vector<MiterKite>* kites = nullptr,
                                double miterLimit = 0.0);

}  // namespace polyarc
