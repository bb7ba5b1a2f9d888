// Checks shared by every input format and the number formatting shared by the
// writers.
#include "drawing.h"

#include "code_pages.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace polyarc {

void normalizeInputPolyline(Polyline& polyline, double tolerance, const std::string& where) {
  for (std::size_t i = 0; i < polyline.vertices.size(); ++i) {
    const BulgeVertex& v = polyline.vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge)) {
      throw ToolError(where + ": vertex " + std::to_string(i) + " has a non-finite number");
    }
  }
  // A closed polyline may be written with vertex 0 repeated at the end; the
  // closing segment then already runs back to vertex 0, so the copy goes.
  auto& vs = polyline.vertices;
  if (polyline.closed && vs.size() > 2 && std::abs(vs.back().x - vs.front().x) <= tolerance &&
      std::abs(vs.back().y - vs.front().y) <= tolerance) {
    vs.pop_back();
  }
  if (vs.size() < 2) {
    throw ToolError(where + ": a polyline needs at least 2 vertices, this one has " + std::to_string(vs.size()));
  }
}

bool LayerFilter::accepts(std::string_view layer) const {
  const auto listed = [&](const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (sameLetters(name, layer)) return true;
    }
    return false;
  };
  return (only.empty() || listed(only)) && !listed(except);
}

std::string formatNumber(double value) {
  if (value == 0.0) return "0";  // also folds -0
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string lowerExtension(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace polyarc
