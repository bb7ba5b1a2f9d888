// Reading polylines from ASCII DXF: LWPOLYLINE, 2-D R12 POLYLINE/VERTEX
// sequences with bulges, CIRCLE, and loose LINE and ARC entities chained end to
// end into polylines. Entities drawn with extrusion (0, 0, -1) are mirrored into
// world coordinates. Every polyline keeps its entity's layer.
#pragma once

#include "drawing.h"

#include <map>
#include <string>

namespace polyarc {

struct DxfReadResult {
  Drawing drawing;
  std::map<std::string, int> skipped;  // entity kind -> how many were not read
};

// `joinTolerance` is the gap allowed between the ends of chained LINE and ARC
// entities, and between the last and first vertex of a polyline that closes.
DxfReadResult parseDxf(const std::string& text, const std::string& source, double joinTolerance);

// "skipped 2 SPLINE, 1 TEXT" or "" when nothing was skipped.
std::string describeSkipped(const std::map<std::string, int>& skipped);

}  // namespace polyarc
