// The working-memory budget of a call: the engines charge the bytes of their
// big arrays (search records, cut points, pieces, nodes, indexes) to a
// per-thread count before allocating them, and a charge that would take the
// count past the call's limit (settings.h) throws instead. Arrays are charged
// as they grow and not credited back when freed: a MemoryScope hands back
// what one engine run charged once that run is over, and the API layer sets
// the count to zero at the start and end of every call.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace polyarc {

// Thrown by a charge that would pass the limit; the count is left as it was.
struct MemoryBudgetExceeded : std::bad_alloc {
  std::uint64_t limitBytes = 0;

  explicit MemoryBudgetExceeded(std::uint64_t limit) noexcept : limitBytes(limit) {}
  const char* what() const noexcept override { return "polyarc: the call's memory budget is exhausted"; }
};

// Adds bytes to the count, or throws MemoryBudgetExceeded when the count
// would pass memoryLimitBytes() (a limit of 0 is none).
void chargeMemory(std::uint64_t bytes);

// Bytes charged so far on this thread.
std::uint64_t chargedMemory();

// Sets the count to zero (the API layer, around each call).
void resetChargedMemory();

// Charges the growth of v's buffer to hold capacity elements, before a
// reserve or a resize to that many.
template <class T>
void chargeReserve(const std::vector<T>& v, std::size_t capacity) {
  if (capacity > v.capacity()) chargeMemory(std::uint64_t{capacity - v.capacity()} * sizeof(T));
}

// Charges, before appending adding elements to v, the buffer it would move
// to when its capacity does not suffice (twice the old one, or what is
// needed); nothing while it does.
template <class T>
void chargeGrowth(const std::vector<T>& v, std::size_t adding = 1) {
  const std::size_t needed = v.size() + adding;
  if (needed > v.capacity()) chargeReserve(v, std::max(needed, 2 * v.capacity()));
}

// The count of a call whose tasks run on several threads: while it lives,
// the thread that made it and the workers that take part charge one shared
// total against the limit (each thread still keeps its own count, which its
// MemoryScopes hand back from the total). When it goes, the calling
// thread's count becomes the total: what the workers left charged is then
// the caller's.
struct MemoryShare {
  std::atomic<std::uint64_t> total{0};

  MemoryShare();
  ~MemoryShare();
  MemoryShare(const MemoryShare&) = delete;
  MemoryShare& operator=(const MemoryShare&) = delete;

  // On a worker, before its first task and after its last.
  void join();
  static void leave();

 private:
  std::atomic<std::uint64_t>* previous = nullptr;
};

// Restores the count it found when it goes, so that the arrays of one engine
// run, gone with it, no longer weigh on the runs after it in the same call.
struct MemoryScope {
  std::uint64_t saved = chargedMemory();

  MemoryScope() = default;
  ~MemoryScope();
  MemoryScope(const MemoryScope&) = delete;
  MemoryScope& operator=(const MemoryScope&) = delete;
};

}  // namespace polyarc
