// What one combination costs as the inputs grow: all four modes on two
// overlapping closed polylines with arcs, of 1k, 10k and 100k vertices each.
// A's right side and B's left side are facing zigzags of short lines and
// arcs that cross each other about twice per vertex, so the number of cut
// points, pieces and winding tests grows with n; a horizontal line meets only
// a few segments of either input, as with ordinary shapes. The time should
// grow about as n log n: 100x the vertices at most ~200x the time.
// The comb rows cross n upright teeth with one thin horizontal strip (4n
// crossings, in one row half of them at vertices of the teeth): every
// horizontal line through the strip meets every tooth, so a piece's
// inside/outside answer must not cost a walk along that line.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "area_identities.h"
#include "combine/combine.h"

namespace polyarc {
namespace {

// A rectangle [x0, x1] x [0, h] whose side at x = x1 (right, when zigzagRight)
// or x = x0 (left) is a zigzag of n - 2 vertices with alternating arcs.
Polyline zigzagSided(std::size_t n, double x0, double x1, double amplitude, double phase, bool zigzagRight) {
  const std::size_t m = n - 2;
  const double h = static_cast<double>(m);
  Polyline p;
  p.closed = true;
  p.vertices.reserve(n);
  auto zig = [&](std::size_t i, double base) {
    const double x = base + (i % 2 == 0 ? -amplitude : amplitude);
    const double y = static_cast<double>(i) + phase;
    return BulgeVertex{x, y, i % 2 == 0 ? 0.2 : -0.15};
  };
  if (zigzagRight) {
    p.vertices.push_back(BulgeVertex{x0, 0, 0});
    for (std::size_t i = 0; i < m; ++i) p.vertices.push_back(zig(i, x1));
    p.vertices.back().bulge = 0;
    p.vertices.push_back(BulgeVertex{x0, h, 0});
  } else {
    p.vertices.push_back(BulgeVertex{x1, -1, 0});
    p.vertices.push_back(BulgeVertex{x1, h + 1, 0});
    for (std::size_t i = m; i-- > 0;) p.vertices.push_back(zig(i, x0));
    p.vertices.back().bulge = 0;
  }
  return p;
}

// Region area of a result: boundaries count, holes are cut out.
double regionArea(const CombineOutput& out) {
  double area = 0.0;
  for (const Polyline& p : out.boundaries) area += std::abs(signedArea(p));
  for (const Polyline& p : out.holes) area -= std::abs(signedArea(p));
  return area;
}

// The four combinations' areas, for the answer check.
std::string checkCombinations(const Polyline& a, const Polyline& b) {
  bench::CombinedAreas s;
  s.a = std::abs(signedArea(a));
  s.b = std::abs(signedArea(b));
  s.uni = regionArea(combineClosedPolylines(a, b, CombineMode::Union));
  s.inter = regionArea(combineClosedPolylines(a, b, CombineMode::Intersection));
  s.diff = regionArea(combineClosedPolylines(a, b, CombineMode::Difference));
  s.sym = regionArea(combineClosedPolylines(a, b, CombineMode::Xor));
  return bench::failedAreaIdentity(s);
}

void BM_Combine(benchmark::State& state, CombineMode mode) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Polyline a = zigzagSided(n, 0, 10, 0.4, 0, true);
  const Polyline b = zigzagSided(n, 10.1, 20, 0.3, 0.5, false);
  const std::string wrong = checkCombinations(a, b);
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  std::size_t loops = 0;
  for (auto _ : state) {
    CombineOutput out = combineClosedPolylines(a, b, mode);
    loops = out.boundaries.size() + out.holes.size();
    benchmark::DoNotOptimize(out.boundaries.data());
  }
  state.counters["loops"] = static_cast<double>(loops);
  state.SetComplexityN(state.range(0));
}

// A comb of n upright teeth of width 1 at pitch 2, 100 tall, on a spine
// [0, 2n] x [-10, 0]; the teeth have semicircular tips, and with
// throughVertices a vertex on both sides at the strip's lower edge.
Polyline uprightComb(std::size_t n, bool throughVertices) {
  Polyline p;
  p.closed = true;
  p.vertices.reserve(4 * n + 2);
  p.vertices.push_back(BulgeVertex{0, -10, 0});
  p.vertices.push_back(BulgeVertex{2.0 * static_cast<double>(n), -10, 0});
  for (std::size_t k = n; k-- > 0;) {
    const double left = 2.0 * static_cast<double>(k) + 0.5;
    p.vertices.push_back(BulgeVertex{left + 1.0, 0, 0});
    if (throughVertices) p.vertices.push_back(BulgeVertex{left + 1.0, 50, 0});
    p.vertices.push_back(BulgeVertex{left + 1.0, 100, 1.0});
    p.vertices.push_back(BulgeVertex{left, 100, 0});
    if (throughVertices) p.vertices.push_back(BulgeVertex{left, 50, 0});
    p.vertices.push_back(BulgeVertex{left, 0, 0});
  }
  return p;
}

// The strip [-1, 2n + 1] x [50, 50.5] across every tooth.
Polyline thinStrip(std::size_t n) {
  const double right = 2.0 * static_cast<double>(n) + 1.0;
  Polyline p;
  p.closed = true;
  p.vertices = {BulgeVertex{-1, 50, 0}, BulgeVertex{right, 50, 0}, BulgeVertex{right, 50.5, 0},
                BulgeVertex{-1, 50.5, 0}};
  return p;
}

void BM_CombStrip(benchmark::State& state, CombineMode mode, bool throughVertices) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Polyline a = uprightComb(n, throughVertices);
  const Polyline b = thinStrip(n);
  // Each tooth holds a 1 x 0.5 piece of the strip.
  const double inter = 0.5 * static_cast<double>(n);
  const double expected = mode == CombineMode::Union ? std::abs(signedArea(a)) + std::abs(signedArea(b)) - inter
                                                     : std::abs(signedArea(a)) - inter;
  const double got = regionArea(combineClosedPolylines(a, b, mode));
  if (!(std::abs(got - expected) <= 1e-9 * expected)) {
    state.SkipWithError("the comb's combination has the wrong area");
    return;
  }
  for (auto _ : state) {
    CombineOutput out = combineClosedPolylines(a, b, mode);
    benchmark::DoNotOptimize(out.boundaries.data());
  }
  state.SetComplexityN(state.range(0));
}

void configure(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

BENCHMARK_CAPTURE(BM_Combine, Union, CombineMode::Union)->Apply(configure);
BENCHMARK_CAPTURE(BM_Combine, Difference, CombineMode::Difference)->Apply(configure);
BENCHMARK_CAPTURE(BM_Combine, Intersection, CombineMode::Intersection)->Apply(configure);
BENCHMARK_CAPTURE(BM_Combine, Xor, CombineMode::Xor)->Apply(configure);
BENCHMARK_CAPTURE(BM_CombStrip, Union, CombineMode::Union, false)->Apply(configure);
BENCHMARK_CAPTURE(BM_CombStrip, Difference, CombineMode::Difference, false)->Apply(configure);
BENCHMARK_CAPTURE(BM_CombStrip, UnionThroughVertices, CombineMode::Union, true)->Apply(configure);

}  // namespace
}  // namespace polyarc
