// Orders for sorting cut points: along a segment from its start vertex, and
// NaN-safe comparison so sorts keep a strict weak ordering on any input.
#pragma once

#include <cmath>

#include "geometry/polyline.h"

namespace polyarc {

// Ascending, with every NaN after every number (and equivalent to any NaN).
inline bool lessNanLast(double x, double y) {
  if (std::isnan(x)) return false;
  if (std::isnan(y)) return true;
  return x < y;
}

// A key that grows as p moves along the segment from s to e: the squared
// straight-line distance from s, which is monotonic along straight segments
// and arcs of up to a half turn. Along an arc of more than a half turn that
// distance shrinks again past the point opposite s, so there the key is the
// angle swept from s in the arc's turning direction instead.
double cutOrderKey(const BulgeVertex& s, const BulgeVertex& e, Point2 p);

}  // namespace polyarc
