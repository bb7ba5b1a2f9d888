// The tool's JSON format:
//   {"polylines": [{"closed": true, "vertices": [[x, y, bulge], ...]}, ...]}
// with [x, y] for bulge 0, an optional "units" (the DXF $INSUNITS code); combine
// results are {"boundaries": [...], "holes": [...]}, pockets {"rings": [...]}
// whose rings add "index", "parent" (an index or null) and "hole".
#pragma once

#include "drawing.h"

#include <string>

namespace polyarc {

// Parses a JSON drawing; `source` names the input in messages. A file holding
// combine output is read as its boundaries followed by its holes.
Drawing parseJsonDrawing(const std::string& text, const std::string& source, double closeTolerance);

// Offset results (or any drawing) as {"polylines": [...]}, each polyline with
// its distance and layer when it has them.
std::string writeJsonDrawing(const Drawing& drawing);

// Combine results as {"boundaries": [...], "holes": [...]}.
std::string writeJsonCombine(const CombineDrawing& result);

// Pocket rings as {"rings": [...]}, each polyline with its index, parent
// (null on the first level) and hole flag; read back as plain polylines.
std::string writeJsonPocket(const std::vector<DrawingRing>& rings, std::optional<int> units);

}  // namespace polyarc
