// A static packed Hilbert R-tree over axis-aligned boxes, 16 children per
// node: built once with a known number of boxes, finished, then queried for
// the boxes that overlap a query box. Boxes live in one flat array of doubles
// next to one flat array of uint32 index values; queries use a caller-supplied
// stack and results list, so repeated queries allocate nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/polyline.h"

namespace polyarc {

inline constexpr std::uint32_t kNodeSize = 16;

struct SpatialIndex {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();
  std::uint32_t numItems = 0;
  std::uint32_t numLevels = 0;
  std::vector<std::uint32_t> levelBounds;  // end of each level in `boxes`, in doubles
  std::uint32_t numNodes = 0;
  std::vector<double> boxes;           // 4 per node: minX, minY, maxX, maxY
  std::vector<std::uint32_t> indices;  // item number, or 4 x first child's node number
  std::uint32_t pos = 0;               // doubles written to `boxes` so far
};

// An index announced for numItems boxes. 0 items gives an empty index that
// answers nothing; a count whose node array would not fit the uint32 fields
// raises std::length_error.
SpatialIndex makeSpatialIndex(std::uint32_t numItems);

// The levelBounds of an index over numItems items (empty for 0 items): entry k
// is 4 x the number of nodes in levels 0..k, each level holding the integer
// ceiling of a sixteenth of the one below, up to a single root. Raises
// std::length_error when 4 x the node count does not fit 32 bits.
std::vector<std::uint32_t> spatialIndexLevelBounds(std::uint32_t numItems);

// Appends the next item box (item numbers count the calls from 0). Boxes past
// the announced count are ignored.
void addBox(SpatialIndex& index, double minX, double minY, double maxX, double maxY);

// Sorts the items along the Hilbert curve (in groups of 16) and builds the
// parent levels; the index is read-only afterwards.
void finishIndex(SpatialIndex& index);

// True when the stored box at `boxes[p]` overlaps the query box. Boxes that
// only touch overlap; a box or query with a NaN coordinate overlaps nothing.
inline bool boxOverlaps(const double* box, double minX, double minY, double maxX, double maxY) {
  // One branch for the four tests: the first alone is taken at random.
  return (box[0] <= maxX) & (box[1] <= maxY) & (minX <= box[2]) & (minY <= box[3]);
}

// Appends to results (not cleared) every item whose box overlaps the query box
// (boxes that only touch overlap). stack is scratch space, cleared first.
void queryBox(const SpatialIndex& index, const BoundingBox& query, std::vector<std::uint32_t>& results,
              std::vector<std::uint32_t>& stack);

// The same traversal calling visitor(item) for each overlapping item; the
// visitor returns false to end the whole query at once. Children of a node are
// scanned in array order and subtrees explored last-in first-out, so the items
// of one group come in array order.
//
// visitBoxFrom visits only the items at positions firstPosition and later in
// the index's item order (the order of `indices` at the lowest level), and
// passes over whole subtrees that hold none of them: a self-join that takes
// each item's partners from the items after it does half the work of one
// that takes them all and drops those already paired.
template <class Visitor>
void visitBoxFrom(const SpatialIndex& index, const BoundingBox& query, std::uint32_t firstPosition,
                  std::vector<std::uint32_t>& stack, Visitor&& visitor) {
  // Locals, so that the visitor's writes cannot make the loop reload them.
  const double minX = query.minX;
  const double minY = query.minY;
  const double maxX = query.maxX;
  const double maxY = query.maxY;
  stack.clear();
  if (index.numNodes == 0) return;
  const double* boxes = index.boxes.data();
  const std::uint32_t* indices = index.indices.data();
  const std::uint32_t itemsEnd = 4 * index.numItems;
  std::uint32_t node = 4 * index.numNodes - 4;  // the root
  std::uint32_t level = index.numLevels - 1;
  for (;;) {
    std::uint32_t end = index.levelBounds[level];
    if (end - node > 4 * kNodeSize) end = node + 4 * kNodeSize;
    const bool itemGroup = node < itemsEnd;
    // A node of level l, k-th in its level, holds the items at positions
    // k 16^l to (k + 1) 16^l - 1; so the nodes of this group whose items all
    // come before firstPosition are a prefix of it.
    std::uint32_t p = node;
    if (firstPosition > 0) {
      if (itemGroup) {
        p = std::max(node, 4 * firstPosition);
      } else {
        const std::uint32_t levelStart = level == 0 ? 0 : index.levelBounds[level - 1];
        const std::uint64_t k = (node - levelStart) / 4;
        const std::uint64_t span = std::uint64_t{1} << (4 * level);
        const std::uint64_t skip = firstPosition / span;
        p = skip > k ? node + static_cast<std::uint32_t>(4 * std::min<std::uint64_t>(skip - k, kNodeSize)) : node;
      }
    }
    for (; p < end; p += 4) {
      if (!boxOverlaps(boxes + p, minX, minY, maxX, maxY)) continue;
      std::uint32_t v = indices[p / 4];
      if (itemGroup) {
        if (!visitor(v)) return;
      } else {
        stack.push_back(v);
        stack.push_back(level - 1);
      }
    }
    if (stack.size() < 2) return;
    level = stack.back();
    stack.pop_back();
    node = stack.back();
    stack.pop_back();
  }
}

template <class Visitor>
void visitBox(const SpatialIndex& index, const BoundingBox& query, std::vector<std::uint32_t>& stack,
              Visitor&& visitor) {
  visitBoxFrom(index, query, 0, stack, static_cast<Visitor&&>(visitor));
}

// Squared distance from (x, y) to the stored box at `boxes[p]`, 0 inside it.
inline double boxDistanceSquared(const double* box, double x, double y) {
  const double dx = x < box[0] ? box[0] - x : (x > box[2] ? x - box[2] : 0.0);
  const double dy = y < box[1] ? box[1] - y : (y > box[3] ? y - box[3] : 0.0);
  return dx * dx + dy * dy;
}

// Queries by distance from a point. visitNear calls visitor(item) for the
// items visitBox gives for the box of half-size radius about point, less
// those whose boxes lie farther than radius + slack from point: nodes are
// pruned by their Euclidean distance from the point, so a query beside a
// long run of boxes sees only those that come near the disc, not every one
// in the square round it. The visitor returns false to end the query.
//
// visitShrinking is the same query for a nearest-item search: boxes are taken
// nearest first, and the visitor returns the radius to go on with (a larger
// one is ignored; a negative one ends the query), by which nodes are then
// pruned. visitNear takes the boxes of a group in array order: cheaper where
// the query must see every box near the point anyway, to find that none of
// their items comes near.
//
// visitShrinkingIn and visitNearIn are the same queries passing over, as
// well, the boxes that miss the box clip: for a caller that knows every item
// near the point to lie in it (the items that miss it must be ones its
// visitor would pass over unchanged).
template <bool nearestFirst, class Visitor>
void visitNearImpl(const SpatialIndex& index, Point2 point, double radius, double slack, const BoundingBox& clip,
                   std::vector<std::uint32_t>& stack, Visitor&& visitor) {
  const double x = point.x;
  const double y = point.y;
  double minX = std::max(x - radius, clip.minX);
  double minY = std::max(y - radius, clip.minY);
  double maxX = std::min(x + radius, clip.maxX);
  double maxY = std::min(y + radius, clip.maxY);
  double reach = radius + slack;
  double reach2 = reach * reach;
  stack.clear();
  if (index.numNodes == 0 || !(radius >= 0.0)) return;
  const double* boxes = index.boxes.data();
  const std::uint32_t* indices = index.indices.data();
  const std::uint32_t itemsEnd = 4 * index.numItems;
  std::uint32_t node = 4 * index.numNodes - 4;  // the root
  std::uint32_t level = index.numLevels - 1;
  for (;;) {
    std::uint32_t end = index.levelBounds[level];
    if (end - node > 4 * kNodeSize) end = node + 4 * kNodeSize;
    const bool itemGroup = node < itemsEnd;
    // The group's boxes within reach, nearest first: items are visited in
    // that order, and child nodes pushed so that the nearest comes off the
    // stack first, so the radius shrinks early.
    double near[kNodeSize];
    std::uint32_t value[kNodeSize];
    std::uint32_t count = 0;
    for (std::uint32_t p = node; p < end; p += 4) {
      if (!boxOverlaps(boxes + p, minX, minY, maxX, maxY)) continue;
      const double d2 = boxDistanceSquared(boxes + p, x, y);
      if (d2 > reach2) continue;
      std::uint32_t k = count++;
      if constexpr (nearestFirst) {
        for (; k > 0 && near[k - 1] > d2; --k) {
          near[k] = near[k - 1];
          value[k] = value[k - 1];
        }
      }
      near[k] = d2;
      value[k] = indices[p / 4];
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      if (itemGroup) {
        if (near[k] > reach2) continue;  // beyond a radius that shrank meanwhile
        const std::uint32_t v = value[k];
        const double next = visitor(v);
        if (!(next >= 0.0)) return;
        if (next < radius) {
          radius = next;
          minX = std::max(x - radius, clip.minX);
          minY = std::max(y - radius, clip.minY);
          maxX = std::min(x + radius, clip.maxX);
          maxY = std::min(y + radius, clip.maxY);
          reach = radius + slack;
          reach2 = reach * reach;
        }
      } else {
        // Pushed in reverse, so that the first of the group comes off first.
        const std::uint32_t j = count - 1 - k;
        stack.push_back(value[j]);
        stack.push_back(level - 1);
      }
    }
    if (stack.size() < 2) return;
    level = stack.back();
    stack.pop_back();
    node = stack.back();
    stack.pop_back();
  }
}

inline constexpr BoundingBox kEverywhere{
    -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};

template <class Visitor>
void visitShrinking(const SpatialIndex& index, Point2 point, double radius, double slack,
                    std::vector<std::uint32_t>& stack, Visitor&& visitor) {
  visitNearImpl<true>(index, point, radius, slack, kEverywhere, stack, static_cast<Visitor&&>(visitor));
}

template <class Visitor>
void visitShrinkingIn(const SpatialIndex& index, Point2 point, double radius, double slack, const BoundingBox& clip,
                      std::vector<std::uint32_t>& stack, Visitor&& visitor) {
  visitNearImpl<true>(index, point, radius, slack, clip, stack, static_cast<Visitor&&>(visitor));
}

template <class Visitor>
void visitNear(const SpatialIndex& index, Point2 point, double radius, double slack, std::vector<std::uint32_t>& stack,
               Visitor&& visitor) {
  visitNearImpl<false>(index, point, radius, slack, kEverywhere, stack,
                       [&](std::uint32_t item) { return visitor(item) ? radius : -1.0; });
}

template <class Visitor>
void visitNearIn(const SpatialIndex& index, Point2 point, double radius, double slack, const BoundingBox& clip,
                 std::vector<std::uint32_t>& stack, Visitor&& visitor) {
  visitNearImpl<false>(index, point, radius, slack, clip, stack,
                       [&](std::uint32_t item) { return visitor(item) ? radius : -1.0; });
}

// Distance along the Hilbert curve of the cell (x, y) of the 65536 x 65536
// grid (coordinates are taken modulo 65536). The curve starts at (0, 0), runs
// through the lower-left, upper-left, upper-right and lower-right quadrants and
// ends at (65535, 0).
std::uint32_t hilbertIndex(std::uint32_t x, std::uint32_t y);

// Partial quicksort of items left..right (inclusive) by their Hilbert values,
// moving each item's box and index value along; it stops once both ends fall
// into one group of 16, so the order within a group is what partitioning left.
// A range that takes more than 2 log2 of its size in partitions (an order
// built against the middle pivot) is sorted by a stable radix sort instead,
// so the time is O(n log n) for every input order.
void sortByHilbert(std::vector<std::uint32_t>& values, SpatialIndex& index, std::uint32_t left, std::uint32_t right);

// Item i is segment i of the polyline (for a closed one the last item is the
// closing segment), boxed exactly by segmentBounds.
SpatialIndex buildSegmentIndex(const Polyline& polyline);

// The same boxes in the polyline's own order, not sorted along the curve:
// consecutive segments share a vertex, so each run of them is one compact
// chain, and the build skips the sort. Queries find the same items, in
// another order: only for callers whose answers do not depend on that order
// (a nearest distance, a sum of crossings).
SpatialIndex buildSegmentIndexInOrder(const Polyline& polyline);

}  // namespace polyarc
