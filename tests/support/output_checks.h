// The rules every result list from the C exports obeys, in one place for the
// fuzz targets (which abort on a violation) and the regression tests (which
// report it): counts that fit, enough vertices per polyline, only finite
// values, and closed loops that end on an exact copy of their first vertex.
#pragma once

#include <cmath>
#include <cstddef>

namespace polyarc::test {

// Fewest vertices written for one result polyline: a loop from COMBINE is at
// least a two-vertex loop plus its repeated first vertex, an offset polyline
// at least two vertices.
inline int fewestWrittenVertices(bool closedLoops) { return closedLoops ? 3 : 2; }

// Null when the list is well-formed, otherwise what is wrong with it. The
// arrays may be null only when polylineCount is 0; closedLoops asks for the
// rules of COMBINE's lists.
inline const char* resultListProblem(int polylineCount, const int* counts, const double* coordinates,
                                     bool closedLoops) {
  if (polylineCount < 0) return "negative polyline count";
  if (polylineCount == 0) return nullptr;
  if (counts == nullptr || coordinates == nullptr) return "result list with a null array";
  const double* vertex = coordinates;
  for (int i = 0; i < polylineCount; ++i) {
    const int written = counts[i];
    if (written < fewestWrittenVertices(closedLoops)) return "result polyline with too few written vertices";
    const std::size_t values = 3 * static_cast<std::size_t>(written);
    for (std::size_t k = 0; k < values; ++k) {
      if (!std::isfinite(vertex[k])) return "non-finite value in a result";
    }
    const double* last = vertex + values - 3;
    if (closedLoops && !(last[0] == vertex[0] && last[1] == vertex[1] && last[2] == vertex[2])) {
      return "closed loop does not end on a copy of its first vertex";
    }
    vertex += values;
  }
  return nullptr;
}

}  // namespace polyarc::test
