// Running the independent tasks of one call on several threads. Each task
// writes only its own slot of the caller's output, so the result does not
// depend on which thread ran what, nor on how many there were. Loops over
// many items split into chunks (each chunk's output kept apart and joined in
// chunk order), and sorts split into sorted runs merged stably, give the
// result of the one-thread loop or sort for every thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "geometry/memory_budget.h"
#include "geometry/settings.h"

namespace polyarc {

// Runs task(i) for every i in [0, count) on up to workerThreads() threads,
// the calling one included. The settings are per thread, so every worker
// takes the caller's settings before its first task and puts the defaults
// back after its last. Tasks are handed out one at a time in index order.
// When tasks throw, the exception of the lowest index is rethrown once all
// workers have stopped (the others are dropped), and tasks not yet started
// are skipped.
template <class Task>
void parallelFor(std::size_t count, Task&& task) {
  const std::size_t threads = std::min<std::size_t>(workerThreads(), count);
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::exception_ptr> errors(count);
  const auto work = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count || failed.load(std::memory_order_relaxed)) return;
      try {
        task(i);
      } catch (...) {
        errors[i] = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  };
  // Tasks run one level deep: a task that itself asks for parallel work
  // (a pocket level offsetting its loops) runs it on its own thread.
  Settings settings = currentSettings;
  settings.threads = 1;
  const unsigned callerThreads = currentSettings.threads;
  MemoryShare share;
  std::vector<std::thread> workers;
  workers.reserve(threads - 1);
  try {
    for (std::size_t t = 1; t < threads; ++t) {
      workers.emplace_back([&] {
        currentSettings = settings;
        share.join();
        work();
        MemoryShare::leave();
        currentSettings = Settings{};
      });
    }
  } catch (...) {
    // No thread to be had: the workers started so far and this one finish.
  }
  currentSettings.threads = 1;
  work();
  currentSettings.threads = callerThreads;
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

// Loops over fewer items stay on the calling thread: starting workers would
// cost more than they save.
inline constexpr std::size_t kParallelMinimumItems = 4096;

// The chunks a loop over count items is split into: one (the whole loop, on
// the calling thread) with one thread or below kParallelMinimumItems items;
// otherwise four per thread (so that uneven chunks even out), each of at
// least a quarter of that minimum.
inline std::size_t chunkCount(std::size_t count) {
  const std::size_t threads = workerThreads();
  if (threads <= 1 || count < kParallelMinimumItems) return 1;
  return std::max<std::size_t>(1, std::min(4 * threads, count / (kParallelMinimumItems / 4)));
}

// Sorts, and loops whose items take a few nanoseconds each, stay on the
// calling thread below this many items: starting the workers (about a fifth
// of a millisecond for eight) would cost more than they save.
inline constexpr std::size_t kParallelMinimumLightItems = std::size_t{1} << 15;

// chunkCount for such a light loop.
inline std::size_t lightChunkCount(std::size_t count) {
  return count < kParallelMinimumLightItems ? 1 : chunkCount(count);
}

// The first item of chunk c of chunks over count items (c == chunks gives
// count): the chunks are as even as the count allows.
inline std::size_t chunkStart(std::size_t count, std::size_t chunks, std::size_t c) {
  return count / chunks * c + std::min(c, count % chunks);
}

// Runs body(begin, end, chunk) for the chunks of [0, count), on several
// threads when there are several, and returns their number: by default
// chunkCount(count), which the caller also takes to size per-chunk outputs.
template <class Body>
std::size_t forEachChunk(std::size_t count, Body&& body, std::size_t chunks = 0) {
  if (chunks == 0) chunks = chunkCount(count);
  if (chunks == 1) {
    body(std::size_t{0}, count, std::size_t{0});
    return 1;
  }
  parallelFor(chunks, [&](std::size_t c) { body(chunkStart(count, chunks, c), chunkStart(count, chunks, c + 1), c); });
  return chunks;
}

// Appends the chunks' outputs to out in chunk order, charging the growth.
template <class T>
void appendChunks(std::vector<std::vector<T>>& parts, std::vector<T>& out) {
  std::size_t total = 0;
  for (const std::vector<T>& part : parts) total += part.size();
  chargeReserve(out, out.size() + total);
  out.reserve(out.size() + total);
  for (std::vector<T>& part : parts) {
    std::move(part.begin(), part.end(), std::back_inserter(out));
    std::vector<T>().swap(part);
  }
}

// Scratch room for n elements of T, to be written before they are read.
// Elements that are plain bytes are left unwritten until then, so the
// threads that write them also take the page faults of fresh memory
// (zeroing it all first would take them all on the calling thread); other
// types get a vector.
template <class T, bool Plain = std::is_trivially_copyable_v<T>&& std::is_trivially_destructible_v<T>>
struct ScratchArray {
  std::vector<T> room;
  explicit ScratchArray(std::size_t n) : room(n) {}
  T* data() { return room.data(); }
};

template <class T>
struct ScratchArray<T, true> {
  std::allocator<T> allocator;
  std::size_t size;
  T* first;
  explicit ScratchArray(std::size_t n) : size(n), first(allocator.allocate(n)) {}
  ~ScratchArray() { allocator.deallocate(first, size); }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;
  T* data() { return first; }
};

// The items i of [first, last) for which keep(i) holds, in order: taken in
// chunks side by side, the chunks' lists joined in chunk order.
template <class Index, class Keep>
std::vector<Index> indicesWhere(std::size_t first, std::size_t last, Keep&& keep) {
  const std::size_t count = last > first ? last - first : 0;
  std::vector<std::vector<Index>> parts(chunkCount(count));
  forEachChunk(
      count,
      [&](std::size_t from, std::size_t to, std::size_t c) {
        for (std::size_t i = first + from; i < first + to; ++i) {
          if (!keep(i)) continue;
          chargeGrowth(parts[c]);
          parts[c].push_back(static_cast<Index>(i));
        }
      },
      parts.size());
  if (parts.size() == 1) return std::move(parts[0]);
  std::vector<Index> out;
  appendChunks(parts, out);
  return out;
}

namespace detail {

// How many of a's elements come among the first q of the stable merge of
// the sorted ranges a (la elements) and b (lb): a's element first among
// equals, as std::merge takes them.
template <class It, class Less>
std::size_t mergeCoRank(It a, std::size_t la, It b, std::size_t lb, std::size_t q, Less& less) {
  std::size_t lo = q > lb ? q - lb : 0;
  std::size_t hi = std::min(q, la);
  for (;;) {
    const std::size_t i = lo + (hi - lo) / 2;
    const std::size_t j = q - i;
    if (i > 0 && j < lb && less(b[static_cast<std::ptrdiff_t>(j)], a[static_cast<std::ptrdiff_t>(i - 1)])) {
      hi = i - 1;  // a[i - 1] would come after b[j]: fewer of a
    } else if (j > 0 && i < la && !less(b[static_cast<std::ptrdiff_t>(j - 1)], a[static_cast<std::ptrdiff_t>(i)])) {
      lo = i + 1;  // a[i] would come before b[j - 1]: more of a
    } else {
      return i;
    }
  }
}

// Sorts the runs of v with sortRun(first, last, less) side by side, then
// merges neighbouring runs round after round, pairs side by side, each
// merge cut into pieces of its output that are merged side by side too
// (std::merge takes the earlier run's element first among equals, and so
// does the cut).
template <class T, class Less, class SortRun>
void sortInRuns(std::vector<T>& v, Less& less, SortRun sortRun) {
  const std::size_t n = v.size();
  if (lightChunkCount(n) == 1) {
    sortRun(v.begin(), v.end(), less);
    return;
  }
  // One run per thread: equal runs sort in about equal times, and every
  // round of merges moves all the elements once.
  std::size_t runs = workerThreads();
  const auto at = [](std::vector<T>& w, std::size_t i) { return w.begin() + static_cast<std::ptrdiff_t>(i); };
  std::vector<std::size_t> starts(runs + 1);
  for (std::size_t c = 0; c <= runs; ++c) starts[c] = chunkStart(n, runs, c);
  parallelFor(runs, [&](std::size_t c) { sortRun(at(v, starts[c]), at(v, starts[c + 1]), less); });
  chargeMemory(std::uint64_t{n} * sizeof(T));
  ScratchArray<T> room(n);
  T* from = v.data();
  T* to = room.data();
  while (runs > 1) {
    const std::size_t pairs = (runs + 1) / 2;
    const std::size_t pieces = (2 * std::size_t{workerThreads()} + pairs - 1) / pairs;
    parallelFor(pairs * pieces, [&](std::size_t task) {
      const std::size_t p = task / pieces;
      const std::size_t piece = task % pieces;
      const std::size_t lo = starts[2 * p];
      const std::size_t mid = starts[std::min(2 * p + 1, runs)];
      const std::size_t hi = starts[std::min(2 * p + 2, runs)];
      const std::size_t q0 = (hi - lo) * piece / pieces;
      const std::size_t q1 = (hi - lo) * (piece + 1) / pieces;
      const std::size_t i0 = mergeCoRank(from + lo, mid - lo, from + mid, hi - mid, q0, less);
      const std::size_t i1 = mergeCoRank(from + lo, mid - lo, from + mid, hi - mid, q1, less);
      std::merge(from + lo + i0, from + lo + i1, from + mid + (q0 - i0), from + mid + (q1 - i1), to + lo + q0, less);
    });
    // Run p of the next round starts where run 2 p of this one did.
    for (std::size_t p = 0; p < pairs; ++p) starts[p] = starts[2 * p];
    starts[pairs] = n;
    runs = pairs;
    std::swap(from, to);
  }
  if (from != v.data()) {
    const std::size_t pieces = 2 * std::size_t{workerThreads()};
    parallelFor(pieces, [&](std::size_t k) {
      std::move(from + chunkStart(n, pieces, k), from + chunkStart(n, pieces, k + 1),
                v.data() + chunkStart(n, pieces, k));
    });
  }
}

}  // namespace detail

// Sorts v as std::stable_sort(v.begin(), v.end(), less) does, the same order
// to the bit (chunks stable-sorted, then merged stably).
template <class T, class Less>
void parallelStableSort(std::vector<T>& v, Less less) {
  detail::sortInRuns(v, less, [](auto first, auto last, Less& l) { std::stable_sort(first, last, l); });
}

// Sorts v by less, which must order every two distinct elements (no ties),
// so that every sort gives the one order std::sort does.
template <class T, class Less>
void parallelSort(std::vector<T>& v, Less less) {
  detail::sortInRuns(v, less, [](auto first, auto last, Less& l) { std::sort(first, last, l); });
}

}  // namespace polyarc
