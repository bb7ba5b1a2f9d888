// Finding where a polyline crosses itself and where two polylines cross or
// share stretches. Candidate segment pairs come from a SpatialIndex; every
// pair is decided by intersectSegments. Which pairs are skipped and which
// points are dropped as duplicates is fixed, because slicing and stitching
// rely on each crossing appearing the expected number of times.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/spatial_index.h"

namespace polyarc {

struct IntersectionRecord {
  std::uint32_t firstSegment = 0;
  std::uint32_t secondSegment = 0;
  Point2 point;
};

struct OverlapRecord {
  std::uint32_t firstSegment = 0;
  std::uint32_t secondSegment = 0;
  Point2 point1;
  Point2 point2;
};

// What a quick test needs of a segment to prove it clear of another: a
// straight segment's ends and unit normal, an arc's circle. Two segments
// whose boxes overlap mostly lie far apart all the same (long parallel lines,
// nested arcs); telling them apart from these few numbers spares the full
// test of each such pair. Segments of neither kind (no length, no circle,
// coordinates that are not finite) are never ruled out.
struct SegmentShape {
  enum Kind : std::uint8_t { kOther, kLine, kArc };
  Kind kind = kOther;
  Point2 start;
  Point2 end;
  Point2 normal;  // a line's unit normal
  Point2 center;  // an arc's circle
  double radius = 0.0;
  double scale = 0.0;  // the largest magnitude among these numbers
};

// The shape of the segment from s to e for segmentsProvedApart.
SegmentShape segmentShape(const BulgeVertex& s, const BulgeVertex& e);
// True only when the two segments lie farther apart than eps by a safe
// margin, so that intersectSegments finds nothing between them; false when
// it cannot tell. A few operations: a cheap filter ahead of the full test.
bool segmentsProvedApart(const SegmentShape& a, const SegmentShape& b, double eps);

struct IntersectionResults {
  std::vector<IntersectionRecord> intersects;
  std::vector<OverlapRecord> overlaps;
};

// Crossings between consecutive segments.
void findLocalSelfIntersections(const Polyline& polyline, std::vector<IntersectionRecord>& out);
// Crossings between non-adjacent segments; index is the polyline's own.
// Records come in the index's item order of their first segment. Where many
// segments are parallel lines or arcs about one centre (whose boxes all
// overlap), those are paired by their distance along the common normal or
// from the common centre instead of by their boxes, with the same records in
// the same order; byLevels false pairs by boxes only.
void findGlobalSelfIntersections(const Polyline& polyline, const SpatialIndex& index,
                                 std::vector<IntersectionRecord>& out, bool byLevels = true);
// Local then global.
void findSelfIntersections(const Polyline& polyline, const SpatialIndex& index, std::vector<IntersectionRecord>& out);
// Crossings and shared stretches of two polylines; indexOfFirst is first's.
// Families of first's segments are paired by levels as in the self search,
// with the same records in the same order; byLevels false pairs by boxes.
void findIntersections(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst,
                       IntersectionResults& out, bool byLevels = true);

}  // namespace polyarc
