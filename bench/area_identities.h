// The answer check the boolean benchmarks run before timing: a wrong result
// is no benchmark.
#pragma once

#include <cmath>
#include <string>

namespace polyarc::bench {

// The areas of A, B and of their union, intersection, difference (A less B)
// and xor must satisfy union + intersection = A + B, difference = A -
// intersection and xor = union - intersection, and the inputs must overlap.
// Empty when they do, otherwise which identity fails.
struct CombinedAreas {
  double a = 0.0;
  double b = 0.0;
  double uni = 0.0;
  double inter = 0.0;
  double diff = 0.0;
  double sym = 0.0;
};

inline std::string failedAreaIdentity(const CombinedAreas& s) {
  const double slack = 1e-9 * (s.a + s.b);
  if (!(std::abs(s.uni + s.inter - s.a - s.b) <= slack)) return "union + intersection differs from A + B";
  if (!(std::abs(s.diff - (s.a - s.inter)) <= slack)) return "difference differs from A - intersection";
  if (!(std::abs(s.sym - (s.uni - s.inter)) <= slack)) return "xor differs from union - intersection";
  if (!(s.inter > 0.0)) return "the inputs do not overlap";
  return "";
}

}  // namespace polyarc::bench
