// Thread scaling of single big calls: the gear offset at a small and a large
// distance and the gear-gear union, timed at each thread count (median of
// the runs), with each result checked against the one-thread result.
//   thread_scaling_bench [--size N] [--threads 1,2,4,8] [--runs 3] [--only TEXT]
// (--only runs the calls whose names hold TEXT).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <polyarc/polyarc.hpp>

#include "scale/shapes_scale.h"
#include "support/calls.h"

namespace {

using namespace polyarc;

// Splits at commas and drops empty pieces, so "1,,4" gives {1, 4}. std::stoul throws on a piece
// that does not start with a number.
std::vector<unsigned> parseList(const char* text) {
  std::vector<unsigned> out;
  std::string s(text);
  std::size_t start = 0;
  while (start <= s.size()) {
    // Without a further comma, find returns npos and min turns it into s.size(), so the last piece
    // is cut like the others and start then passes the end, which stops the loop.
    const std::size_t comma = std::min(s.find(',', start), s.size());
    if (comma > start) out.push_back(static_cast<unsigned>(std::stoul(s.substr(start, comma - start))));
    start = comma + 1;
  }
  return out;
}

struct Case {
  const char* name;
  std::function<PolylineList(unsigned)> run;
};

}  // namespace

int main(int argc, char** argv) {
  int size = 1000000;
  std::vector<unsigned> threads{1, 2, 4, 8};
  int runs = 3;
  std::string only;
  // Arguments are read as name and value pairs: a last name without a value is ignored, and an
  // unknown name is skipped along with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) size = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--threads") == 0) threads = parseList(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
  }
  const Polyline g = scale::gear(size);
  const double p = scale::gearPitch(size);
  const double pi = std::acos(-1.0);
  // size / 8 is an integer division: at the default size the angle is 0.37 * 2 pi / 125000, about
  // 1.86e-5 radians.
  const Polyline turned = scale::turned(scale::gear(size), 0.37 * 2.0 * pi / (size / 8), 0.13 * p, -0.07 * p);
  CallLimits unlimited;
  unlimited.memoryLimitBytes = 0;
  // The gear offset outwards by `pitches` pitches on t threads.
  auto gearOffset = [&](double pitches) {
    // pitches is copied because it is gone once gearOffset returns; g is held by reference and
    // must outlive the cases.
    return [&g, p, unlimited, pitches](unsigned t) {
      OffsetOptions o;
      o.threads = t;
      o.limits = unlimited;
      return parallelOffset(g, -pitches * p, o);
    };
  };
  const std::vector<Case> cases = {
      {"gear offset out 0.1 pitch", gearOffset(0.1)},
      {"gear offset out 1 pitch", gearOffset(1.0)},
      {"gear-gear union",
       [&](unsigned t) {
         // Holes are appended to the boundaries so that the comparison between runs covers both.
         const CombineOutput out = combine(g, turned, CombineMode::Union, Tolerances{}, unlimited, t);
         PolylineList all = out.boundaries;
         all.insert(all.end(), out.holes.begin(), out.holes.end());
         return all;
       }},
  };
  std::printf("%d vertices, median of %d runs\n\n| call |", size, runs);
  for (unsigned t : threads) std::printf(" %u thr |", t);
  std::printf(" speed-up at %u |\n|---|", threads.back());
  // The header line already printed the rule for the call column; <= adds one more for the
  // speed-up, so four thread counts give six columns.
  for (std::size_t i = 0; i <= threads.size(); ++i) std::printf("---|");
  std::printf("\n");
  for (const Case& c : cases) {
    // An empty filter is found at position 0 of any name, so by default no case is skipped.
    if (std::string(c.name).find(only) == std::string::npos) continue;
    std::printf("| %s |", c.name);
    std::fflush(stdout);
    PolylineList reference;
    std::vector<double> medians;
    for (std::size_t ti = 0; ti < threads.size(); ++ti) {
      std::vector<double> seconds;
      for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        PolylineList out = c.run(threads[ti]);
        // The clock is read before the comparison below, which therefore stays out of the measured
        // time.
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The reference is the first run at the first listed count: with --threads 2,4 it is a
        // two-thread result.
        if (ti == 0 && r == 0)
          reference = std::move(out);
        else if (!test::samePolylines(out, reference)) {
          std::printf(" DIFFERENT RESULT at %u threads\n", threads[ti]);
          return 1;
        }
      }
      std::sort(seconds.begin(), seconds.end());
      // Three runs take index 1, the middle one; four take index 2, the upper of the middle two.
      medians.push_back(seconds[seconds.size() / 2]);
      std::printf(" %.3f s |", medians.back());
      std::fflush(stdout);
    }
    // First listed count over last: medians of 1.2 s and 0.3 s print 4.00x.
    std::printf(" %.2fx |\n", medians.front() / medians.back());
  }
  return 0;
}
