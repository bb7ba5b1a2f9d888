// Drawing the progress bar.
#include "progress.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace polyarc {

Progress startProgress(std::size_t total, const std::string& what, bool quiet) {
  Progress progress;
  // Decided once here, and the other functions rely on this flag.
  progress.shown = !quiet && ::isatty(STDERR_FILENO) == 1;
  progress.total = total;
  progress.what = what;
  return progress;
}

std::string progressLine(std::size_t done, std::size_t total, const std::string& what, const std::string& note) {
  constexpr std::size_t width = 24;
  // Multiplying before dividing keeps the integer result exact: 12 of 40 gives 24 * 12 / 40 = 7
  // marks. A total of zero shows a full bar, and min() keeps the bar within its width.
  const std::size_t filled = total == 0 ? width : width * std::min(done, total) / total;
  std::string line = "polyarc: [" + std::string(filled, '#') + std::string(width - filled, '-') + "] " +
                     std::to_string(done) + "/" + std::to_string(total) + " " + what;
  if (!note.empty()) line += "  " + note;
  return line.size() > 100 ? line.substr(0, 100) : line;
}

void showProgress(Progress& progress, const std::string& note) {
  if (!progress.shown) return;
  const auto now = std::chrono::steady_clock::now();
  // The first call passes through `drawn`. A skipped note is not kept for later.
  if (progress.drawn && now - progress.lastDrawn < std::chrono::milliseconds(100)) return;
  progress.lastDrawn = now;
  progress.drawn = true;
  // \r returns to the start of the line, \033[K clears what a longer line left.
  std::fprintf(stderr, "\r%s\033[K", progressLine(progress.done, progress.total, progress.what, note).c_str());
  std::fflush(stderr);
}

// Only counts; the next showProgress makes it visible.
void advanceProgress(Progress& progress) { ++progress.done; }

void finishProgress(Progress& progress) {
  if (!progress.shown || !progress.drawn) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  // Makes a second call do nothing and lets a later showProgress draw at once.
  progress.drawn = false;
}

}  // namespace polyarc
