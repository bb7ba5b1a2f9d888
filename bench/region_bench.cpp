// What combining two regions with many holes costs as they grow: two plates
// of n / 10 holes each (a hole of 10 vertices with arcs in every cell of a
// square grid), at 1k, 10k and 100k vertices a plate. B's grid is moved by
// a third of the plate and a quarter of a cell, so every hole of B crosses
// the hole of A in its cell (and no other) and about a third of B's plate
// lies beyond A's: the number of cut points
// and pieces grows with n, while a horizontal line meets only one row of
// holes. The time should grow about as n log n: 100x the vertices at most
// ~200x the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "area_identities.h"
#include "region/region.h"

namespace polyarc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A square plate of side cells x cells (cell 10) from (x0, y0), its holes
// clockwise 10-gons of radius 3.5 whose every other side is an arc.
PolylineList plate(int cells, double x0, double y0) {
  const double cell = 10.0;
  const double side = cells * cell;
  PolylineList loops;
  Polyline outline;
  outline.closed = true;
  outline.vertices = {{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}};
  loops.push_back(outline);
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      const double cx = x0 + (i + 0.5) * cell;
      const double cy = y0 + (j + 0.5) * cell;
      Polyline hole;
      hole.closed = true;
      for (int k = 0; k < 10; ++k) {
        const double a = -2.0 * kPi * k / 10.0;
        hole.vertices.push_back(BulgeVertex{cx + 3.5 * std::cos(a), cy + 3.5 * std::sin(a), k % 2 == 0 ? -0.1 : 0.0});
      }
      loops.push_back(hole);
    }
  }
  return loops;
}

// The four combinations' areas, for the answer check.
std::string checkCombinations(const Region& a, const Region& b) {
  bench::CombinedAreas s;
  s.a = a.area();
  s.b = b.area();
  s.uni = regions::combineRegions(a, b, CombineMode::Union).area();
  s.inter = regions::combineRegions(a, b, CombineMode::Intersection).area();
  s.diff = regions::combineRegions(a, b, CombineMode::Difference).area();
  s.sym = regions::combineRegions(a, b, CombineMode::Xor).area();
  return bench::failedAreaIdentity(s);
}

void BM_CombineRegions(benchmark::State& state, CombineMode mode) {
  const auto vertices = static_cast<double>(state.range(0));
  const int cells = static_cast<int>(std::lround(std::sqrt(vertices / 10.0)));
  const Region a = regions::makeRegion(plate(cells, 0.0, 0.0));
  const Region b = regions::makeRegion(plate(cells, 10.0 * (cells / 3) + 2.5, 1.5));
  const std::string wrong = checkCombinations(a, b);
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  std::size_t loops = 0;
  for (auto _ : state) {
    const Region out = regions::combineRegions(a, b, mode);
    loops = 0;
    for (const RegionPart& part : out.parts) loops += 1 + part.holes.size();
    benchmark::DoNotOptimize(out.parts.data());
  }
  state.counters["loops"] = static_cast<double>(loops);
  state.counters["holes"] = static_cast<double>(cells * cells);
  state.SetComplexityN(state.range(0));
}

void configure(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

BENCHMARK_CAPTURE(BM_CombineRegions, Union, CombineMode::Union)->Apply(configure);
BENCHMARK_CAPTURE(BM_CombineRegions, Difference, CombineMode::Difference)->Apply(configure);
BENCHMARK_CAPTURE(BM_CombineRegions, Intersection, CombineMode::Intersection)->Apply(configure);
BENCHMARK_CAPTURE(BM_CombineRegions, Xor, CombineMode::Xor)->Apply(configure);

}  // namespace
}  // namespace polyarc
