// A static packed Hilbert R-tree over axis-aligned boxes, 16 children per
// node: built once with a known number of boxes, finished, then queried for
// the boxes that overlap a query box. Boxes live in one flat array of doubles
// next to one flat array of uint32 index values; queries use a caller-supplied
// stack and results list, so repeated queries allocate nothing.
#pragma once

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
  std::vector<double> boxes;            // 4 per node: minX, minY, maxX, maxY
  std::vector<std::uint32_t> indices;   // item number, or 4 x first child's node number
  std::uint32_t pos = 0;                // doubles written to `boxes` so far
};

// An index announced for numItems boxes. 0 items gives an empty index that
// answers nothing; a count whose node array would not fit the uint32 fields
// raises std::length_error.
SpatialIndex makeSpatialIndex(std::uint32_t numItems);
void addBox(SpatialIndex& index, double minX, double minY, double maxX, double maxY);
void finishIndex(SpatialIndex& index);

// Appends to results (not cleared) every item whose box overlaps the query box
// (boxes that only touch overlap). stack is scratch space, cleared first.
void queryBox(const SpatialIndex& index, double minX, double minY, double maxX, double maxY,
              std::vector<std::uint32_t>& results, std::vector<std::uint32_t>& stack);

// The same traversal calling visitor(item) for each overlapping item; the
// visitor returns false to end the whole query at once.
template <class Visitor>
void visitBox(const SpatialIndex& index, double minX, double minY, double maxX, double maxY,
              std::vector<std::uint32_t>& stack, Visitor&& visitor);

std::uint32_t hilbertIndex(std::uint32_t x, std::uint32_t y);

// Item i is segment i of the polyline (for a closed one the last item is the
// closing segment), boxed exactly by segmentBounds.
SpatialIndex buildSegmentIndex(const Polyline& polyline);

}  // namespace polyarc
