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

struct IntersectionResults {
  std::vector<IntersectionRecord> intersects;
  std::vector<OverlapRecord> overlaps;
};

// Crossings between consecutive segments.
void findLocalSelfIntersections(const Polyline& polyline, std::vector<IntersectionRecord>& out);
// Crossings between non-adjacent segments; index is the polyline's own.
void findGlobalSelfIntersections(const Polyline& polyline, const SpatialIndex& index,
                                 std::vector<IntersectionRecord>& out);
// Local then global.
void findSelfIntersections(const Polyline& polyline, const SpatialIndex& index, std::vector<IntersectionRecord>& out);
// Crossings and shared stretches of two polylines; indexOfFirst is first's.
void findIntersections(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst,
                       IntersectionResults& out);

}  // namespace polyarc
