// GEOS as the reference (see geos_reference.h). GEOS is a test-only
// dependency: the library never links it. One context serves the process;
// GEOS's error and notice messages are collected, not printed.
#include "geos_reference.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
// The loops of a reference with the slivers of the given width left out, and
// their area and length.
struct KeptRings {
  double area = 0.0;
  double perimeter = 0.0;
  int loops = 0;
};

KeptRings keptRings(const std::vector<RingMeasure>& rings, double sliver) {
  KeptRings k;
  std::vector<bool> keptShell(rings.size(), false);
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const RingMeasure& m = rings[i];
    const bool shell = m.shell < 0;
    if (!shell && !keptShell[static_cast<std::size_t>(m.shell)]) continue;
    if (m.area <= sliver * m.length) continue;
    keptShell[i] = shell;
    k.area += shell ? m.area : -m.area;
    k.perimeter += m.length;
    ++k.loops;
  }
  return k;
}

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
    const int shell = static_cast<int>(r.rings.size());
    r.rings.push_back(RingMeasure{area, length, -1});
    const int holes = GEOSGetNumInteriorRings_r(context(), part);
    for (int k = 0; k < holes; ++k) {
      ringMeasure(GEOSGetInteriorRingN_r(context(), part, k), &area, &length);
      r.rings.push_back(RingMeasure{area, length, shell});
    }
  }
  const KeptRings k = keptRings(r.rings, sliver);
  r.area = k.area;
  r.perimeter = k.perimeter;
  r.loops = k.loops;
  return r;
}

}  // namespace

Reference withoutSlivers(const Reference& ref, double sliver) {
  Reference r = ref;
  if (ref.rings.empty()) return r;
  const KeptRings k = keptRings(ref.rings, sliver);
  r.area = k.area;
  r.perimeter = k.perimeter;
  r.loops = k.loops;
  if (sliver > 0.0) {
    r.loopsLow = keptRings(ref.rings, 2.0 * sliver).loops;
    r.loopsHigh = keptRings(ref.rings, 0.5 * sliver).loops;
  }
  return r;
}

namespace {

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
      both.rings = ab.rings;
      const int offset = static_cast<int>(ab.rings.size());
      for (RingMeasure m : ba.rings) {
        if (m.shell >= 0) m.shell += offset;
        both.rings.push_back(m);
      }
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

namespace {

GEOSGeometry* ringOf(const Polyline& p, double chordError) {
  const Flattened f = flatten(p, chordError);
  if (f.points.size() < 3) return nullptr;
  return GEOSGeom_createLinearRing_r(context(), sequenceOf(f.points, true));
}

// The parts as one valid geometry: polygons of shell and holes, dissolved
// by a union so that parts which touch are one.
Geom regionGeometry(const std::vector<RegionPart>& parts, double chordError) {
  GEOSContextHandle_t h = context();
  std::vector<GEOSGeometry*> polygons;
  for (const RegionPart& part : parts) {
    GEOSGeometry* shell = ringOf(part.boundary, chordError);
    if (shell == nullptr) continue;
    std::vector<GEOSGeometry*> holes;
    for (const Polyline& hole : part.holes) {
      if (GEOSGeometry* ring = ringOf(hole, chordError)) holes.push_back(ring);
    }
    polygons.push_back(GEOSGeom_createPolygon_r(h, shell, holes.data(), static_cast<unsigned>(holes.size())));
  }
  const Geom collection(
      GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, polygons.data(), static_cast<unsigned>(polygons.size())));
  return Geom(GEOSUnaryUnion_r(h, collection.get()));
}

}  // namespace

Reference referenceCombineRegions(const std::vector<RegionPart>& a, const std::vector<RegionPart>& b, CombineMode mode,
                                  double chordError) {
  const Geom ga = regionGeometry(a, chordError);
  const Geom gb = regionGeometry(b, chordError);
  GEOSContextHandle_t h = context();
  GEOSGeometry* out = nullptr;
  if (ga && gb) {
    switch (mode) {
      case CombineMode::Union:
        out = GEOSUnion_r(h, ga.get(), gb.get());
        break;
      case CombineMode::Difference:
        out = GEOSDifference_r(h, ga.get(), gb.get());
        break;
      case CombineMode::Intersection:
        out = GEOSIntersection_r(h, ga.get(), gb.get());
        break;
      case CombineMode::Xor:
        out = GEOSSymDifference_r(h, ga.get(), gb.get());
        break;
    }
  }
  const Geom result(out);
  return measurePolygonal(result.get(), 0.0);
}

