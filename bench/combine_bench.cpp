// What one combination costs as the inputs grow: all four modes on two
// overlapping closed polylines with arcs, of 1k, 10k and 100k vertices each.
// A's right side and B's left side are facing zigzags of short lines and
// arcs that cross each other about twice per vertex, so the number of cut
// points, pieces and winding tests grows with n; a horizontal line meets only
// a few segments of either input, as with ordinary shapes. The time should
// grow about as n log n: 100x the vertices at most ~200x the time.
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

void configure(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

BENCHMARK_CAPTURE(BM_Combine, Union, CombineMode::Union)->Apply(configure);
BENCHMARK_CAPTURE(BM_Combine, Difference, CombineMode::Difference)->Apply(configure);
BENCHMARK_CAPTURE(BM_Combine, Intersection, CombineMode::Intersection)->Apply(configure);
BENCHMARK_CAPTURE(BM_Combine, Xor, CombineMode::Xor)->Apply(configure);

}  // namespace
}  // namespace polyarc
