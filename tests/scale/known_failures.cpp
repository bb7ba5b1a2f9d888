// Known-failures tables (see known_failures.h).
#include "known_failures.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace polyarc::scale {
namespace {

// Holds an exclusive lock on the table while a process reads or rewrites it.
struct FileLock {
  // Stays -1 when the lock file can't be opened, and the destructor then has nothing to release.
  int fd = -1;
  explicit FileLock(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // The lock is a separate file because writeTable replaces the table by renaming, which would
    // leave a lock on the table attached to the old file. Only the file name counts, so tables of
    // the same name in different directories share one lock.
    const std::filesystem::path lock = std::filesystem::temp_directory_path() / ("polyarc_" + name + ".lock");
    fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0644);
    // Blocks until any other process holding the lock lets go.
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  ~FileLock() {
    if (fd >= 0) {
      ::flock(fd, LOCK_UN);
      ::close(fd);
    }
  }
  // A copy would unlock and close the same descriptor twice.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
};

struct Table {
  bool found = false;
  std::vector<std::string> header;  // comment lines, kept as they are
  // Being a set, it drops duplicate rows and writes them back sorted.
  std::set<std::string> names;
};

Table readTable(const std::string& path) {
  Table t;
  std::ifstream in(path);
  if (!in) return t;
  t.found = true;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '#') {
      // Only comments above the first row are kept; later ones, like blank lines, vanish when the
      // table is rewritten.
      if (t.names.empty()) t.header.push_back(line);
      continue;
    }
    t.names.insert(line);
  }
  return t;
}

// The inner block closes the stream, flushing it, before the rename puts the new table in place.
// The temporary name is fixed, so callers must hold the lock.
void writeTable(const std::string& path, const Table& t) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const std::string& line : t.header) out << line << '\n';
    for (const std::string& name : t.names) out << name << '\n';
  }
  std::rename(temporary.c_str(), path.c_str());
}

}  // namespace

bool recordMode() {
  const char* v = std::getenv("POLYARC_SCALE_RECORD");
  return v != nullptr && std::string(v) == "1";
}

std::string tablePath(const std::string& file) { return std::string(POLYARC_SCALE_DIR) + "/" + file; }

void settleRows(const std::string& path, const std::vector<RowVerdict>& rows, bool listKnown) {
  if (recordMode()) {
    // Held from reading to writing; otherwise two processes could start from the same table and
    // the later write would lose the other's rows. Rows not in this run stay as they were.
    const FileLock lock(path);
    Table t = readTable(path);
    for (const RowVerdict& row : rows) {
      if (row.pass) {
        t.names.erase(row.name);
      } else {
        t.names.insert(row.name);
        if (listKnown) std::printf("recorded failure %s: %s\n", row.name.c_str(), row.why.c_str());
      }
    }
    writeTable(path, t);
    return;
  }
  const Table t = readTable(path);
  // On a missing table this returns from the function at once, so no row is judged.
  ASSERT_TRUE(t.found) << "the known-failures table " << path << " is missing";
  int known = 0;
  for (const RowVerdict& row : rows) {
    const bool listed = t.names.count(row.name) != 0;
    if (!row.pass && !listed) ADD_FAILURE() << row.name << " fails: " << row.why;
    if (row.pass && listed)
      ADD_FAILURE() << row.name << " passes now but is listed as a known failure: take it out of the table "
                    << "(or re-record with POLYARC_SCALE_RECORD=1)";
    if (!row.pass && listed) {
      ++known;
      if (listKnown) std::printf("known failure %s: %s\n", row.name.c_str(), row.why.c_str());
    }
  }
  std::printf(
      "%zu rows, %zu pass, %d known failures\n", rows.size(),
      static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const RowVerdict& r) { return r.pass; })),
      known);
}

}  // namespace polyarc::scale
