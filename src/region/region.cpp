// Regions from the loops the combine engine's loop-set pass returns: loops
// with the covered side on their left are sorted into boundaries
// (counter-clockwise) and holes (clockwise), every hole goes to the smallest
// boundary around it, and every loop is rotated to its canonical start and
// sorted, so the value does not depend on how the engine met the loops.
#include "region/region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "combine/combine.h"
#include "combine/loop_sets.h"
#include "geometry/measures.h"
#include "geometry/segment.h"
#include "geometry/spatial_index.h"

namespace polyarc {

double Region::area() const {
  double total = 0.0;
  for (const RegionPart& part : parts) {
    total += signedArea(part.boundary);
    for (const Polyline& hole : part.holes) total += signedArea(hole);
  }
  return total;
}

PolylineList Region::loops() const {
  PolylineList out;
  for (const RegionPart& part : parts) {
    out.push_back(part.boundary);
    out.insert(out.end(), part.holes.begin(), part.holes.end());
  }
  return out;
}

namespace regions {

namespace {

// A point of the hole away from its vertices: the middle of its longest
// segment, where a hole that touches its boundary at a point does not.
Point2 pointOfHole(const Polyline& hole) {
  const std::size_t n = hole.vertices.size();
  std::size_t best = 0;
  double longest = -1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = distanceSquared(position(hole.vertices[i]), position(segmentEnd(hole, i)));
    if (d > longest) {
      longest = d;
      best = i;
    }
  }
  return segmentMidpoint(hole.vertices[best], segmentEnd(hole, best));
}

// Boundaries with their holes: each hole goes to the boundary of smallest
// area around a point of it.
Region assembleRegion(PolylineList loops) {
  PolylineList boundaries;
  PolylineList holes;
  for (Polyline& loop : loops) {
    if (loop.vertices.size() < 2) continue;
    loop.closed = true;
    const double area = signedArea(loop);
    if (area > 0.0) {
      boundaries.push_back(std::move(loop));
    } else if (area < 0.0) {
      holes.push_back(std::move(loop));
    }
  }
  for (Polyline& loop : boundaries) rotateToCanonicalStart(loop);
  for (Polyline& loop : holes) rotateToCanonicalStart(loop);
  std::sort(boundaries.begin(), boundaries.end(), canonicalBefore);
  std::sort(holes.begin(), holes.end(), canonicalBefore);

  Region region;
  region.parts.resize(boundaries.size());
  const auto count = static_cast<std::uint32_t>(boundaries.size());
  std::vector<double> areas(count);
  std::vector<SpatialIndex> indexes(count);
  SpatialIndex boxes = makeSpatialIndex(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    areas[k] = signedArea(boundaries[k]);
    indexes[k] = buildSegmentIndex(boundaries[k]);
    addBox(boxes, indexes[k].minX, indexes[k].minY, indexes[k].maxX, indexes[k].maxY);
  }
  finishIndex(boxes);
  std::vector<std::uint32_t> candidates;
  std::vector<std::uint32_t> hits;
  std::vector<std::uint32_t> stack;
  for (Polyline& hole : holes) {
    const Point2 p = pointOfHole(hole);
    candidates.clear();
    queryBox(boxes, BoundingBox{p.x, p.y, p.x, p.y}, candidates, stack);
    // Smallest first: the first boundary around the point is the hole's.
    std::sort(candidates.begin(), candidates.end(),
              [&](std::uint32_t x, std::uint32_t y) { return areas[x] != areas[y] ? areas[x] < areas[y] : x < y; });
    std::uint32_t parent = count;
    for (std::uint32_t k : candidates) {
      if (windingThroughIndex(boundaries[k], indexes[k], p, hits, stack) != 0) {
        parent = k;
        break;
      }
    }
    // A hole around no boundary (rounding at a point on one) joins the
    // smallest boundary whose box holds it, else it is dropped.
    if (parent == count && !candidates.empty()) parent = candidates.front();
    if (parent < count) region.parts[parent].holes.push_back(std::move(hole));
  }
  for (std::uint32_t k = 0; k < count; ++k) region.parts[k].boundary = std::move(boundaries[k]);
  return region;
}

const PolylineList kNoLoops;

}  // namespace

Region makeRegion(const PolylineList& loops) {
  return assembleRegion(
      combineLoopSets(LoopSet{loops, FillRule::EvenOdd}, LoopSet{kNoLoops, FillRule::EvenOdd}, CombineMode::Union)
          .loops);
}

Region combineRegions(const Region& a, const Region& b, CombineMode mode) {
  const PolylineList loopsA = a.loops();
  const PolylineList loopsB = b.loops();
  return assembleRegion(
      combineLoopSets(LoopSet{loopsA, FillRule::EvenOdd}, LoopSet{loopsB, FillRule::EvenOdd}, mode).loops);
}

Region unionAll(const PolylineList& loops) {
  return assembleRegion(
      combineLoopSets(LoopSet{loops, FillRule::NonZero}, LoopSet{kNoLoops, FillRule::NonZero}, CombineMode::Union)
          .loops);
}

Region regionFromOrientedLoops(const PolylineList& loops) {
  return assembleRegion(
      combineLoopSets(LoopSet{loops, FillRule::Positive}, LoopSet{kNoLoops, FillRule::Positive}, CombineMode::Union)
          .loops);
}

}  // namespace regions
}  // namespace polyarc
