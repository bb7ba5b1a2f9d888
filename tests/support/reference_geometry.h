// The tests' own bulge-segment geometry: arcs in explicit form, points
// along segments, distances to segments and polylines, sampling, exact
// areas and lengths, and a brute-force crossing test. It shares no code with
// the library, so checks of engine results do not trust the routines they
// check.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include <polyarc/types.hpp>

namespace polyarc::test {

inline constexpr double kTestPi = 3.14159265358979323846;

// Below this a bulge counts as straight (far below any bulge the tests
// make, far above rounding noise).
inline constexpr double kStraightBulge = 1e-9;

// A bulge segment in explicit form: a line, or an arc with centre, radius,
// start angle and signed sweep.
struct TestSegment {
  Point2 a;
  Point2 b;
  bool arc = false;
  Point2 centre;
  double radius = 0.0;
  double startAngle = 0.0;
  double sweep = 0.0;
};

inline TestSegment describeSegment(const BulgeVertex& s, const BulgeVertex& e) {
  TestSegment seg;
  seg.a = Point2{s.x, s.y};
  seg.b = Point2{e.x, e.y};
  double dx = e.x - s.x;
  double dy = e.y - s.y;
  double chord = std::hypot(dx, dy);
  if (std::abs(s.bulge) < kStraightBulge || chord == 0.0) return seg;
  seg.arc = true;
  seg.sweep = 4.0 * std::atan(s.bulge);
  double half = seg.sweep / 2.0;
  // Centre on the chord's perpendicular bisector, (chord/2)/tan(half) to the
  // left of the chord (negative: to the right).
  double h = (chord / 2.0) / std::tan(half);
  seg.centre = Point2{(s.x + e.x) / 2.0 - dy / chord * h, (s.y + e.y) / 2.0 + dx / chord * h};
  seg.radius = std::abs(chord / (2.0 * std::sin(half)));
  seg.startAngle = std::atan2(s.y - seg.centre.y, s.x - seg.centre.x);
  return seg;
}

inline Point2 pointAlong(const TestSegment& seg, double t) {
  if (!seg.arc) return Point2{seg.a.x + t * (seg.b.x - seg.a.x), seg.a.y + t * (seg.b.y - seg.a.y)};
  double ang = seg.startAngle + t * seg.sweep;
  return Point2{seg.centre.x + seg.radius * std::cos(ang), seg.centre.y + seg.radius * std::sin(ang)};
}

inline Point2 pointOnSegment(const BulgeVertex& s, const BulgeVertex& e, double t) {
  return pointAlong(describeSegment(s, e), t);
}

inline double testDistance(Point2 p, Point2 q) { return std::hypot(p.x - q.x, p.y - q.y); }

inline double distanceToSegment(const TestSegment& seg, Point2 p) {
  if (!seg.arc) {
    double ux = seg.b.x - seg.a.x;
    double uy = seg.b.y - seg.a.y;
    double len2 = ux * ux + uy * uy;
    double t = len2 == 0.0 ? 0.0 : ((p.x - seg.a.x) * ux + (p.y - seg.a.y) * uy) / len2;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return testDistance(p, Point2{seg.a.x + t * ux, seg.a.y + t * uy});
  }
  double ang = std::atan2(p.y - seg.centre.y, p.x - seg.centre.x);
  double rel = (ang - seg.startAngle) * (seg.sweep > 0 ? 1.0 : -1.0);
  rel = std::fmod(rel, 2.0 * kTestPi);
  if (rel < 0) rel += 2.0 * kTestPi;
  double best = std::min(testDistance(p, seg.a), testDistance(p, seg.b));
  if (rel <= std::abs(seg.sweep)) best = std::min(best, std::abs(testDistance(p, seg.centre) - seg.radius));
  return best;
}

inline double distanceToSegment(Point2 p, const BulgeVertex& s, const BulgeVertex& e) {
  return distanceToSegment(describeSegment(s, e), p);
}

inline std::vector<TestSegment> segmentsOf(const Polyline& p) {
  std::vector<TestSegment> out;
  std::size_t n = p.vertices.size();
  for (std::size_t i = 0; i + 1 < n; ++i) out.push_back(describeSegment(p.vertices[i], p.vertices[i + 1]));
  if (p.closed && n >= 2) out.push_back(describeSegment(p.vertices[n - 1], p.vertices[0]));
  return out;
}

// Distance from p to the nearest point of polyline.
inline double distanceToPolyline(const std::vector<TestSegment>& segs, Point2 p) {
  double best = std::numeric_limits<double>::infinity();
  for (const TestSegment& s : segs) best = std::min(best, distanceToSegment(s, p));
  return best;
}

inline double distanceToPolyline(Point2 p, const Polyline& polyline) {
  return distanceToPolyline(segmentsOf(polyline), p);
}

// Points along every segment: its start, `perSegment - 1` interior points
// (including the midpoint when perSegment is even) and, for open polylines,
// the last vertex.
inline std::vector<Point2> samplePoints(const Polyline& p, int perSegment) {
  std::vector<Point2> out;
  for (const TestSegment& s : segmentsOf(p)) {
    for (int k = 0; k < perSegment; ++k) out.push_back(pointAlong(s, static_cast<double>(k) / perSegment));
  }
  if (!p.closed && !p.vertices.empty()) out.push_back(Point2{p.vertices.back().x, p.vertices.back().y});
  return out;
}

// Signed area of a closed polyline, arcs exact: the chord polygon plus the
// circular segment of every arc.
inline double testSignedArea(const Polyline& p) {
  double area = 0.0;
  for (const TestSegment& s : segmentsOf(p)) {
    area += 0.5 * (s.a.x * s.b.y - s.b.x * s.a.y);
    if (s.arc) area += 0.5 * s.radius * s.radius * (s.sweep - std::sin(s.sweep));
  }
  return area;
}

// Area of a combine result: region boundaries minus holes, each whatever
// its turning sense.
inline double testRegionArea(const CombineOutput& out) {
  double area = 0.0;
  for (const Polyline& p : out.boundaries) area += std::fabs(testSignedArea(p));
  for (const Polyline& p : out.holes) area -= std::fabs(testSignedArea(p));
  return area;
}

inline double testLength(const Polyline& p) {
  double len = 0.0;
  for (const TestSegment& s : segmentsOf(p)) len += s.arc ? s.radius * std::abs(s.sweep) : testDistance(s.a, s.b);
  return len;
}

// True when two non-adjacent pieces of the polyline, flattened finely, cross.
inline bool crossesItself(const Polyline& p, int perSegment) {
  std::vector<Point2> pts = samplePoints(p, perSegment);
  if (p.closed && !pts.empty()) pts.push_back(pts.front());
  std::size_t m = pts.size();
  auto orient = [](Point2 a, Point2 b, Point2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
  for (std::size_t i = 0; i + 1 < m; ++i) {
    for (std::size_t j = i + 2; j + 1 < m; ++j) {
      if (p.closed && i == 0 && j + 2 == m) continue;  // the first and last pieces share vertex 0
      double d1 = orient(pts[i], pts[i + 1], pts[j]);
      double d2 = orient(pts[i], pts[i + 1], pts[j + 1]);
      double d3 = orient(pts[j], pts[j + 1], pts[i]);
      double d4 = orient(pts[j], pts[j + 1], pts[i + 1]);
      if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    }
  }
  return false;
}

}  // namespace polyarc::test
