// libFuzzer target for the `offset` export, called through the C interface
// exactly as a host calls it. Each input decodes into the options, tolerance,
// distance and vertex array of one call; the result must be well formed (and
// the same when the call is repeated, on a share of the inputs), the settings
// must be back at their defaults, and everything is released. On sane inputs
// the result's geometry is checked too (geometric_checks.h).
// With POLYARC_FUZZ_PRINT set, each decoded call is printed (for turning a
// finding into a test row).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <polyarc/polyarc.h>

#include "fuzz_input.h"
#include "geometric_checks.h"
#include "output_checks.h"

namespace {

bool printCalls = false;
// POLYARC_FUZZ_GEOMETRY=0 leaves out the geometric checks (the short CI run
// explores for crashes, leaks and hangs; the seeds are replayed with them).
bool geometryChecks = true;
std::size_t mostVertices = 0;  // 0: no cap

void printCall(int options, double tolerance, double distance, const polyarc::FuzzPolyline& p) {
  std::printf("offset(options %d, tolerance %.17g, distance %.17g, count %d%s)\n", options, tolerance, distance,
              p.passedCount, p.nullArray ? ", null array" : "");
  printVertices(p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  printCalls = std::getenv("POLYARC_FUZZ_PRINT") != nullptr;
  const char* geometry = std::getenv("POLYARC_FUZZ_GEOMETRY");
  geometryChecks = geometry == nullptr || std::strcmp(geometry, "0") != 0;
  mostVertices = polyarc::mostVerticesFromEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace polyarc;
  FuzzBytes in{data, size, 0};
  const std::uint8_t optionSelector = takeByte(in);
  // Mostly the meaningful bits 0 and 2 (with bit 1 as noise); sometimes any int.
  const int options = optionSelector < 240 ? optionSelector % 8 : takeInt32(in);
  const double tolerance = takeTolerance(in, false);
  const double distance = takeDouble(in);
  const std::uint8_t outputs = takeByte(in);
  const FuzzPolyline input = takePolyline(in, false);
  if (overVertexCap(input, mostVertices)) return 0;
  if (printCalls) printCall(options, tolerance, distance, input);

  // The output variables start out dirty: the call must set them. A null
  // output variable is a caller error the library must survive.
  static int dirtyCount = 0;
  static double dirtyCoordinate = 0.0;
  int* counts = &dirtyCount;
  double* coordinates = &dirtyCoordinate;
  int** countsVariable = outputs == 255 || outputs == 253 ? nullptr : &counts;
  double** coordinatesVariable = outputs == 254 || outputs == 253 ? nullptr : &coordinates;
  if (countsVariable == nullptr) counts = nullptr;
  if (coordinatesVariable == nullptr) coordinates = nullptr;

  const int result =
      offset(options, tolerance, distance, arrayOf(input), input.passedCount, countsVariable, coordinatesVariable);
  checkSettingsAtDefaults();
  if (printCalls) std::printf("  -> %d\n", result);

  if (countsVariable == nullptr || coordinatesVariable == nullptr) {
    fuzzCheck(result == -1, "offset with a null output variable did not return -1");
    fuzzCheck(counts == nullptr && coordinates == nullptr, "offset with a null output variable left the other set");
    return 0;
  }
  fuzzCheck(result >= -1, "offset returned below -1");
  if (result == -1 || counts == nullptr || coordinates == nullptr) {
    // Failed or rejected: nothing handed out.
    fuzzCheck(result <= 0, "offset reported polylines without arrays");
    fuzzCheck(counts == nullptr && coordinates == nullptr, "offset handed out half a result");
    return 0;
  }
  checkResultList(result, counts, coordinates, false);
  if (printCalls) printResultList("result", result, counts, coordinates);
  if (geometryChecks) {
    const GeometryChecksRun run = checkOffsetGeometry(options, tolerance, distance, input, result, counts, coordinates);
    if (printCalls)
      std::printf("  geometry checked:%s%s\n", run.distances ? " distances" : "", run.loops ? " loops" : "");
  }
  if (repeatCheckWanted(size)) {
    int* againCounts = nullptr;
    double* againCoordinates = nullptr;
    const int again =
        offset(options, tolerance, distance, arrayOf(input), input.passedCount, &againCounts, &againCoordinates);
    fuzzCheck(againCounts != nullptr && againCoordinates != nullptr, "a repeated call failed");
    checkSameList(result, counts, coordinates, again, againCounts, againCoordinates);
    releaseAndCheck(&againCounts);
    releaseAndCheck(&againCoordinates);
  }
  releaseAndCheck(&counts);
  releaseAndCheck(&coordinates);
  FREE_offset_data(nullptr);
  return 0;
}
