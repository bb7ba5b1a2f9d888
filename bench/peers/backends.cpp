// The backend table (see backends.h).
#include "backends.h"

#include <sys/resource.h>

#include <cstdlib>

namespace polyarc::peers {
namespace {

bool takesAll(const Workload&, int) { return true; }
// Clipper's offset of an open path is the closed band around it, not one
// side's curve, so it has no counterpart of the open spiral offsets.
bool takesClosed(const Workload& w, int) { return w.kind != WorkloadKind::OffsetOpen; }
bool takesCombineUpToMax(const Workload& w, int n) { return w.kind == WorkloadKind::Combine && n <= cgalMaxSize(); }

#ifdef POLYARC_PEERS_HAVE_CGAL
constexpr auto cgalRun = &runCgal;
#else
constexpr RunResult (*cgalRun)(const Workload&, const Inputs&) = nullptr;
#endif

const Backend table[] = {
    {"polyarc", "polyarc", takesAll, runPolyarc},
    {"geos", "GEOS", takesAll, runGeos},
    {"clipper", "Clipper", takesClosed, runClipper},
    {"cgal", "CGAL", takesCombineUpToMax, cgalRun},
};

}  // namespace

const Backend* backends() { return table; }
int backendCount() { return static_cast<int>(sizeof table / sizeof table[0]); }

const Backend* findBackend(const std::string& name) {
  for (const Backend& b : table)
    if (name == b.name) return &b;
  return nullptr;
}

int cgalMaxSize() {
  const char* env = std::getenv("CGAL_MAX_SIZE");
  return env != nullptr && *env != '\0' ? std::atoi(env) : 10000;
}

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace polyarc::peers
