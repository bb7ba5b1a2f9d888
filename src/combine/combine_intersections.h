// Where two closed polylines A and B meet: the points where they cross or
// touch, the stretches they share (as coincident slices, each with a begin
// and an end cut record), which way each of them turns, and for every shared
// stretch whether A and B lie on the same side of it.
#pragma once

#include <vector>

#include "geometry/intersection_search.h"

namespace polyarc {

struct CombineIntersections {
  // Open polylines, one per stretch where A and B coincide, in A's direction
  // and with A's geometry.
  PolylineList sharedStretches;
  // Where A and B cross or touch, as the intersection search reports them.
  std::vector<IntersectionRecord> crossings;
  // Entry k: where shared stretch k begins, and where it ends (along A).
  std::vector<IntersectionRecord> coincidentStarts;
  std::vector<IntersectionRecord> coincidentEnds;
  bool clockwiseA = false;  // signedArea(A) < 0
  bool clockwiseB = false;  // signedArea(B) < 0
  // Entry k: shared stretch k is internal, A and B lying on the same side of
  // it (B runs along it like A exactly when both turn the same way). An
  // external stretch is one where A and B touch from outside, as two tiles
  // sharing an edge do; its two interiors lie on opposite sides.
  std::vector<bool> internalStretches;
};

// The coincident slices chained from a list of overlaps, with their begin and
// end records and, per slice, whether B runs along it in A's direction.
struct CoincidentSlices {
  PolylineList slices;
  std::vector<IntersectionRecord> starts;
  std::vector<IntersectionRecord> ends;
  std::vector<bool> runsWithA;
};

// Orients every overlap along A (it may swap a record's two points), sorts
// them along A, chains touching ones into slices and rejoins a stretch that
// runs through A's vertex 0.
CoincidentSlices buildCoincidentSlices(std::vector<OverlapRecord>& overlaps, const Polyline& a, const Polyline& b);

// Crossings, shared stretches and turning senses of A and B; indexOfA is A's
// segment index.
CombineIntersections findCombineIntersections(const Polyline& a, const Polyline& b, const SpatialIndex& indexOfA);

// Whether B runs along shared stretch k in A's direction. Without a flag for
// the stretch it counts as internal.
bool stretchRunsWithA(const CombineIntersections& info, std::size_t k);

// A and B trace the same closed curve: one shared stretch that closes on
// itself and is longer than a tiny touch.
bool boundariesCoincide(const CombineIntersections& info);

}  // namespace polyarc
