// The three C exports: offset, COMBINE and FREE_offset_data. Each working
// call converts its input, applies its settings only once the input is
// accepted, runs one engine, restores the default settings, rejects a result
// that holds a non-finite value, and hands the result over as new arrays.
// The whole body runs under the guard: no exception ever leaves these calls.
#include <polyarc/polyarc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/call_guard.h"
#include "api/call_settings.h"
#include "api/conversion.h"
#include "api/engine_run.h"

namespace polyarc {
namespace {

static_assert(sizeof(void*) == sizeof(int*) && sizeof(void*) == sizeof(double*),
              "FREE_offset_data handles both kinds of array variable alike");

template <class T>
void releaseOutput(T** variable) noexcept {
  releaseArray(*variable);
  *variable = nullptr;
}

}  // namespace
}  // namespace polyarc

extern "C" {

POLYARC_API int offset(int options, double tolerance, double distance, const double* vertices, int vertexCount,
                       int** vertexCounts, double** coordinates) {
  using namespace polyarc;
  if (vertexCounts == nullptr || coordinates == nullptr) {
    if (vertexCounts != nullptr) *vertexCounts = nullptr;
    if (coordinates != nullptr) *coordinates = nullptr;
    return -1;
  }
  *vertexCounts = nullptr;
  *coordinates = nullptr;

  int polylineCount = -1;
  runGuarded(
      [&] {
        const Polyline input = polylineFromArray(vertices, vertexCount, tolerance);
        if (input.vertices.size() < 2) {
          polylineCount = 0;  // rejected: no setting touched, no array allocated
          return true;
        }
        PolylineList result;
        {
          SettingsScope settings(options, tolerance, largestCoordinate(input) + std::abs(distance));
          // The C call has no miter limit.
          result =
              runOffsetEngine(input, distance, OffsetEngineOptions{(options & POLYARC_SELF_INTERSECTING) != 0, 0.0});
        }
        if (!allFinite(result)) return false;
        polylineCount = polylineListToArrays(result, vertexCounts, coordinates);
        return true;
      },
      [&]() noexcept {
        releaseOutput(vertexCounts);
        releaseOutput(coordinates);
        polylineCount = -1;
      });
  return polylineCount;
}

POLYARC_API void COMBINE(int operation, double tolerance, const double* verticesA, int vertexCountA,
                         const double* verticesB, int vertexCountB, int* firstPolylineCount, int* secondPolylineCount,
                         int** firstVertexCounts, double** firstCoordinates, int** secondVertexCounts,
                         double** secondCoordinates) {
  using namespace polyarc;
  if (firstPolylineCount != nullptr) *firstPolylineCount = 0;
  if (secondPolylineCount != nullptr) *secondPolylineCount = 0;
  if (firstVertexCounts != nullptr) *firstVertexCounts = nullptr;
  if (firstCoordinates != nullptr) *firstCoordinates = nullptr;
  if (secondVertexCounts != nullptr) *secondVertexCounts = nullptr;
  if (secondCoordinates != nullptr) *secondCoordinates = nullptr;
  if (firstPolylineCount == nullptr || secondPolylineCount == nullptr || firstVertexCounts == nullptr ||
      firstCoordinates == nullptr || secondVertexCounts == nullptr || secondCoordinates == nullptr) {
    return;
  }

  runGuarded(
      [&] {
        const Polyline a = polylineFromArray(verticesA, vertexCountA, tolerance);
        if (a.vertices.size() < 2 || !a.closed) return true;  // rejected: outputs stay zero
        const Polyline b = polylineFromArray(verticesB, vertexCountB, tolerance);
        if (b.vertices.size() < 2 || !b.closed) return true;
        const CombineMode mode = combineModeForOperation(operation);
        CombineOutput result;
        {
          // offsetOptions stays as it is
          SettingsScope settings(tolerance, std::max(largestCoordinate(a), largestCoordinate(b)));
          result = runCombineEngine(a, b, mode);
        }
        if (!allFinite(result.boundaries) || !allFinite(result.holes)) return false;
        const int firstCount = polylineListToArrays(result.boundaries, firstVertexCounts, firstCoordinates);
        const int secondCount = polylineListToArrays(result.holes, secondVertexCounts, secondCoordinates);
        *firstPolylineCount = firstCount;
        *secondPolylineCount = secondCount;
        return true;
      },
      // The first list is never delivered when the second one fails.
      [&]() noexcept {
        releaseOutput(firstVertexCounts);
        releaseOutput(firstCoordinates);
        releaseOutput(secondVertexCounts);
        releaseOutput(secondCoordinates);
        *firstPolylineCount = 0;
        *secondPolylineCount = 0;
      });
}

POLYARC_API void FREE_offset_data(void* arrayVariable) {
  if (arrayVariable == nullptr) return;
  // The variable is an int* or a double*; copying its bytes reads and clears
  // it without accessing it through the wrong pointer type.
  void* array = nullptr;
  std::memcpy(&array, arrayVariable, sizeof array);
  if (array == nullptr) return;
  polyarc::releaseArray(array);
  array = nullptr;
  std::memcpy(arrayVariable, &array, sizeof array);
}

}  // extern "C"
