// Chunked loops and sorts on several threads: every item is visited once,
// chunk outputs join in order, and the sorts give std::stable_sort's order
// (ties included) at every thread count, with odd numbers of runs and
// pieces of merges that end inside runs of equal keys.
#include "geometry/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "geometry/settings.h"

namespace polyarc {
namespace {

// The worker threads of the scope's calls.
struct ThreadsScope {
  explicit ThreadsScope(unsigned threads) { currentSettings.threads = threads; }
  ~ThreadsScope() { currentSettings = Settings{}; }
  ThreadsScope(const ThreadsScope&) = delete;
  ThreadsScope& operator=(const ThreadsScope&) = delete;
};

struct Keyed {
  std::uint32_t key;
  std::uint32_t original;
};

// Keys from a fixed generator with many ties (few distinct keys) or few.
std::vector<Keyed> keyed(std::size_t n, std::uint32_t distinct) {
  std::vector<Keyed> v(n);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    v[i] = Keyed{static_cast<std::uint32_t>(state >> 33) % distinct, static_cast<std::uint32_t>(i)};
  }
  return v;
}

TEST(Parallel, SortsGiveTheStableOrderAtEveryThreadCount) {
  const auto byKey = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
  const auto byKeyThenOriginal = [](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : a.original < b.original;
  };
  for (std::size_t n : {std::size_t{5000}, std::size_t{40009}, std::size_t{100003}}) {
    for (std::uint32_t distinct : {3u, 1000u, 4000000000u}) {
      const std::vector<Keyed> input = keyed(n, distinct);
      std::vector<Keyed> expected = input;
      std::stable_sort(expected.begin(), expected.end(), byKey);
      for (unsigned threads : {1u, 2u, 3u, 5u, 8u}) {
        SCOPED_TRACE(std::to_string(n) + " items, " + std::to_string(distinct) + " keys, " + std::to_string(threads) +
                     " threads");
        const ThreadsScope scope(threads);
        std::vector<Keyed> stable = input;
        parallelStableSort(stable, byKey);
        std::vector<Keyed> total = input;
        parallelSort(total, byKeyThenOriginal);
        for (std::size_t i = 0; i < n; ++i) {
          ASSERT_EQ(stable[i].original, expected[i].original) << "stable sort, at " << i;
          ASSERT_EQ(total[i].original, expected[i].original) << "sort, at " << i;
        }
      }
    }
  }
}

// Elements that are not plain bytes merge through a vector instead of raw
// room: the same order, nothing lost.
TEST(Parallel, SortsOfStringsGiveTheStableOrder) {
  std::vector<std::pair<std::uint32_t, std::string>> input;
  for (const Keyed& k : keyed(30011, 500)) input.emplace_back(k.key, std::to_string(k.original));
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::vector<std::pair<std::uint32_t, std::string>> expected = input;
  std::stable_sort(expected.begin(), expected.end(), byKey);
  for (unsigned threads : {2u, 5u, 8u}) {
    const ThreadsScope scope(threads);
    std::vector<std::pair<std::uint32_t, std::string>> sorted = input;
    parallelStableSort(sorted, byKey);
    EXPECT_EQ(sorted, expected) << threads << " threads";
  }
}

TEST(Parallel, ChunksCoverEveryItemOnceAndJoinInOrder) {
  for (std::size_t n : {std::size_t{0}, std::size_t{7}, std::size_t{4095}, std::size_t{4096}, std::size_t{50001}}) {
    for (unsigned threads : {1u, 3u, 8u}) {
      const ThreadsScope scope(threads);
      std::vector<std::vector<std::size_t>> parts(chunkCount(n));
      std::vector<int> visits(n, 0);
      const std::size_t chunks = forEachChunk(n, [&](std::size_t from, std::size_t to, std::size_t c) {
        for (std::size_t i = from; i < to; ++i) {
          ++visits[i];
          parts[c].push_back(i);
        }
      });
      EXPECT_EQ(chunks, parts.size());
      EXPECT_EQ(chunks > 1, threads > 1 && n >= kParallelMinimumItems) << n << " items, " << threads << " threads";
      std::vector<std::size_t> joined;
      appendChunks(parts, joined);
      std::vector<std::size_t> all(n);
      std::iota(all.begin(), all.end(), std::size_t{0});
      EXPECT_EQ(joined, all);
      EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](int k) { return k == 1; }));
    }
  }
}

}  // namespace
}  // namespace polyarc
