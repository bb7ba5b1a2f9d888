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
#include "geometry/memory_budget.h"
#include "geometry/parallel.h"
#include "geometry/segment.h"
#include "geometry/spatial_index.h"
#include "offset/offset.h"
#include "region/region.h"

namespace polyarc::regions {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Appends the closed loops of loop moved by distance to its right, after
// turning it to run counter-clockwise (a boundary) or clockwise (a hole); at
// distance 0 the turned loop itself.
void appendMovedLoop(Polyline loop, bool hole, double distance, double miterLimit, PolylineList& out) {
  const double area = signedArea(loop);
  if (area == 0.0) return;
  if ((area < 0.0) != hole) reverseDirection(loop);
  if (distance == 0.0) {
    out.push_back(std::move(loop));
    return;
  }
  // The offset's working arrays are gone once it returns.
  const MemoryScope offsetRun;
  for (Polyline& moved : offsetPolyline(loop, -distance, OffsetEngineOptions{false, miterLimit})) {
    // A closed input gives closed loops; anything else carries no material.
    if (moved.closed && moved.vertices.size() >= 2) out.push_back(std::move(moved));
  }
}

BoundingBox loopBounds(const Polyline& loop) {
  BoundingBox box{kInfinity, kInfinity, -kInfinity, -kInfinity};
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
// next level: an index over the segments of every loop, the part of each,
// and the index of each part's boundary ring.
struct LevelParts {
  const Region* region = nullptr;
  SpatialIndex index;
  std::vector<const Polyline*> itemLoop;   // the loop of each indexed segment
  std::vector<std::uint32_t> itemSegment;  // its segment in that loop
  std::vector<std::uint32_t> itemPart;     // the part the loop belongs to
  std::vector<std::size_t> boundaryRing;
  BoundingBox bounds{kInfinity, kInfinity, -kInfinity, -kInfinity};
};

// Scratch space of one lookup, so that lookups can run side by side.
struct LookupScratch {
  std::vector<std::uint32_t> hits;
  std::vector<std::uint32_t> stack;
};

void fillLevelParts(LevelParts& level, const Region& region, std::size_t firstRing) {
  level.region = &region;
  level.itemLoop.clear();
  level.itemSegment.clear();
  level.itemPart.clear();
  level.boundaryRing.clear();
  level.bounds = BoundingBox{kInfinity, kInfinity, -kInfinity, -kInfinity};
  std::size_t segments = 0;
  for (const Polyline& loop : region.loops()) segments += loop.vertices.size();
  level.index = makeSpatialIndex(static_cast<std::uint32_t>(segments));
  const auto add = [&](const Polyline& loop, std::uint32_t part) {
    for (std::size_t i = 0; i < loop.vertices.size(); ++i) {
      const BoundingBox box = segmentBounds(loop.vertices[i], segmentEnd(loop, i));
      addBox(level.index, box.minX, box.minY, box.maxX, box.maxY);
      level.bounds = BoundingBox{std::min(level.bounds.minX, box.minX), std::min(level.bounds.minY, box.minY),
                                 std::max(level.bounds.maxX, box.maxX), std::max(level.bounds.maxY, box.maxY)};
      level.itemLoop.push_back(&loop);
      level.itemSegment.push_back(static_cast<std::uint32_t>(i));
      level.itemPart.push_back(part);
    }
  };
  std::size_t ring = firstRing;
  for (std::size_t k = 0; k < region.parts.size(); ++k) {
    const RegionPart& part = region.parts[k];
    add(part.boundary, static_cast<std::uint32_t>(k));
    for (const Polyline& hole : part.holes) add(hole, static_cast<std::uint32_t>(k));
    level.boundaryRing.push_back(ring);
    ring += 1 + part.holes.size();
  }
  finishIndex(level.index);
}

// The ring of the boundary of the part that holds p, a point inside the
// level's material about reach from its loops: the loop nearest to p is one
// of that part's (the way from p to any other part's loop crosses a loop of
// its own part first). The search looks within reach and doubles it until a
// loop lies within it, so it stays among the segments near p.
std::optional<std::size_t> holdingRing(const LevelParts& level, Point2 p, double reach, LookupScratch& scratch) {
  // Past this every loop lies within r of p.
  const Point2 centre{0.5 * (level.bounds.minX + level.bounds.maxX), 0.5 * (level.bounds.minY + level.bounds.maxY)};
  const double farthest =
      pointDistance(p, centre) + pointDistance(centre, Point2{level.bounds.maxX, level.bounds.maxY});
  for (double r = reach; r <= 2.0 * farthest; r *= 2.0) {
    scratch.hits.clear();
    queryBox(level.index, boxAround(p, r), scratch.hits, scratch.stack);
    double nearest = kInfinity;
    std::optional<std::uint32_t> part;
    for (std::uint32_t item : scratch.hits) {
      const Polyline& loop = *level.itemLoop[item];
      const std::size_t i = level.itemSegment[item];
      const double d2 = distanceSquared(closestPointOnSegment(loop.vertices[i], segmentEnd(loop, i), p), p);
      if (d2 < nearest || (d2 == nearest && part && level.itemPart[item] < *part)) {
        nearest = d2;
        part = level.itemPart[item];
      }
    }
    if (part && nearest <= r * r) return level.boundaryRing[*part];
    if (!(r > 0.0)) break;
  }
  return std::nullopt;
}

}  // namespace

Region offsetRegion(const Region& region, double distance, double miterLimit) {
  // Every loop moves on its own (into its own slot, so the threads change
  // nothing in the result), then one pass unites them.
  std::vector<std::pair<const Polyline*, bool>> loops;
  for (const RegionPart& part : region.parts) {
    loops.emplace_back(&part.boundary, false);
    for (const Polyline& hole : part.holes) loops.emplace_back(&hole, true);
  }
  std::vector<PolylineList> movedLoops(loops.size());
  parallelFor(loops.size(), [&](std::size_t i) {
    appendMovedLoop(*loops[i].first, loops[i].second, distance, miterLimit, movedLoops[i]);
  });
  PolylineList moved;
  for (PolylineList& m : movedLoops) {
    for (Polyline& p : m) moved.push_back(std::move(p));
  }
  if (moved.empty()) return Region{};
  return regionFromOrientedLoops(moved);
}

double pocketLevelBound(const Region& region, double firstDistance, double step) {
  BoundingBox all{kInfinity, kInfinity, -kInfinity, -kInfinity};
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
  // Every level is an offset of the region itself, so the levels of a batch
  // are worked out at once; a batch ends where one comes out empty. A batch
  // holds one level per thread (one level when single-threaded, so nothing
  // is computed past the last ring).
  const std::size_t batch = std::max<std::size_t>(1, workerThreads());
  std::vector<Region> levels;
  for (std::size_t first = 0; first < maxLevels; first += batch) {
    levels.assign(std::min(batch, maxLevels - first), Region{});
    parallelFor(levels.size(), [&](std::size_t i) {
      const double distance = firstDistance + static_cast<double>(first + i) * step;
      // Each level's working arrays are gone before the next one is made.
      const MemoryScope levelRun;
      levels[i] = offsetRegion(region, -distance, miterLimit);
    });
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const std::size_t k = first + i;
      Region& level = levels[i];
      if (level.parts.empty()) return rings;
      const double distance = firstDistance + static_cast<double>(k) * step;
      const std::size_t firstRing = rings.size();
      // The parent of each part, looked up side by side.
      std::vector<std::optional<std::size_t>> parents(level.parts.size());
      if (k > 0) {
        std::vector<LookupScratch> scratch(std::min<std::size_t>(workerThreads(), level.parts.size()));
        const std::size_t chunk = (level.parts.size() + scratch.size() - 1) / scratch.size();
        parallelFor(scratch.size(), [&](std::size_t t) {
          const std::size_t end = std::min(level.parts.size(), (t + 1) * chunk);
          for (std::size_t j = t * chunk; j < end; ++j) {
            const BulgeVertex& v = level.parts[j].boundary.vertices[0];
            parents[j] = holdingRing(previousParts, Point2{v.x, v.y}, 1.5 * step, scratch[t]);
          }
        });
      }
      for (std::size_t j = 0; j < level.parts.size(); ++j) {
        RegionPart& part = level.parts[j];
        rings.push_back(PocketRing{part.boundary, distance, parents[j], false});
        for (const Polyline& hole : part.holes) rings.push_back(PocketRing{hole, distance, parents[j], true});
      }
      previous = std::move(level);
      fillLevelParts(previousParts, previous, firstRing);
    }
  }
  return rings;
}

}  // namespace polyarc::regions
