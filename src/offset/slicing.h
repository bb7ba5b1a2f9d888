// Cutting the raw offset of a closed input at its self-intersections and
// keeping the pieces that stay clear of the input by the offset distance, plus
// the two distance tests and the cut-point walk that dual slicing shares.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polyline.h"
#include "geometry/spatial_index.h"

namespace polyarc {

// One kept piece of a raw offset. startIndex is the raw segment the piece
// begins on, -1 for a piece that is the whole raw offset (and 0 for the start
// piece of an open raw offset in dual slicing); stitching compares it
// unsigned. The polyline is open; its last vertex's bulge describes nothing.
struct OffsetSlice {
  std::int32_t startIndex = -1;
  Polyline polyline;
};

// A piece whose two ends coincide must be longer than this to survive.
inline constexpr double minLoopSliceLength = 0.01;

// True when point lies farther than |distance| - tolerance from every segment
// of source (strictly). stack is the reusable traversal buffer of the index.
bool pointClearOfSource(const SpatialIndex& sourceIndex, const Polyline& source, Point2 point, double distance,
                        double tolerance, std::vector<std::uint32_t>& stack);

// True when the bulge segment from a (with a's bulge) to b's position touches
// any segment of source.
bool segmentCrossesSource(const SpatialIndex& sourceIndex, const Polyline& source, const BulgeVertex& a,
                          const BulgeVertex& b, std::vector<std::uint32_t>& stack);

// The kept pieces of a closed input's raw offset, cut at its self-crossings.
std::vector<OffsetSlice> sliceAtIntersections(const Polyline& source, const Polyline& rawOffset, double distance);

// A cut point on a raw offset segment, keyed by where it lies along it.
struct CutPoint {
  std::uint32_t segment = 0;
  double along = 0.0;
  Point2 point;
};

// Appends the cut p on segment of raw. The key orders cuts along the segment:
// the squared distance from its start vertex, or for an arc of more than a
// half turn the angle swept from its start (see cutOrderKey).
void addCutPoint(std::vector<CutPoint>& cuts, const Polyline& raw, std::uint32_t segment, Point2 p);

// Stable sort by segment, then along it, NaN keys last.
void sortCutPoints(std::vector<CutPoint>& cuts);

// The first cut of segment in sorted cuts, or cuts.size() when it has none.
std::size_t firstCutOf(const std::vector<CutPoint>& cuts, std::uint32_t segment);

// How the walk from a segment's last cut ends and which pieces it keeps.
struct CutWalkRules {
  bool openRaw = false;          // the raw offset is open: the walk ends at its last vertex
  bool dropShortLoops = true;    // pieces whose ends coincide must exceed minLoopSliceLength
};

// Appends the pieces of raw between consecutive cuts (sorted cuts, visited in
// ascending segment order): first those between two cuts of one segment, then
// the piece that walks from the segment's last cut to the next cut.
void appendCutPieces(const Polyline& source, const SpatialIndex& sourceIndex, const Polyline& raw,
                     const std::vector<CutPoint>& cuts, double distance, CutWalkRules rules,
                     std::vector<std::uint32_t>& stack, std::vector<OffsetSlice>& slices);

}  // namespace polyarc
