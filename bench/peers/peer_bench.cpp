// The peer benchmark's driver. Run without --child it measures every chosen
// workload, size and backend, each run in a fresh child process (this same
// program started again with --child), takes the median time of several
// runs and the child's peak memory, and writes one table (stdout and
// peers_table.md), the raw numbers (peers_results.csv) into the output
// folder. With --child it runs one backend on one workload once and prints
// "ok seconds measure extraKiB" or "error why" on stdout.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "backends.h"
#include "exact_arcs.h"
#include "workloads.h"

// posix_spawn gets this unchanged, so a child sees the same environment variables as the driver.
extern char** environ;

namespace polyarc::peers {
namespace {

constexpr double pi = 3.14159265358979323846;

// Filled by parseSettings; a setting that is not given keeps the default written here.
struct Settings {
  std::vector<int> sizes{1000, 10000, 100000};
  std::vector<std::string> backends;   // empty: all
  std::vector<std::string> workloads;  // substrings; empty: all
  std::string outDir = ".";
  int runs = 0;       // 0: 5 up to 100k vertices, 3 above
  int timeout = 900;  // seconds a child may take
};

// Empty items are dropped: "a,,b" gives a and b, and an empty string gives an empty list, which
// the backend and workload filters read as "all".
std::vector<std::string> splitList(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

// 1000, 10k, 1M and 1e6 all read as vertex counts.
int parseSize(const std::string& s) {
  // strtod leaves end at the first character it did not read: for "10k" v is 10 and end is at the
  // k, so the result is 10000. Text without a number gives 0, which parseSettings then refuses as
  // too small.
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (*end == 'k' || *end == 'K') v *= 1e3;
  if (*end == 'M' || *end == 'm') v *= 1e6;
  return static_cast<int>(std::lround(v));
}

// Shortens exact multiples only: 128000 becomes "128k" and 1000000 "1M", but 1504 stays "1504", so
// different sizes keep different names.
std::string sizeName(int n) {
  if (n >= 1000000 && n % 1000000 == 0) return std::to_string(n / 1000000) + "M";
  if (n >= 1000 && n % 1000 == 0) return std::to_string(n / 1000) + "k";
  return std::to_string(n);
}

// Returns the exit status main passes on: 2 for bad arguments, against 1 when runDriver cannot
// find its own path.
int usage() {
  std::fprintf(stderr,
               "usage: polyarc_peer_bench [--sizes 1k,10k,100k,1M] [--backends polyarc,geos,clipper,cgal]\n"
               "                          [--workloads SUBSTRING,...] [--runs N] [--timeout SECONDS] [--out DIR]\n"
               "The environment variables SIZES, BACKENDS, WORKLOADS, RUNS and TIMEOUT give the same settings;\n"
               "CGAL_MAX_SIZE (default 10000) is the largest size CGAL runs at.\n");
  return 2;
}

// Returns false for an unknown option, an option without its value, an unknown backend or an
// unsuitable size; main then prints the usage.
bool parseSettings(int argc, char** argv, Settings& s) {
  auto fromEnv = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v != nullptr ? v : "");
  };
  // The environment fills the map first and the command line overwrites it, so an option wins over
  // its variable. The keys are also the list of accepted options, so a new option needs an entry
  // here.
  std::map<std::string, std::string> given = {
      {"--sizes", fromEnv("SIZES")}, {"--backends", fromEnv("BACKENDS")}, {"--workloads", fromEnv("WORKLOADS")},
      {"--runs", fromEnv("RUNS")},   {"--timeout", fromEnv("TIMEOUT")},   {"--out", ""}};
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (given.count(key) == 0 || i + 1 >= argc) return false;
    given[key] = argv[++i];
  }
  // An empty value counts as not given, so the default sizes are cleared only when there is
  // something to replace them.
  if (!given["--sizes"].empty()) {
    s.sizes.clear();
    for (const std::string& v : splitList(given["--sizes"])) s.sizes.push_back(parseSize(v));
  }
  s.backends = splitList(given["--backends"]);
  s.workloads = splitList(given["--workloads"]);
  if (!given["--runs"].empty()) s.runs = std::atoi(given["--runs"].c_str());
  // A value of 0 reaches alarm(0) in the child, which sets no alarm, so such a run has no time
  // limit.
  if (!given["--timeout"].empty()) s.timeout = std::atoi(given["--timeout"].c_str());
  if (!given["--out"].empty()) s.outDir = given["--out"];
  // Backend names must match exactly and are checked before any run starts. Workload entries are
  // substrings and are not checked: one that matches nothing just selects nothing.
  for (const std::string& b : s.backends)
    if (findBackend(b) == nullptr) {
      std::fprintf(stderr, "unknown backend %s\n", b.c_str());
      return false;
    }
  // inputsOf uses n / 8 in whole numbers for the gear's turn, so a multiple of 8 keeps that
  // division exact: 1000 gives 125.
  for (int n : s.sizes)
    if (n < 64 || n % 8 != 0) {
      std::fprintf(stderr, "size %d: give a multiple of 8 of at least 64\n", n);
      return false;
    }
  return true;
}

