// Slicing a closed raw offset at its self-intersections, keeping the pieces
// that stay clear of the input.
#include "offset/slicing.h"

#include <algorithm>
#include <cmath>

#include "geometry/cut_order.h"
#include "geometry/intersect.h"
#include "geometry/intersection_search.h"
#include "geometry/measures.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// Reads the distance tests of one slicing call.
struct ClearanceTest {
  const SpatialIndex& index;
  const Polyline& source;
  double distance;
  double tolerance;
  std::vector<std::uint32_t>& stack;

  bool clear(Point2 p) const { return pointClearOfSource(index, source, p, distance, tolerance, stack); }
  bool clear(const BulgeVertex& v) const { return clear(position(v)); }
  bool crosses(const BulgeVertex& a, const BulgeVertex& b) const {
    return segmentCrossesSource(index, source, a, b, stack);
  }
};

// Whether a finished walking piece is kept.
bool keepWalkedPiece(const Polyline& c, const CutWalkRules& rules) {
  if (c.vertices.size() < 2) return false;
  if (!rules.dropShortLoops) return true;
  if (!nearlyEqual(c.vertices.front(), c.vertices.back(), zeroTolerance())) return true;
  return pathLength(c) > minLoopSliceLength;
}

// The pieces of segment k between consecutive cuts cuts[begin..end).
void appendPiecesBetweenCuts(const ClearanceTest& test, const Polyline& raw, std::uint32_t k,
                             const std::vector<CutPoint>& cuts, std::size_t begin, std::size_t end,
                             std::vector<OffsetSlice>& slices) {
  const double pointTol = pointTolerance();
  const BulgeVertex& ve = segmentEnd(raw, k);
  BulgeVertex w = splitSegment(raw.vertices[k], ve, cuts[begin].point).secondPieceStart;
  for (std::size_t i = begin + 1; i < end; ++i) {
    SegmentSplit split = splitSegment(w, ve, cuts[i].point);
    BulgeVertex a = split.firstPieceStart;
    BulgeVertex b = split.secondPieceStart;
    w = b;  // the walk along the segment advances whether or not the piece survives
    if (nearlyEqual(a, b, pointTol)) continue;
    if (!test.clear(a) || !test.clear(b)) continue;
    if (!test.clear(segmentMidpoint(a, b))) continue;
    if (test.crosses(a, b)) continue;
    OffsetSlice slice;
    slice.startIndex = static_cast<std::int32_t>(k);
    slice.polyline.vertices.push_back(a);
    slice.polyline.vertices.push_back(b);
    slices.push_back(std::move(slice));
  }
}

// The piece from the last cut of segment k forward along raw to the next cut
// (or, for an open raw offset, to its last vertex).
void appendWalkedPiece(const ClearanceTest& test, const Polyline& raw, std::uint32_t k, Point2 lastCut,
                       const std::vector<CutPoint>& cuts, const CutWalkRules& rules, std::vector<OffsetSlice>& slices) {
  if (!test.clear(lastCut)) return;
  const double pointTol = pointTolerance();
  const std::vector<BulgeVertex>& v = raw.vertices;
  const std::size_t n = v.size();
  Polyline c;
  c.vertices.push_back(splitSegment(v[k], segmentEnd(raw, k), lastCut).secondPieceStart);
  std::size_t j = nextIndex(std::size_t{k}, n);
  for (std::size_t step = 1;; ++step) {
    if (!test.clear(v[j])) return;
    if (test.crosses(c.vertices.back(), v[j])) return;
    addOrReplaceVertex(c, v[j], pointTol);
    if (rules.openRaw && j + 1 == n) break;  // the piece runs to the end of an open raw offset
    std::size_t first = firstCutOf(cuts, static_cast<std::uint32_t>(j));
    if (first < cuts.size()) {
      Point2 q = cuts[first].point;
      if (!test.clear(q)) return;
      BulgeVertex a = splitSegment(c.vertices.back(), segmentEnd(raw, j), q).firstPieceStart;
      BulgeVertex qv = makeVertex(q, 0.0);
      if (!test.clear(segmentMidpoint(a, qv))) return;
      c.vertices.back() = a;
      addOrReplaceVertex(c, qv, pointTol);
      break;
    }
    if (step > n) break;
    j = nextIndex(j, n);
  }
  if (!keepWalkedPiece(c, rules)) return;
  OffsetSlice slice;
  slice.startIndex = static_cast<std::int32_t>(k);
  slice.polyline = std::move(c);
  slices.push_back(std::move(slice));
}

}  // namespace