Reference referenceOffsetClosed(const Polyline& input, double distance, bool roundCorners, double chordError,
                                double sliver) {
  const Geom g = geometryOf(input, chordError);
  // GEOS grows a polygon for a positive width; the engine moves a
  // counter-clockwise outline inwards for a positive distance.
  const double width = input.vertices.size() > 2 && exactArea(input) < 0.0 ? distance : -distance;
  const Geom buffer(GEOSBufferWithStyle_r(context(), g.get(), width, quadrantSegments(distance, chordError),
                                          GEOSBUF_CAP_ROUND, roundCorners ? GEOSBUF_JOIN_ROUND : GEOSBUF_JOIN_MITRE,
                                          1e12));
  // A mitre buffer can hand back a swallowtail as a second polygon inside the
  // first; the union dissolves it, so no area counts twice.
  if (buffer.get() == nullptr) return measurePolygonal(nullptr, sliver);
  const Geom result(GEOSUnaryUnion_r(context(), buffer.get()));
  return measurePolygonal(result.get() != nullptr ? result.get() : buffer.get(), sliver);
}

namespace {

// The points within r of the input: a disk at every vertex, and a rectangle
// along every line or an annular sector along every arc.
Geom sweptBand(const Polyline& input, double r, double chordError) {
  std::vector<GEOSGeometry*> parts;
  auto polygon = [&](const std::vector<XY>& ring) {
    if (ring.size() < 3) return;
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context(), sequenceOf(ring, true));
    parts.push_back(GEOSGeom_createPolygon_r(context(), shell, nullptr, 0));
  };
  // Counter-clockwise points of the arc of radius rr about c from angle a0
  // over sweep (positive), within chordError of it.
  auto arcPoints = [&](std::vector<XY>& out, XY c, double rr, double a0, double sweep) {
    const double step = chordError < rr ? 2.0 * std::acos(1.0 - chordError / rr) : pi / 2.0;
    const int k = std::max(1, static_cast<int>(std::ceil(sweep / step)));
    for (int j = 0; j <= k; ++j) {
      const double angle = a0 + sweep * j / k;
      out.push_back({c.x + rr * std::cos(angle), c.y + rr * std::sin(angle)});
    }
  };
  // Pieces within chordError of one already placed are left out: they add
  // nothing at this precision, and nearly coincident copies of a disk's
  // outline are what makes an overlay give up.
  // A disk's outline also passes through the corners where the rectangles
  // and sectors of the segments at its vertex meet the circle (at their
  // normals there): otherwise the inscribed outline would leave a notch of
  // up to the chord error at each corner, and the band's boundary would
  // grow by that much at every join.
  const std::vector<Seg> segs = segmentsOf(input);
  auto tangentAngles = [](const Seg& g, double* start, double* end) {
    const double chordAngle = std::atan2(g.b.y - g.a.y, g.b.x - g.a.x);
    const double sweep = g.bulge == 0.0 ? 0.0 : 4.0 * std::atan(g.bulge);
    *start = chordAngle - 0.5 * sweep;
    *end = chordAngle + 0.5 * sweep;
  };
  auto disk = [&](XY v, const std::vector<double>& tangents) {
    const double step = chordError < r ? 2.0 * std::acos(1.0 - chordError / r) : pi / 2.0;
    const int k = std::max(4, static_cast<int>(std::ceil(2.0 * pi / step)));
    std::vector<double> angles;
    for (int j = 0; j < k; ++j) angles.push_back(2.0 * pi * j / k);
    for (const double t : tangents)
      for (const double side : {0.5 * pi, -0.5 * pi}) angles.push_back(std::remainder(t + side, 2.0 * pi) + pi);
    std::sort(angles.begin(), angles.end());
    std::vector<XY> ring;
    double last = -1.0;
    for (const double a : angles) {
      if (a - last < 1e-12) continue;
      ring.push_back({v.x + r * std::cos(a - pi), v.y + r * std::sin(a - pi)});
      last = a;
    }
    polygon(ring);
  };
  XY lastDisk{std::numeric_limits<double>::infinity(), 0.0};
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Seg& g = segs[i];
    if (!(std::hypot(g.a.x - lastDisk.x, g.a.y - lastDisk.y) <= chordError)) {
      std::vector<double> tangents;
      double start = 0.0, end = 0.0;
      tangentAngles(g, &start, &end);
      tangents.push_back(start);
      if (i > 0 || input.closed) {
        tangentAngles(segs[(i + segs.size() - 1) % segs.size()], &start, &end);
        tangents.push_back(end);
      }
      disk(g.a, tangents);
      lastDisk = g.a;
    }
    const double dx = g.b.x - g.a.x, dy = g.b.y - g.a.y;
    const double chord = std::hypot(dx, dy);
    if (!(chord > chordError)) continue;
    if (g.bulge == 0.0) {
      const double mx = -dy / chord * r, my = dx / chord * r;
      polygon({{g.a.x - mx, g.a.y - my}, {g.b.x - mx, g.b.y - my}, {g.b.x + mx, g.b.y + my}, {g.a.x + mx, g.a.y + my}});
      continue;
    }
    // An arc: the annular sector between radii R - r (or the centre) and
    // R + r over the arc's angles; the disks at the ends do the rest.
    const double k = (1.0 - g.bulge * g.bulge) / (4.0 * g.bulge);
    const XY c{0.5 * (g.a.x + g.b.x) - k * dy, 0.5 * (g.a.y + g.b.y) + k * dx};
    const double radius = chord * (1.0 + g.bulge * g.bulge) / (4.0 * std::fabs(g.bulge));
    const double sweep = 4.0 * std::atan(g.bulge);
    double a0 = std::atan2(g.a.y - c.y, g.a.x - c.x);
    if (sweep < 0.0) a0 += sweep;
    std::vector<XY> ring;
    arcPoints(ring, c, radius + r, a0, std::fabs(sweep));
    if (radius > r) {
      std::vector<XY> inner;
      arcPoints(inner, c, radius - r, a0, std::fabs(sweep));
      ring.insert(ring.end(), inner.rbegin(), inner.rend());
    } else {
      ring.push_back(c);
    }
    polygon(ring);
  }
  if (!input.closed && !segs.empty()) {
    double start = 0.0, end = 0.0;
    tangentAngles(segs.back(), &start, &end);
    disk(segs.back().b, {end});
  }
  const Geom all(GEOSGeom_createCollection_r(context(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                             static_cast<unsigned>(parts.size())));
  return Geom(GEOSUnaryUnion_r(context(), all.get()));
}

}  // namespace

