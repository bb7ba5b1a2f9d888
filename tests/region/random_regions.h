// Seeded random regions for the region tests and benchmarks: plates (an
// outline with outward arcs around a grid of cells) with a star-shaped hole
// of lines and arcs in most cells and a round island in some holes. The
// parts are built here, apart from the engine, so they can go to the
// reference as they are; the loops can go to the engine in any order and
// direction.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <polyarc/region.hpp>

#include "../scale/scale_random.h"

namespace polyarc::test {

struct PlateLayout {
  int columns = 4;
  int rows = 4;
  double cell = 10.0;
  double x0 = 0.0;  // lower left corner of the grid
  double y0 = 0.0;
  double holeChance = 0.9;
  double islandChance = 0.2;
};

// A star of 5 to 9 vertices about c, radii in [0.25, 0.4] r, about half its
// segments arcs of |bulge| up to 0.25; counter-clockwise.
inline Polyline randomStar(scale::SplitMix64& rng, double cx, double cy, double r) {
  constexpr double kPi = 3.14159265358979323846;
  const int n = 5 + rng.below(5);
  const double turn = rng.uniform(0.0, 2.0 * kPi);
  Polyline p;
  p.closed = true;
  for (int i = 0; i < n; ++i) {
    const double a = turn + 2.0 * kPi * (i + rng.uniform(-0.2, 0.2)) / n;
    const double radius = r * rng.uniform(0.25, 0.4);
    const double bulge = rng.chance(0.5) ? rng.uniform(-0.25, 0.25) : 0.0;
    p.vertices.push_back(BulgeVertex{cx + radius * std::cos(a), cy + radius * std::sin(a), bulge});
  }
  return p;
}

// The plate's outline, counter-clockwise, half a cell outside the grid, its
// sides straight or bulging outwards.
inline Polyline plateOutline(scale::SplitMix64& rng, const PlateLayout& s) {
  const double m = 0.5 * s.cell;
  const double x1 = s.x0 + s.columns * s.cell;
  const double y1 = s.y0 + s.rows * s.cell;
  auto bulge = [&] { return rng.chance(0.5) ? rng.uniform(0.0, 0.2) : 0.0; };
  Polyline p;
  p.closed = true;
  p.vertices = {{s.x0 - m, s.y0 - m, bulge()},
                {x1 + m, s.y0 - m, bulge()},
                {x1 + m, y1 + m, bulge()},
                {s.x0 - m, y1 + m, bulge()}};
  return p;
}

inline Polyline turned(const Polyline& p) {
  Polyline r;
  r.closed = p.closed;
  const std::size_t n = p.vertices.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = n - 1 - k;
    r.vertices.push_back(BulgeVertex{p.vertices[i].x, p.vertices[i].y, -p.vertices[(i + n - 1) % n].bulge});
  }
  return r;
}

// The plate's parts: the outline with its holes (clockwise), and every
// island as a part of its own.
inline std::vector<RegionPart> randomPlate(scale::SplitMix64& rng, const PlateLayout& s) {
  std::vector<RegionPart> parts(1);
  parts[0].boundary = plateOutline(rng, s);
  for (int i = 0; i < s.columns; ++i) {
    for (int j = 0; j < s.rows; ++j) {
      if (!rng.chance(s.holeChance)) continue;
      const double cx = s.x0 + (i + 0.5 + rng.uniform(-0.05, 0.05)) * s.cell;
      const double cy = s.y0 + (j + 0.5 + rng.uniform(-0.05, 0.05)) * s.cell;
      parts[0].holes.push_back(turned(randomStar(rng, cx, cy, s.cell)));
      if (rng.chance(s.islandChance)) {
        const double r = 0.1 * s.cell;
        RegionPart island;
        island.boundary.closed = true;
        island.boundary.vertices = {{cx - r, cy, 1.0}, {cx + r, cy, 1.0}};
        parts.push_back(island);
      }
    }
  }
  return parts;
}

// Every loop of the parts, boundaries first.
inline PolylineList loopsOf(const std::vector<RegionPart>& parts) {
  PolylineList loops;
  for (const RegionPart& part : parts) {
    loops.push_back(part.boundary);
    loops.insert(loops.end(), part.holes.begin(), part.holes.end());
  }
  return loops;
}

// Two plates of columns x rows cells from one seed; B's grid is moved by a
// third of the plate and a fraction of a cell, so that it covers part of A
// and its holes cross A's.
struct PlatePair {
  std::vector<RegionPart> a;
  std::vector<RegionPart> b;
};

inline PlatePair randomPlatePair(std::uint64_t seed, int columns, int rows) {
  scale::SplitMix64 rng{seed};
  PlateLayout layout;
  layout.columns = columns;
  layout.rows = rows;
  PlatePair pair;
  pair.a = randomPlate(rng, layout);
  layout.x0 = (0.43 + columns / 3) * layout.cell;
  layout.y0 = (0.31 + rows / 4) * layout.cell;
  pair.b = randomPlate(rng, layout);
  return pair;
}

}  // namespace polyarc::test
