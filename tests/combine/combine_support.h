// Shapes and measures shared by the combine engine tests.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "combine/combine.h"
#include "geometry/segment.h"

namespace polyarc::testing {

inline Polyline closedPolyline(std::initializer_list<BulgeVertex> vertices) {
  Polyline p;
  p.closed = true;
  p.vertices.assign(vertices.begin(), vertices.end());
  return p;
}

// Axis-aligned rectangle starting at its lower left corner, counter-clockwise
// unless clockwise is set.
inline Polyline rectangle(double x0, double y0, double x1, double y1, bool clockwise = false) {
  if (clockwise) return closedPolyline({{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
  return closedPolyline({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
}

// Circle of two semicircles, starting at its leftmost point.
inline Polyline circle(double cx, double cy, double r, bool clockwise = false) {
  const double b = clockwise ? -1.0 : 1.0;
  return closedPolyline({{cx - r, cy, b}, {cx + r, cy, b}});
}

inline Polyline translated(Polyline p, double dx, double dy) {
  for (BulgeVertex& v : p.vertices) {
    v.x += dx;
    v.y += dy;
  }
  return p;
}

// Region area of a result: boundaries count positive, holes negative, each
// whatever its turning sense.
inline double regionArea(const CombineOutput& out) {
  double area = 0.0;
  for (const Polyline& p : out.boundaries) area += std::fabs(signedArea(p));
  for (const Polyline& p : out.holes) area -= std::fabs(signedArea(p));
  return area;
}

inline std::string modeName(CombineMode mode) {
  switch (mode) {
    case CombineMode::Union:
      return "union";
    case CombineMode::Difference:
      return "difference";
    case CombineMode::Intersection:
      return "intersection";
    case CombineMode::Xor:
      return "xor";
  }
  return "?";
}

// The same closed loop up to its start vertex: equal vertex counts and, after
// some rotation, every position and bulge within tol.
inline bool sameLoop(const Polyline& p, const Polyline& q, double tol) {
  const std::size_t n = p.vertices.size();
  if (n != q.vertices.size() || p.closed != q.closed) return false;
  for (std::size_t shift = 0; shift < n; ++shift) {
    bool all = true;
    for (std::size_t i = 0; i < n && all; ++i) {
      const BulgeVertex& a = p.vertices[i];
      const BulgeVertex& b = q.vertices[(i + shift) % n];
      all = std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.bulge - b.bulge) <= tol;
    }
    if (all) return true;
  }
  return n == 0;
}

// Every loop of one list matches a different loop of the other.
inline bool sameLoops(const PolylineList& p, const PolylineList& q, double tol) {
  if (p.size() != q.size()) return false;
  std::vector<bool> used(q.size(), false);
  for (const Polyline& loop : p) {
    bool found = false;
    for (std::size_t k = 0; k < q.size() && !found; ++k) {
      if (!used[k] && sameLoop(loop, q[k], tol)) used[k] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

inline constexpr CombineMode kAllModes[] = {CombineMode::Union, CombineMode::Difference, CombineMode::Intersection,
                                            CombineMode::Xor};

}  // namespace polyarc::testing