Reference referenceRoundOffsetBySweep(const Polyline& input, double distance, double chordError, double sliver) {
  const Geom band = sweptBand(input, std::fabs(distance), chordError);
  const Geom shape = geometryOf(input, chordError);
  // The engine moves a counter-clockwise outline inwards for a positive
  // distance (a clockwise one outwards).
  const bool grows = (distance > 0.0) == (exactArea(input) < 0.0);
  const Geom result(grows ? GEOSUnion_r(context(), shape.get(), band.get())
                          : GEOSDifference_r(context(), shape.get(), band.get()));
  return measurePolygonal(result.get(), sliver);
}

Reference referenceRoundOffsetRegion(const std::vector<RegionPart>& parts, double distance, double chordError,
                                     double sliver) {
  std::vector<GEOSGeometry*> bands;
  const auto addBand = [&](const Polyline& loop) {
    if (GEOSGeometry* band = sweptBand(loop, std::fabs(distance), chordError).release()) bands.push_back(band);
  };
  for (const RegionPart& part : parts) {
    addBand(part.boundary);
    for (const Polyline& hole : part.holes) addBand(hole);
  }
  GEOSContextHandle_t h = context();
  const Geom region = regionGeometry(parts, chordError);
  const Geom allBands(
      GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, bands.data(), static_cast<unsigned>(bands.size())));
  const Geom band(GEOSUnaryUnion_r(h, allBands.get()));
  if (region.get() == nullptr || band.get() == nullptr) return measurePolygonal(nullptr, sliver);
  const Geom result(distance > 0.0 ? GEOSUnion_r(h, region.get(), band.get())
                                   : GEOSDifference_r(h, region.get(), band.get()));
  return measurePolygonal(result.get(), sliver);
}

Reference referenceMitreOffsetRegion(const std::vector<RegionPart>& parts, double distance, double mitreLimit,
                                     double chordError) {
  const Geom region = regionGeometry(parts, chordError);
  if (region.get() == nullptr) return measurePolygonal(nullptr, 0.0);
  const Geom buffer(
      GEOSBufferWithStyle_r(context(), region.get(), distance, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_MITRE, mitreLimit));
  return measurePolygonal(buffer.get(), 0.0);
}

