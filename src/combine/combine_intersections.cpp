// Crossings and shared stretches of the two inputs of a combination: the
// overlaps the intersection search reports are oriented along A, sorted,
// chained into coincident slices with begin and end cut records, and each
// stretch is told internal or external.
#include "combine/combine_intersections.h"

#include <algorithm>

#include "combine/combine.h"
#include "geometry/cut_order.h"
#include "geometry/measures.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// Builds the slices one overlap at a time; open and close follow the chaining
// of touching overlaps.
struct SliceBuilder {
  const Polyline& a;
  const Polyline& b;
  double pointTol;
  CoincidentSlices out;
  Polyline current;

  // The two vertices an overlap contributes: V1 at point1 with the bulge of
  // A's segment from point1 to point2, and V2 at point2 with the bulge of the
  // rest of A's segment.
  void appendOverlap(const OverlapRecord& o) {
    const BulgeVertex& s = a.vertices[o.firstSegment];
    const BulgeVertex& e = a.vertices[nextIndex(o.firstSegment, a.vertices.size())];
    const BulgeVertex rest = splitSegment(s, e, o.point1).secondPieceStart;
    const double bulge = splitSegment(rest, e, o.point2).firstPieceStart.bulge;
    current.vertices.push_back(BulgeVertex{rest.x, rest.y, bulge});
    current.vertices.push_back(splitSegment(s, e, o.point2).secondPieceStart);
  }

  // B runs with A along the overlap: straight segments point the same way,
  // arcs turn the same way.
  bool runsWithA(const OverlapRecord& o) const {
    const std::size_t nA = a.vertices.size();
    const std::size_t nB = b.vertices.size();
    const BulgeVertex& as = a.vertices[o.firstSegment];
    const BulgeVertex& ae = a.vertices[nextIndex(o.firstSegment, nA)];
    const BulgeVertex& bs = b.vertices[o.secondSegment];
    const BulgeVertex& be = b.vertices[nextIndex(o.secondSegment, nB)];
    if (!isStraightSegment(as, ae) && !isStraightSegment(bs, be)) return (as.bulge < 0) == (bs.bulge < 0);
    return dot(position(ae) - position(as), position(be) - position(bs)) > 0.0;
  }

  void openCoincidentSlice(const OverlapRecord& o) {
    current.closed = false;
    current.vertices.clear();
    appendOverlap(o);
    const BulgeVertex& v1 = current.vertices.front();
    const std::size_t nA = a.vertices.size();
    const std::size_t nB = b.vertices.size();
    // A begin point on the start vertex of a segment is filed as the end of
    // the segment before it.
    IntersectionRecord start;
    start.firstSegment =
        nearlyEqual(o.point1, a.vertices[o.firstSegment], pointTol) ? prevIndex(o.firstSegment, nA) : o.firstSegment;
    start.secondSegment =
        nearlyEqual(v1, b.vertices[o.secondSegment], pointTol) ? prevIndex(o.secondSegment, nB) : o.secondSegment;
    start.point = position(v1);
    out.starts.push_back(start);
    out.runsWithA.push_back(runsWithA(o));
  }

  void closeCoincidentSlice(const OverlapRecord& o) {
    out.slices.push_back(std::move(current));
    current = Polyline{};
    IntersectionRecord end;
    end.firstSegment = o.firstSegment;
    end.secondSegment = nearlyEqual(o.point2, b.vertices[o.secondSegment], pointTol)
                            ? prevIndex(o.secondSegment, b.vertices.size())
                            : o.secondSegment;
    end.point = o.point2;
    out.ends.push_back(end);
  }
};

}  // namespace

