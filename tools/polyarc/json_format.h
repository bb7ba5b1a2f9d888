// The tool's JSON format:
//   {"polylines": [{"closed": true, "vertices": [[x, y, bulge], ...]}, ...]}
// with [x, y] for bulge 0, an optional "units" (the DXF $INSUNITS code); combine
// results are {"boundaries": [...], "holes": [...]}.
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

}  // namespace polyarc
