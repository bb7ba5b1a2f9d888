// Conversion between the caller's flat arrays and polylines, and the output
// array allocator.
#include "api/conversion.h"

#include <polyarc/polyarc.h>

#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>

namespace polyarc {

// Turns flat (x, y, bulge) arrays into polylines and result lists back into arrays. The two
// directions mirror each other: reading drops a repeated last vertex and records it as the closed
// flag, and writing turns the flag back into a copy of the first vertex. The size helpers throw
// instead of wrapping around, so callers at the C boundary have to run the conversion where
// exceptions are caught.
Polyline polylineFromArray(const double* vertices, int count, double tolerance) {
  Polyline polyline;
  if (vertices == nullptr || count < 2) return polyline;
  const std::size_t n = static_cast<std::size_t>(count);
  // The early return guarantees n >= 2, so n - 1 cannot wrap. The index is computed in size_t,
  // which keeps a large count from overflowing int; for 4 vertices the last one starts at element
  // 9.
  const double* last = vertices + 3 * (n - 1);
  // hypot: no spurious overflow or underflow of the squared differences.
  const double gap = std::hypot(last[0] - vertices[0], last[1] - vertices[1]);
  polyline.closed = tolerance > gap;
  // Two coincident vertices within the tolerance leave a closed polyline with a single vertex,
  // which the exports then reject for having fewer than 2.
  const std::size_t kept = polyline.closed ? n - 1 : n;
  polyline.vertices.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) {
    const double* v = vertices + 3 * i;
    polyline.vertices.push_back(BulgeVertex{v[0], v[1], v[2]});
  }
  return polyline;
}

std::size_t writtenVertexCount(const Polyline& p) {
  const std::size_t n = p.vertices.size();
  return p.closed && n > 0 ? n + 1 : n;
}

bool allFinite(const PolylineList& list) {
  for (const Polyline& p : list) {
    if (!allFinite(p)) return false;
  }
  return true;
}

std::size_t arrayBytes(std::size_t count, std::size_t elementSize) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, elementSize, &bytes)) throw std::length_error("polyarc: array size overflows");
  return bytes;
}

std::size_t addCount(std::size_t total, std::size_t n) {
  std::size_t sum = 0;
  if (__builtin_add_overflow(total, n, &sum)) throw std::length_error("polyarc: vertex total overflows");
  return sum;
}

int toIntCount(std::size_t n) {
  if (n > static_cast<std::size_t>(INT_MAX)) throw std::length_error("polyarc: count exceeds the 32-bit range");
  return static_cast<int>(n);
}

void* allocateArray(std::size_t bytes) { return ::operator new[](bytes == 0 ? 1 : bytes); }

void releaseArray(void* array) noexcept { ::operator delete[](array); }

int polylineListToArrays(const PolylineList& list, int** vertexCounts, double** coordinates) {
  *vertexCounts = nullptr;
  *coordinates = nullptr;

  // Every size is checked before anything is allocated.
  const int polylineCount = toIntCount(list.size());
  std::size_t total = 0;
  for (const Polyline& p : list) {
    const std::size_t written = writtenVertexCount(p);
    // Called for its range check alone; the plain cast to int in the fill loop relies on it.
    toIntCount(written);
    total = addCount(total, written);
  }
  const std::size_t countBytes = arrayBytes(list.size(), sizeof(int));
  // A closed triangle counts 4 written vertices, so with 8-byte doubles it needs 4 * 24 = 96
  // bytes.
  const std::size_t coordinateBytes = arrayBytes(total, 3 * sizeof(double));

  void* countStorage = allocateArray(countBytes);
  void* coordinateStorage = nullptr;
  try {
    coordinateStorage = allocateArray(coordinateBytes);
  } catch (...) {
    // The caller's variables still hold null here, so nobody else could release the count array if
    // the second allocation fails.
    releaseArray(countStorage);
    throw;
  }

  int* counts = static_cast<int*>(countStorage);
  double* out = static_cast<double*>(coordinateStorage);
  for (const Polyline& p : list) {
    *counts++ = static_cast<int>(writtenVertexCount(p));
    for (const BulgeVertex& v : p.vertices) {
      *out++ = v.x;
      *out++ = v.y;
      *out++ = v.bulge;
    }
    if (p.closed && !p.vertices.empty()) {
      const BulgeVertex& first = p.vertices.front();
      *out++ = first.x;
      *out++ = first.y;
      *out++ = first.bulge;
    }
  }
  *vertexCounts = static_cast<int*>(countStorage);
  *coordinates = static_cast<double*>(coordinateStorage);
  return polylineCount;
}

CombineMode combineModeForOperation(int operation) {
  switch (operation) {
    case POLYARC_DIFFERENCE:
      return CombineMode::Difference;
    case POLYARC_INTERSECTION:
      return CombineMode::Intersection;
    case POLYARC_XOR:
      return CombineMode::Xor;
    default:
      return CombineMode::Union;
  }
}

}  // namespace polyarc
