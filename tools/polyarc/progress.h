// A one-line progress bar on standard error for long jobs. It is drawn only
// when standard error is a terminal (never into a log or a pipe), at most ten
// times a second, and erased when the job ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace polyarc {

struct Progress {
  bool shown = false;  // whether anything is drawn at all
  std::size_t total = 0;
  std::size_t done = 0;
  std::string what;  // "polylines", "rings"
  std::chrono::steady_clock::time_point lastDrawn{};
  bool drawn = false;
};

// A bar for `total` steps of `what`; `quiet` (or a standard error that is not
// a terminal) draws nothing.
Progress startProgress(std::size_t total, const std::string& what, bool quiet);

// Before a step: the bar with `note` (e.g. "offset 2.5 of a 100000-vertex polyline").
void showProgress(Progress& progress, const std::string& note);

// After a step.
void advanceProgress(Progress& progress);

// Erases the bar.
void finishProgress(Progress& progress);

// The bar's text, without the carriage return: "[#####-----] 12/40 polylines  note".
std::string progressLine(std::size_t done, std::size_t total, const std::string& what, const std::string& note);

}  // namespace polyarc
