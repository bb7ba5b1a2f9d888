// Running the independent tasks of one call on several threads. Each task
// writes only its own slot of the caller's output, so the result does not
// depend on which thread ran what, nor on how many there were.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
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

}  // namespace polyarc
