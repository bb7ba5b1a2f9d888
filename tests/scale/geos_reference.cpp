// GEOS as the reference (see geos_reference.h). GEOS is a test-only
// dependency: the library never links it. One context serves the process;
// GEOS's error and notice messages are collected, not printed.
#include "geos_reference.h"

#include <geos_c.h>

#include <cmath>
#include <memory>

#include "exact_arcs.h"

namespace polyarc::scale {
namespace {

constexpr double pi = 3.14159265358979323846;

void quietHandler(const char*, void*) {}

GEOSContextHandle_t context() {
  static GEOSContextHandle_t handle = [] {
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeMessageHandler_r(h, quietHandler, nullptr);
    GEOSContext_setErrorMessageHandler_r(h, quietHandler, nullptr);
    return h;
  }();
  return handle;
}

struct GeomDeleter {
  void operator()(GEOSGeometry* g) const {
    if (g != nullptr) GEOSGeom_destroy_r(context(), g);
  }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

GEOSCoordSequence* sequenceOf(const std::vector<XY>& points, bool close) {
  const auto n = static_cast<unsigned>(points.size() + (close ? 1 : 0));
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(context(), n, 2);
  for (unsigned i = 0; i < points.size(); ++i) GEOSCoordSeq_setXY_r(context(), seq, i, points[i].x, points[i].y);
  if (close) GEOSCoordSeq_setXY_r(context(), seq, n - 1, points[0].x, points[0].y);
  return seq;
}

// The flattened polyline as a polygon (closed) or a line string (open).
Geom geometryOf(const Polyline& p, double chordError) {
  const Flattened f = flatten(p, chordError);
  if (p.closed) {
    if (f.points.size() < 3) return Geom(GEOSGeom_createEmptyPolygon_r(context()));
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context(), sequenceOf(f.points, true));
    return Geom(GEOSGeom_createPolygon_r(context(), shell, nullptr, 0));
  }
  return Geom(GEOSGeom_createLineString_r(context(), sequenceOf(f.points, false)));
}

Geom closedLineOf(const Polyline& p, double chordError) {
  const Flattened f = flatten(p, chordError);
  return Geom(GEOSGeom_createLineString_r(context(), sequenceOf(f.points, p.closed)));
}

// Shoelace area and length of one ring.
void ringMeasure(const GEOSGeometry* ring, double* area, double* length) {
  const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(context(), ring);
  unsigned n = 0;
  GEOSCoordSeq_getSize_r(context(), seq, &n);
  double twice = 0.0;
  double len = 0.0;
  double px = 0.0, py = 0.0;
  for (unsigned i = 0; i < n; ++i) {
    double x = 0.0, y = 0.0;
    GEOSCoordSeq_getXY_r(context(), seq, i, &x, &y);
    if (i > 0) {
      twice += px * y - x * py;
      len += std::hypot(x - px, y - py);
    }
    px = x, py = y;
  }
  *area = std::fabs(0.5 * twice);
  *length = len;
}

// Area, boundary length and loop count of a polygonal result; rings whose
// area is at most sliver times their length are slivers and left out.
Reference measurePolygonal(const GEOSGeometry* g, double sliver) {
  Reference r;
  if (g == nullptr) {
    r.ok = false;
    return r;
  }
  const int parts = GEOSGetNumGeometries_r(context(), g);
  for (int i = 0; i < parts; ++i) {
    const GEOSGeometry* part = GEOSGetGeometryN_r(context(), g, i);
    if (GEOSGeomTypeId_r(context(), part) != GEOS_POLYGON || GEOSisEmpty_r(context(), part)) continue;
    double area = 0.0, length = 0.0;
    ringMeasure(GEOSGetExteriorRing_r(context(), part), &area, &length);
    if (area <= sliver * length) continue;  // a sliver shell takes its holes with it
    r.area += area;
    r.perimeter += length;
    ++r.loops;
    const int holes = GEOSGetNumInteriorRings_r(context(), part);
    for (int k = 0; k < holes; ++k) {
      ringMeasure(GEOSGetInteriorRingN_r(context(), part, k), &area, &length);
      if (area <= sliver * length) continue;
      r.area -= area;
      r.perimeter += length;
      ++r.loops;
    }
  }
  return r;
}

int quadrantSegments(double distance, double chordError) {
  const double r = std::fabs(distance);
  if (!(chordError < r)) return 8;
  const double step = 2.0 * std::acos(1.0 - chordError / r);
  return static_cast<int>(std::min(100000.0, std::ceil(pi / 2.0 / step)));
}

}  // namespace

Reference referenceCombine(const Polyline& a, const Polyline& b, CombineMode mode, double chordError, double gridSize,
                           double sliver) {
  const Geom ga = geometryOf(a, chordError);
  const Geom gb = geometryOf(b, chordError);
  GEOSContextHandle_t h = context();
  GEOSGeometry* out = nullptr;
  const bool prec = gridSize > 0.0;
  switch (mode) {
    case CombineMode::Union:
      out = prec ? GEOSUnionPrec_r(h, ga.get(), gb.get(), gridSize) : GEOSUnion_r(h, ga.get(), gb.get());
      break;
    case CombineMode::Difference:
      out = prec ? GEOSDifferencePrec_r(h, ga.get(), gb.get(), gridSize) : GEOSDifference_r(h, ga.get(), gb.get());
      break;
    case CombineMode::Intersection:
      out = prec ? GEOSIntersectionPrec_r(h, ga.get(), gb.get(), gridSize) : GEOSIntersection_r(h, ga.get(), gb.get());
      break;
    case CombineMode::Xor: {
      // The parts of A outside B and of B outside A, counted apart: where
      // they share an edge a symmetric difference would merge them into one
      // polygon, but they are separate regions.
      const Reference ab = referenceCombine(a, b, CombineMode::Difference, chordError, gridSize, sliver);
      const Reference ba = referenceCombine(b, a, CombineMode::Difference, chordError, gridSize, sliver);
      Reference both;
      both.area = ab.area + ba.area;
      both.perimeter = ab.perimeter + ba.perimeter;
      both.loops = ab.loops + ba.loops;
      both.ok = ab.ok && ba.ok;
      return both;
    }
  }
  if (out == nullptr && !prec) {
    // GEOS gives up on a few nearly degenerate flattened inputs; snapping to
    // a grid far below any tolerance in use gets it through.
    return referenceCombine(a, b, mode, chordError, 1e-12 * (1.0 + largestCoordinate(a) + largestCoordinate(b)),
                            sliver);
  }
  const Geom result(out);
  return measurePolygonal(result.get(), sliver);
}

Reference referenceOffsetClosed(const Polyline& input, double distance, bool roundCorners, double chordError,
                                double sliver) {
  const Geom g = geometryOf(input, chordError);
  // GEOS grows a polygon for a positive width; the engine moves a
  // counter-clockwise outline inwards for a positive distance.
  const double width = input.vertices.size() > 2 && exactArea(input) < 0.0 ? distance : -distance;
  const Geom result(GEOSBufferWithStyle_r(context(), g.get(), width, quadrantSegments(distance, chordError),
                                          GEOSBUF_CAP_ROUND, roundCorners ? GEOSBUF_JOIN_ROUND : GEOSBUF_JOIN_MITRE,
                                          1e12));
  return measurePolygonal(result.get(), sliver);
}

Reference referenceOffsetOpen(const Polyline& input, double distance, double chordError, bool roundCorners) {
  const Geom g = geometryOf(input, chordError);
  const Geom result(GEOSOffsetCurve_r(context(), g.get(), distance, quadrantSegments(distance, chordError),
                                      roundCorners ? GEOSBUF_JOIN_ROUND : GEOSBUF_JOIN_MITRE, 1e12));
  Reference r;
  if (!result) {
    r.ok = false;
    return r;
  }
  if (GEOSisEmpty_r(context(), result.get())) return r;
  GEOSLength_r(context(), result.get(), &r.perimeter);
  r.loops = GEOSGetNumGeometries_r(context(), result.get());
  return r;
}

bool loopsFreeOfCrossings(const std::vector<Polyline>& loops, double chordError, bool acrossLoops, std::string* why) {
  std::vector<GEOSGeometry*> lines;
  lines.reserve(loops.size());
  bool ok = true;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    Geom line = closedLineOf(loops[i], chordError);
    if (!line || GEOSisSimple_r(context(), line.get()) != 1) {
      if (ok && why != nullptr) *why = "loop " + std::to_string(i) + " crosses itself";
      ok = false;
    }
    lines.push_back(line.release());
  }
  Geom all(
      GEOSGeom_createCollection_r(context(), GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size())));
  if (ok && acrossLoops && loops.size() > 1 && GEOSisSimple_r(context(), all.get()) != 1) {
    if (why != nullptr) *why = "two loops cross or touch";
    ok = false;
  }
  return ok;
}

}  // namespace polyarc::scale
