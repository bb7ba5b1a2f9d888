// Offset engine timings on drawings that make a naive engine quadratic: the
// scale corpus gear offset inwards by 0.4 of its radius (about n^2 crossings
// of the raw offset, nearly all far inside the distance), a flower of thin
// petals that all return to one point, and nested semicircles whose boxes
// all overlap (the shapes of tests/support/hostile_shapes.h). One call per
// run, checked first: the largest sizes take seconds. bench/worst_case runs
// the same shapes through the C exports at growing sizes, with caps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "geometry/settings.h"
#include "offset/offset.h"
#include "offset_checks.h"
#include "support/hostile_shapes.h"

namespace polyarc {
namespace {

// Offsets input by distance each iteration and reports the size of the
// result, once checked (result vertices may lie up to the offset tolerance
// inside the distance).
void runOnce(benchmark::State& state, const Polyline& input, double distance) {
  const std::string wrong =
      bench::checkOffset(input, offsetPolyline(input, distance, false), distance, 2.0 * offsetTolerance());
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  std::size_t results = 0;
  std::size_t vertices = 0;
  for (auto _ : state) {
    PolylineList out = offsetPolyline(input, distance, false);
    results = out.size();
    vertices = 0;
    for (const Polyline& r : out) vertices += r.vertices.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["results"] = static_cast<double>(results);
  state.counters["outVertices"] = static_cast<double>(vertices);
}

// range(0): vertex count; range(1): the sign of the distance.
void BM_GearInward(benchmark::State& state) {
  runOnce(state, hostile::hostileGear(static_cast<int>(state.range(0))), hostile::gearInwardDistance());
}
void BM_Flower(benchmark::State& state) {
  runOnce(state, hostile::flower(static_cast<int>(state.range(0) / 3)),
          hostile::flowerDistance * static_cast<double>(state.range(1)));
}
void BM_SemicirclesClosed(benchmark::State& state) {
  runOnce(state, hostile::nestedSemicircles(static_cast<int>(state.range(0) / 2 - 1), true),
          hostile::semicircleDistance * static_cast<double>(state.range(1)));
}
void BM_SemicirclesOpen(benchmark::State& state) {
  runOnce(state, hostile::nestedSemicircles(static_cast<int>(state.range(0) / 2), false),
          hostile::semicircleDistance * static_cast<double>(state.range(1)));
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {1000, 10000, 100000}) b->Args({n, 1});
}
void signedSizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {1000, 10000, 100000}) {
    b->Args({n, 1});
    b->Args({n, -1});
  }
}
// The flower is still quadratic: 100k vertices would run for hours.
void flowerSizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {1000, 10000}) {
    b->Args({n, 1});
    b->Args({n, -1});
  }
}

BENCHMARK(BM_GearInward)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flower)->Apply(flowerSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SemicirclesClosed)->Apply(signedSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SemicirclesOpen)->Apply(signedSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace polyarc
