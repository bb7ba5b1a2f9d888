// Sort keys that keep a strict weak ordering on any double input.
#pragma once

#include <cmath>

namespace polyarc {

// Ascending, with every NaN after every number (and equivalent to any NaN).
inline bool lessNanLast(double x, double y) {
  if (std::isnan(x)) return false;
  if (std::isnan(y)) return true;
  return x < y;
}

}  // namespace polyarc
