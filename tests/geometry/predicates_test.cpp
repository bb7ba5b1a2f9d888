// Tests of the orientation predicate against exact integer arithmetic:
// near-collinear triples on a power-of-two grid (every coordinate and every
// difference exact, the determinant exact in 128-bit integers), the same
// triples moved far from the origin and scaled to the ends of the exponent
// range, and the distance built on it.
#include "geometry/predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace polyarc {
namespace {

// splitmix64: a fixed sequence on every platform.
std::uint64_t nextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

struct GridPoint {
  std::int64_t x;
  std::int64_t y;
};

// Differences below 2^52 multiply to below 2^104: exact in 128 bits.
__extension__ typedef __int128 Wide;

int exactSign(GridPoint a, GridPoint b, GridPoint c) {
  const Wide det = static_cast<Wide>(b.x - a.x) * (c.y - a.y) - static_cast<Wide>(b.y - a.y) * (c.x - a.x);
  return det > 0 ? 1 : (det < 0 ? -1 : 0);
}

// Triples whose determinant is -1, 0 or +1 while the products it is made of
// are near 2^100: b - a = (P, Q) with P, Q coprime near 2^49, and c - a a
// multiple of (x, y) with P y - Q x = 1 (from Euclid's algorithm), moved
// along the line by a multiple of (P, Q). A plain cross product gets nearly
// every sign of these wrong.
struct NearCollinear {
  GridPoint a, b, c;
};

// x, y with p y - q x = gcd(p, q), for p, q > 0.
std::int64_t bezout(std::int64_t p, std::int64_t q, std::int64_t& x, std::int64_t& y) {
  // Extended Euclid on (p, q): p s + q t = g; then y = s, x = -t.
  std::int64_t r0 = p, r1 = q, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
  while (r1 != 0) {
    const std::int64_t k = r0 / r1;
    std::int64_t tmp = r0 - k * r1;
    r0 = r1;
    r1 = tmp;
    tmp = s0 - k * s1;
    s0 = s1;
    s1 = tmp;
    tmp = t0 - k * t1;
    t0 = t1;
    t1 = tmp;
  }
  y = s0;
  x = -t0;
  return r0;
}

NearCollinear nearCollinear(std::uint64_t& state) {
  const std::int64_t base = std::int64_t{1} << 49;
  for (;;) {
    const std::int64_t p = base + static_cast<std::int64_t>(nextRandom(state) % static_cast<std::uint64_t>(base));
    const std::int64_t q = base + static_cast<std::int64_t>(nextRandom(state) % static_cast<std::uint64_t>(base));
    std::int64_t x = 0;
    std::int64_t y = 0;
    if (bezout(p, q, x, y) != 1) continue;
    const std::int64_t e = static_cast<std::int64_t>(nextRandom(state) % 3) - 1;
    const std::int64_t m = static_cast<std::int64_t>(nextRandom(state) % 2);
    const GridPoint a{static_cast<std::int64_t>(nextRandom(state) % static_cast<std::uint64_t>(base)),
                      static_cast<std::int64_t>(nextRandom(state) % static_cast<std::uint64_t>(base))};
    return NearCollinear{a, {a.x + p, a.y + q}, {a.x + e * x + m * p, a.y + e * y + m * q}};
  }
}

Point2 onGrid(GridPoint p, double step, Point2 origin) {
  return Point2{origin.x + static_cast<double>(p.x) * step, origin.y + static_cast<double>(p.y) * step};
}

struct Placement {
  const char* name;
  double step;    // grid spacing: a power of two, so every coordinate is exact
  Point2 origin;  // added exactly: a multiple of the step far beyond the span
};

class OrientationPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(OrientationPlacement, SignMatchesExactIntegerDeterminant) {
  const Placement& placement = GetParam();
  std::uint64_t state = 12345;
  int mismatches = 0;
  for (int i = 0; i < 5000; ++i) {
    const NearCollinear t = nearCollinear(state);
    const int expected = exactSign(t.a, t.b, t.c);
    const int got =
        orientation(onGrid(t.a, placement.step, placement.origin), onGrid(t.b, placement.step, placement.origin),
                    onGrid(t.c, placement.step, placement.origin));
    if (got != expected) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Placements, OrientationPlacement,
                         ::testing::Values(Placement{"unit_grid", 1.0, {0.0, 0.0}},
                                           Placement{"fine_grid", 0x1p-40, {0.0, 0.0}},
                                           Placement{"off_origin", 0x1p-40, {0x1p12, -0x1p12}},
                                           Placement{"huge", 0x1p900, {0.0, 0.0}},
                                           Placement{"tiny", 0x1p-1000, {0.0, 0.0}}),
                         [](const ::testing::TestParamInfo<Placement>& row) { return std::string(row.param.name); });

TEST(Orientation, ExactCasesAndNonFiniteInput) {
  EXPECT_EQ(orientation({0, 0}, {1, 0}, {0.5, 1e-300}), 1);
  EXPECT_EQ(orientation({0, 0}, {1, 0}, {0.5, -1e-300}), -1);
  EXPECT_EQ(orientation({0, 0}, {1, 1}, {0.5, 0.5}), 0);
  // 0.1 is not exact, but the three values are the same double each time.
  EXPECT_EQ(orientation({0.1, 0.1}, {0.3, 0.3}, {0.1, 0.1}), 0);
  // Overflowing products: 1e300 squared.
  EXPECT_EQ(orientation({-1e300, -1e300}, {1e300, 1e300}, {0, 1e284}), 1);
  EXPECT_EQ(orientation({0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1, 1}), 0);
  EXPECT_TRUE(std::isnan(orient2d({0, 0}, {std::numeric_limits<double>::infinity(), 0}, {1, 1})));
}

TEST(LineDistance, SignedDistanceAndDegenerateLine) {
  EXPECT_DOUBLE_EQ(lineDistance({0, 0}, {10, 0}, {3, 2}), 2.0);
  EXPECT_DOUBLE_EQ(lineDistance({0, 0}, {10, 0}, {3, -2}), -2.0);
  EXPECT_DOUBLE_EQ(lineDistance({1e15, 1e15}, {1e15 + 8, 1e15}, {1e15 + 2, 1e15 + 4}), 4.0);
  EXPECT_DOUBLE_EQ(lineDistance({1, 1}, {1, 1}, {4, 5}), 5.0);
}

}  // namespace
}  // namespace polyarc
