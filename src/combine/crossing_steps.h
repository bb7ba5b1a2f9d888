// What a crossing of two boundaries does to the winding number of one of them
// around a point that moves along the other through it, where that is
// certain: inside/outside can then be carried along a boundary from node to
// node instead of being tested afresh at every piece.
#pragma once

#include <cstdint>

#include "geometry/polyline.h"

namespace polyarc {

// The step (+1 or -1) of the winding number of `other` around a point moving
// along segment ownSegment of `own`, in its direction, past q, a crossing of
// that segment with segment otherSegment of `other`; 0 when the step is not
// certain. It is certain when q lies within the tolerance of both segments,
// far from all their ends, and two points of ownSegment a little before and
// after q lie clearly on opposite sides of otherSegment: ownSegment then
// crosses otherSegment exactly once between them, at q (a line or circle
// meets a line or circle at most twice). Touches, tangents, crossings at or
// near a vertex and crossings too flat to tell give 0.
int crossingStep(const Polyline& own, std::uint32_t ownSegment, const Polyline& other, std::uint32_t otherSegment,
                 Point2 q, double tolerance);

// A cut point of a node by the segments of A and of B it lies on.
struct NodeCut {
  std::uint32_t segmentA = 0;
  std::uint32_t segmentB = 0;
  Point2 point;
};

// A node's step, or 0.
struct NodeStep {
  int step = 0;
  double window = 0.0;  // the half length of the window along A that showed it
};

// The step of B's winding number for a point moving along A through a node:
// of one cut point, as crossingStep; of two cut points at a vertex of A on
// the interior of one segment of B, or at a vertex of B on the interior of
// one segment of A, all three segments straight, where two points of A at
// the window's length before and after the vertex lie clearly on opposite
// sides of B's path there (the corner of two segments cuts a small disc
// about its vertex in two, and a line meets each of its sides once at
// most). A point moving along B through the node steps A's winding number
// the other way. Any other node gives 0. The window is at most maxWindow,
// which the caller keeps short of every other cut point.
NodeStep nodeStep(const Polyline& a, const Polyline& b, const NodeCut* cuts, std::size_t count, double tolerance,
                  double maxWindow);

}  // namespace polyarc
