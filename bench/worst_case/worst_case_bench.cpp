// The worst-case benchmark: every hostile case (tests/support/hostile_cases.h)
// at growing vertex counts through the C exports, each call in a fresh child
// process with a wall-time cap and an address-space cap, so that a runaway
// shows as "> cap", "ENOMEM" or "budget" (a clean stop by the library's memory
// budget) instead of stalling or swapping the machine.
// One table: time of the call alone, the child's peak resident memory, the
// growth of the time for 10x the input, and the ratio to the ordinary gear
// offset of the same vertex count. Every result is checked (cheaply) before
// its time counts, so a fast wrong answer shows as one.
//
// Options: --sizes=1000,10000,100000 (default: per case)  --cap=SECONDS (60)  --mem=GIB (8)
//          --budget=SECONDS (900, no new run starts after it)  --case=SUBSTRING
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "../../tests/support/hostile_cases.h"

// A failed allocation anywhere in the child (the library's included: it links
// statically) is noted, so a call that reports failure after running out of
// address space reads as ENOMEM.
namespace {
volatile bool allocationFailed = false;
}

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) {
    allocationFailed = true;
    throw std::bad_alloc();
  }
  return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace polyarc::hostile {
namespace {

struct Options {
  std::vector<int> sizes;  // empty: each case's own
  double capSeconds = 60.0;
  double memoryGiB = 8.0;
  double budgetSeconds = 900.0;
  std::string only;
};

// OverBudget: the call failed cleanly, stopped by the library's memory
// budget (hostile inputs are valid, so that is the one way an offset fails
// without memory running out).
enum class Status : int { Ok, Wrong, OutOfMemory, OverCap, Killed, NotRun, OverBudget };

// What the child sends back through its pipe, after the input's vertex
// count (both inputs' for a combine), which it sends as soon as it has it.
struct ChildReport {
  double seconds = 0.0;
  int status = 0;
  char message[200] = {};
};

struct Run {
  Status status = Status::NotRun;
  double seconds = 0.0;
  double peakMiB = 0.0;
  std::size_t vertices = 0;
  std::string message;
};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The call's result, and its time in seconds: the least of up to five runs
// when it is quick (below 0.1 s), so that short times are not noise.
template <class Call>
auto timed(const Call& call, double& seconds) {
  double start = now();
  auto result = call();
  seconds = now() - start;
  for (int k = 1; k < 5 && seconds < 0.1; ++k) {
    start = now();
    call();
    seconds = std::min(seconds, now() - start);
  }
  return result;
}

// The child's side: build the input, time the call alone, check the answer.
ChildReport runInChild(HostileCall (*make)(int), int vertices, int out) {
  ChildReport report;
  std::string problem;
  try {
    const HostileCall call = make(vertices);
    const std::size_t count = inputVertexCount(call);
    if (write(out, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) _exit(1);
    if (call.combine) {
      const std::vector<double> a = test::toVertexArray(call.pair.a);
      const std::vector<double> b = test::toVertexArray(call.pair.b);
      const auto once = [&] { return test::callCombine(call.pair.operation, call.pair.tolerance, a, b); };
      problem = combineProblem(call, timed(once, report.seconds));
    } else {
      const std::vector<double> input = test::toVertexArray(call.offset.input);
      const auto once = [&] {
        return test::callOffset(call.offset.options, call.offset.tolerance, call.offset.distance, input);
      };
      problem = offsetProblem(call, timed(once, report.seconds));
    }
    report.status = static_cast<int>(problem.empty() ? Status::Ok : Status::Wrong);
    if (problem == "the call failed") {
      report.status = static_cast<int>(Status::OverBudget);
      problem = "stopped by the memory budget";
    }
  } catch (const std::bad_alloc&) {
    report.status = static_cast<int>(Status::OutOfMemory);
  }
  if (allocationFailed) {
    report.status = static_cast<int>(Status::OutOfMemory);
    problem.clear();
  }
  std::snprintf(report.message, sizeof report.message, "%s", problem.c_str());
  return report;
}

// Reads size bytes from fd before the deadline; false when the pipe closes
// first or the deadline passes (then overCap is set).
bool readBefore(int fd, void* buffer, std::size_t size, double deadline, bool& overCap) {
  std::size_t got = 0;
  while (got < size) {
    const double left = deadline - now();
    if (left <= 0) {
      overCap = true;
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::ceil(left * 1000.0)));
    if (ready == 0) continue;
    if (ready < 0) return false;
    const ssize_t n = read(fd, static_cast<char*>(buffer) + got, size - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// One call in a fresh child: fork, cap, wait, collect its peak memory.
Run runCapped(HostileCall (*make)(int), int vertices, const Options& options) {
  Run run;
  int fds[2];
  if (pipe(fds) != 0) {
    run.status = Status::Killed;
    run.message = "pipe failed";
    return run;
  }
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.memoryGiB * 1024.0 * 1024.0 * 1024.0);
    setrlimit(RLIMIT_AS, &limit);
    const ChildReport report = runInChild(make, vertices, fds[1]);
    const ssize_t written = write(fds[1], &report, sizeof report);
    _exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    run.status = Status::Killed;
    run.message = "fork failed";
    return run;
  }
  // The cap applies to the call; building and checking the input get a little
  // grace on top.
  const double deadline = now() + options.capSeconds + 10.0;
  ChildReport report;
  bool overCap = false;
  const bool reported = readBefore(fds[0], &run.vertices, sizeof run.vertices, deadline, overCap) &&
                        readBefore(fds[0], &report, sizeof report, deadline, overCap);
  if (overCap) kill(pid, SIGKILL);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports KiB
  if (overCap) {
    run.status = Status::OverCap;
  } else if (!reported) {
    run.status = Status::Killed;
    run.message = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "no report";
  } else {
    run.status = static_cast<Status>(report.status);
    run.seconds = report.seconds;
    run.message = report.message;
    if (run.status == Status::Ok && run.seconds > options.capSeconds) run.status = Status::OverCap;
  }
  return run;
}

std::string timeText(const Run& run, const Options& options) {
  char text[64];
  switch (run.status) {
    case Status::Ok:
    case Status::Wrong:
      if (run.seconds < 0.1) {
        std::snprintf(text, sizeof text, "%.2f ms", 1000.0 * run.seconds);
      } else {
        std::snprintf(text, sizeof text, "%.2f s", run.seconds);
      }
      return text;
    case Status::OverCap:
      std::snprintf(text, sizeof text, "> %.0f s", options.capSeconds);
      return text;
    case Status::OutOfMemory:
      return "ENOMEM";
    case Status::OverBudget:
      return "budget";
    case Status::Killed:
      return "killed";
    case Status::NotRun:
      return "not run";
  }
  return "";
}

bool finished(const Run& run) { return run.status == Status::Ok || run.status == Status::Wrong; }

// Growth of the time per 10x the vertex count, from the previous size; a
// lower bound when this run hit the cap.
std::string growthText(const Run* previous, int previousSize, const Run& run, int size, const Options& options) {
  if (previous == nullptr || !finished(*previous) || previous->seconds <= 0.0) return "";
  const double decades = std::log10(static_cast<double>(size) / previousSize);
  char text[64];
  if (finished(run)) {
    std::snprintf(text, sizeof text, "%.1fx", std::pow(run.seconds / previous->seconds, 1.0 / decades));
  } else if (run.status == Status::OverCap) {
    std::snprintf(text, sizeof text, "> %.0fx", std::pow(options.capSeconds / previous->seconds, 1.0 / decades));
  } else {
    return "";
  }
  return text;
}

std::string callText(HostileCall (*make)(int)) {
  const HostileCall call = make(64);
  char text[64];
  if (call.combine) {
    const int op = call.pair.operation;
    return op == POLYARC_UNION ? "union" : op == POLYARC_DIFFERENCE ? "A - B" : "combine";
  }
  const char* corners = (call.offset.options & POLYARC_ROUND_CORNERS) != 0 ? "" : ", sharp corners";
  std::snprintf(text, sizeof text, "offset %+g%s", call.offset.distance, corners);
  return text;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](const char* key) -> const char* {
      const std::size_t n = std::strlen(key);
      return arg.compare(0, n, key) == 0 ? arg.c_str() + n : nullptr;
    };
    if (const char* v = value("--sizes=")) {
      o.sizes.clear();
      for (const char* c = v; *c != 0;) {
        char* end = nullptr;
        const long n = std::strtol(c, &end, 10);
        if (end == c) break;
        o.sizes.push_back(static_cast<int>(n));
        c = *end == ',' ? end + 1 : end;
      }
    } else if (const char* cap = value("--cap=")) {
      o.capSeconds = std::atof(cap);
    } else if (const char* mem = value("--mem=")) {
      o.memoryGiB = std::atof(mem);
    } else if (const char* budget = value("--budget=")) {
      o.budgetSeconds = std::atof(budget);
    } else if (const char* only = value("--case=")) {
      o.only = only;
    } else {
      std::fprintf(stderr,
                   "usage: worst_case_bench [--sizes=1000,10000,100000] [--cap=60] [--mem=8] [--budget=900] "
                   "[--case=SUBSTRING]\n");
      std::exit(2);
    }
  }
  return o;
}

// The sizes a case runs at unless --sizes says otherwise: 1k, 10k and 100k
// vertices, a decade lower for the paths along one line, which already take
// seconds at a few hundred.
std::vector<int> sizesOf(const char* name, const Options& options) {
  if (!options.sizes.empty()) return options.sizes;
  if (std::strncmp(name, "back_and_forth", 14) == 0) return {100, 1000, 10000};
  return {1000, 10000, 100000};
}

int runAll(const Options& options) {
  const double started = now();
  std::printf("Each call in its own process, capped at %g s and %g GiB of address space; total budget %g s.\n",
              options.capSeconds, options.memoryGiB, options.budgetSeconds);
  std::printf("Time is the call alone; peak is the child's maximum resident set; growth is per 10x the vertices;\n");
  std::printf("x gear is the time over the plain gear offset (gear outwards by 0.1 pitch) of the same size.\n\n");
  std::printf("| case | call | vertices | time | peak MiB | growth / 10x | x gear | check |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");

  std::vector<HostileCase> rows;
  for (const HostileCase& c : hostileCases()) {
    if (options.only.empty() || std::string(c.name).find(options.only) != std::string::npos) rows.push_back(c);
  }
  // The reference runs at every size any chosen case runs at.
  std::vector<int> referenceSizes;
  for (const HostileCase& c : rows) {
    for (const int size : sizesOf(c.name, options)) referenceSizes.push_back(size);
  }
  std::sort(referenceSizes.begin(), referenceSizes.end());
  referenceSizes.erase(std::unique(referenceSizes.begin(), referenceSizes.end()), referenceSizes.end());
  rows.insert(rows.begin(), HostileCase{"gear_plain (reference)", plainGearCall});

  std::map<int, double> gearSeconds;
  int wrong = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const HostileCase& c = rows[r];
    const std::string call = r == 0 ? "offset -0.1 pitch" : callText(c.make);
    const std::vector<int> sizes = r == 0 ? referenceSizes : sizesOf(c.name, options);
    std::vector<Run> runs(sizes.size());
    bool stop = false;  // a smaller size ran away: the larger ones would too
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      const int size = sizes[s];
      Run& run = runs[s];
      if (stop) {
        run.message = "a smaller size ran away";
      } else if (now() - started >= options.budgetSeconds) {
        run.message = "over the total budget";
      } else {
        run = runCapped(c.make, size, options);
      }
      if (!finished(run)) stop = true;
      if (r == 0 && finished(run)) gearSeconds[size] = run.seconds;
      if (run.status == Status::Wrong) ++wrong;
      const Run* previous = s > 0 ? &runs[s - 1] : nullptr;
      const std::string growth = growthText(previous, s > 0 ? sizes[s - 1] : 0, run, size, options);
      std::string ratio;
      const auto gear = gearSeconds.find(size);
      if (r > 0 && gear != gearSeconds.end() && gear->second > 0.0 &&
          (finished(run) || run.status == Status::OverCap)) {
        char text[64];
        const double t = finished(run) ? run.seconds : options.capSeconds;
        std::snprintf(text, sizeof text, "%s%.0f", finished(run) ? "" : "> ", t / gear->second);
        ratio = text;
      }
      const std::string check = run.status == Status::Ok      ? "ok"
                                : run.status == Status::Wrong ? "WRONG: " + run.message
                                                              : run.message;
      char peak[32] = "";
      if (run.status != Status::NotRun) std::snprintf(peak, sizeof peak, "%.0f", run.peakMiB);
      const std::string vertices = run.vertices > 0 ? std::to_string(run.vertices) : std::to_string(size);
      std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", c.name, call.c_str(), vertices.c_str(),
                  timeText(run, options).c_str(), peak, growth.c_str(), ratio.c_str(), check.c_str());
      std::fflush(stdout);
    }
  }
  std::printf("\nTotal %.0f s.\n", now() - started);
  return wrong == 0 ? 0 : 1;
}

}  // namespace
}  // namespace polyarc::hostile

int main(int argc, char** argv) { return polyarc::hostile::runAll(polyarc::hostile::parse(argc, argv)); }
