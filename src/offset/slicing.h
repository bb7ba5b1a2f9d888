// Cutting the raw offset of a closed input at its self-intersections and
// keeping the pieces that stay clear of the input by the offset distance, plus
// the two distance tests and the cut-point walk that dual slicing shares.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/intersection_search.h"
#include "geometry/polyline.h"
#include "geometry/segment.h"
#include "geometry/spatial_index.h"
#include "offset/miter_kites.h"

namespace polyarc {

// A node id for the end of a piece that no other piece can continue: the
// first or last vertex of an open raw offset.
inline constexpr std::uint32_t kOpenEnd = 0xFFFFFFFFu;

// One kept piece of a raw offset, running from node startNode to node
// endNode (cut points merged within the join tolerance; a piece that is the
// whole uncut raw offset starts and ends at one node of its own). startIndex
// is the raw segment the piece begins on, -1 for a whole raw offset. The
// polyline is open and begins and ends exactly at its nodes' points; its last
// vertex's bulge describes nothing.
struct OffsetSlice {
  std::int32_t startIndex = -1;
  std::uint32_t startNode = kOpenEnd;
  std::uint32_t endNode = kOpenEnd;
  Polyline polyline;
};

// A closed piece or result whose area is at most this many offset
// tolerances times its length is a sliver of no width: dropped. Relative to
// the tolerance, so that a drawing in metres and in millimetres (with the
// tolerance scaled alike) keeps the same loops.
inline constexpr double kSliverWidthInTolerances = 1.0;

// Whether a closed polyline (given open, its last vertex repeating the first)
// is a sliver by kSliverWidthInTolerances.
bool isSliverLoop(const Polyline& loop, double tolerance);

// Signed area enclosed by the closed polyline p (arcs exact).
double enclosedArea(const Polyline& p);

// What the segments of p add to the signed area of a loop they are part of:
// enclosedArea without the closing segment unless closing is set.
double pathArea(const Polyline& p, bool closing);

// A kept piece between two nodes shorter than this many tolerances is no
// stretch of the result but a gap inside one point: its two nodes become one.
inline constexpr double kShortPieceInTolerances = 2.0;

// Among slices[first..], merges the two nodes of every piece shorter than
// kShortPieceInTolerances tolerances and drops that piece; the other pieces
// are moved onto the merged nodes (ids and end points: the node of the lower
// id stands for both), and those that then return to their node as sliver
// loops are dropped. Order is kept.
void collapseShortPieces(std::vector<OffsetSlice>& slices, std::size_t first, const std::vector<Point2>& nodePoints,
                         double tolerance);

// Pieces whose ends lie within this many tolerances of each other are looked
// at for sliver triangles.
inline constexpr double kSliverTriangleInTolerances = 1024.0;

// Among slices[first..], three short pieces that run round a sliver (a small
// swallowtail of the raw offset, all of it within the tolerance of the
// distance) are one point: their nodes merge and the three are dropped, the
// other pieces moved onto the merged node. Order is kept.
void collapseSliverTriangles(std::vector<OffsetSlice>& slices, std::size_t first, const std::vector<Point2>& nodePoints,
                             double tolerance);

// Drops, among slices[first..], the pieces that coincide with another within
// the tolerance: of two pieces between the same two nodes in the same
// direction whose paths enclose a sliver, the later; and both of two pieces
// between two nodes in opposite directions that together make a sliver loop
// (a stretch of the raw offset that runs there and back). Order is kept.
void dropCoincidentPieces(std::vector<OffsetSlice>& slices, std::size_t first, double tolerance);

// True when point lies farther than |distance| - tolerance from every segment
// of source (strictly). stack is the reusable traversal buffer of the index.
bool pointClearOfSource(const SpatialIndex& sourceIndex, const Polyline& source, Point2 point, double distance,
                        double tolerance, std::vector<std::uint32_t>& stack);

// True when the bulge segment from a (with a's bulge) to b's position touches
// any segment of source.
bool segmentCrossesSource(const SpatialIndex& sourceIndex, const Polyline& source, const BulgeVertex& a,
                          const BulgeVertex& b, std::vector<std::uint32_t>& stack);

// The kept pieces of a closed input's raw offset, cut at its self-crossings;
// with sharp corners, pieces inside the miter kites are dropped too.
std::vector<OffsetSlice> sliceAtIntersections(const Polyline& source, const Polyline& rawOffset, double distance,
                                              const KiteSet* kites = nullptr);

// A cut point on a raw offset segment, keyed by where it lies along it.
// point is where its node forms; onRaw is where it lies on its own segment:
// the point of the segment nearest to a crossing (accepted within the
// tolerance of both segments, it may lie off either), or the vertex itself
// for a vertex that nearly touches another stretch, whose node forms on that
// stretch.
struct CutPoint {
  std::uint32_t segment = 0;
  double along = 0.0;
  Point2 point;
  Point2 onRaw;
};

// Appends the cut p on segment of raw, split at the point of the segment
// nearest to p. The key orders cuts along the segment:
// the squared distance from its start vertex, or for an arc of more than a
// half turn the angle swept from its start (see cutOrderKey).
void addCutPoint(std::vector<CutPoint>& cuts, const Polyline& raw, std::uint32_t segment, Point2 p);

// How near, in tolerances, a vertex of a raw offset must come to another
// stretch of it to meet it there: a crossing just past a vertex can be lost
// among the vertex's own ends, so the reach is wider than the merging
// distance.
inline constexpr double kNearVertexInTolerances = 2.0;

// Appends the cuts where a vertex of raw comes within kNearVertexInTolerances
// tolerances of a segment that does not meet it: one cut on each of the two
// segments, both at the nearest point of the other segment. Only a raw
// offset that crosses itself somewhere is looked at. Two stretches of a raw offset that touch at a corner
// without crossing meet there as well as at a crossing, and the offset can turn from one to the other at that point.
// byPlaces lets a raw offset whose vertices stand at a few places many times
// over ask once per place, giving the same cuts less their copies.
void appendNearVertexCuts(const Polyline& raw, const SpatialIndex& rawIndex, double tolerance,
                          std::vector<CutPoint>& cuts, bool byPlaces = false);

// Whether the crossing searches of a slicing call may give one record per
// cut instead of one per pair (findSelfCuts, findCutsBetween), and the near
// touches be asked by place: only without miter kites, since a piece that a
// repeated cut at a vertex splits in two is judged from other points, which
// the kites can tell apart.
inline bool cutsOncePerPlace(const KiteSet* kites) { return kites == nullptr || kites->kites.empty(); }

// The last cut so far at each place of the line segments of a raw offset
// (its segment and its key as sortCutPoints compares keys): an
// open-addressed table of cut numbers.
struct LastCuts {
  std::vector<std::uint32_t> slots;
  std::size_t used = 0;
};

// The table for cuts as they stand.
LastCuts lastCutsOfLines(const Polyline& raw, const std::vector<CutPoint>& cuts);

// Drops the cut just appended to cuts when it lies on a line and is a copy
// of the last cut at its place, which it would follow in sorted order;
// otherwise notes it as the last there. The copy would be one node with its
// twin, with no piece between them, and a line splits alike at one point
// twice, so the other cuts, their nodes and their pieces stay as they were.
// The table holds for cuts only while nothing but this changes them.
void dropIfRepeated(const Polyline& raw, LastCuts& last, std::vector<CutPoint>& cuts);

// Stable sort by segment, then along it, NaN keys last.
void sortCutPoints(std::vector<CutPoint>& cuts);

// The first cut of segment in sorted cuts, or cuts.size() when it has none.
std::size_t firstCutOf(const std::vector<CutPoint>& cuts, std::uint32_t segment);

// The source that kept pieces must stay clear of, with its index, and the
// miter kites they must stay out of (none for round corners).
struct ClearanceSource {
  const Polyline& source;
  const SpatialIndex& index;
  double distance;
  const KiteSet* kites = nullptr;
  // The circle of each source segment (sourceCircles), when given: distance
  // queries pass over the arcs whose circle lies far from the point without
  // working out the closest point.
  const std::vector<ArcCircle>* circles = nullptr;
  // The families of the source's segments (buildFamilyIndex on index), when
  // given: among nested arcs or long parallel lines, whose boxes all overlap,
  // the queries look only at the members near them.
  const FamilyIndex* families = nullptr;
};

// The circle of each segment of source, for ClearanceSource: radius infinity
// for a straight segment or one whose circle is not finite.
std::vector<ArcCircle> sourceCircles(const Polyline& source);

// The index of source's segments for the distance and crossing queries:
// buildSegmentIndex, except that where most segments are exact copies of
// others (the same ends and bulge, bit for bit: a path running back and
// forth over one stretch), it holds one segment of each kind, as a copy
// answers every such query alike (items are segment numbers).
SpatialIndex buildSourceIndex(const Polyline& source);

// What one slicing call asks the source: its index, the circle of each
// segment and its families (which refer to the index, so the three stay
// together where they were made).
struct SourceQueries {
  SpatialIndex index;
  std::vector<ArcCircle> circles;
  FamilyIndex families;

