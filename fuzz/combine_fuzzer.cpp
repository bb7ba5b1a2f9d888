// libFuzzer target for the `COMBINE` export, called through the C interface
// exactly as a host calls it. Each input decodes into the operation,
// tolerance and the two vertex arrays of one call; both result lists must be
// well formed closed loops (and the same when the call is repeated, on a share
// of the inputs), the settings must be back at their defaults, and everything
// is released. On simple closed inputs the areas of the union, the
// intersection and the requested operation must add up and no result loop
// may cross itself (geometric_checks.h). With POLYARC_FUZZ_PRINT set, each
// decoded call is printed (for turning a finding into a test row).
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

void printPolyline(const char* name, const polyarc::FuzzPolyline& p) {
  std::printf("  %s: count %d%s\n", name, p.passedCount, p.nullArray ? ", null array" : "");
  printVertices(p);
}

// One more COMBINE call on the same inputs, its arrays released on
// destruction.
struct ExtraCombine {
  int firstCount = 0;
  int secondCount = 0;
  int* firstCounts = nullptr;
  double* firstCoordinates = nullptr;
  int* secondCounts = nullptr;
  double* secondCoordinates = nullptr;

  ExtraCombine(int operation, double tolerance, const polyarc::FuzzPolyline& a, const polyarc::FuzzPolyline& b) {
    COMBINE(operation, tolerance, polyarc::arrayOf(a), a.passedCount, polyarc::arrayOf(b), b.passedCount, &firstCount,
            &secondCount, &firstCounts, &firstCoordinates, &secondCounts, &secondCoordinates);
    if (firstCounts != nullptr) {
      polyarc::checkResultList(firstCount, firstCounts, firstCoordinates, true);
      polyarc::checkResultList(secondCount, secondCounts, secondCoordinates, true);
    }
  }
  ExtraCombine(const ExtraCombine&) = delete;
  ExtraCombine& operator=(const ExtraCombine&) = delete;
  ~ExtraCombine() {
    FREE_offset_data(&firstCounts);
    FREE_offset_data(&firstCoordinates);
    FREE_offset_data(&secondCounts);
    FREE_offset_data(&secondCoordinates);
  }

  polyarc::CombineLists lists() const {
    return listsOf(firstCount, firstCounts, firstCoordinates, secondCount, secondCounts, secondCoordinates);
  }

  static polyarc::CombineLists listsOf(int fc, const int* fcs, const double* fco, int sc, const int* scs,
                                       const double* sco) {
    polyarc::CombineLists l;
    l.handedOut = fcs != nullptr && scs != nullptr;
    if (l.handedOut) {
      l.first = polyarc::resultPolylines(fc, fcs, fco);
      l.second = polyarc::resultPolylines(sc, scs, sco);
    }
    return l;
  }
};

