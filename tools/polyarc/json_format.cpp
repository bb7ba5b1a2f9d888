// Reading and writing the JSON drawing format. Parsing goes through
// nlohmann::json; writing is done here so each vertex stays on one line.
#include "json_format.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace polyarc {

namespace {

using nlohmann::json;

std::string typeName(const json& value) { return value.type_name(); }

// Integers and fractions both pass and come back as a double. A number in quotes is a JSON string
// and is refused.
double readNumber(const json& value, const std::string& where) {
  if (!value.is_number()) throw ToolError(where + ": expected a number, found " + typeName(value));
  return value.get<double>();
}

// Only "vertices" is required. Without "closed", the Polyline keeps its own default. An empty
// array passes here and yields a polyline with no vertices. `where` is the path put in front of
// each message, extended by the index of the vertex and coordinate at fault.
Polyline readPolyline(const json& item, const std::string& where) {
  if (!item.is_object()) throw ToolError(where + ": expected an object, found " + typeName(item));
  Polyline polyline;
  if (auto closed = item.find("closed"); closed != item.end()) {
    if (!closed->is_boolean()) throw ToolError(where + ".closed: expected true or false");
    polyline.closed = closed->get<bool>();
  }
  auto vertices = item.find("vertices");
  if (vertices == item.end()) throw ToolError(where + ": missing \"vertices\"");
  if (!vertices->is_array()) throw ToolError(where + ".vertices: expected an array");
  for (std::size_t i = 0; i < vertices->size(); ++i) {
    const json& v = (*vertices)[i];
    const std::string at = where + ".vertices[" + std::to_string(i) + "]";
    // Checking the size first is what makes the fixed indexes below valid: v[2] is read only when
    // the array has three entries.
    if (!v.is_array() || (v.size() != 2 && v.size() != 3)) {
      throw ToolError(at + ": expected [x, y] or [x, y, bulge]");
    }
    BulgeVertex vertex;
    vertex.x = readNumber(v[0], at + "[0]");
    vertex.y = readNumber(v[1], at + "[1]");
    vertex.bulge = v.size() == 3 ? readNumber(v[2], at + "[2]") : 0.0;
    polyline.vertices.push_back(vertex);
  }
  return polyline;
}

// Appends to drawing.polylines instead of replacing them, so a second call for another key adds
// its entries after those of the first.
void readList(const json& root, const char* key, Drawing& drawing, const std::string& source, double closeTolerance,
              bool layerFromKey) {
  // at() throws nlohmann's own exception when the key is missing, which nothing here turns into a
  // ToolError, so callers check contains() first.
  const json& list = root.at(key);
  const std::string where = source + ": " + key;
  if (!list.is_array()) throw ToolError(where + ": expected an array");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = where + "[" + std::to_string(i) + "]";
    DrawingPolyline entry;
    // The origin leaves out the source name, as in "holes[2]", while `at` carries it for error
    // messages.
    entry.origin = std::string(key) + "[" + std::to_string(i) + "]";
    entry.polyline = readPolyline(list[i], at);
    normalizeInputPolyline(entry.polyline, closeTolerance, at);
    // readPolyline has already refused anything but an object, so find() is valid here. A "layer"
    // that is not a string is ignored and counts as absent.
    if (auto layer = list[i].find("layer"); layer != list[i].end() && layer->is_string()) {
      entry.layer = layer->get<std::string>();
    } else if (layerFromKey) {
      // Combine output without layers thus keeps its two kinds apart: its polylines land on layers
      // "boundaries" and "holes".
      entry.layer = key;
    }
    // A "distance" of another type is passed over without an error, and the entry then has none.
    if (auto distance = list[i].find("distance"); distance != list[i].end() && distance->is_number()) {
      entry.distance = distance->get<double>();
    }
    drawing.polylines.push_back(std::move(entry));
  }
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the
// rest already says "parse error at line L, column C: ...".
std::string plainMessage(const char* what) {
  std::string message = what;
  if (!message.empty() && message.front() == '[') {
    // The erased length includes the bracket and the space after it. A message without "] " is
    // returned whole.
    const auto close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  return message;
}

// dump() adds the surrounding quotes and escapes quotes, backslashes and control characters. It
// throws when the text is not valid UTF-8.
void appendString(std::string& out, const std::string& text) { out += json(text).dump(); }

// `prefix` is raw JSON placed before "closed", so it must be empty or end with a comma and space.
// No newline follows the closing brace, because the caller knows whether a comma comes next.
void appendPolyline(std::string& out, const DrawingPolyline& entry, const std::string& prefix = "") {
  out += "    {" + prefix + "\"closed\": ";
  out += entry.polyline.closed ? "true" : "false";
  if (entry.distance) out += ", \"distance\": " + formatNumber(*entry.distance);
  if (!entry.layer.empty()) {
    out += ", \"layer\": ";
    appendString(out, entry.layer);
  }
  out += ", \"vertices\": [";
  const auto& vs = entry.polyline.vertices;
  for (std::size_t i = 0; i < vs.size(); ++i) {
    out += i == 0 ? "\n      [" : ",\n      [";
    out += formatNumber(vs[i].x) + ", " + formatNumber(vs[i].y) + ", " + formatNumber(vs[i].bulge) + "]";
  }
  // An empty polyline ends as "vertices": []} on the same line.
  out += vs.empty() ? "]}" : "\n    ]}";
}

// Stops right after the bracket, with neither comma nor newline, so the caller can add another
// list or close the object.
void appendList(std::string& out, const char* key, const std::vector<DrawingPolyline>& list) {
  out += "  \"";
  out += key;
  out += "\": [";
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    appendPolyline(out, list[i]);
  }
  out += list.empty() ? "]" : "\n  ]";
}

}  // namespace

