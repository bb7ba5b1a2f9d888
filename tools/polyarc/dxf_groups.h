// The lowest layer of the DXF reader: the file as (group code, value) pairs,
// their numbers, and the entities of a section as runs of groups that each
// start at a 0 group.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace polyarc {

struct DxfGroup {
  int code = 0;
  std::string_view value;
  std::size_t line = 0;  // 1-based line of the group code
};

// The groups of ASCII DXF text; a malformed pair is a ToolError naming `source`
// and the line. The views point into `text`.
std::vector<DxfGroup> splitDxfGroups(const std::string& text, const std::string& source);

double dxfNumber(const DxfGroup& group, const std::string& source);
int dxfInteger(const DxfGroup& group, const std::string& source);

// One entity (or table record): its kind, the line where it starts and its
// groups after the 0 group.
struct DxfEntity {
  std::string_view kind;
  std::size_t line = 0;
  const DxfGroup* begin = nullptr;
  const DxfGroup* end = nullptr;

  // The value of the first group with this code, or "" when there is none.
  std::string_view value(int code) const;
  std::string handle() const;  // group 5 (105 for DIMSTYLE), or "" when none
};

// The sections of a file: name -> the entities (records, variables) between
// SECTION and ENDSEC.
struct DxfSection {
  std::string name;
  std::size_t line = 0;
  std::vector<DxfEntity> entities;
  const DxfGroup* begin = nullptr;  // every group after the name, for the header's variables
  const DxfGroup* end = nullptr;
};

// Every section of the file; a section left open at the end of the file is
// a ToolError (a truncated file).
std::vector<DxfSection> splitDxfSections(const std::vector<DxfGroup>& groups, const std::string& source);

}  // namespace polyarc
