// GEOS through its C API on the input flattened at the peers' chord error:
// buffer (round joins, or mitre joins without limit for sharp corners) for
// closed offsets, the offset curve for the open spiral, and the overlay
// booleans (OverlayNG in the GEOS versions Debian ships).
#include <geos_c.h>

#include <chrono>
#include <cmath>

#include "backends.h"
#include "exact_arcs.h"

namespace polyarc::peers {
namespace {

constexpr double pi = 3.14159265358979323846;

void quietHandler(const char*, void*) {}

GEOSCoordSequence* sequenceOf(GEOSContextHandle_t h, const std::vector<scale::XY>& points, bool close) {
  const auto n = static_cast<unsigned>(points.size() + (close ? 1 : 0));
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, n, 2);
  for (unsigned i = 0; i < points.size(); ++i) GEOSCoordSeq_setXY_r(h, seq, i, points[i].x, points[i].y);
  if (close) GEOSCoordSeq_setXY_r(h, seq, n - 1, points[0].x, points[0].y);
  return seq;
}

GEOSGeometry* geometryOf(GEOSContextHandle_t h, const Polyline& p) {
  const scale::Flattened f = scale::flatten(p, peerChordError);
  if (!p.closed) return GEOSGeom_createLineString_r(h, sequenceOf(h, f.points, false));
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, sequenceOf(h, f.points, true));
  return GEOSGeom_createPolygon_r(h, shell, nullptr, 0);
}

// Segments a quadrant for round joins within the chord error of the true
// circle of radius |distance| (GEOS's own default is 8).
int quadrantSegments(double distance) {
  const double r = std::fabs(distance);
  if (!(peerChordError < r)) return 8;
  const double step = 2.0 * std::acos(1.0 - peerChordError / r);
  return static_cast<int>(std::fmin(100000.0, std::ceil(pi / 2.0 / step)));
}

}  // namespace

RunResult runGeos(const Workload& w, const Inputs& in) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSContext_setNoticeMessageHandler_r(h, quietHandler, nullptr);
  GEOSContext_setErrorMessageHandler_r(h, quietHandler, nullptr);
  GEOSGeometry* a = geometryOf(h, in.a);
  GEOSGeometry* b = w.kind == WorkloadKind::Combine ? geometryOf(h, in.b) : nullptr;
  const int join = w.roundCorners ? GEOSBUF_JOIN_ROUND : GEOSBUF_JOIN_MITRE;
  RunResult r;
  GEOSGeometry* out = nullptr;
  const long before = peakKiB();
  const auto start = std::chrono::steady_clock::now();
  switch (w.kind) {
    case WorkloadKind::OffsetClosed:
      // GEOS grows a polygon for a positive width; polyarc moves a
      // counter-clockwise outline inwards for a positive distance.
      out = GEOSBufferWithStyle_r(h, a, -in.distance, quadrantSegments(in.distance), GEOSBUF_CAP_ROUND, join, 1e12);
      break;
    case WorkloadKind::OffsetOpen:
      // Both put positive distances on the left.
      out = GEOSOffsetCurve_r(h, a, in.distance, quadrantSegments(in.distance), join, 1e12);
      break;
    case WorkloadKind::Combine:
      switch (w.mode) {
        case CombineMode::Union:
          out = GEOSUnion_r(h, a, b);
          break;
        case CombineMode::Intersection:
          out = GEOSIntersection_r(h, a, b);
          break;
        case CombineMode::Difference:
          out = GEOSDifference_r(h, a, b);
          break;
        case CombineMode::Xor:
          out = GEOSSymDifference_r(h, a, b);
          break;
      }
      break;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.extraKiB = peakKiB() - before;
  if (out == nullptr) {
    r.error = "GEOS returned no geometry";
  } else if (w.kind == WorkloadKind::OffsetOpen) {
    GEOSLength_r(h, out, &r.measure);
  } else {
    GEOSArea_r(h, out, &r.measure);
  }
  if (out != nullptr) GEOSGeom_destroy_r(h, out);
  GEOSGeom_destroy_r(h, a);
  if (b != nullptr) GEOSGeom_destroy_r(h, b);
  GEOS_finish_r(h);
  return r;
}

}  // namespace polyarc::peers