namespace {

enum class Side { Left, Right, Cap };

// Which part of the band's boundary the point m belongs to.
Side sideOf(const SegmentGrid& grid, const XY& m, double reach) {
  const std::vector<Seg>& segs = grid.segs;
  Nearest best;
  best.distance = std::numeric_limits<double>::infinity();
  std::size_t which = 0;
  std::vector<std::size_t> near = segmentsNear(grid, m, reach);
  if (near.empty())
    for (std::size_t i = 0; i < segs.size(); ++i) near.push_back(i);
  for (const std::size_t i : near) {
    const Nearest n = nearestOnSegment(m, segs[i]);
    if (n.distance < best.distance) best = n, which = i;
  }
  const double along = (m.x - best.point.x) * best.tangent.x + (m.y - best.point.y) * best.tangent.y;
  if (which == 0 && best.where == 0.0 && along < 0.0) return Side::Cap;
  if (which + 1 == segs.size() && best.where == 1.0 && along > 0.0) return Side::Cap;
  // Nearest to an inner vertex: m lies in the round join, on the outer side
  // of the turn there (one tangent alone misjudges turns over 90 degrees).
  std::size_t in = segs.size();
  if (best.where == 1.0 && which + 1 < segs.size()) in = which;
  if (best.where == 0.0 && which > 0) in = which - 1;
  if (in < segs.size()) {
    const XY v = segs[in].b;
    const XY tin = nearestOnSegment(v, segs[in]).tangent;
    const XY tout = nearestOnSegment(v, segs[in + 1]).tangent;
    const double turn = tin.x * tout.y - tin.y * tout.x;
    if (std::fabs(turn) > 1e-9) return turn > 0.0 ? Side::Right : Side::Left;
  }
  const double cross = best.tangent.x * (m.y - best.point.y) - best.tangent.y * (m.x - best.point.x);
  return cross > 0.0 ? Side::Left : Side::Right;
}

}  // namespace

Reference referenceOpenOffsetBySweep(const Polyline& input, double distance, double chordError) {
  Reference r;
  const std::vector<Seg> segs = segmentsOf(input);
  if (segs.empty() || distance == 0.0) return r;
  const Geom band = sweptBand(input, std::fabs(distance), chordError);
  const Geom edges(band ? GEOSBoundary_r(context(), band.get()) : nullptr);
  // The band's boundary lies at |distance| from the input, so its nearest
  // segment is among those within a little more.
  const double reach = 1.5 * std::fabs(distance) + 10.0 * chordError;
  const SegmentGrid grid = buildGrid(segs, 0.0, reach);
  if (!edges) {
    r.ok = false;
    return r;
  }
  const Side wanted = distance > 0.0 ? Side::Left : Side::Right;
  const int rings = GEOSGetNumGeometries_r(context(), edges.get());
  for (int g = 0; g < rings; ++g) {
    const GEOSGeometry* ring = GEOSGetGeometryN_r(context(), edges.get(), g);
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(context(), ring);
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(context(), seq, &n);
    std::vector<XY> p(n);
    for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_getXY_r(context(), seq, i, &p[i].x, &p[i].y);
    // Each edge counts by its side; an edge where the side changes is split
    // by bisection, so the pieces end where the caps begin.
    int runs = 0;
    bool previous = false, first = false, started = false;
    double gap = std::numeric_limits<double>::infinity();
    for (unsigned i = 0; i + 1 < n; ++i) {
      const XY a = p[i], b = p[i + 1];
      const bool inA = sideOf(grid, a, reach) == wanted;
      const bool inB = sideOf(grid, b, reach) == wanted;
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // Slivers of edges where two outlines meet at nearly one point neither
      // add length nor end a piece.
      if (len < 1e-9 * (1.0 + std::fabs(distance))) continue;
      double kept = 0.0;
      if (inA == inB) {
        const XY mid{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
        kept = sideOf(grid, mid, reach) == wanted ? len : 0.0;
      } else {
        double lo = 0.0, hi = 1.0;
        for (int it = 0; it < 40; ++it) {
          const double t = 0.5 * (lo + hi);
          const bool in = sideOf(grid, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, reach) == wanted;
          (in == inA ? lo : hi) = t;
        }
        kept = (inA ? lo : 1.0 - lo) * len;
      }
      // A transition found at an edge's very end adds no piece.
      const bool on = kept > 1e-9 * (len + chordError);
      if (!started) first = on, started = true;
      // A gap within a few chord errors is the outline's own noise, not a
      // break between pieces.
      if (on && !previous && !(runs > 0 && gap < 10.0 * chordError)) ++runs;
      gap = on ? 0.0 : gap + len - kept;
      previous = on;
      r.perimeter += kept;
    }
    if (runs > 1 && first && previous) --runs;  // the ring's seam splits one piece
    r.loops += runs;
  }
  return r;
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
