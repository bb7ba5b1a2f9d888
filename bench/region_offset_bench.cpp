// What offsetting and pocketing a whole region cost as it grows, on the two
// shapes of a cutting job: a plate pierced by a grid of holes (9 to 10,000
// holes of 10 vertices with arcs, 100 to 100k vertices) and one wavy outline
// of 1k to 100k vertices around a row of 10 to 1,000 islands. Each loop is
// offset on its own and the moved loops are united in one pass, so the time
// should grow about as n log n: 100x the vertices at most ~200x the time. A
// pocket runs one such offset per level, and the levels here are few and the
// same at every size (the holes and islands keep their spacing).
#include <benchmark/benchmark.h>

#include <polyarc/polyarc.hpp>

#include <cmath>
#include <cstddef>
#include <string>

#include "geometry/measures.h"
#include "geometry/settings.h"
#include "region/region.h"
#include "region/region_offset.h"

namespace polyarc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A hole of 10 vertices about (cx, cy): a decagon whose sides alternate
// between straight and bulging outwards of the hole, radius r, clockwise
// when clockwise is set.
Polyline decagonHole(double cx, double cy, double r, bool clockwise) {
  Polyline p;
  p.closed = true;
  for (int i = 0; i < 10; ++i) {
    const double a = (clockwise ? -1.0 : 1.0) * 2.0 * kPi * i / 10.0;
    const double bulge = i % 2 == 0 ? (clockwise ? -0.08 : 0.08) : 0.0;
    p.vertices.push_back(BulgeVertex{cx + r * std::cos(a), cy + r * std::sin(a), bulge});
  }
  return p;
}

// A square plate of side holes-per-row with a hole of radius 0.25 in each
// unit cell: the webs between the holes are 0.5 wide.
Region holePlate(std::size_t holes) {
  const auto side = static_cast<std::size_t>(std::lround(std::sqrt(static_cast<double>(holes))));
  const double w = static_cast<double>(side);
  PolylineList loops;
  Polyline outline;
  outline.closed = true;
  outline.vertices = {{0, 0, 0}, {w, 0, 0}, {w, w, 0}, {0, w, 0}};
  loops.push_back(outline);
  for (std::size_t i = 0; i < side; ++i) {
    for (std::size_t j = 0; j < side; ++j) {
      loops.push_back(decagonHole(static_cast<double>(i) + 0.5, static_cast<double>(j) + 0.5, 0.25, true));
    }
  }
  return regions::makeRegion(loops);
}

// A meandering strip 20 wide and n / 2 long (its middle line a sine wave of
// amplitude 20 and wavelength 500) whose two edges are n / 2 vertices each,
// one unit apart, zigzagging by 0.1 with every other segment an arc, with
// half circles at its ends, around a row of islands (decagons of radius 3,
// 100 apart on its middle line). The strip keeps its width and its islands
// their spacing at every size, so the pocket has the same few levels and a
// moved segment meets the same few neighbours.
double meander(double x) { return 20.0 * std::sin(2.0 * kPi * x / 500.0); }

Region stripWithIslands(std::size_t n, std::size_t islands) {
  const std::size_t half = n / 2;
  const double length = static_cast<double>(half - 1);
  PolylineList loops;
  Polyline outline;
  outline.closed = true;
  const auto edge = [&](std::size_t i, double y) {
    return (i % 2 == 0 ? 0.1 : -0.1) + y + meander(static_cast<double>(i));
  };
  for (std::size_t i = 0; i < half; ++i) {
    const double bulge = i + 1 == half ? 1.0 : (i % 2 == 0 ? 0.02 : 0.0);
    outline.vertices.push_back(BulgeVertex{static_cast<double>(i), edge(i, -10.0), bulge});
  }
  for (std::size_t k = 0; k < half; ++k) {
    const std::size_t i = half - 1 - k;
    const double bulge = k + 1 == half ? 1.0 : (i % 2 == 1 ? -0.02 : 0.0);
    outline.vertices.push_back(BulgeVertex{static_cast<double>(i), edge(i, 10.0), bulge});
  }
  loops.push_back(outline);
  const double spacing = length / static_cast<double>(islands);
  for (std::size_t i = 0; i < islands; ++i) {
    const double x = spacing * (static_cast<double>(i) + 0.5);
    loops.push_back(decagonHole(x, meander(x), 3.0, true));
  }
  return regions::makeRegion(loops);
}

std::size_t vertexCount(const Region& r) {
  std::size_t n = 0;
  for (const Polyline& loop : r.loops()) n += loop.vertices.size();
  return n;
}

void report(benchmark::State& state, const Region& input, std::size_t loops) {
  state.counters["vertices"] = static_cast<double>(vertexCount(input));
  state.counters["loops"] = static_cast<double>(loops);
  state.SetComplexityN(static_cast<benchmark::IterationCount>(vertexCount(input)));
}