// --- one measured run, in the child ------------------------------------------

int runChild(const std::string& backendName, const std::string& workloadName, int n, int timeout) {
  // The default action of SIGALRM ends the child: the parent reports a timeout.
  alarm(static_cast<unsigned>(timeout));
  const Backend* b = findBackend(backendName);
  const Workload* w = findWorkload(workloadName);
  // run is null for a backend built without its headers. The reason goes to stdout with exit
  // status 0, because spawnChild reads the output only after a clean exit; another status would
  // replace the reason with "exit status N".
  if (b == nullptr || w == nullptr || b->run == nullptr) {
    std::printf("error no such backend or workload\n");
    return 0;
  }
  // Built before run is called, so making the shapes does not count in the backend's time.
  const Inputs in = inputsOf(*w, n);
  const RunResult r = b->run(*w, in);
  if (!r.error.empty()) {
    std::printf("error %s\n", r.error.c_str());
  } else {
    // Seventeen significant digits bring the double back unchanged in the parent, so the text form
    // adds nothing to the differences of measure in the table.
    std::printf("ok %.9g %.17g %ld\n", r.seconds, r.measure, r.extraKiB);
  }
  return 0;
}

// --- the driver ----------------------------------------------------------------

struct ChildRun {
  bool ok = false;
  double seconds = 0.0;
  double measure = 0.0;
  long extraKiB = 0;
  long peakKiB = 0;
  std::string error;
};

