// The backends of the peer benchmark as a table of plain records: a name,
// which workloads and sizes it takes, and the function that runs one
// workload once. Each run function prepares the backend's own input outside
// the timed part and times only the operation itself (native input to
// native output); the result's measure (area of a closed result, length of
// an open one) is taken afterwards.
#pragma once

#include <string>

#include "workloads.h"

namespace polyarc::peers {

struct RunResult {
  double seconds = 0.0;
  double measure = 0.0;  // area of a closed result, total length of an open one
  long extraKiB = 0;     // growth of the peak resident size over the timed call
  std::string error;     // empty on success
};

struct Backend {
  const char* name;   // command-line name: polyarc, geos, clipper, cgal
  const char* label;  // table heading
  bool (*takes)(const Workload& w, int n);
  RunResult (*run)(const Workload& w, const Inputs& in);
};

// polyarc, GEOS, Clipper 6 and CGAL, in table order; CGAL's run is null when
// its headers were missing at build time.
const Backend* backends();
int backendCount();
const Backend* findBackend(const std::string& name);

// The largest size CGAL takes (10000 unless CGAL_MAX_SIZE says otherwise):
// its exact arithmetic is orders of magnitude slower.
int cgalMaxSize();

// Each backend's entry points, defined in backend_<name>.cpp.
RunResult runPolyarc(const Workload& w, const Inputs& in);
RunResult runGeos(const Workload& w, const Inputs& in);
RunResult runClipper(const Workload& w, const Inputs& in);
RunResult runCgal(const Workload& w, const Inputs& in);

// Peak resident size of this process so far, in KiB.
long peakKiB();

}  // namespace polyarc::peers
