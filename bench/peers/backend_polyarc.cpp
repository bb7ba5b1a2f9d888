// polyarc through its public C++ API only: parallelOffset and combine at the
// call tolerance, on the exact (unflattened) input.
#include <chrono>
#include <exception>

#include <polyarc/polyarc.hpp>

#include "backends.h"
#include "exact_arcs.h"

namespace polyarc::peers {

RunResult runPolyarc(const Workload& w, const Inputs& in) {
  const Tolerances tolerances{callTolerance, callTolerance, callTolerance, callTolerance};
  RunResult r;
  CombineOutput out;
  const long before = peakKiB();
  const auto start = std::chrono::steady_clock::now();
  try {
    if (w.kind == WorkloadKind::Combine) {
      out = combine(in.a, in.b, w.mode, tolerances);
    } else {
      OffsetOptions options;
      options.roundCorners = w.roundCorners;
      options.tolerances = tolerances;
      out.boundaries = parallelOffset(in.a, in.distance, options);
    }
  } catch (const std::exception& e) {
    r.error = std::string("threw ") + e.what();
    return r;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.extraKiB = peakKiB() - before;
  // Xor results are the separate parts of A and of B, each counted whole;
  // holes are cut out of the boundaries.
  for (const Polyline& p : out.boundaries) {
    if (w.kind == WorkloadKind::OffsetOpen) {
      r.measure += scale::exactLength(p);
    } else {
      const double a = scale::exactArea(p);
      r.measure += w.kind == WorkloadKind::Combine && w.mode == CombineMode::Xor ? (a < 0.0 ? -a : a) : a;
    }
  }
  for (const Polyline& p : out.holes) {
    const double a = scale::exactArea(p);
    r.measure -= a < 0.0 ? -a : a;
  }
  return r;
}

}  // namespace polyarc::peers
