// Splitting ASCII DXF text into groups and sections, and reading numbers.
#include "dxf_groups.h"

#include "drawing.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace polyarc {

namespace {

// The result is a view into the same characters, so nothing is copied. Leading blanks must go
// because std::from_chars does not skip them and group codes are often padded, as in "  0". A
// carriage return is stripped at the back alone, which makes CRLF files read like LF files.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::vector<DxfGroup> splitDxfGroups(const std::string& text, const std::string& source) {
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  // A UTF-8 byte order mark is not part of the first group code.
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  // A last line without a newline is still kept, and text that ends in a newline adds no empty
  // line: "0\nEOF\n" gives the two lines "0" and "EOF".
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    lines.push_back(trim(rest.substr(0, end)));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::vector<DxfGroup> groups;
  groups.reserve(lines.size() / 2);
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    // A trailing empty line after the final EOF is not a group.
    if (i + 1 == lines.size() && lines[i].empty()) break;
    DxfGroup group;
    // Index i is even and counts from 0, so i + 1 is the line of the code and group.line + 1 the
    // line of its value, which the number errors report.
    group.line = i + 1;
    const std::string_view code = lines[i];
    const auto parsed = std::from_chars(code.data(), code.data() + code.size(), group.code);
    // The pointer test refuses trailing characters: "10x" parses as 10 but stops before the end.
    if (code.empty() || parsed.ec != std::errc() || parsed.ptr != code.data() + code.size()) {
      throw ToolError(source + ": malformed DXF at line " + std::to_string(i + 1) + ": expected a group code, found '" +
                      std::string(code.substr(0, 40)) + "'");
    }
    if (i + 1 >= lines.size()) {
      throw ToolError(source + ": malformed DXF at line " + std::to_string(i + 1) +
                      ": the file ends after group code " + std::to_string(group.code) + " without its value");
    }
    group.value = lines[i + 1];
    groups.push_back(group);
  }
  return groups;
}

double dxfNumber(const DxfGroup& group, const std::string& source) {
  std::string_view text = group.value;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool whole = parsed.ptr == text.data() + text.size();
  // On a range error std::from_chars leaves value untouched, so strtod decides: "1e-400" becomes 0
  // and passes, while "1e400" becomes infinite and fails the finite test below, as do "inf" and
  // "nan", which from_chars accepts.
  if (parsed.ec == std::errc::result_out_of_range && whole) {
    // Too small underflows to a denormal or zero, which is fine; too large is not finite.
    value = std::strtod(std::string(text).c_str(), nullptr);
  } else if (parsed.ec != std::errc() || !whole || text.empty()) {
    throw ToolError(source + ": malformed DXF at line " + std::to_string(group.line + 1) + ": group code " +
                    std::to_string(group.code) + " needs a number, found '" + std::string(group.value.substr(0, 40)) +
                    "'");
  }
  if (!std::isfinite(value)) {
    throw ToolError(source + ": line " + std::to_string(group.line + 1) + ": non-finite number '" +
                    std::string(group.value.substr(0, 40)) + "'");
  }
  return value;
}

// Goes through double, so "1.0" is accepted and a fraction is cut toward zero. A number outside
// the range of int gives 0, because casting it would be undefined.
int dxfInteger(const DxfGroup& group, const std::string& source) {
  const double value = dxfNumber(group, source);
  if (value < -2147483648.0 || value > 2147483647.0) return 0;
  return static_cast<int>(value);
}

std::string_view DxfEntity::value(int code) const {
  for (const DxfGroup* g = begin; g != end; ++g) {
    if (g->code == code) return g->value;
  }
  return {};
}

std::string DxfEntity::handle() const { return std::string(kind == "DIMSTYLE" ? value(105) : value(5)); }

// Sections and entities hold pointers into `groups`, so that vector must outlive them and must not
// be changed meanwhile.
std::vector<DxfSection> splitDxfSections(const std::vector<DxfGroup>& groups, const std::string& source) {
  std::vector<DxfSection> sections;
  bool open = false;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const DxfGroup& g = groups[i];
    if (g.code != 0) continue;
    if (g.value == "SECTION") {
      DxfSection section;
      section.line = g.line;
      // The name group is consumed here, so begin lies after it; without one the name stays empty.
      if (i + 1 < groups.size() && groups[i + 1].code == 2) section.name = std::string(groups[++i].value);
      section.begin = section.end = groups.data() + i + 1;
      sections.push_back(std::move(section));
      open = true;
      continue;
    }
    if (g.value == "ENDSEC") {
      if (open) sections.back().end = groups.data() + i;
      open = false;
      continue;
    }
    if (g.value == "EOF") break;
    std::size_t j = i + 1;
    while (j < groups.size() && groups[j].code != 0) ++j;
    if (open) {
      DxfEntity entity;
      entity.kind = g.value;
      entity.line = g.line;
      entity.begin = groups.data() + i + 1;
      entity.end = groups.data() + j;
      sections.back().entities.push_back(entity);
    }
    // The loop's own increment then lands on the next 0 group, or past the end.
    i = j - 1;
  }
  if (open) {
    throw ToolError(source + ": malformed DXF: the " + sections.back().name + " section that starts at line " +
                    std::to_string(sections.back().line) + " is not closed by ENDSEC (truncated file?)");
  }
  return sections;
}

}  // namespace polyarc
