// Clipper 6 (Debian's polyclipping) on the input flattened at the peers'
// chord error and scaled to integers by clipperScale: ClipperOffset for the
// closed offsets (its arc tolerance is the same chord error), Clipper for the
// booleans, both with the non-zero fill rule.
#include <clipper.hpp>

#include <chrono>
#include <cmath>

#include "backends.h"
#include "exact_arcs.h"

namespace polyarc::peers {
namespace {

// 1e6 integer units a unit: the shapes' coordinates (within 400 of the
// origin with the large offsets) stay below Clipper's 2^30 range of fast
// 64-bit arithmetic, and the grid (1e-6, 5e-9 of the shape size) is 2000
// times finer than the flattening.
constexpr double clipperScale = 1e6;

ClipperLib::Path pathOf(const Polyline& p) {
  const scale::Flattened f = scale::flatten(p, peerChordError);
  ClipperLib::Path path;
  path.reserve(f.points.size());
  for (const scale::XY& q : f.points)
    path.emplace_back(std::llround(q.x * clipperScale), std::llround(q.y * clipperScale));
  return path;
}

ClipperLib::ClipType clipTypeOf(CombineMode mode) {
  switch (mode) {
    case CombineMode::Union:
      return ClipperLib::ctUnion;
    case CombineMode::Intersection:
      return ClipperLib::ctIntersection;
    case CombineMode::Difference:
      return ClipperLib::ctDifference;
    case CombineMode::Xor:
      return ClipperLib::ctXor;
  }
  return ClipperLib::ctUnion;
}

}  // namespace

RunResult runClipper(const Workload& w, const Inputs& in) {
  RunResult r;
  if (w.kind == WorkloadKind::OffsetOpen) {
    r.error = "no one-sided offset of open paths";
    return r;
  }
  const ClipperLib::Path a = pathOf(in.a);
  const ClipperLib::Path b = w.kind == WorkloadKind::Combine ? pathOf(in.b) : ClipperLib::Path();
  ClipperLib::Paths out;
  const long before = peakKiB();
  const auto start = std::chrono::steady_clock::now();
  if (w.kind == WorkloadKind::OffsetClosed) {
    // Mitre joins without a practical limit for sharp corners, as polyarc's
    // extended sides; a positive delta grows an outer outline.
    ClipperLib::ClipperOffset offsetter(1e6, peerChordError * clipperScale);
    offsetter.AddPath(a, w.roundCorners ? ClipperLib::jtRound : ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    offsetter.Execute(out, -in.distance * clipperScale);
  } else {
    ClipperLib::Clipper clipper;
    clipper.AddPath(a, ClipperLib::ptSubject, true);
    clipper.AddPath(b, ClipperLib::ptClip, true);
    if (!clipper.Execute(clipTypeOf(w.mode), out, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
      r.error = "Clipper::Execute failed";
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.extraKiB = peakKiB() - before;
  // Holes run the other way round, so signed areas add up to the region's.
  for (const ClipperLib::Path& p : out) r.measure += ClipperLib::Area(p);
  r.measure /= clipperScale * clipperScale;
  return r;
}

}  // namespace polyarc::peers
