// Writing polylines as LWPOLYLINE entities of an ASCII DXF with the R2000
// (AC1015) structure: header, classes, tables, blocks, entities and objects,
// with handles, owners and subclass markers, one layer per distinct layer name.
#pragma once

#include "drawing.h"

#include <string>
#include <vector>

namespace polyarc {

// Each polyline goes on its `layer` ("0" when empty); layers are listed in the
// order they first appear.
std::string writeDxf(const std::vector<DrawingPolyline>& polylines);

}  // namespace polyarc
