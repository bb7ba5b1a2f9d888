// Offsetting a region loop by loop and uniting the moved loops by winding;
// pockets as successive inward offsets with the nesting of their rings.
#include "region/region_offset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "combine/combine.h"
#include "geometry/measures.h"
#include "geometry/segment.h"
#include "geometry/spatial_index.h"
#include "offset/offset.h"
#include "region/region.h"

namespace polyarc::regions {

namespace {

// Appends the closed loops of loop moved by distance to its right, after
// turning it to run counter-clockwise (a boundary) or clockwise (a hole).
void appendMovedLoop(Polyline loop, bool hole, double distance, double miterLimit, PolylineList& out) {
  const double area = signedArea(loop);
  if (area == 0.0) return;
  if ((area < 0.0) != hole) reverseDirection(loop);
  for (Polyline& moved : offsetPolyline(loop, -distance, OffsetEngineOptions{false, miterLimit})) {
    // A closed input gives closed loops; anything else carries no material.
    if (moved.closed && moved.vertices.size() >= 2) out.push_back(std::move(moved));
  }
}

BoundingBox loopBounds(const Polyline& loop) {
  BoundingBox box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  const std::size_t n = loop.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const BoundingBox s = segmentBounds(loop.vertices[i], loop.vertices[(i + 1) % n]);
    box.minX = std::min(box.minX, s.minX);
    box.minY = std::min(box.minY, s.minY);
    box.maxX = std::max(box.maxX, s.maxX);
    box.maxY = std::max(box.maxY, s.maxY);
  }
  return box;
}

// The parts of one pocket level, for finding which part holds a point of the
// next level: an index over the boundaries' boxes, their areas, and the index
// of each boundary's ring.
struct LevelParts {
  const Region* region = nullptr;
  SpatialIndex index;
  std::vector<double> areas;
  std::vector<std::size_t> boundaryRing;
};

LevelParts makeLevelParts(const Region& region, std::size_t firstRing) {
  LevelParts level;
  level.region = &region;
  level.index = makeSpatialIndex(static_cast<std::uint32_t>(region.parts.size()));
  std::size_t ring = firstRing;
  for (const RegionPart& part : region.parts) {
    const BoundingBox box = loopBounds(part.boundary);
    addBox(level.index, box.minX, box.minY, box.maxX, box.maxY);
    level.areas.push_back(std::abs(signedArea(part.boundary)));
    level.boundaryRing.push_back(ring);
    ring += 1 + part.holes.size();
  }
  finishIndex(level.index);
  return level;
}

// The ring of the boundary of the part that holds p: parts do not overlap,
// so it is the smallest boundary around p (a boundary around p whose hole
// also holds p has a smaller part inside that hole which holds p).
std::optional<std::size_t> holdingRing(const LevelParts& level, Point2 p, std::vector<std::uint32_t>& stack) {
  std::optional<std::size_t> best;
  double bestArea = 0.0;
  visitBox(level.index, boxAround(p, 0.0), stack, [&](std::uint32_t i) {
    if (windingNumber(level.region->parts[i].boundary, p) != 0 && (!best || level.areas[i] < bestArea)) {
      best = i;
      bestArea = level.areas[i];
    }
    return true;
  });
  if (!best) return std::nullopt;
  return level.boundaryRing[*best];
}

}  // namespace

Region offsetRegion(const Region& region, double distance, double miterLimit) {
  if (distance == 0.0) return region;
  PolylineList moved;
  for (const RegionPart& part : region.parts) {
    appendMovedLoop(part.boundary, false, distance, miterLimit, moved);
    for (const Polyline& hole : part.holes) appendMovedLoop(hole, true, distance, miterLimit, moved);
  }
  if (moved.empty()) return Region{};
  return regionFromOrientedLoops(moved);
}

double pocketLevelBound(const Region& region, double firstDistance, double step) {
  BoundingBox all{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const RegionPart& part : region.parts) {
    const BoundingBox box = loopBounds(part.boundary);
    all.minX = std::min(all.minX, box.minX);
    all.minY = std::min(all.minY, box.minY);
    all.maxX = std::max(all.maxX, box.maxX);
    all.maxY = std::max(all.maxY, box.maxY);
  }
  if (region.parts.empty()) return 0.0;
  const double halfSide = 0.5 * std::min(all.maxX - all.minX, all.maxY - all.minY);
  // Level k lies at firstDistance + k * step; one past halfSide is empty.
  return std::max(0.0, std::floor((halfSide - firstDistance) / step) + 1.0);
}

std::vector<PocketRing> pocketRings(const Region& region, double firstDistance, double step, double miterLimit,
                                    std::size_t maxLevels) {
  std::vector<PocketRing> rings;
  Region previous;
  LevelParts previousParts;
  std::vector<std::uint32_t> stack;
  for (std::size_t k = 0; k < maxLevels; ++k) {
    const double distance = firstDistance + static_cast<double>(k) * step;
    Region level = offsetRegion(region, -distance, miterLimit);
    if (level.parts.empty()) break;
    const std::size_t firstRing = rings.size();
    for (const RegionPart& part : level.parts) {
      std::optional<std::size_t> parent;
      if (k > 0) {
        const BulgeVertex& v = part.boundary.vertices[0];
        parent = holdingRing(previousParts, Point2{v.x, v.y}, stack);
      }
      rings.push_back(PocketRing{part.boundary, distance, parent, false});
      for (const Polyline& hole : part.holes) rings.push_back(PocketRing{hole, distance, parent, true});
    }
    previous = std::move(level);
    previousParts = makeLevelParts(previous, firstRing);
  }
  return rings;
}

}  // namespace polyarc::regions
