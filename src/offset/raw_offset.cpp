// Moving each input segment by the offset distance and joining the moved
// segments into the raw offset polyline.
#include "offset/raw_offset.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "geometry/memory_budget.h"
#include "geometry/parallel.h"
#include "geometry/segment.h"
#include "geometry/settings.h"
#include "offset/joins.h"

namespace polyarc {

namespace {

// v divided by its length; a vector of length exactly 0 stays (0, 0).
Point2 unitOrZero(Point2 v) {
  double len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len == 0.0) return Point2{0.0, 0.0};
  return Point2{v.x / len, v.y / len};
}

bool samePosition(const BulgeVertex& a, const BulgeVertex& b) { return a.x == b.x && a.y == b.y; }

// Moves the closed raw offset's first vertex to p, where the closing join
// ended, re-fitting the bulge of an arc that now starts there.
void moveFirstVertex(Polyline& result, Point2 p) {
  BulgeVertex& first = result.vertices[0];
  if (result.vertices.size() < 2 || isStraightSegment(first, result.vertices[1])) {
    first.x = p.x;
    first.y = p.y;
    return;
  }
  if (result.vertices.size() < 2) return;
  const BulgeVertex& second = result.vertices[1];
  ArcCircle circle = circleOfArc(first, second);
  double sw = angleDifference(vectorAngle(circle.center, p), vectorAngle(circle.center, position(second)));
  first.x = p.x;
  first.y = p.y;
  first.bulge = moveArc(first.bulge, sw).bulge;
}

bool sameBits(const BulgeVertex& a, const BulgeVertex& b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
         std::bit_cast<std::uint64_t>(a.bulge) == std::bit_cast<std::uint64_t>(b.bulge);
}

// The joins of segs[i - 1] to segs[i] for every i from first on, emitted
// into out as one join after another would. A join reads and changes only
// the polyline's last vertex, so chunks of joins run side by side, each
// into its own polyline that starts from a guess of that vertex: the one
// the join before the chunk leaves after the join before that, which
// hardly ever depends on what came earlier. Chunks are then joined in
// order; where the guess turns out not to be the vertex the earlier chunks
// left, that chunk's joins are made again on the real polyline.
void joinAllSegments(const std::vector<RawOffsetSegment>& segs, std::size_t first, bool negativeDistance,
                     JoinOutput& out) {
  const std::size_t m = segs.size();
  const std::size_t count = m > first ? m - first : 0;
  const std::size_t chunks = first >= 2 ? chunkCount(count) : 1;
  if (chunks <= 1) {
    for (std::size_t i = first; i < m; ++i) joinSegments(segs[i - 1], segs[i], negativeDistance, out);
    return;
  }
  struct Part {
    Polyline polyline;
    std::vector<MiterKite> kites;
    BulgeVertex guess;
  };
  std::vector<Part> parts(chunks);
  chargeMemory(2 * std::uint64_t{count} * sizeof(BulgeVertex));
  forEachChunk(
      count,
      [&](std::size_t from, std::size_t to, std::size_t c) {
        const std::size_t begin = first + from;
        const std::size_t end = first + to;
        if (c == 0) {
          for (std::size_t i = begin; i < end; ++i) joinSegments(segs[i - 1], segs[i], negativeDistance, out);
          return;
        }
        Part& part = parts[c];
        part.polyline.vertices.push_back(segs[begin - 2].start);
        JoinOutput before{part.polyline, nullptr, out.miterReach};
        joinSegments(segs[begin - 2], segs[begin - 1], negativeDistance, before);
        part.guess = part.polyline.vertices.back();
        part.polyline.vertices.assign(1, part.guess);
        part.polyline.vertices.reserve(2 * (end - begin) + 1);
        JoinOutput chunkOut{part.polyline, out.kites != nullptr ? &part.kites : nullptr, out.miterReach};
        for (std::size_t i = begin; i < end; ++i) joinSegments(segs[i - 1], segs[i], negativeDistance, chunkOut);
      },
      chunks);
  std::vector<BulgeVertex>& v = out.polyline.vertices;
  for (std::size_t c = 1; c < chunks; ++c) {
    Part& part = parts[c];
    if (!sameBits(v.back(), part.guess)) {
      for (std::size_t i = first + chunkStart(count, chunks, c); i < first + chunkStart(count, chunks, c + 1); ++i) {
        joinSegments(segs[i - 1], segs[i], negativeDistance, out);
      }
      continue;
    }
    v.back() = part.polyline.vertices[0];
    v.insert(v.end(), part.polyline.vertices.begin() + 1, part.polyline.vertices.end());
    if (out.kites != nullptr) out.kites->insert(out.kites->end(), part.kites.begin(), part.kites.end());
    std::vector<BulgeVertex>().swap(part.polyline.vertices);
  }
}

}  // namespace

RawOffsetSegment offsetLineSegment(const BulgeVertex& s, const BulgeVertex& e, double distance) {
  Point2 n = unitOrZero(Point2{-(e.y - s.y), e.x - s.x});
  RawOffsetSegment seg;
  seg.start = BulgeVertex{s.x + distance * n.x, s.y + distance * n.y, s.bulge};
  seg.end = BulgeVertex{e.x + distance * n.x, e.y + distance * n.y, e.bulge};
  seg.sourceVertex = position(e);
  seg.sourceStart = s;
  seg.arcCollapsed = false;
  return seg;
}