bool pointClearOfSource(const SpatialIndex& sourceIndex, const Polyline& source, Point2 point, double distance,
                        double tolerance, std::vector<std::uint32_t>& stack) {
  const double m = std::abs(distance) - tolerance;
  const double threshold = m * m;
  bool clear = true;
  visitBox(sourceIndex, boxAround(point, m), stack, [&](std::uint32_t i) {
    const BulgeVertex& s = source.vertices[i];
    Point2 closest = closestPointOnSegment(s, segmentEnd(source, i), point);
    if (!(distanceSquared(closest, point) > threshold)) {
      clear = false;
      return false;
    }
    return true;
  });
  return clear;
}

bool segmentCrossesSource(const SpatialIndex& sourceIndex, const Polyline& source, const BulgeVertex& a,
                          const BulgeVertex& b, std::vector<std::uint32_t>& stack) {
  BoundingBox box = segmentBounds(a, b);
  bool crosses = false;
  visitBox(sourceIndex, box, stack, [&](std::uint32_t i) {
    const BulgeVertex& s = source.vertices[i];
    if (intersectSegments(a, b, s, segmentEnd(source, i)).kind != SegmentIntersectKind::NoPoints) {
      crosses = true;
      return false;
    }
    return true;
  });
  return crosses;
}

void addCutPoint(std::vector<CutPoint>& cuts, const Polyline& raw, std::uint32_t segment, Point2 p) {
  cuts.push_back(CutPoint{segment, cutOrderKey(raw.vertices[segment], segmentEnd(raw, segment), p), p});
}

void sortCutPoints(std::vector<CutPoint>& cuts) {
  std::stable_sort(cuts.begin(), cuts.end(), [](const CutPoint& a, const CutPoint& b) {
    if (a.segment != b.segment) return a.segment < b.segment;
    return lessNanLast(a.along, b.along);
  });
}

std::size_t firstCutOf(const std::vector<CutPoint>& cuts, std::uint32_t segment) {
  auto it = std::lower_bound(cuts.begin(), cuts.end(), segment,
                             [](const CutPoint& c, std::uint32_t s) { return c.segment < s; });
  if (it == cuts.end() || it->segment != segment) return cuts.size();
  return static_cast<std::size_t>(it - cuts.begin());
}

void appendCutPieces(const Polyline& source, const SpatialIndex& sourceIndex, const Polyline& raw,
                     const std::vector<CutPoint>& cuts, double distance, CutWalkRules rules,
                     std::vector<std::uint32_t>& stack, std::vector<OffsetSlice>& slices) {
  ClearanceTest test{sourceIndex, source, distance, offsetTolerance(), stack};
  std::size_t begin = 0;
  while (begin < cuts.size()) {
    std::uint32_t k = cuts[begin].segment;
    std::size_t end = begin + 1;
    while (end < cuts.size() && cuts[end].segment == k) ++end;
    if (end - begin >= 2) appendPiecesBetweenCuts(test, raw, k, cuts, begin, end, slices);
    appendWalkedPiece(test, raw, k, cuts[end - 1].point, cuts, rules, slices);
    begin = end;
  }
}

std::vector<OffsetSlice> sliceAtIntersections(const Polyline& source, const Polyline& rawOffset, double distance) {
  std::vector<OffsetSlice> slices;
  if (rawOffset.vertices.size() < 2) return slices;
  SpatialIndex sourceIndex = buildSegmentIndex(source);
  SpatialIndex rawIndex = buildSegmentIndex(rawOffset);
  std::vector<IntersectionRecord> records;
  findSelfIntersections(rawOffset, rawIndex, records);
  std::vector<std::uint32_t> stack;
  stack.reserve(8);

  if (records.empty()) {
    // Only vertex 0 decides whether the uncut raw offset is kept.
    if (pointClearOfSource(sourceIndex, source, position(rawOffset.vertices[0]), distance, offsetTolerance(), stack)) {
      OffsetSlice slice;
      slice.startIndex = -1;
      slice.polyline.vertices.reserve(rawOffset.vertices.size() + 1);
      slice.polyline.vertices = rawOffset.vertices;
      slice.polyline.vertices.push_back(makeVertex(position(rawOffset.vertices[0]), 0.0));
      slices.push_back(std::move(slice));
    }
    return slices;
  }

  // Every crossing cuts both of its segments.
  std::vector<CutPoint> cuts;
  cuts.reserve(2 * records.size());
  for (const IntersectionRecord& r : records) {
    addCutPoint(cuts, rawOffset, r.firstSegment, r.point);
    addCutPoint(cuts, rawOffset, r.secondSegment, r.point);
  }
  sortCutPoints(cuts);
  appendCutPieces(source, sourceIndex, rawOffset, cuts, distance, CutWalkRules{false, true}, stack, slices);
  return slices;
}

}  // namespace polyarc