// Failures of the parser are rethrown as ToolError with the source name in front. The top-level
// keys are tried in a fixed order, polylines, then rings, then boundaries and holes, and only the
// first match is read.
Drawing parseJsonDrawing(const std::string& text, const std::string& source, double closeTolerance) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    throw ToolError(source + ": malformed JSON (byte " + std::to_string(e.byte) + "): " + plainMessage(e.what()));
  } catch (const json::out_of_range& e) {
    // A number too large for a double ("number overflow parsing '1e999'");
    // the parser does not say where, so find the number in the text.
    const std::string message = e.what();
    const auto open = message.find('\'');
    const auto close = message.rfind('\'');
    std::string where;
    // Requires at least one character between the quotes. With a single quote both searches return
    // the same position and the test fails, leaving the message without a line.
    if (open != std::string::npos && close > open + 1) {
      const auto at = text.find(message.substr(open + 1, close - open - 1));
      if (at != std::string::npos) {
        where = " at line " +
                std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
      }
    }
    throw ToolError(source + where + ": non-finite number (" + plainMessage(e.what()) + ")");
  }
  if (!root.is_object()) throw ToolError(source + ": expected a JSON object with \"polylines\"");
  Drawing drawing;
  if (auto units = root.find("units"); units != root.end()) {
    // A fractional literal such as 4.0 is refused too, since the JSON type must be integer.
    if (!units->is_number_integer()) throw ToolError(source + ": units: expected a DXF unit code (4 is mm)");
    drawing.units = units->get<int>();
  }
  if (root.contains("polylines")) {
    readList(root, "polylines", drawing, source, closeTolerance, false);
  } else if (root.contains("rings")) {
    // readList looks at neither "index", "parent" nor "hole", so pocket output comes back as a
    // flat list in file order.
    readList(root, "rings", drawing, source, closeTolerance, false);
  } else if (root.contains("boundaries") || root.contains("holes")) {
    // Either key may be missing. Boundaries go first whatever their order in the file.
    if (root.contains("boundaries")) readList(root, "boundaries", drawing, source, closeTolerance, true);
    if (root.contains("holes")) readList(root, "holes", drawing, source, closeTolerance, true);
  } else {
    throw ToolError(source + ": missing \"polylines\" (expected {\"polylines\": [...]})");
  }
  return drawing;
}

std::string writeJsonDrawing(const Drawing& drawing) {
  std::string out = "{\n";
  if (drawing.units) out += "  \"units\": " + std::to_string(*drawing.units) + ",\n";
  appendList(out, "polylines", drawing.polylines);
  out += "\n}\n";
  return out;
}

// "index" is the ring's position in `rings`, and "parent" is written unchanged, so the parents
// must count positions in this same vector. Reordering the rings alone would break the links.
std::string writeJsonPocket(const std::vector<DrawingRing>& rings, std::optional<int> units) {
  std::string out = "{\n";
  if (units) out += "  \"units\": " + std::to_string(*units) + ",\n";
  out += "  \"rings\": [";
  for (std::size_t i = 0; i < rings.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    const DrawingRing& r = rings[i];
    const std::string parent = r.parent ? std::to_string(*r.parent) : std::string("null");
    // This fragment ends in a comma and space because appendPolyline puts "closed" right behind
    // it.
    appendPolyline(out, r.ring,
                   "\"index\": " + std::to_string(i) + ", \"parent\": " + parent +
                       ", \"hole\": " + (r.hole ? "true" : "false") + ", ");
  }
  out += rings.empty() ? "]" : "\n  ]";
  out += "\n}\n";
  return out;
}

// Writes no "units" key, so a drawing read back from this output has no units.
std::string writeJsonCombine(const CombineDrawing& result) {
  std::string out = "{\n";
  appendList(out, "boundaries", result.boundaries);
  out += ",\n";
  appendList(out, "holes", result.holes);
  out += "\n}\n";
  return out;
}

}  // namespace polyarc
