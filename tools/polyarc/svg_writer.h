// Drawing polylines as SVG: arcs as exact SVG arc commands, y pointing up, the
// input in grey, offset results in colour, combine boundaries filled with their
// holes cut out and outlined dashed. Several panels make a gallery.
#pragma once

#include <polyarc/types.hpp>

#include <optional>
#include <string>
#include <vector>

namespace polyarc {

struct SvgPanel {
  std::string title;
  std::vector<Polyline> inputs;      // grey
  std::vector<Polyline> results;     // coloured by resultColours
  std::vector<int> resultColours;    // palette index per result (missing: 0)
  std::vector<Polyline> boundaries;  // combine result regions
  std::vector<Polyline> holes;       // cut out of the boundaries
  bool numbered = false;             // label each input with its index
};

// A cutting file: the polylines at true scale, `width` and `height` in the
// drawing's units ($INSUNITS; none counts as millimetres), the viewBox in
// drawing coordinates under a y flip so that y points up, hairline paths only.
std::string renderCutSvg(const std::vector<Polyline>& polylines, std::optional<int> units);

// One SVG with the panels in a grid of `columns`, each `cellSize` pixels
// square, under an optional heading, with a legend line at the foot.
std::string renderSvg(const std::vector<SvgPanel>& panels, int columns, double cellSize, const std::string& heading);

}  // namespace polyarc