// The area identities and the loop checks, with the union and the
// intersection computed as needed.
void checkGeometry(int operation, double tolerance, const polyarc::FuzzPolyline& a, const polyarc::FuzzPolyline& b,
                   const polyarc::CombineLists& requested) {
  using namespace polyarc;
  const CombineCheckInputs inputs = combineCheckInputs(tolerance, a, b);
  if (printCalls) std::printf("  geometry checked:%s\n", inputs.ok ? " areas loops" : "");
  if (!inputs.ok) return;
  const bool isUnion = operation < 0 || operation > 2;
  if (isUnion) {
    const ExtraCombine intersection(POLYARC_INTERSECTION, tolerance, a, b);
    checkCombineAreas(operation, inputs, requested, requested, intersection.lists());
  } else if (operation == POLYARC_INTERSECTION) {
    const ExtraCombine unionResult(POLYARC_UNION, tolerance, a, b);
    checkCombineAreas(operation, inputs, requested, unionResult.lists(), requested);
  } else {
    const ExtraCombine unionResult(POLYARC_UNION, tolerance, a, b);
    const ExtraCombine intersection(POLYARC_INTERSECTION, tolerance, a, b);
    checkCombineAreas(operation, inputs, requested, unionResult.lists(), intersection.lists());
  }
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
  const std::uint8_t operationSelector = takeByte(in);
  // Mostly the four operations 0..3; sometimes any int (all select union).
  const int operation = operationSelector < 240 ? operationSelector % 4 : takeInt32(in);
  const double tolerance = takeTolerance(in, true);
  const std::uint8_t outputs = takeByte(in);
  const FuzzPolyline a = takePolyline(in, true);
  // B is mostly decoded on its own, sometimes made from A.
  const std::uint8_t derive = takeByte(in);
  const FuzzPolyline b =
      derive < 128 ? takePolyline(in, true) : derivePolyline(in, a, static_cast<std::uint8_t>(derive - 128));
  if (overVertexCap(a, mostVertices) || overVertexCap(b, mostVertices)) return 0;
  if (printCalls) {
    std::printf("COMBINE(operation %d, tolerance %.17g)\n", operation, tolerance);
    printPolyline("A", a);
    printPolyline("B", b);
  }

  // The output variables start out dirty: the call must set every one.
  static int dirtyCount = 0;
  static double dirtyCoordinate = 0.0;
  int firstCount = -7;
  int secondCount = -7;
  int* firstCounts = &dirtyCount;
  double* firstCoordinates = &dirtyCoordinate;
  int* secondCounts = &dirtyCount;
  double* secondCoordinates = &dirtyCoordinate;
  // One null output variable (a caller error) must leave the others zeroed.
  const int nullOutput = outputs >= 250 ? outputs - 250 : -1;  // 0..5
  int* firstCountVariable = nullOutput == 0 ? nullptr : &firstCount;
  int* secondCountVariable = nullOutput == 1 ? nullptr : &secondCount;
  int** firstCountsVariable = nullOutput == 2 ? nullptr : &firstCounts;
  double** firstCoordinatesVariable = nullOutput == 3 ? nullptr : &firstCoordinates;
  int** secondCountsVariable = nullOutput == 4 ? nullptr : &secondCounts;
  double** secondCoordinatesVariable = nullOutput == 5 ? nullptr : &secondCoordinates;
  if (nullOutput == 2) firstCounts = nullptr;
  if (nullOutput == 3) firstCoordinates = nullptr;
  if (nullOutput == 4) secondCounts = nullptr;
  if (nullOutput == 5) secondCoordinates = nullptr;

  COMBINE(operation, tolerance, arrayOf(a), a.passedCount, arrayOf(b), b.passedCount, firstCountVariable,
          secondCountVariable, firstCountsVariable, firstCoordinatesVariable, secondCountsVariable,
          secondCoordinatesVariable);
  checkSettingsAtDefaults();

  if (nullOutput >= 0) {
    fuzzCheck((nullOutput == 0 || firstCount == 0) && (nullOutput == 1 || secondCount == 0),
              "COMBINE with a null output variable left a count set");
    fuzzCheck(firstCounts == nullptr && firstCoordinates == nullptr && secondCounts == nullptr &&
                  secondCoordinates == nullptr,
              "COMBINE with a null output variable handed out arrays");
    return 0;
  }
  if (printCalls) std::printf("  -> %d boundaries, %d holes\n", firstCount, secondCount);

  const bool firstHanded = firstCounts != nullptr || firstCoordinates != nullptr;
  const bool secondHanded = secondCounts != nullptr || secondCoordinates != nullptr;
  fuzzCheck(firstHanded == secondHanded, "COMBINE handed out one result list without the other");
  if (!firstHanded) {
    // Rejected or failed: all outputs zero.
    fuzzCheck(firstCount == 0 && secondCount == 0, "COMBINE reported loops without arrays");
    return 0;
  }
  checkResultList(firstCount, firstCounts, firstCoordinates, true);
  checkResultList(secondCount, secondCounts, secondCoordinates, true);
  if (printCalls) {
    printResultList("boundary", firstCount, firstCounts, firstCoordinates);
    printResultList("hole", secondCount, secondCounts, secondCoordinates);
  }
  if (geometryChecks)
    checkGeometry(
        operation, tolerance, a, b,
        ExtraCombine::listsOf(firstCount, firstCounts, firstCoordinates, secondCount, secondCounts, secondCoordinates));
  if (repeatCheckWanted(size)) {
    int againFirst = 0;
    int againSecond = 0;
    int* againFirstCounts = nullptr;
    double* againFirstCoordinates = nullptr;
    int* againSecondCounts = nullptr;
    double* againSecondCoordinates = nullptr;
    COMBINE(operation, tolerance, arrayOf(a), a.passedCount, arrayOf(b), b.passedCount, &againFirst, &againSecond,
            &againFirstCounts, &againFirstCoordinates, &againSecondCounts, &againSecondCoordinates);
    fuzzCheck(againFirstCounts != nullptr && againSecondCounts != nullptr, "a repeated call failed");
    checkSameList(firstCount, firstCounts, firstCoordinates, againFirst, againFirstCounts, againFirstCoordinates);
    checkSameList(secondCount, secondCounts, secondCoordinates, againSecond, againSecondCounts, againSecondCoordinates);
    releaseAndCheck(&againFirstCounts);
    releaseAndCheck(&againFirstCoordinates);
    releaseAndCheck(&againSecondCounts);
    releaseAndCheck(&againSecondCoordinates);
  }
  releaseAndCheck(&firstCounts);
  releaseAndCheck(&firstCoordinates);
  releaseAndCheck(&secondCounts);
  releaseAndCheck(&secondCoordinates);
  return 0;
}
