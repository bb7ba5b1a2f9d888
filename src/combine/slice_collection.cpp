// Cutting a closed input into pieces at its cut points and keeping the ones
// the mode asks for. The cut map is a flat list sorted stably by segment and
// by position along it, visited in ascending segment order, so pieces, and
// through them result loops, come out in the same order everywhere.
#include "combine/slice_collection.h"

#include <algorithm>

#include "combine/containment.h"
#include "geometry/cut_order.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// The test a piece must pass to be kept.
struct PieceTest {
  KeepRule rule;
  const Polyline& other;
  const SpatialIndex* otherIndex;
  ContainmentScratch scratch;

  bool keeps(Point2 t) {
    if (rule == KeepRule::KeepAll) return true;
    const int winding =
        otherIndex != nullptr ? windingNumberThroughIndex(other, *otherIndex, t, scratch) : windingNumber(other, t);
    return rule == KeepRule::KeepOutside ? winding == 0 : winding != 0;
  }
};

void fileRecord(std::vector<CutMapEntry>& map, const IntersectionRecord& r, CutSide side, bool startsCoincident,
                const std::vector<BulgeVertex>& v) {
  const std::uint32_t key = side == CutSide::A ? r.firstSegment : r.secondSegment;
  if (key >= v.size()) return;  // names no segment of this input
  const BulgeVertex& e = v[nextIndex(std::size_t{key}, v.size())];
  map.push_back(CutMapEntry{key, cutOrderKey(v[key], e, r.point), SlicePoint{r.point, startsCoincident}});
}

}  // namespace

std::vector<CutMapEntry> buildCutMap(const Polyline& p, CutSide side, const CombineIntersections& info) {
  const std::vector<BulgeVertex>& v = p.vertices;
  std::vector<CutMapEntry> map;
  map.reserve(info.crossings.size() + info.coincidentStarts.size() + info.coincidentEnds.size());
  for (const IntersectionRecord& r : info.crossings) fileRecord(map, r, side, false, v);
  // A shared stretch starts along A at its begin record; along B at its begin
  // record when B runs with A there, else at its end record.
  const std::size_t stretches = std::min(info.coincidentStarts.size(), info.coincidentEnds.size());
  for (std::size_t k = 0; k < stretches; ++k) {
    const bool withA = side == CutSide::A || stretchRunsWithA(info, k);
    fileRecord(map, withA ? info.coincidentStarts[k] : info.coincidentEnds[k], side, true, v);
  }
  for (std::size_t k = 0; k < stretches; ++k) {
    const bool withA = side == CutSide::A || stretchRunsWithA(info, k);
    fileRecord(map, withA ? info.coincidentEnds[k] : info.coincidentStarts[k], side, false, v);
  }
  std::stable_sort(map.begin(), map.end(), [](const CutMapEntry& x, const CutMapEntry& y) {
    if (x.segment != y.segment) return x.segment < y.segment;
    return lessNanLast(x.along, y.along);
  });
  return map;
}

void collectSlices(const Polyline& p, CutSide side, KeepRule rule, const Polyline& other,
                   const SpatialIndex* otherIndex, const CombineIntersections& info, PolylineList& slices) {
  const std::vector<BulgeVertex>& v = p.vertices;
  const std::size_t n = v.size();
  if (n < 2) return;
  const std::vector<CutMapEntry> map = buildCutMap(p, side, info);
  if (map.empty()) return;
  const double pointTol = pointTolerance();
  PieceTest test{rule, other, otherIndex, {}};
  auto next = [n](std::size_t i) { return nextIndex(i, n); };

  // Groups of entries with one segment, in ascending segment order.
  std::vector<std::size_t> groupStarts;
  for (std::size_t k = 0; k < map.size(); ++k) {
    if (k == 0 || map[k].segment != map[k - 1].segment) groupStarts.push_back(k);
  }
  const std::size_t groups = groupStarts.size();

  for (std::size_t g = 0; g < groups; ++g) {
    const std::size_t first = groupStarts[g];
    const std::size_t last = (g + 1 < groups ? groupStarts[g + 1] : map.size()) - 1;
    const std::size_t i = map[first].segment;
    const BulgeVertex& s = v[i];
    const BulgeVertex& e = v[next(i)];

    // Pieces between consecutive cut points of the segment. One that starts
    // where a shared stretch starts runs along the stretch, which the mode
    // supplies as a coincident slice or leaves out; the others are kept by
    // the test alone.
    if (last > first) {
      BulgeVertex c = splitSegment(s, e, map[first].point.position).secondPieceStart;
      for (std::size_t m = first + 1; m <= last; ++m) {
        const SegmentSplit r = splitSegment(c, e, map[m].point.position);
        const BulgeVertex a = r.firstPieceStart;
        const BulgeVertex b = r.secondPieceStart;
        c = b;
        if (map[m - 1].point.startsCoincident || nearlyEqual(a, b, pointTol)) continue;
        if (test.keeps(segmentMidpoint(a, b))) {
          Polyline piece;
          piece.vertices.push_back(a);
          piece.vertices.push_back(b);
          slices.push_back(std::move(piece));
        }
      }
    }

    // The piece leaving the last cut point runs to the first cut point of the
    // next segment that has one (this segment again when it is the only one);
    // none leaves a point where a shared stretch starts.
    const SlicePoint& pk = map[last].point;
    if (pk.startsCoincident) continue;
    const CutMapEntry& q = map[groupStarts[g + 1 < groups ? g + 1 : 0]];
    Polyline piece;
    piece.vertices.push_back(splitSegment(s, e, pk.position).secondPieceStart);
    std::size_t j = next(i);
    for (;;) {
      addOrReplaceVertex(piece, v[j], pointTol);
      if (j == q.segment) break;
      j = next(j);
    }
    BulgeVertex& end = piece.vertices.back();
    end = splitSegment(end, v[next(j)], q.point.position).firstPieceStart;
    addOrReplaceVertex(piece, makeVertex(q.point.position, 0.0), pointTol);
    if (piece.vertices.size() < 2) continue;
    const std::size_t m = piece.vertices.size();
    if (test.keeps(segmentMidpoint(piece.vertices[m - 2], piece.vertices[m - 1]))) slices.push_back(std::move(piece));
  }
}

void reverseDirection(Polyline& polyline) {
  std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (n < 2) return;
  std::reverse(v.begin(), v.end());
  // After reversing, segment i - 1 runs along what vertex i's bulge described.
  const double b = v[0].bulge;
  for (std::size_t i = 1; i < n; ++i) v[i - 1].bulge = -v[i].bulge;
  v[n - 1].bulge = -b;
}

}  // namespace polyarc
