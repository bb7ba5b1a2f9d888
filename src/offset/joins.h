// Joins between consecutive raw offset segments: each emits into the polyline
// under construction the vertices that finish the first segment and begin the
// second, bridging gaps with an arc around the source vertex (round corners)
// or meeting at the crossing of lines and circles (sharp corners).
#pragma once

#include "geometry/polyline.h"
#include "offset/raw_offset.h"

namespace polyarc {

// Dispatches on the kinds of the two segments (straight or arc).
void joinSegments(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                  Polyline& polyline);

void joinLineLine(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                  Polyline& polyline);
void joinLineArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                 Polyline& polyline);
void joinArcLine(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                 Polyline& polyline);
void joinArcArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                Polyline& polyline);

// Bridges the gap from seg1's end to seg2's start with an arc around
// seg1.sourceVertex; seg2's start is emitted with bulge 0 when asked to.
void connectWithArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                    Polyline& polyline, bool seg2StartStraight);

// Bulge of the shorter arc around c from p to q: clockwise for a positive
// distance, counter-clockwise for a negative one.
double connectingArcBulge(Point2 c, Point2 p, Point2 q, bool negativeDistance);

// Bulge of the arc around c from p to q that sweeps the whole way in the
// direction the distance sign fixes, past a half turn where it must
// (|bulge| > 1); within a half turn it equals connectingArcBulge.
double sweepingArcBulge(Point2 c, Point2 p, Point2 q, bool negativeDistance);

// Whether the source segments of seg1 and seg2 cross somewhere besides the
// vertex they share, which swaps the sides of the corner there.
bool sourcesCrossBesideTheirVertex(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2);

// Bulge of an arc whose start or end has been moved, given the new sweep
// folded into (-pi, pi]. keepOld is the caller's sign rule saying the folded
// sweep runs against the old bulge; then the unfolded sweep (folded plus a
// full turn in the bulge's direction) is taken when it lies nearer to the old
// sweep than the folded one, which is the case when the new arc spans more
// than a half turn; otherwise the old bulge stays.
double movedArcBulge(double oldBulge, double foldedSweep, bool keepOld);

}  // namespace polyarc
