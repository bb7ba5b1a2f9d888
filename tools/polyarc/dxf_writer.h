// Writing polylines as LWPOLYLINE entities of an ASCII DXF: R2000 (AC1015) in
// a single-byte code page when every name fits it, R2007 (AC1021) in UTF-8
// otherwise, with header, classes, tables, blocks, entities and objects,
// handles, owners and subclass markers, one layer per distinct layer name.
#pragma once

#include "drawing.h"

#include <optional>
#include <string>
#include <vector>

namespace polyarc {

// What the output carries over from the input drawing.
struct DxfWriteOptions {
  std::optional<int> units;             // $INSUNITS; unitless when none
  std::string codePage;                 // the input's $DWGCODEPAGE; ANSI_1252 when empty or unknown
  bool unicode = false;                 // the input was R2007 or later: write that too
  std::vector<LayerStyle> layerStyles;  // colours of layers the input defines
};

// The options that keep what `drawing` was read with.
DxfWriteOptions writeOptionsFor(const Drawing& drawing);

// Each polyline goes on its `layer` ("0" when empty); layers are listed in the
// order they first appear.
std::string writeDxf(const std::vector<DrawingPolyline>& polylines, const DxfWriteOptions& options = {});

}  // namespace polyarc
