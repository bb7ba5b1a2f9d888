// The region value type: closed loops with one meaning, boundaries with the
// holes cut out of them. Built and combined by the functions of polyarc.hpp.
#pragma once

#include <polyarc/types.hpp>

namespace polyarc {

// One boundary with the holes that lie directly inside it. The boundary runs
// counter-clockwise, every hole clockwise; a hole touches its boundary or
// another hole at single points at most, and an island inside a hole is a
// part of its own.
struct RegionPart {
  Polyline boundary;
  PolylineList holes;
};

// A region: its parts, each a boundary with its holes. Every loop is closed
// and of nonzero area. The order is canonical: every loop starts at its
// lowest-leftmost vertex (smallest x, then smallest y), parts are sorted by
// their boundary's start vertex and holes within a part by theirs, so equal
// regions built from loops in any order and direction compare equal.
struct Region {
  std::vector<RegionPart> parts;

  // The covered area: boundaries' areas less the holes' (arcs exact).
  double area() const;
  // Every loop: each part's boundary followed by its holes, part by part.
  PolylineList loops() const;
};

}  // namespace polyarc
