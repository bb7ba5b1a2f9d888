// Test helper shared by every test folder: a polyline from its closed flag
// and a vertex list, for fixtures written as tables.
#pragma once

#include <utility>
#include <vector>

#include <polyarc/types.hpp>

namespace polyarc {

inline Polyline makePolyline(bool closed, std::vector<BulgeVertex> vertices) {
  Polyline p;
  p.closed = closed;
  p.vertices = std::move(vertices);
  return p;
}

}  // namespace polyarc