RawOffsetSegment offsetArcSegment(const BulgeVertex& s, const BulgeVertex& e, double distance) {
  ArcCircle circle = circleOfArc(s, e);
  // A positive distance moves a counter-clockwise arc towards its centre.
  double shift = s.bulge < 0 ? distance : -distance;
  double offsetRadius = circle.radius + shift;
  Point2 u1 = unitOrZero(position(s) - circle.center);
  Point2 u2 = unitOrZero(position(e) - circle.center);
  RawOffsetSegment seg;
  seg.start = BulgeVertex{s.x + shift * u1.x, s.y + shift * u1.y, s.bulge};
  seg.end = BulgeVertex{e.x + shift * u2.x, e.y + shift * u2.y, e.bulge};
  seg.sourceVertex = position(e);
  seg.sourceStart = s;
  if (zeroTolerance() > offsetRadius) {
    // Past the centre the moved points still bound a straight record.
    seg.arcCollapsed = true;
    seg.start.bulge = 0.0;
  } else {
    seg.arcCollapsed = false;
  }
  return seg;
}

std::vector<RawOffsetSegment> computeRawOffsetSegments(const Polyline& input, double distance) {
  std::vector<RawOffsetSegment> segs;
  const std::vector<BulgeVertex>& v = input.vertices;
  std::size_t n = v.size();
  chargeReserve(segs, segmentCount(input));
  segs.reserve(segmentCount(input));
  auto add = [&](const BulgeVertex& s, const BulgeVertex& e, std::vector<RawOffsetSegment>& to) {
    if (samePosition(s, e)) return;  // no direction to move along
    if (isStraightSegment(s, e)) {
      to.push_back(offsetLineSegment(s, e, distance));
    } else {
      to.push_back(offsetArcSegment(s, e, distance));
    }
  };
  // The segments from vertex 1 on, moved in chunks side by side.
  std::vector<std::vector<RawOffsetSegment>> parts(lightChunkCount(n));
  if (parts.size() > 1) chargeMemory(std::uint64_t{n} * sizeof(RawOffsetSegment));
  forEachChunk(
      n > 1 ? n - 1 : 0,
      [&](std::size_t from, std::size_t to, std::size_t c) {
        std::vector<RawOffsetSegment>& out = parts.size() > 1 ? parts[c] : segs;
        if (&out != &segs) out.reserve(to - from);
        for (std::size_t i = from + 1; i < to + 1; ++i) add(v[i - 1], v[i], out);
      },
      parts.size());
  if (parts.size() > 1) appendChunks(parts, segs);
  if (input.closed && n >= 2) add(v[n - 1], v[0], segs);
  return segs;
}

Polyline buildRawOffsetPolyline(const Polyline& input, double distance, std::vector<MiterKite>* kites,
                                double miterLimit) {
  Polyline result;
  if (input.vertices.size() < 2) return result;
  std::vector<RawOffsetSegment> segs = computeRawOffsetSegments(input, distance);
  std::size_t m = segs.size();
  if (m == 0 || (m == 1 && segs[0].arcCollapsed)) return result;

  result.closed = input.closed;
  // About one vertex for each moved segment and one for each join: room for
  // both at once, as growing from one per segment would copy them all.
  chargeMemory(2 * std::uint64_t{input.vertices.size()} * sizeof(BulgeVertex));
  result.vertices.reserve(2 * input.vertices.size());
  bool negativeDistance = distance < 0;
  const double pointTol = pointTolerance();

  addVertex(result, segs[0].start);
  const double miterReach = miterLimit > 0.0 ? miterLimit * std::abs(distance) : 0.0;
  JoinOutput out{result, kites, miterReach};
  std::size_t k1 = 1;
  if (m >= 2) {
    joinSegments(segs[0], segs[1], negativeDistance, out);
    k1 = result.vertices.size();
  }
  joinAllSegments(segs, 2, negativeDistance, out);

  if (!input.closed || result.vertices.size() <= 1) {
    addOrReplaceVertex(result, segs[m - 1].end, pointTol);
  } else {
    // The closing join, from the last segment back to the first.
    Polyline tmp;
    tmp.vertices.push_back(result.vertices.back());
    JoinOutput closing{tmp, kites, miterReach};
    joinSegments(segs[m - 1], segs[0], negativeDistance, closing);
    result.vertices.back() = tmp.vertices[0];
    for (std::size_t i = 1; i < tmp.vertices.size(); ++i) addVertex(result, tmp.vertices[i]);
    // The last vertex stands for the first segment's start, which vertex 0
    // already represents.
    result.vertices.pop_back();
    if (k1 >= 2) moveFirstVertex(result, position(tmp.vertices.back()));
    if (result.vertices.size() >= 2 && nearlyEqual(result.vertices[0], result.vertices[1], pointTol)) {
      result.vertices.erase(result.vertices.begin());
    }
  }

  if (result.vertices.size() == 1) result.vertices.clear();
  return result;
}

}  // namespace polyarc
