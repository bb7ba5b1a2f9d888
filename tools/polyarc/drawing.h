// The tool's in-memory drawing: polylines with the layer they came from and,
// for offset results, the distance that made them; plus the error type every
// reader and writer reports with.
#pragma once

#include <polyarc/types.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace polyarc {

// A polyline as the tool carries it between files.
struct DrawingPolyline {
  Polyline polyline;
  std::string layer;               // source layer (DXF), or the layer to write
  std::optional<double> distance;  // offset distance that produced it
  std::string origin;              // what it was read from, for notes: "LINE 2F", "polyline 3"
};

// A layer of the input's layer table, so that written layers keep their colour.
struct LayerStyle {
  std::string name;
  int colour = 7;
};

struct Drawing {
  std::vector<DrawingPolyline> polylines;
  std::optional<int> units;        // $INSUNITS (DXF) or "units" (JSON): 4 mm, 1 inch, ...
  std::string codePage;            // $DWGCODEPAGE of a DXF before R2007, "" when none
  bool unicode = false;            // a DXF of R2007 or later, whose strings are UTF-8
  std::vector<LayerStyle> layers;  // the input's layer table (DXF)
};

// --layer and --exclude-layer: which layers are read. Names compare without
// case, as in CAD programs.
struct LayerFilter {
  std::vector<std::string> only;  // empty: every layer
  std::vector<std::string> except;

  bool accepts(std::string_view layer) const;
};

// The result of combine as written to a file: boundaries and holes kept apart.
struct CombineDrawing {
  std::vector<DrawingPolyline> boundaries;
  std::vector<DrawingPolyline> holes;
};

// One ring of a pocket as written to a file: the ring (with its layer and
// distance), the index of the ring one level out that holds it, and whether
// it is a hole of its level.
struct DrawingRing {
  DrawingPolyline ring;
  std::optional<std::size_t> parent;
  bool hole = false;
};

// A user-facing failure: bad input, bad option, unwritable output. The message
// is complete (it names the file and the place) and goes to standard error.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Checks what every input polyline must satisfy (finite numbers, at least 2
// vertices) and drops a closing vertex that repeats vertex 0 of a closed
// polyline within `tolerance`. `where` prefixes the messages.
void normalizeInputPolyline(Polyline& polyline, double tolerance, const std::string& where);

// Shortest decimal form of a double that reads back to the same value.
std::string formatNumber(double value);

// The lower-cased extension of a path, without the dot ("" when none).
std::string lowerExtension(const std::string& path);

}  // namespace polyarc