CoincidentSlices buildCoincidentSlices(std::vector<OverlapRecord>& overlaps, const Polyline& a, const Polyline& b) {
  const std::size_t nA = a.vertices.size();
  const std::size_t nB = b.vertices.size();
  // Records naming a segment neither input has cannot be cut; drop them.
  overlaps.erase(std::remove_if(overlaps.begin(), overlaps.end(),
                                [&](const OverlapRecord& o) { return o.firstSegment >= nA || o.secondSegment >= nB; }),
                 overlaps.end());
  SliceBuilder builder{a, b, pointTolerance(), {}, {}};
  if (overlaps.empty()) return std::move(builder.out);

  // Orient along A: point1 becomes the end nearer the start of A's segment.
  std::vector<double> along(overlaps.size());
  for (std::size_t k = 0; k < overlaps.size(); ++k) {
    OverlapRecord& o = overlaps[k];
    const BulgeVertex& s = a.vertices[o.firstSegment];
    const BulgeVertex& e = a.vertices[nextIndex(o.firstSegment, nA)];
    const double key1 = cutOrderKey(s, e, o.point1);
    const double key2 = cutOrderKey(s, e, o.point2);
    if (key1 > key2) std::swap(o.point1, o.point2);
    along[k] = key1 > key2 ? key2 : key1;
  }
  // Along A: by segment, then by where point1 lies on it.
  std::vector<std::size_t> order(overlaps.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (overlaps[x].firstSegment != overlaps[y].firstSegment)
      return overlaps[x].firstSegment < overlaps[y].firstSegment;
    return lessNanLast(along[x], along[y]);
  });
  std::vector<OverlapRecord> sorted;
  sorted.reserve(overlaps.size());
  for (std::size_t k : order) sorted.push_back(overlaps[k]);
  overlaps = std::move(sorted);

  const double pointTol = builder.pointTol;
  builder.openCoincidentSlice(overlaps[0]);
  for (std::size_t k = 1; k < overlaps.size(); ++k) {
    if (nearlyEqual(overlaps[k].point1, builder.current.vertices.back(), pointTol)) {
      builder.current.vertices.pop_back();  // the overlap continues the slice
      builder.appendOverlap(overlaps[k]);
    } else {
      builder.closeCoincidentSlice(overlaps[k - 1]);
      builder.openCoincidentSlice(overlaps[k]);
    }
  }
  builder.closeCoincidentSlice(overlaps.back());

  // A stretch through A's vertex 0 arrives as a slice at each end of the list
  // (the overlaps are sorted along A); make it one again, kept last, with the
  // begin record and direction of its first part and the end of its last.
  CoincidentSlices& out = builder.out;
  if (out.slices.size() >= 2 &&
      nearlyEqual(out.slices.back().vertices.back(), out.slices.front().vertices.front(), pointTol)) {
    Polyline& last = out.slices.back();
    last.vertices.pop_back();
    const std::vector<BulgeVertex>& first = out.slices.front().vertices;
    last.vertices.insert(last.vertices.end(), first.begin(), first.end());
    out.ends.back() = out.ends.front();
    out.ends.erase(out.ends.begin());
    out.starts.erase(out.starts.begin());
    out.runsWithA.erase(out.runsWithA.begin());
    out.slices.erase(out.slices.begin());
  }
  return std::move(builder.out);
}

CombineIntersections findCombineIntersections(const Polyline& a, const Polyline& b, const SpatialIndex& indexOfA) {
  IntersectionResults results;
  findIntersections(a, b, indexOfA, results);
  CombineIntersections info;
  info.clockwiseA = signedArea(a) < 0.0;
  info.clockwiseB = signedArea(b) < 0.0;
  info.crossings = std::move(results.intersects);
  if (!results.overlaps.empty()) {
    CoincidentSlices slices = buildCoincidentSlices(results.overlaps, a, b);
    info.sharedStretches = std::move(slices.slices);
    info.coincidentStarts = std::move(slices.starts);
    info.coincidentEnds = std::move(slices.ends);
    // Internal when the direction B runs in agrees with the turning senses.
    const bool sameSense = info.clockwiseA == info.clockwiseB;
    info.internalStretches.reserve(slices.runsWithA.size());
    for (bool with : slices.runsWithA) info.internalStretches.push_back(with == sameSense);
  }
  return info;
}

bool stretchRunsWithA(const CombineIntersections& info, std::size_t k) {
  const bool internal = k < info.internalStretches.size() ? info.internalStretches[k] : true;
  return internal == (info.clockwiseA == info.clockwiseB);
}

bool boundariesCoincide(const CombineIntersections& info) {
  if (info.coincidentStarts.size() != 1 || info.coincidentEnds.size() != 1) return false;
  const double pointTol = pointTolerance();
  if (!nearlyEqual(info.coincidentStarts[0].point, info.coincidentEnds[0].point, pointTol)) return false;
  // A stretch shorter than this is a tiny touch whose two ends merely lie
  // close together, not a shared closed curve.
  return info.sharedStretches.size() == 1 && pathLength(info.sharedStretches[0]) > 2.0 * pointTol;
}

}  // namespace polyarc
