// The per-thread count of charged bytes, checked against the call's limit.
#include "geometry/memory_budget.h"

#include "geometry/settings.h"

namespace polyarc {

namespace {

constinit thread_local std::uint64_t charged = 0;

}  // namespace

void chargeMemory(std::uint64_t bytes) {
  const std::uint64_t limit = memoryLimitBytes();
  if (limit != 0 && (charged > limit || bytes > limit - charged)) throw MemoryBudgetExceeded(limit);
  charged = bytes > UINT64_MAX - charged ? UINT64_MAX : charged + bytes;  // saturates when nothing limits it
}

std::uint64_t chargedMemory() { return charged; }

void resetChargedMemory() { charged = 0; }

MemoryScope::~MemoryScope() { charged = saved; }

}  // namespace polyarc
