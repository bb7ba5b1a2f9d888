// Where the geometry core spends its time: building the segment index,
// querying it, and the self-intersection search, at 1k, 10k and 100k
// segments. The polyline is a noisy closed ring of short lines and arcs, like
// a raw offset: segments about 1 long, crossings only between near neighbours (about one per segment).
// A brute-force all-pairs search at 1k shows what the index saves.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geometry/intersect.h"
#include "geometry/intersection_search.h"
#include "geometry/segment.h"
#include "geometry/settings.h"
#include "geometry/spatial_index.h"

namespace polyarc {
namespace {

Polyline noisyRing(std::size_t n) {
  std::mt19937 rng(12345);  // fixed seed: every run measures the same input
  std::uniform_real_distribution<double> noise(-0.8, 0.8);
  std::uniform_real_distribution<double> bulge(-0.4, 0.4);
  const double radius = static_cast<double>(n) / kTwoPi;
  Polyline p;
  p.closed = true;
  p.vertices.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // the angular noise lets neighbouring vertices swap places, which makes
    // crossings between segments a few steps apart
    const double a = kTwoPi * (static_cast<double>(i) + 1.5 * noise(rng)) / static_cast<double>(n);
    const double r = radius * (1 + 0.05 * std::sin(37 * a)) + noise(rng);
    p.vertices.push_back(BulgeVertex{r * std::cos(a), r * std::sin(a), i % 2 == 0 ? 0.0 : bulge(rng)});
  }
  return p;
}

// Building the index: box every segment, Hilbert sort, parent levels.
void BM_BuildSegmentIndex(benchmark::State& state) {
  const Polyline p = noisyRing(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    SpatialIndex index = buildSegmentIndex(p);
    benchmark::DoNotOptimize(index.boxes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// One query per segment with its own box, reusing the results and stack.
void BM_QuerySegmentBoxes(benchmark::State& state) {
  const Polyline p = noisyRing(static_cast<std::size_t>(state.range(0)));
  const SpatialIndex index = buildSegmentIndex(p);
  std::vector<std::uint32_t> results;
  std::vector<std::uint32_t> stack;
  const std::size_t n = p.vertices.size();
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const BoundingBox b = segmentBounds(p.vertices[i], p.vertices[(i + 1) % n]);
      results.clear();
      queryBox(index, b, results, stack);
      hits += results.size();
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hitsPerQuery"] = static_cast<double>(hits) / static_cast<double>(n);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// A wrong answer is no benchmark: every record's point lies on both of its
// segments (within the tolerance), and there are records to check.
bool recordsLieOnTheirSegments(const Polyline& p, const std::vector<IntersectionRecord>& records) {
  const std::size_t n = p.vertices.size();
  const double reach = 2.0 * zeroTolerance();
  auto near = [&](std::uint32_t i, Point2 q) {
    const Point2 c = closestPointOnSegment(p.vertices[i], p.vertices[(i + 1) % n], q);
    return std::hypot(c.x - q.x, c.y - q.y) <= reach;
  };
  for (const IntersectionRecord& r : records)
    if (!near(r.firstSegment, r.point) || !near(r.secondSegment, r.point)) return false;
  return !records.empty();
}

// The whole self-intersection search on a prebuilt index.
void BM_FindSelfIntersections(benchmark::State& state) {
  const Polyline p = noisyRing(static_cast<std::size_t>(state.range(0)));
  const SpatialIndex index = buildSegmentIndex(p);
  std::vector<IntersectionRecord> out;
  findSelfIntersections(p, index, out);
  if (!recordsLieOnTheirSegments(p, out)) {
    state.SkipWithError("a crossing off its segments, or none");
    return;
  }
  for (auto _ : state) {
    out.clear();
    findSelfIntersections(p, index, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["records"] = static_cast<double>(out.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// Index build plus search, as the offset slicing pays it once per call.
void BM_BuildAndFindSelfIntersections(benchmark::State& state) {
  const Polyline p = noisyRing(static_cast<std::size_t>(state.range(0)));
  std::vector<IntersectionRecord> out;
  for (auto _ : state) {
    out.clear();
    SpatialIndex index = buildSegmentIndex(p);
    findSelfIntersections(p, index, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// Baseline: every non-adjacent pair through intersectSegments, no index.
void BM_BruteForceSelfIntersections(benchmark::State& state) {
  const Polyline p = noisyRing(static_cast<std::size_t>(state.range(0)));
  const std::size_t n = p.vertices.size();
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 2; j < n; ++j) {
        if (i == 0 && j == n - 1) continue;  // adjacent through the closing segment
        SegmentIntersection r =
            intersectSegments(p.vertices[i], p.vertices[i + 1], p.vertices[j], p.vertices[(j + 1) % n]);
        found += r.kind != SegmentIntersectKind::NoPoints;
      }
    benchmark::DoNotOptimize(found);
  }
  state.counters["pairsWithPoints"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// An order of Hilbert values built against a middle-pivot partition: each
// range's middle slot gets the smallest value left, so every partition
// splits off one item (quadratic without the radix fallback).
std::vector<std::uint32_t> middlePivotKiller(std::uint32_t n) {
  std::vector<std::uint32_t> slot(n);
  for (std::uint32_t i = 0; i < n; ++i) slot[i] = i;
  std::vector<std::int64_t> value(n, -1);
  std::int64_t next = 0;
  std::uint32_t left = 0, right = n - 1;
  auto at = [&](std::int64_t k) {
    const std::int64_t x = value[slot[static_cast<std::size_t>(k)]];
    return x < 0 ? INT64_MAX : x;  // not given yet: larger than any given
  };
  while (left / kNodeSize < right / kNodeSize) {
    const std::uint32_t middle = left + (right - left) / 2;
    if (value[slot[middle]] < 0) value[slot[middle]] = next++;
    const std::int64_t pivot = value[slot[middle]];
    std::int64_t i = static_cast<std::int64_t>(left) - 1, j = static_cast<std::int64_t>(right) + 1;
    for (;;) {
      do ++i;
      while (at(i) < pivot);
      do --j;
      while (at(j) > pivot);
      if (i >= j) break;
      std::swap(slot[static_cast<std::size_t>(i)], slot[static_cast<std::size_t>(j)]);
    }
    const auto split = static_cast<std::uint32_t>(j);
    if (split - left < right - split)
      left = split + 1;
    else
      right = split;
  }
  std::vector<std::uint32_t> values(n);
  for (std::uint32_t s = 0; s < n; ++s) values[s] = static_cast<std::uint32_t>(value[s] < 0 ? next++ : value[s]);
  return values;
}

// The index's sort on that order and on a shuffled one of the same values:
// the two should cost about the same.
void BM_SortByHilbert(benchmark::State& state, bool adversarial) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint32_t> order = middlePivotKiller(n);
  if (!adversarial) std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::uint32_t> values = order;
    SpatialIndex index = makeSpatialIndex(n);
    for (std::uint32_t i = 0; i < n; ++i) addBox(index, i, i, i, i);
    state.ResumeTiming();
    sortByHilbert(values, index, 0, n - 1);
    benchmark::DoNotOptimize(values.data());
    state.PauseTiming();
    // The groups of 16 must come in order of their values.
    std::uint32_t before = 0;
    for (std::uint32_t g = 0; g < n; g += kNodeSize) {
      const std::uint32_t end = std::min(n, g + kNodeSize);
      if (*std::min_element(values.begin() + g, values.begin() + end) < before) {
        state.SkipWithError("groups out of order");
        return;
      }
      before = *std::max_element(values.begin() + g, values.begin() + end);
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_BuildSegmentIndex)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_QuerySegmentBoxes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_FindSelfIntersections)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_BuildAndFindSelfIntersections)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();
BENCHMARK_CAPTURE(BM_SortByHilbert, Shuffled, false)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SortByHilbert, AgainstTheMiddlePivot, true)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceSelfIntersections)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace polyarc
