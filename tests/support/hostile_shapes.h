// Hostile inputs for the engines' worst cases: shapes small to describe whose
// offsets or combinations make a naive search, winding test or overlap
// bookkeeping grow quadratically (or worse) in the vertex count. Every
// generator is deterministic and takes its size n; each comes with the
// distance or mode that stresses it. Header-only, so both the tests (which
// link polyarc_internal) and the benchmarks can use it; only hostileGear and
// hostileComb reuse the scale corpus's generators, so a program that calls
// them also compiles tests/scale/shapes_scale.cpp.
#pragma once

#include <cmath>
#include <cstddef>

#include <polyarc/types.hpp>

#include "../scale/shapes_scale.h"

namespace polyarc::hostile {

inline constexpr double kHostilePi = 3.14159265358979323846;

// Flower: n thin petals of length 100 around the origin, 3n vertices,
// closed and counter-clockwise. Each petal leaves the centre, runs out along
// its right side, crosses its tip on an arc of the circle of radius 100 and
// comes back along its left side to the same centre point, where all n
// petals touch. Each petal spans half of its angular step, so near the
// centre the petals are far thinner than any useful distance. Inward
// (+flowerDistance) every petal narrower than twice the distance vanishes and
// the raw offset crosses itself about n^2 times around the centre; outward
// (-flowerDistance) neighbouring petals' offsets overlap near the centre.
inline constexpr double flowerDistance = 0.01;

inline Polyline flower(int n) {
  const double step = 2.0 * kHostilePi / n;
  const double half = 0.25 * step;
  const double tipBulge = std::tan(2.0 * half / 4.0);  // the tip follows the circle of radius 100
  Polyline p;
  p.closed = true;
  p.vertices.reserve(3 * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double a = step * k;
    p.vertices.push_back(BulgeVertex{0.0, 0.0, 0.0});
    p.vertices.push_back(BulgeVertex{100.0 * std::cos(a - half), 100.0 * std::sin(a - half), tipBulge});
    p.vertices.push_back(BulgeVertex{100.0 * std::cos(a + half), 100.0 * std::sin(a + half), 0.0});
  }
  return p;
}

// Gear: the scale corpus's gear of n vertices (radius 100, counter-clockwise),
// offset inwards by 0.4 of its radius. Every concave fillet becomes an arc of
// radius about 40, which crosses the arcs of its neighbours over a range of
// teeth that grows with n: about n^2 self-crossings of the raw offset, almost
// all of them cut away.
inline Polyline hostileGear(int n) { return scale::gear(n); }
inline double gearInwardDistance() { return 0.4 * 100.0; }
// The ordinary gear offset the worst cases are measured against: outwards by
// a tenth of the tooth pitch (few cuts, output about the size of the input).
inline double gearPlainDistance(int n) { return -0.1 * scale::gearPitch(n); }

// Comb: n upright teeth (the scale corpus's comb turned back a quarter turn,
// 4n + 4 vertices in [-100, 100]^2, semicircular tips at y = 100, teeth from
// y = -90 up), and its partner, a thin strip 1 high across the whole comb at
// mid-height, which crosses every tooth's two sides twice: 4n crossings.
// Combined by union or difference; a winding test along x sees every tooth
// side of the strip.
inline Polyline hostileComb(int n) {
  Polyline p = scale::comb(4 * n + 4);
  for (BulgeVertex& v : p.vertices) v = BulgeVertex{-v.y, v.x, v.bulge};
  return p;
}

inline Polyline combStrip() {
  Polyline p;
  p.closed = true;
  p.vertices = {{-110.0, 4.5, 0.0}, {110.0, 4.5, 0.0}, {110.0, 5.5, 0.0}, {-110.0, 5.5, 0.0}};
  return p;
}

// Thin wavy open path: n vertices 1 apart along x, y = 0.3 sin(0.7 i), every
// other segment a shallow arc, followed by one stray vertex at (1e12, 1e12).
// A single far vertex stretches the extent that the spatial index divides,
// so every cell of an extent-based grid holds the whole wavy part. Offset by
// +-strayDistance; the result must still follow the wavy part and reach out
// to the stray vertex.
inline constexpr double strayDistance = 0.1;
inline constexpr double strayCoordinate = 1e12;

inline Polyline wavyPathWithStray(int n) {
  Polyline p;
  p.vertices.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i < n; ++i) {
    const double bulge = i % 2 == 1 ? 0.1 : 0.0;
    p.vertices.push_back(BulgeVertex{static_cast<double>(i), 0.3 * std::sin(0.7 * i), bulge});
  }
  p.vertices.back().bulge = 0.0;
  p.vertices.push_back(BulgeVertex{strayCoordinate, strayCoordinate, 0.0});
  return p;
}

