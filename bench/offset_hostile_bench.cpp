// Offset engine timings on drawings that make a naive engine quadratic: the
// scale corpus gear offset inwards by 0.4 of its radius (about n^2 crossings
// of the raw offset, nearly all far inside the distance), a flower of thin
// petals that all return to one point, and nested semicircles whose boxes
// all overlap. One call per run: the largest sizes take seconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "geometry/settings.h"
#include "offset/offset.h"
#include "shapes_scale.h"

namespace polyarc {
namespace {

constexpr double kBenchPi = 3.14159265358979323846;

// n petals about the origin, 3n vertices: each petal runs from the origin out
// to radius 100 and back, half its angular pitch wide, counter-clockwise.
Polyline flower(std::int64_t n) {
  Polyline p;
  p.closed = true;
  const double pitch = 2 * kBenchPi / static_cast<double>(n);
  for (std::int64_t k = 0; k < n; ++k) {
    const double a = pitch * static_cast<double>(k);
    p.vertices.push_back(BulgeVertex{0.0, 0.0, 0.0});
    p.vertices.push_back(BulgeVertex{100 * std::cos(a), 100 * std::sin(a), 0.0});
    p.vertices.push_back(BulgeVertex{100 * std::cos(a + 0.5 * pitch), 100 * std::sin(a + 0.5 * pitch), 0.0});
  }
  return p;
}

// n upper semicircles about the origin of radius 1, 2, ..., n, joined into a
// meander by steps along the x axis that alternate sides. Closed, the path
// starts at the origin and returns there round the lower half plane.
Polyline semicircles(std::int64_t n, bool closed) {
  Polyline p;
  p.closed = closed;
  if (closed) p.vertices.push_back(BulgeVertex{0.0, 0.0, 0.0});
  double side = 1.0;
  for (std::int64_t k = 1; k <= n; ++k) {
    const double r = static_cast<double>(k);
    // Counter-clockwise over the top from the right, clockwise from the left.
    p.vertices.push_back(BulgeVertex{side * r, 0.0, side});
    p.vertices.push_back(BulgeVertex{-side * r, 0.0, 0.0});
    side = -side;
  }
  if (closed) {
    // From (+-n, 0) a quarter circle down to (0, -n), then up to the origin.
    BulgeVertex& last = p.vertices.back();
    const double r = static_cast<double>(n);
    last.bulge = last.x < 0 ? std::tan(kBenchPi / 8) : -std::tan(kBenchPi / 8);
    p.vertices.push_back(BulgeVertex{0.0, -r, 0.0});
  }
  return p;
}

void runOnce(benchmark::State& state, const Polyline& input, double distance, bool selfIntersecting) {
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
}

// range(0): vertex count (petals, semicircles); range(1): distance sign.
void BM_GearInward(benchmark::State& state) {
  runOnce(state, scale::gear(static_cast<int>(state.range(0))), 40.0, false);
}
void BM_Flower(benchmark::State& state) {
  runOnce(state, flower(state.range(0)), 0.01 * static_cast<double>(state.range(1)), false);
}
void BM_SemicirclesClosed(benchmark::State& state) {
  runOnce(state, semicircles(state.range(0), true), 0.1 * static_cast<double>(state.range(1)), false);
}
void BM_SemicirclesOpen(benchmark::State& state) {
  runOnce(state, semicircles(state.range(0), false), 0.1 * static_cast<double>(state.range(1)), false);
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

BENCHMARK(BM_GearInward)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flower)->Apply(signedSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SemicirclesClosed)->Apply(signedSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SemicirclesOpen)->Apply(signedSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace polyarc
