// Reading polylines from SVG: path, rect (with rounded corners), circle,
// ellipse, line, polygon and polyline, under nested transforms, in the
// document's real units (millimetres), with y pointing up. Circular arcs under
// a similarity stay exact arcs; elliptical arcs, Béziers, and circles that a
// transform skews or stretches are fitted with arcs.
#pragma once

#include "drawing.h"

#include <map>
#include <string>

namespace polyarc {

struct SvgReadOptions {
  double gap = 1e-4;           // between ends that chain, and between the ends of a loop
  double fitTolerance = 0.01;  // curves become arcs within this, in millimetres
  LayerFilter layers;          // layers are the labels of Inkscape layers (or "0")
};

struct SvgReadResult {
  Drawing drawing;                      // in millimetres ($INSUNITS 4)
  std::map<std::string, int> skipped;   // element kind (and why) -> how many were not read
  std::vector<std::string> layersSeen;  // in document order
};

SvgReadResult parseSvg(const std::string& text, const std::string& source, const SvgReadOptions& options);

// Whether text looks like SVG (an <svg element near its start).
bool looksLikeSvg(const std::string& text);

}  // namespace polyarc