// A wrong answer is no benchmark. At these distances no loop vanishes or
// merges, and the area moves by about the boundary's length times the
// distance (Steiner's formula less the corner terms, which stay within a
// fifth of it here). Empty when the result passes, otherwise why not.
std::string checkOffset(const Region& input, const Region& out, double distance) {
  if (out.loops().size() != input.loops().size()) return "loops vanished or merged";
  double length = 0.0;
  for (const Polyline& loop : input.loops()) length += pathLength(loop);
  const double expected = input.area() + length * distance;
  if (!(std::abs(out.area() - expected) <= 0.2 * std::abs(length * distance))) return "the area moved by too much";
  return "";
}

// Rings come from the first distance on, each level no nearer the start
// than the one before.
std::string checkRings(const std::vector<PocketRing>& rings, double first) {
  if (rings.empty()) return "no ring";
  if (!(rings.front().distance == first)) return "the first ring is not at the first distance";
  for (std::size_t k = 1; k < rings.size(); ++k)
    if (rings[k].distance < rings[k - 1].distance) return "rings out of order";
  return "";
}

// Grows (the holes shrink) or shrinks (the holes grow, still apart) the plate.
void BM_OffsetPlate(benchmark::State& state, double distance) {
  const Region plate = holePlate(static_cast<std::size_t>(state.range(0)));
  const std::string wrong = checkOffset(plate, regions::offsetRegion(plate, distance, 0.0), distance);
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  std::size_t loops = 0;
  for (auto _ : state) {
    Region out = regions::offsetRegion(plate, distance, 0.0);
    loops = out.loops().size();
    benchmark::DoNotOptimize(out.parts.data());
  }
  report(state, plate, loops);
}

// Pockets the plate's webs 0.05 apart: the webs are gone after 9 levels.
void BM_PocketPlate(benchmark::State& state) {
  const Region plate = holePlate(static_cast<std::size_t>(state.range(0)));
  const std::string wrong = checkRings(regions::pocketRings(plate, 0.05, 0.05, 0.0, 1000), 0.05);
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  std::size_t rings = 0;
  for (auto _ : state) {
    std::vector<PocketRing> out = regions::pocketRings(plate, 0.05, 0.05, 0.0, 1000);
    rings = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, plate, rings);
}

// The same pocket through the public call on range(1) threads: the levels
// are worked out side by side (the rings are the same for every count).
void BM_PocketPlateOnThreads(benchmark::State& state) {
  const Region plate = holePlate(static_cast<std::size_t>(state.range(0)));
  OffsetOptions options;
  options.threads = static_cast<unsigned>(state.range(1));
  const std::vector<PocketRing> serial = regions::pocketRings(plate, 0.05, 0.05, 0.0, 1000);
  const std::vector<PocketRing> threaded = pocket(plate, 0.05, 0.05, options);
  if (threaded.size() != serial.size()) {
    state.SkipWithError("the threaded pocket differs from the serial one");
    return;
  }
  std::size_t rings = 0;
  for (auto _ : state) {
    std::vector<PocketRing> out = pocket(plate, 0.05, 0.05, options);
    rings = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, plate, rings);
}

// An outline of range(0) vertices around range(0) / 100 islands.
void BM_OffsetOutline(benchmark::State& state, double distance) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Region region = stripWithIslands(n, n / 100);
  const std::string wrong = checkOffset(region, regions::offsetRegion(region, distance, 0.0), distance);
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  std::size_t loops = 0;
  for (auto _ : state) {
    Region out = regions::offsetRegion(region, distance, 0.0);
    loops = out.loops().size();
    benchmark::DoNotOptimize(out.parts.data());
  }
  report(state, region, loops);
}

// Rings 1.5 apart until the strip, 20 wide, is gone: 7 levels at every size.
void BM_PocketOutline(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Region region = stripWithIslands(n, n / 100);
  const std::string wrong = checkRings(regions::pocketRings(region, 1.0, 1.5, 0.0, 1000), 1.0);
  if (!wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  std::size_t rings = 0;
  for (auto _ : state) {
    std::vector<PocketRing> out = regions::pocketRings(region, 1.0, 1.5, 0.0, 1000);
    rings = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, region, rings);
}

void plates(benchmark::internal::Benchmark* b) {
  b->Arg(9)->Arg(100)->Arg(1024)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

void outlines(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

BENCHMARK_CAPTURE(BM_OffsetPlate, Grow, 0.1)->Apply(plates);
BENCHMARK_CAPTURE(BM_OffsetPlate, Shrink, -0.1)->Apply(plates);
BENCHMARK(BM_PocketPlate)->Apply(plates);
BENCHMARK(BM_PocketPlateOnThreads)->ArgsProduct({{10000}, {1, 2, 4, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OffsetOutline, Grow, 0.5)->Apply(outlines);
BENCHMARK_CAPTURE(BM_OffsetOutline, Shrink, -0.5)->Apply(outlines);
BENCHMARK(BM_PocketOutline)->Apply(outlines);

}  // namespace
}  // namespace polyarc
