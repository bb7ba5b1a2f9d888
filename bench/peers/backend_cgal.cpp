// CGAL's exact booleans of circle-segment polygons (General_polygon_set_2
// with Gps_circle_segment_traits_2 over the exact-constructions kernel), on
// the exact input: each arc is the circle through its two ends and its
// midpoint, so no flattening is involved. Built only when the CGAL headers
// are present.
#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/General_polygon_set_2.h>
#include <CGAL/Gps_circle_segment_traits_2.h>

#include <chrono>
#include <cmath>
#include <iterator>
#include <list>
#include <vector>

#include "backends.h"

namespace polyarc::peers {
namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Traits = CGAL::Gps_circle_segment_traits_2<Kernel>;
using PolygonSet = CGAL::General_polygon_set_2<Traits>;
using Polygon = Traits::General_polygon_2;
using PolygonWithHoles = Traits::General_polygon_with_holes_2;
using Curve = Traits::Curve_2;
using XCurve = Traits::X_monotone_curve_2;
using KPoint = Kernel::Point_2;

constexpr double pi = 3.14159265358979323846;

// The closed polyline as a polygon of x-monotone line segments and arcs,
// in the polyline's order.
Polygon polygonOf(const Polyline& p) {
  const Traits traits;
  const auto makeMonotone = traits.make_x_monotone_2_object();
  Polygon polygon;
  const std::size_t n = p.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const BulgeVertex& u = p.vertices[i];
    const BulgeVertex& v = p.vertices[(i + 1) % n];
    const KPoint from(u.x, u.y);
    const KPoint to(v.x, v.y);
    Curve curve;
    if (u.bulge == 0.0) {
      curve = Curve(Kernel::Segment_2(from, to));
    } else {
      // The arc's midpoint lies a sagitta of bulge x half-chord to the right
      // of the chord for a counter-clockwise (positive) bulge.
      const double dx = v.x - u.x;
      const double dy = v.y - u.y;
      const KPoint mid(0.5 * (u.x + v.x) + 0.5 * u.bulge * dy, 0.5 * (u.y + v.y) - 0.5 * u.bulge * dx);
      curve = Curve(from, mid, to);
    }
    std::vector<boost::variant<Traits::Point_2, XCurve>> parts;
    makeMonotone(curve, std::back_inserter(parts));
    for (const auto& part : parts)
      if (const XCurve* x = boost::get<XCurve>(&part)) polygon.push_back(*x);
  }
  return polygon;
}

double toDouble(const Traits::Point_2::CoordNT& v) { return CGAL::to_double(v); }

// Signed area of one boundary: the shoelace sum of the chords, plus each
// arc's circular segment (outside the chord for a counter-clockwise arc).
double boundaryArea(const Polygon& polygon) {
  double area = 0.0;
  for (auto it = polygon.curves_begin(); it != polygon.curves_end(); ++it) {
    const double sx = toDouble(it->source().x()), sy = toDouble(it->source().y());
    const double tx = toDouble(it->target().x()), ty = toDouble(it->target().y());
    area += 0.5 * (sx * ty - tx * sy);
    if (it->is_linear()) continue;
    const auto& circle = it->supporting_circle();
    const double cx = CGAL::to_double(circle.center().x()), cy = CGAL::to_double(circle.center().y());
    const double r2 = CGAL::to_double(circle.squared_radius());
    double sweep = std::atan2(ty - cy, tx - cx) - std::atan2(sy - cy, sx - cx);
    const bool ccw = it->orientation() == CGAL::COUNTERCLOCKWISE;
    if (!ccw) sweep = -sweep;
    while (sweep < 0.0) sweep += 2.0 * pi;
    const double segment = 0.5 * r2 * (sweep - std::sin(sweep));
    area += ccw ? segment : -segment;
  }
  return area;
}

}  // namespace

RunResult runCgal(const Workload& w, const Inputs& in) {
  RunResult r;
  if (w.kind != WorkloadKind::Combine) {
    r.error = "booleans only";
    return r;
  }
  const Polygon a = polygonOf(in.a);
  const Polygon b = polygonOf(in.b);
  const long before = peakKiB();
  const auto start = std::chrono::steady_clock::now();
  PolygonSet set(a);
  switch (w.mode) {
    case CombineMode::Union:
      set.join(b);
      break;
    case CombineMode::Intersection:
      set.intersection(b);
      break;
    case CombineMode::Difference:
      set.difference(b);
      break;
    case CombineMode::Xor:
      set.symmetric_difference(b);
      break;
  }
  std::list<PolygonWithHoles> out;
  set.polygons_with_holes(std::back_inserter(out));
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.extraKiB = peakKiB() - before;
  // Outer boundaries run counter-clockwise and holes clockwise.
  for (const PolygonWithHoles& p : out) {
    r.measure += boundaryArea(p.outer_boundary());
    for (auto h = p.holes_begin(); h != p.holes_end(); ++h) r.measure += boundaryArea(*h);
  }
  return r;
}

}  // namespace polyarc::peers
