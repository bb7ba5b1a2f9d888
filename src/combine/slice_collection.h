// Cutting one closed input of a combination into pieces at its cut points
// (crossings and the ends of shared stretches), keeping the pieces a mode asks
// for by a test point against the other input, and reversing pieces.
#pragma once

#include <cstdint>
#include <vector>

#include "combine/combine_intersections.h"

namespace polyarc {

// A cut point on one segment of the polyline being cut. startsCoincident marks
// a point where a shared stretch begins in that polyline's direction: no piece
// leaves it when it is the last cut point of its segment.
struct SlicePoint {
  Point2 position;
  bool startsCoincident = false;
};

// Which pieces collectSlices keeps, by the winding number of the other input
// around the piece's test point.
enum class KeepRule : int {
  KeepOutside = 0,  // winding number 0
  KeepInside = 1,   // winding number not 0
  KeepAll = 2,      // every piece; the other input is not consulted
};

// Which input is being cut: it decides the segment each record is filed
// under and which records start a shared stretch.
enum class CutSide : int { A = 0, B = 1 };

// One entry of the cut map: a cut point and the segment it lies on, with
// where it lies along the segment (cutOrderKey).
struct CutMapEntry {
  std::uint32_t segment = 0;
  double along = 0.0;
  SlicePoint point;
};

// The cut points of p, filed under their segments: ordered by segment, then
// along the segment from its start vertex, equal points in the order
// they were filed (crossings, then the points where a shared stretch starts
// along p, then those where one ends).
std::vector<CutMapEntry> buildCutMap(const Polyline& p, CutSide side, const CombineIntersections& info);

// Appends to slices the kept pieces of p, cut at its cut points, in the order
// of their segments. otherIndex, when given, is other's segment index, which
// finds the segments that matter to a test point's winding number quickly.
void collectSlices(const Polyline& p, CutSide side, KeepRule rule, const Polyline& other,
                   const SpatialIndex* otherIndex, const CombineIntersections& info, PolylineList& slices);

// Reverses a polyline in place; every segment keeps its arc with the sweep
// direction flipped.
void reverseDirection(Polyline& polyline);

}  // namespace polyarc
