// The vertices of one piece of a cut boundary, viewed inside the one flat
// array that holds every piece of its boundary, so that cutting makes one
// allocation per boundary rather than one per piece.
#pragma once

#include <cstddef>

#include "geometry/polyline.h"

namespace polyarc {

// An open path, from data[0] to data[size - 1]; the array it views outlives
// it and is not moved while it is read.
struct PiecePath {
  BulgeVertex* data = nullptr;
  std::size_t size = 0;

  BulgeVertex* begin() const { return data; }
  BulgeVertex* end() const { return data + size; }
  BulgeVertex& operator[](std::size_t i) const { return data[i]; }
  BulgeVertex& front() const { return data[0]; }
  BulgeVertex& back() const { return data[size - 1]; }
};

}  // namespace polyarc