  explicit SourceQueries(const Polyline& source)
      : index(buildSourceIndex(source)), circles(sourceCircles(source)), families(buildFamilyIndex(source, index)) {}
  SourceQueries(const SourceQueries&) = delete;
  SourceQueries& operator=(const SourceQueries&) = delete;
};

// How far inside the distance, in tolerances, a stretch of a raw offset must
// lie everywhere before the crossing searches leave it out.
inline constexpr double kPruneMarginInTolerances = 8.0;

// The index of raw's segments that the crossing searches look at (items are
// raw segment numbers). A stretch of the raw offset that lies wholly closer
// to the source than |distance| less the offset tolerance and a margin of
// kPruneMarginInTolerances tolerances is part of no kept piece: every piece
// holding any of it has a tested point there, and no crossing on it bounds a
// kept piece, since a kept piece ends where the raw offset comes to the
// distance. On a deep inward offset such stretches hold about n^2
// crossings. So each segment's box covers only the part of it not proved to
// lie that near (a segment proved near all along has no item), and pruned
// says whether any box shrank. Raw offsets whose segment boxes do not crowd
// each other are not looked at: their searches cost no more than the
// proofs. Unpruned, this is buildSegmentIndex(raw).
SpatialIndex buildCrossingIndex(const ClearanceSource& clearance, const Polyline& raw, bool& pruned);

// Cuts raw at cuts (any order; sorted here), merges the cut points within the
// join tolerance into nodes, and appends the pieces between consecutive nodes
// that stay clear of the source, each judged as a whole from the points
// inside it (its inner vertices and the middle of each of its segments), never
// from its ends. Pieces come in raw order of their first cut: those between
// two cuts of one segment, then the one that walks on to the next cut. An
// open raw offset also gives the piece from its first vertex to the first cut
// (first of all, startIndex 0) and ends its last walk at its last vertex;
// those ends are kOpenEnd.
void appendCutPieces(const ClearanceSource& clearance, const Polyline& raw, std::vector<CutPoint>& cuts,
                     std::vector<OffsetSlice>& slices);

// The whole uncut raw offset as one piece when it stays clear: closed raw
// offsets start and end at one node, open ones at kOpenEnd.
void appendWholeRawOffset(const ClearanceSource& clearance, const Polyline& raw, std::vector<OffsetSlice>& slices);

}  // namespace polyarc
