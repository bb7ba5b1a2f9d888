// Shapes shared by every test folder: a polyline from its closed flag and a
// vertex list (for fixtures written as tables), rectangles and circles, and
// the same shape moved, reversed or started at another vertex.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <polyarc/types.hpp>

namespace polyarc::test {

inline Polyline makePolyline(bool closed, std::vector<BulgeVertex> vertices) {
  Polyline p;
  p.closed = closed;
  p.vertices = std::move(vertices);
  return p;
}

inline Polyline closedPolyline(std::vector<BulgeVertex> vertices) { return makePolyline(true, std::move(vertices)); }

// Axis-aligned rectangle starting at its lower left corner, counter-clockwise
// unless clockwise is set.
inline Polyline rectangle(double x0, double y0, double x1, double y1, bool clockwise = false) {
  if (clockwise) return closedPolyline({{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
  return closedPolyline({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
}

// Counter-clockwise square of the given side with its lower left corner at (x0, y0).
inline Polyline square(double x0, double y0, double side) { return rectangle(x0, y0, x0 + side, y0 + side); }

// Circle of two half circles, starting at its leftmost point.
inline Polyline circle(double cx, double cy, double r, bool clockwise = false) {
  const double b = clockwise ? -1.0 : 1.0;
  return closedPolyline({{cx - r, cy, b}, {cx + r, cy, b}});
}

// Counter-clockwise slot: straight sides of the given length, half-circle
// ends of diameter width, lower left end of the straight bottom at the origin.
inline Polyline stadium(double length, double width) {
  return closedPolyline({{0, 0, 0}, {length, 0, 1}, {length, width, 0}, {0, width, 1}});
}

// A figure eight scaled by s: segments 0 and 2 cross at (s, s), cutting it
// into two loops of length s (2 + 2 sqrt 2) each.
inline Polyline figureEight(double s) {
  return closedPolyline({{0, 0, 0}, {2 * s, 2 * s, 0}, {2 * s, 0, 0}, {0, 2 * s, 0}});
}

inline Polyline translated(Polyline p, double dx, double dy) {
  for (BulgeVertex& v : p.vertices) {
    v.x += dx;
    v.y += dy;
  }
  return p;
}

// The same path walked the other way: segment i (vertex i to i + 1) becomes
// the segment from i + 1 to i with the opposite bulge.
inline Polyline reversed(const Polyline& p) {
  Polyline r;
  r.closed = p.closed;
  const std::size_t n = p.vertices.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = n - 1 - k;
    const std::size_t before = p.closed ? (i + n - 1) % n : i - 1;
    const double bulge = (p.closed || i > 0) ? -p.vertices[before].bulge : 0.0;
    r.vertices.push_back(BulgeVertex{p.vertices[i].x, p.vertices[i].y, bulge});
  }
  return r;
}

// The same closed loop, started at vertex k (taken modulo the vertex count).
inline Polyline startedAt(const Polyline& p, std::size_t k) {
  Polyline r = p;
  std::rotate(r.vertices.begin(), r.vertices.begin() + static_cast<std::ptrdiff_t>(k % p.vertices.size()),
              r.vertices.end());
  return r;
}

}  // namespace polyarc::test
