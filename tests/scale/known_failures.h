// The known-failures tables of the scale and random tests: a plain text file
// of row names, one a line ('#' starts a comment). A row that fails and is not
// listed fails its test; a row that is listed but passes fails too, so a table
// only shrinks. With POLYARC_SCALE_RECORD=1 in the environment the rows a
// test evaluated are rewritten in the table from their current results
// instead (concurrent test processes take turns through a file lock).
#pragma once

#include <string>
#include <vector>

namespace polyarc::scale {

// The verdict on one row: its table name, and why it failed.
struct RowVerdict {
  std::string name;
  bool pass = true;
  std::string why;
};

// The path of a table committed beside these tests.
std::string tablePath(const std::string& file);

// Checks (or, in record mode, records) the rows of one test against the table
// at path, reporting through GoogleTest. A missing table fails loudly.
// With listKnown, each known failure is printed with its reason.
void settleRows(const std::string& path, const std::vector<RowVerdict>& rows, bool listKnown = true);

bool recordMode();

}  // namespace polyarc::scale
