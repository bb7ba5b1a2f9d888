// The per-thread count of charged bytes, checked against the call's limit;
// the threads working for one call share a total.
#include "geometry/memory_budget.h"

#include "geometry/settings.h"

namespace polyarc {

namespace {

constinit thread_local std::uint64_t charged = 0;
// The total this thread charges to besides its own count, while it works
// for a call that runs on several threads.
constinit thread_local std::atomic<std::uint64_t>* shared = nullptr;

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

bool passes(std::uint64_t count, std::uint64_t bytes, std::uint64_t limit) {
  return limit != 0 && (count > limit || bytes > limit - count);
}

}  // namespace

void chargeMemory(std::uint64_t bytes) {
  const std::uint64_t limit = memoryLimitBytes();
  if (shared != nullptr) {
    std::uint64_t total = shared->load(std::memory_order_relaxed);
    do {
      if (passes(total, bytes, limit)) throw MemoryBudgetExceeded(limit);
    } while (!shared->compare_exchange_weak(total, saturatingSum(total, bytes), std::memory_order_relaxed));
  } else if (passes(charged, bytes, limit)) {
    throw MemoryBudgetExceeded(limit);
  }
  charged = saturatingSum(charged, bytes);  // saturates when nothing limits it
}

std::uint64_t chargedMemory() { return charged; }

void resetChargedMemory() { charged = 0; }

MemoryScope::~MemoryScope() {
  if (shared != nullptr && charged > saved) shared->fetch_sub(charged - saved, std::memory_order_relaxed);
  charged = saved;
}

MemoryShare::MemoryShare() : total(charged), previous(shared) {
  // Tasks run one level deep, so a share inside a share (never made) would
  // simply count to the outer one's total.
  if (previous == nullptr) shared = &total;
}

MemoryShare::~MemoryShare() {
  if (previous == nullptr) {
    charged = total.load(std::memory_order_relaxed);
    shared = nullptr;
  }
}

void MemoryShare::join() {
  shared = previous != nullptr ? previous : &total;
  charged = 0;
}

void MemoryShare::leave() {
  shared = nullptr;
  charged = 0;
}

}  // namespace polyarc
