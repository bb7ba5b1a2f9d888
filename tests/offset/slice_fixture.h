// Offset slices for the slicing and stitching tests: an open piece between
// two nodes, from its vertex list.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "../support/shapes.h"
#include "offset/slicing.h"

namespace polyarc::test {

inline OffsetSlice sliceBetween(std::uint32_t from, std::uint32_t to, std::vector<BulgeVertex> v) {
  OffsetSlice s;
  s.startIndex = 0;
  s.startNode = from;
  s.endNode = to;
  s.polyline = makePolyline(false, std::move(v));
  return s;
}

}  // namespace polyarc::test
