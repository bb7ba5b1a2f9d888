// Conversion at the C boundary: the caller's flat vertex arrays into
// polylines, result lists back into freshly allocated flat arrays, with the
// overflow-checked size arithmetic and the one allocator behind both kinds of
// output array. The engines never see a raw array.
#pragma once

#include <cstddef>

#include "geometry/polyline.h"

namespace polyarc {

// The count vertices (x, y, bulge each) of the caller's array as a polyline.
// Closed when tolerance > the distance between the first and the last vertex
// (strict; a tolerance <= 0 or NaN never closes); a closed polyline drops the
// last vertex, whose bulge is ignored. A count below 2, a negative count or a
// null array give an empty open polyline. Nothing else is checked.
Polyline polylineFromArray(const double* vertices, int count, double tolerance);

// Writes list into two new arrays and stores them in the caller's variables:
// one int per polyline (its vertex count, plus 1 when closed) and three
// doubles per written vertex, a closed polyline followed by a copy of its
// first vertex. Returns the number of polylines. Either both arrays are stored
// or, when a size does not fit or an allocation fails, the exception
// propagates and both variables hold null.
int polylineListToArrays(const PolylineList& list, int** vertexCounts, double** coordinates);

// Vertices written for p: its vertex count, plus 1 for the repeated first
// vertex of a closed polyline (a closed polyline without vertices writes none).
std::size_t writtenVertexCount(const Polyline& p);

// True when every coordinate and bulge in list is finite.
bool allFinite(const PolylineList& list);

// count * elementSize; std::length_error when it does not fit size_t.
std::size_t arrayBytes(std::size_t count, std::size_t elementSize);
// total + n; std::length_error when it does not fit size_t.
std::size_t addCount(std::size_t total, std::size_t n);
// n as a 32-bit count; std::length_error above INT_MAX.
int toIntCount(std::size_t n);

// Untyped storage for either kind of output array, so that one release fits
// both: FREE_offset_data cannot know which kind it is handed. Never null,
// at least one byte; throws std::bad_alloc.
void* allocateArray(std::size_t bytes);
// Releases what allocateArray returned; null does nothing.
void releaseArray(void* array) noexcept;

// The combine mode of a COMBINE operation code (POLYARC_DIFFERENCE,
// POLYARC_INTERSECTION, POLYARC_XOR; anything else is union).
CombineMode combineModeForOperation(int operation);

}  // namespace polyarc