// Nested semicircles: n half circles over the x axis about the origin, radii
// 1, 2, ..., n, walked alternately left to right and right to left and joined
// by steps along the x axis (on the right after an odd one, on the left after
// an even one): an open path of 2n vertices, every arc's box holding all the
// arcs inside it, yet no two arcs closer than 1. The closed variant returns
// from the last arc's end along y = -1 to below the first one's start and up
// to it (2n + 2 vertices, counter-clockwise). Offset by
// +-semicircleDistance; apart from the steps, nothing crosses.
inline constexpr double semicircleDistance = 0.1;
// Inward by semicircleWideDistance, twice the spacing, nothing is left of the
// closed variant (a band 1 wide), while every raw offset arc runs along
// other arcs of the input within the distance.
inline constexpr double semicircleWideDistance = 2.0;

inline Polyline nestedSemicircles(int n, bool closed) {
  Polyline p;
  p.closed = closed;
  p.vertices.reserve(static_cast<std::size_t>(n) + 3);
  // Left to right over the top is clockwise (bulge -1), right to left is
  // counter-clockwise (bulge 1).
  for (int k = 1; k <= n; ++k) {
    const bool leftToRight = k % 2 == 1;
    const double r = k;
    p.vertices.push_back(BulgeVertex{leftToRight ? -r : r, 0.0, leftToRight ? -1.0 : 1.0});
    // The arc's end starts the straight step out to the next radius.
    p.vertices.push_back(BulgeVertex{leftToRight ? r : -r, 0.0, 0.0});
  }
  if (closed) {
    const BulgeVertex last = p.vertices.back();
    p.vertices.push_back(BulgeVertex{last.x, -1.0, 0.0});
    p.vertices.push_back(BulgeVertex{-1.0, -1.0, 0.0});
    // The walk runs clockwise (over the top left to right first, back along
    // the bottom): reverse it to counter-clockwise.
    Polyline r;
    r.closed = true;
    const std::size_t m = p.vertices.size();
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t i = (m - k) % m;
      const std::size_t before = (i + m - 1) % m;
      r.vertices.push_back(BulgeVertex{p.vertices[i].x, p.vertices[i].y, -p.vertices[before].bulge});
    }
    return r;
  }
  return p;
}

// 45-degree hatch: n parallel lines x + y = c, 1 apart, clipped to the square
// [0, L]^2 with L = n / sqrt 2, walked as one open zig-zag (2n vertices) the
// way a hatching toolpath runs: each line, then a short link to the next
// line's near end. Every line's box covers a large share of the square, so a
// box search pairs about n^2 segments that never meet. Offset by
// +-hatchDistance; only the links' corners make cuts.
inline constexpr double hatchDistance = 0.1;
// Offset by hatchWideDistance, three line spacings, the offsets of all the
// lines overlap and only the outline of the hatched square is left: every
// point inside lies in the boxes of many long lines.
inline constexpr double hatchWideDistance = 3.0;

inline Polyline hatch(int n) {
  const double root2 = std::sqrt(2.0);
  const double side = n / root2;
  Polyline p;
  p.vertices.reserve(2 * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double c = (k + 0.5) * root2;
    const double x0 = c > side ? c - side : 0.0;
    const double x1 = c < side ? c : side;
    const BulgeVertex a{x0, c - x0, 0.0};
    const BulgeVertex b{x1, c - x1, 0.0};
    if (k % 2 == 0) {
      p.vertices.push_back(a);
      p.vertices.push_back(b);
    } else {
      p.vertices.push_back(b);
      p.vertices.push_back(a);
    }
  }
  return p;
}

// Back and forth: n vertices on the x axis alternating between the two ends
// of [0, 10] (each end nudged by a little, deterministically, so that not all
// turning points coincide), straight segments only: every segment overlaps
// every other over most of its length. Open, or closed (the closing segment
// runs along the same line back to vertex 0; the loop encloses no area, and
// an odd n is rounded up so that its last vertex lies at the far end).
// Offset by backAndForthDistance.
inline constexpr double backAndForthDistance = 0.1;

inline Polyline backAndForth(int n, bool closed) {
  if (closed && n % 2 == 1) ++n;
  Polyline p;
  p.closed = closed;
  p.vertices.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double nudge = 0.01 * (i % 7);
    const double x = i % 2 == 0 ? nudge : 10.0 - nudge;
    p.vertices.push_back(BulgeVertex{x, 0.0, 0.0});
  }
  return p;
}

}  // namespace polyarc::hostile
