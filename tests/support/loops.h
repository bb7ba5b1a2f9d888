// Result loops in tests: the same loop or list of loops up to start vertex
// and order, and the combine modes by name.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <polyarc/types.hpp>

namespace polyarc::test {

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

}  // namespace polyarc::test
