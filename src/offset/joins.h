// Joins between consecutive raw offset segments: each emits into the polyline
// under construction the vertices that finish the first segment and begin the
// second, bridging gaps with an arc around the source vertex (round corners)
// or meeting at the crossing of lines and circles (sharp corners). A sharp
// corner that bridges a gap also records its miter kite; one that would reach
// farther from its source vertex than the miter reach is cut square there
// (or, where the cap does not fit on its sides, bridged by the round arc).
#pragma once

#include <vector>

#include "geometry/polyline.h"
#include "offset/miter_kites.h"
#include "offset/raw_offset.h"

namespace polyarc {

// Where joins write: the raw offset under construction and, when asked for,
// the kites of the sharp corners that bridge gaps.
// miterReach bounds how far a sharp corner point may lie from its source
// vertex (0: no bound).
struct JoinOutput {
  Polyline& polyline;
  std::vector<MiterKite>* kites = nullptr;
  double miterReach = 0.0;
};

// Dispatches on the kinds of the two segments (straight or arc).
void joinSegments(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out);
inline void joinSegments(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                         Polyline& polyline) {
  JoinOutput out{polyline, nullptr};
  joinSegments(seg1, seg2, negativeDistance, out);
}

// How the two moved segments meet at a corner, found once per join.
struct CornerTurn {
  bool crossing = false;       // the meeting point lies on both moved segments: trim both there
  bool sharpPossible = false;  // extending both to the meeting point folds neither back nor extends a collapsed arc
  bool gap = false;            // the moved segments part: the corner needs a bridge
};

enum class JoinStyle { Meet, Arc, Direct };

// The one corner-style rule: a crossing is always met; a gap is bridged by
// meeting at the extension point with sharp corners (where that is
// possible) and by an arc around the source vertex otherwise; anything else
// joins the two ends directly.
JoinStyle pickJoinStyle(const CornerTurn& turn);

void joinLineLine(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out);
void joinLineArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out);
void joinArcLine(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out);
void joinArcArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out);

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

// An arc whose start or end has been moved along its circle, given its old
// bulge and the new sweep folded into (-pi, pi].
struct MovedArc {
  double bulge = 0.0;
  bool foldsBack = false;  // the moved end passed the other one: the arc would run back along its circle
};

// The one sweep-sign and unfold rule. A folded sweep that runs with the old
// bulge is the new sweep. One that runs against it is unfolded by a full turn
// in the bulge's direction when that lies nearer to the old sweep (the new arc
// spans more than a half turn); otherwise the moved end passed the other one
// and the old bulge stays. Sweeps within a rounding slack of zero never fold.
MovedArc moveArc(double oldBulge, double foldedSweep);

// The bulge part of the rule with the caller's own against-the-bulge test:
// keepOld false takes the folded sweep as it is.
double movedArcBulge(double oldBulge, double foldedSweep, bool keepOld);

}  // namespace polyarc
