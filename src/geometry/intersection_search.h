// Finding where a polyline crosses itself and where two polylines cross or
// share stretches. Candidate segment pairs come from a SpatialIndex; every
// pair is decided by intersectSegments. Which pairs are skipped and which
// points are dropped as duplicates is fixed, because slicing and stitching
// rely on each crossing appearing the expected number of times.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

// A polyline's segments grouped, where their boxes crowd each other, into
// families on parallel lines or about one centre as the self search groups
// them, for queries that ask which segments a box may meet: a point among
// nested arcs or long parallel lines lies inside the boxes of most of them.
struct FamilyIndexParts;
struct FamilyIndex {
  std::shared_ptr<const FamilyIndexParts> parts;  // null: no families, the polyline's index alone answers
};

// The families of polyline, whose own index (one item per segment) is index,
// which must outlive the result. None when the boxes do not crowd each other
// or too few segments share a line direction or a centre.
FamilyIndex buildFamilyIndex(const Polyline& polyline, const SpatialIndex& index);

// What a family query asks about: a box, and optionally a segment lying in
// it, the line or arc of shape with the given bulge (shape's kind kOther for
// the box alone).
struct FamilyQuery {
  SegmentShape shape;
  BoundingBox box;
  double bulge = 0.0;
};

// Calls visit(segment), which returns false to stop, for the segments of the
// polyline whose boxes overlap the query's box, in no fixed order and maybe
// more than once, passing over family members whose levels prove them
// farther than the tolerance from every point of the box (or of the query's
// segment). Without families, every segment whose box overlaps the box, as
// visitBox. False when visit stopped the query.
bool visitFamilyIndex(const FamilyIndex& families, const SpatialIndex& index, const FamilyQuery& query,
                      std::vector<std::uint32_t>& stack, const std::function<bool(std::uint32_t)>& visit);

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

// Segments of first lying near each segment of second: those whose boxes
// overlap its box grown by reach, for segment k the numbers items[start[k]]
// up to (not including) items[start[k + 1]], in no particular order.
struct NearSegments {
  double reach = 0.0;
  std::vector<std::uint32_t> start;  // empty when the search did not list them
  std::vector<std::uint32_t> items;
};

// findIntersections (pairing by levels where it would), which also lists
// the segments near each of second's in near (whose reach is set) when it
// pairs by boxes; where it pairs by levels, near's lists stay empty.
void findIntersectionsListingNear(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst,
                                  IntersectionResults& out, NearSegments& near);

// Whether at most one in every perKind of count keys is distinct, told from
// their 64-bit hashes hashOf(0 .. count - 1); equal hashes count as one key,
// so a true answer is to be checked exactly. Quick to refute: an ordinary
// drawing stops after about count / perKind keys, so a caller pays little for
// asking whether copies abound before sorting them out.
bool fewDistinctKeys(std::size_t count, std::size_t perKind, const std::function<std::uint64_t(std::size_t)>& hashOf);

// A 64-bit hash of a few doubles, bit for bit.
std::uint64_t hashOfWords(const double* words, int count);

// The two searches above for a caller that needs only where each segment is
// cut, not by which partner (the offset's slicing). Where most segments are
// exact copies of others (the same ends, bulge and box, bit for bit: a path
// running back and forth over one stretch), each pair of kinds of segment is
// tested once, and each copy gets one record for each distinct point of its
// kind, paired with a copy of the other kind it would have been paired with,
// instead of one for every copy it meets: O(n + k) records for k cuts where
// the pairwise search makes about n^2. Otherwise the records are those of
// findSelfIntersections and findIntersections.
void findSelfCuts(const Polyline& polyline, const SpatialIndex& index, std::vector<IntersectionRecord>& out);
void findCutsBetween(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst,
                     IntersectionResults& out);

// A point that many of a polyline's straight segments pass near (the offset
// of a pencil of lines: each side moved by the distance passes that far from
// the centre). With keptOnly, the caller keeps only the crossings that lie
// within keptSlack of the index boxes of both their segments (the boxes of
// the stretches it keeps).
struct CentreHint {
  Point2 centre;
  double reach = 0.0;  // how far from the centre the members' lines pass
  bool keptOnly = false;
  double keptSlack = 0.0;  // how far beyond an index box a kept crossing may lie
  // When positive, the caller drops every crossing nearer the centre than
  // this (all of them lie deep inside the distance), and pairs whose shared
  // points all lie that near are passed over.
  double deepWithin = 0.0;
};

// findSelfCuts for a polyline whose straight segments fan out from near the
// centre. Seen from the centre, the points of a segment whose line passes
// within reach of it lie within an angle of the segment's direction that
// narrows with their distance: two such segments far from the centre meet
// only where their directions differ by little, so their pairs are taken
// from their directions (a few neighbours each) instead of their boxes,
// which all overlap where long segments fan out. Without keptOnly the
// records are those of findSelfCuts, in the same order. With keptOnly, pairs
// are also passed over where every point they could share lies nearer the
// centre than both index boxes (grown by keptSlack): the records are those
// of findSelfCuts, in the same order, less ones lying that far outside the
// boxes of both their segments; a missing record can keep another that it
// would have held (at a shared vertex) only where that one lies as far
// outside the box of the segment the two share, so a caller that drops every
// record outside either box is left with exactly the records it would keep
// of findSelfCuts.
void findSelfCutsAboutCentre(const Polyline& polyline, const SpatialIndex& index, const CentreHint& hint,
                             std::vector<IntersectionRecord>& out);
// findSelfIntersections likewise, for a hint with deepWithin positive (the
// records are those of findSelfIntersections less ones the caller drops).
void findSelfIntersectionsAboutCentre(const Polyline& polyline, const SpatialIndex& index, const CentreHint& hint,
                                      std::vector<IntersectionRecord>& out);

}  // namespace polyarc
