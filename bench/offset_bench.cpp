// Offset engine timings: does the whole offset (raw offset, slicing,
// stitching) stay near n log n from 1k to 100k vertices? Closed wavy rings
// mixing lines and arcs are offset inwards and outwards by a distance small
// against the segment length (few cuts) and by one larger than the wiggles
// (many loops to cut away); open paths take the dual-slicing road. The thin
// open path shows what a shape much longer than wide costs: the Hilbert grid
// of the spatial index stretches each axis to its own extent, so a path whose
// jitter spans its whole height gets leaf boxes as tall as the path and
// about sqrt(n / 16) of them answer every query.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "geometry/settings.h"
#include "offset/offset.h"
#include "offset_checks.h"

namespace polyarc {
namespace {

constexpr double kBenchPi = 3.14159265358979323846;

// Uniform in [lo, hi) from the raw 32-bit output, so the shapes are the same
// with every standard library.
double uniform(std::mt19937& rng, double lo, double hi) {
  return lo + (hi - lo) * (static_cast<double>(rng()) / 4294967296.0);
}

// A counter-clockwise ring of n vertices about 1 apart, radius jittered by
// +-0.3, every other segment an arc of random bulge in [-0.3, 0.3].
Polyline wavyRing(std::int64_t n) {
  std::mt19937 rng(12345);
  Polyline p;
  p.closed = true;
  p.vertices.reserve(static_cast<std::size_t>(n));
  const double radius = static_cast<double>(n) / (2 * kBenchPi);
  for (std::int64_t i = 0; i < n; ++i) {
    double a = 2 * kBenchPi * static_cast<double>(i) / static_cast<double>(n);
    double r = radius + uniform(rng, -0.3, 0.3);
    double bulge = (i % 2 == 1) ? uniform(rng, -0.3, 0.3) : 0.0;
    p.vertices.push_back(BulgeVertex{r * std::cos(a), r * std::sin(a), bulge});
  }
  return p;
}

// An open serpentine of n vertices filling a square: rows about 1 apart in x
// and 3 apart in y, alternating direction, with jittered y and arcs.
Polyline serpentine(std::int64_t n) {
  std::mt19937 rng(2468);
  Polyline p;
  p.vertices.reserve(static_cast<std::size_t>(n));
  const std::int64_t rowLength = static_cast<std::int64_t>(std::sqrt(3.0 * static_cast<double>(n)));
  for (std::int64_t i = 0; i < n; ++i) {
    std::int64_t row = i / rowLength;
    std::int64_t k = i % rowLength;
    double x = static_cast<double>(row % 2 == 0 ? k : rowLength - 1 - k);
    double y = 3.0 * static_cast<double>(row) + uniform(rng, -0.3, 0.3);
    double bulge = (i % 3 == 2) ? uniform(rng, -0.5, 0.5) : 0.0;
    p.vertices.push_back(BulgeVertex{x, y, bulge});
  }
  return p;
}

// An open path of n vertices along the x axis with jittered y and arcs.
Polyline wavyPath(std::int64_t n) {
  std::mt19937 rng(54321);
  Polyline p;
  p.vertices.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    double bulge = (i % 3 == 2) ? uniform(rng, -0.5, 0.5) : 0.0;
    p.vertices.push_back(BulgeVertex{static_cast<double>(i), uniform(rng, -0.6, 0.6), bulge});
  }
  return p;
}

// Offsets input at range(1) hundredths (positive inwards) each iteration and
// reports the size of the result, once checked.
void runOffset(benchmark::State& state, const Polyline& input, bool selfIntersecting) {
  const double distance = static_cast<double>(state.range(1)) / 100.0;
  const std::string wrong = bench::checkOffset(input, offsetPolyline(input, distance, selfIntersecting), distance);
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  std::size_t results = 0;
  std::size_t vertices = 0;
  for (auto _ : state) {
    PolylineList out = offsetPolyline(input, distance, selfIntersecting);
    results = out.size();
    vertices = 0;
    for (const Polyline& r : out) vertices += r.vertices.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["results"] = static_cast<double>(results);
  state.counters["outVertices"] = static_cast<double>(vertices);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// range(0): vertex count; range(1): distance in hundredths.
void BM_OffsetClosedRing(benchmark::State& state) { runOffset(state, wavyRing(state.range(0)), false); }
void BM_OffsetOpenSerpentine(benchmark::State& state) { runOffset(state, serpentine(state.range(0)), false); }
void BM_OffsetOpenThinPath(benchmark::State& state) { runOffset(state, wavyPath(state.range(0)), false); }
// Closed ring flagged self-intersecting: the same offset by dual slicing.
void BM_OffsetClosedRingDual(benchmark::State& state) { runOffset(state, wavyRing(state.range(0)), true); }

void ringArgs(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {1000, 10000, 100000}) {
    for (std::int64_t d : {5, -5, 200, -200}) b->Args({n, d});
  }
}

void pathArgs(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {1000, 10000, 100000}) {
    for (std::int64_t d : {5, 200}) b->Args({n, d});
  }
}

BENCHMARK(BM_OffsetClosedRing)->Apply(ringArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetOpenSerpentine)->Apply(pathArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetOpenThinPath)->Apply(pathArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetClosedRingDual)->Args({1000, 200})->Args({100000, 200})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace polyarc