// Starts one child with its stdout on a pipe, reads the pipe to its end, reaps the child, then
// judges the exit status before it trusts any of the output.
ChildRun spawnChild(const std::string& self, const Backend& b, const Workload& w, int n, int timeout) {
  ChildRun run;
  int fds[2];
  if (pipe(fds) != 0) {
    run.error = "pipe failed";
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: the write end becomes stdout first, then both
  // original descriptors are closed. stderr stays the driver's own.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  const std::string size = std::to_string(n);
  const std::string limit = std::to_string(timeout);
  // The order must match what main and runChild expect: name, workload, size, timeout. The array
  // only points into self, size and limit, so these must live until posix_spawn returns; the null
  // ends the list.
  std::vector<char*> args = {const_cast<char*>(self.c_str()),
                             const_cast<char*>("--child"),
                             const_cast<char*>(b.name),
                             const_cast<char*>(w.name),
                             const_cast<char*>(size.c_str()),
                             const_cast<char*>(limit.c_str()),
                             nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, which is why strerror gets spawned and not errno.
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the read loop: while it is open, read
  // never reports the end of the output and the loop would hang.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    run.error = std::string("spawn failed: ") + std::strerror(spawned);
    return run;
  }
  std::string output;
  char buf[512];
  for (;;) {
    // Zero means that the write end is closed, normally because the child has ended; a read
    // interrupted by a signal is tried again.
    const ssize_t got = read(fds[0], buf, sizeof buf);
    if (got > 0) {
      output.append(buf, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  rusage usage{};
  // Waiting comes after reading, since a child blocked on a full pipe would never exit. wait4
  // gives the usage of this one child, where getrusage would mix all children so far.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.peakKiB = usage.ru_maxrss;
  // SIGALRM comes from the alarm set in runChild. timeCell compares with the exact word "timeout",
  // so the two must change together.
  if (WIFSIGNALED(status)) {
    run.error = WTERMSIG(status) == SIGALRM ? "timeout" : "killed by signal " + std::to_string(WTERMSIG(status));
    return run;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.error = "exit status " + std::to_string(WEXITSTATUS(status));
    return run;
  }
  std::istringstream in(output);
  std::string word;
  in >> word;
  // If one of the three numbers does not parse, ok stays false and the error becomes "no result".
  if (word == "ok" && (in >> run.seconds >> run.measure >> run.extraKiB)) {
    run.ok = true;
  } else {
    const auto nl = output.find('\n');
    // "error " is six characters long: in "error threw x" the newline is at 13, so seven
    // characters from 6 on give "threw x". Without a newline the rest of the output is taken.
    run.error = word == "error" ? output.substr(6, nl == std::string::npos ? nl : nl - 6) : "no result";
  }
  return run;
}

// Three states: ran false leaves the table cell blank, ran without ok carries an error, and ok
// means the numbers count. A size skipped after an earlier failure also has ran set, so that it
// shows up.
struct Cell {
  bool ran = false;  // false: the backend does not take this workload or size
  bool ok = false;
  int runs = 0;
  double median = 0.0;
  double fastest = 0.0;
  double measure = 0.0;
  long extraKiB = 0;
  long peakKiB = 0;
  std::string error;
};

// Takes a copy to sort and needs at least one value. 3, 1, 2 gives 2; 1, 2, 3, 10 gives the mean
// of the middle two, 2.5.
double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// Several runs, each in its own child; fewer when a single run is slow, so
// that the largest sizes finish.
Cell measure(const std::string& self, const Backend& b, const Workload& w, int n, const Settings& s) {
  Cell cell;
  cell.ran = true;
  const int wanted = s.runs > 0 ? s.runs : (n <= 100000 ? 5 : 3);
  std::vector<double> times;
  bool slow = false;
  for (int i = 0; i < wanted; ++i) {
    const ChildRun run = spawnChild(self, b, w, n, s.timeout);
    // Taken before the check for failure, so the CSV also shows the peak of a run that failed.
    cell.peakKiB = std::max(cell.peakKiB, run.peakKiB);
    // One failed run fails the whole cell, and the times of earlier good runs are dropped.
    if (!run.ok) {
      cell.error = run.error;
      return cell;
    }
    times.push_back(run.seconds);
    cell.measure = run.measure;
    cell.extraKiB = std::max(cell.extraKiB, run.extraKiB);
    slow = slow || run.seconds > 10.0;
    // Both early stops apply only when no number of runs was asked for. A first run over 60 s is
    // the only one; otherwise one run over 10 s among the first three ends it at three instead of
    // five.
    if (s.runs == 0 && i == 0 && run.seconds > 60.0) break;
    if (s.runs == 0 && i == 2 && slow) break;
  }
  cell.ok = true;
  cell.runs = static_cast<int>(times.size());
  cell.median = medianOf(times);
  cell.fastest = *std::min_element(times.begin(), times.end());
  return cell;
}

// Keeps about three digits: 0.0012 s gives "1.20", 0.0123 s "12.3" and 0.25 s "250".
std::string milliseconds(double seconds) {
  const double ms = seconds * 1e3;
  char buf[32];
  std::snprintf(buf, sizeof buf, ms >= 100.0 ? "%.0f" : ms >= 10.0 ? "%.1f" : "%.2f", ms);
  return buf;
}

// Every error but a timeout is shortened to "failed"; the CSV has the reason.
std::string timeCell(const Cell& c) {
  if (!c.ran) return "";
  if (!c.ok) return c.error == "timeout" ? "timeout" : "failed";
  return milliseconds(c.median);
}

// cells is indexed by position in the backend table, including backends that were not chosen.
// workload points into the static table of workloads(), which outlives the rows.
struct Row {
  const Workload* workload;
  int size;
  std::vector<Cell> cells;  // one per backend, in table order
  double allowance = 0.0;   // largest difference of measure that flattening explains
};

// How far a peer's measure may lie from polyarc's through flattening alone:
// chords cut off at most the chord error e along every arc of the input and
// of the round joins (an area of less than 2 e a unit of length, with the
// joins' total turning taken as one full turn); a chord falls short of its
// arc by a part e / (3 r) of its length, well under 1e-4 for the spiral.
double allowanceOf(const Workload& w, int n) {
  const Inputs in = inputsOf(w, n);
  if (w.kind == WorkloadKind::OffsetOpen) return 1e-4 * (scale::exactLength(in.a) + 2.0 * pi * std::fabs(in.distance));
  double length = scale::arcLength(in.a) + scale::arcLength(in.b);
  if (w.kind == WorkloadKind::OffsetClosed && w.roundCorners)
    length += scale::exactLength(in.a) + 2.0 * pi * std::fabs(in.distance);
  // With a chord error of 0.002, an arc length of 600 allows 2.4. The last term, 0.00004, leaves
  // room for rounding when the input has hardly any arcs.
  return 2.0 * peerChordError * length + 1e-9 * shapeSize * shapeSize;
}

// A peer's measure as its difference from polyarc's, relative; "!" marks a
// difference beyond what flattening at the peers' chord error explains.
std::string deviationCell(const Cell& peer, const Cell& polyarc, double allowance) {
  if (!peer.ran || !peer.ok || !polyarc.ok) return "";
  const double diff = peer.measure - polyarc.measure;
  // The lower bound keeps the division defined when polyarc's measure is 0. The mark below tests
  // the absolute difference, not this ratio.
  const double rel = diff / std::max(std::fabs(polyarc.measure), 1e-300);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+.1e%s", rel, std::fabs(diff) > allowance ? " !" : "");
  return buf;
}

// Heading, rule line and rows must have the same number of columns: with four backends 2 + 4 + 3 +
// 3 + 1 = 13. A column added to one has to be added to the others.
std::string tableOf(const std::vector<Row>& rows) {
  std::ostringstream t;
  const Backend* all = backends();
  const int count = backendCount();
  t << "| workload | n |";
  for (int i = 0; i < count; ++i) t << ' ' << all[i].label << " ms |";
  t << " polyarc ÷ GEOS | polyarc ÷ fastest peer | polyarc area (length) |";
  for (int i = 1; i < count; ++i) t << ' ' << all[i].label << " Δ |";
  t << " extra MiB (";
  for (int i = 0; i < count; ++i) t << (i > 0 ? " / " : "") << all[i].label;
  t << ") |\n|---|---|";
  for (int i = 0; i < count; ++i) t << "---|";
  t << "---|---|---|";
  for (int i = 1; i < count; ++i) t << "---|";
  t << "---|\n";
  for (const Row& r : rows) {
    // Relies on the order of the backend table: polyarc is cell 0 and GEOS cell 1, and the loops
    // over peers start at 1.
    const Cell& p = r.cells[0];
    t << "| " << r.workload->name << " | " << sizeName(r.size) << " |";
    for (const Cell& c : r.cells) t << ' ' << timeCell(c) << " |";
    char buf[64];
    const Cell& g = r.cells[1];
    if (p.ok && g.ok) {
      // Below 1 means polyarc was faster: 12 ms against 48 ms gives 0.25.
      std::snprintf(buf, sizeof buf, "%.2f", p.median / g.median);
      t << ' ' << buf << " |";
    } else {
      t << "  |";
    }
    // Stays -1 when no peer succeeded, which leaves the column blank. On equal medians the earlier
    // backend is kept.
    int best = -1;
    for (int i = 1; i < count; ++i)
      if (r.cells[static_cast<std::size_t>(i)].ok &&
          (best < 0 || r.cells[static_cast<std::size_t>(i)].median < r.cells[static_cast<std::size_t>(best)].median))
        best = i;
    if (p.ok && best > 0) {
      std::snprintf(buf, sizeof buf, "%.2f (%s)", p.median / r.cells[static_cast<std::size_t>(best)].median,
                    all[best].label);
      t << ' ' << buf << " |";
    } else {
      t << "  |";
    }
    if (p.ok) {
      std::snprintf(buf, sizeof buf, "%.10g", p.measure);
      t << ' ' << buf << " |";
    } else {
      // The time column says only "failed" or "timeout", so polyarc's full error takes the place
      // of its measure.
      t << ' ' << (p.ran ? p.error : "") << " |";
    }
    for (std::size_t i = 1; i < r.cells.size(); ++i) t << ' ' << deviationCell(r.cells[i], p, r.allowance) << " |";
    t << ' ';
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
      const Cell& c = r.cells[i];
      if (i > 0) t << " / ";
      if (c.ok) {
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(c.extraKiB) / 1024.0);
        t << buf;
      } else {
        t << "–";
      }
    }
    t << " |\n";
  }
  return t.str();
}

std::string csvOf(const std::vector<Row>& rows) {
  std::ostringstream t;
  t << "workload,kind,size,backend,status,runs,median_s,fastest_s,measure,extra_kib,peak_kib\n";
  const Backend* all = backends();
  for (const Row& r : rows)
    for (std::size_t i = 0; i < r.cells.size(); ++i) {
      const Cell& c = r.cells[i];
      // Combinations that were not tried get no line. A failed one does, with its error as the
      // status and its runs and times at 0.
      if (!c.ran) continue;
      char buf[256];
      const char* kind = r.workload->kind == WorkloadKind::Combine      ? "combine"
                         : r.workload->kind == WorkloadKind::OffsetOpen ? "offset_open"
                                                                        : "offset_closed";
      std::snprintf(buf, sizeof buf, "%s,%s,%d,%s,%s,%d,%.9g,%.9g,%.17g,%ld,%ld\n", r.workload->name, kind, r.size,
                    all[i].name, c.ok ? "ok" : c.error.c_str(), c.runs, c.median, c.fastest, c.measure, c.extraKiB,
                    c.peakKiB);
      t << buf;
    }
  return t.str();
}

// One matching substring is enough: "gear" also picks the gear_circle workloads, "xor" picks that
// mode for every pair.
bool chosenWorkload(const Workload& w, const Settings& s) {
  if (s.workloads.empty()) return true;
  for (const std::string& part : s.workloads)
    if (std::string(w.name).find(part) != std::string::npos) return true;
  return false;
}

bool chosenBackend(const Backend& b, const Settings& s) {
  if (s.backends.empty()) return true;
  return std::find(s.backends.begin(), s.backends.end(), b.name) != s.backends.end();
}

int runDriver(const Settings& s) {
  char path[4096];
  // readlink writes no terminating null, so the string is built from the returned length. The full
  // path is needed because posix_spawn does not search PATH.
  const ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
  if (len <= 0) {
    std::fprintf(stderr, "cannot find this program's path\n");
    return 1;
  }
  const std::string self(path, static_cast<std::size_t>(len));
  const Backend* all = backends();
  const int count = backendCount();
  std::vector<const Backend*> chosen;
  for (int i = 0; i < count; ++i) {
    if (!chosenBackend(all[i], s)) continue;
    if (all[i].run == nullptr) {
      std::fprintf(stderr, "%s: not built (headers missing), skipped\n", all[i].label);
      continue;
    }
    // These point into the static backend table, so the loop below can compare addresses to see
    // whether a backend was chosen.
    chosen.push_back(&all[i]);
  }
  std::vector<Row> rows;
  // A backend that failed or timed out on a workload is not tried at the
  // larger sizes of that workload.
  std::map<std::string, std::string> gaveUp;
  std::vector<int> sizes = s.sizes;
  // Ascending order is what makes gaveUp right: a failure recorded at one size then rules out only
  // sizes that are at least as large.
  std::sort(sizes.begin(), sizes.end());
  for (int n : sizes)
    for (const Workload& w : workloads()) {
      if (!chosenWorkload(w, s)) continue;
      Row row{&w, n, std::vector<Cell>(static_cast<std::size_t>(count)), allowanceOf(w, n)};
      for (int i = 0; i < count; ++i) {
        const Backend& b = all[i];
        // Leaves the cell with ran false, so it is blank in the table and absent from the CSV.
        if (std::find(chosen.begin(), chosen.end(), &b) == chosen.end() || !b.takes(w, n)) continue;
        const std::string key = std::string(w.name) + "/" + b.name;
        Cell& cell = row.cells[static_cast<std::size_t>(i)];
        // The status reads, for example, "skipped after timeout at 10k". The entry is not changed
        // here, so it keeps naming the first size that failed.
        if (gaveUp.count(key) != 0) {
          cell.ran = true;
          cell.error = "skipped after " + gaveUp[key];
          continue;
        }
        cell = measure(self, b, w, n, s);
        if (!cell.ok) gaveUp[key] = cell.error + " at " + sizeName(n);
        // Progress goes to stderr, so stdout can be redirected and holds the table alone.
        std::fprintf(stderr, "%-28s %5s %-8s %s ms%s%s\n", w.name, sizeName(n).c_str(), b.name,
                     cell.ok ? milliseconds(cell.median).c_str() : "-", cell.ok ? "" : "  ", cell.error.c_str());
      }
      rows.push_back(row);
    }
  const std::string table = tableOf(rows);
  std::fputs(table.c_str(), stdout);
  const std::string tablePath = s.outDir + "/peers_table.md";
  const std::string csvPath = s.outDir + "/peers_results.csv";
  // Each temporary stream is flushed and closed at the end of its statement.
  std::ofstream(tablePath) << table;
  std::ofstream(csvPath) << csvOf(rows);
  std::fprintf(stderr, "wrote %s and %s\n", tablePath.c_str(), csvPath.c_str());
  return 0;
}

}  // namespace
}  // namespace polyarc::peers

int main(int argc, char** argv) {
  using namespace polyarc::peers;
  // Tested before parseSettings, which would refuse --child as an unknown option. Six arguments
  // are the program, --child and the four values spawnChild passes.
  if (argc == 6 && std::string(argv[1]) == "--child")
    return runChild(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  Settings settings;
  if (!parseSettings(argc, argv, settings)) return usage();
  return runDriver(settings);
}
