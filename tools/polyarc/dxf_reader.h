// Reading polylines from ASCII DXF: LWPOLYLINE, POLYLINE/VERTEX sequences (2-D,
// and 3-D ones that lie flat), CIRCLE, HATCH boundary paths, loose LINE and
// ARC entities, and ELLIPSE and SPLINE (fitted with arcs); INSERTs are expanded
// with their blocks. Open pieces of a layer are chained end to end into
// polylines, repeated entities dropped. Entities
// in an object coordinate system with normal (0, 0, -1) are mirrored into
// world coordinates. Every polyline keeps its entity's layer, decoded to UTF-8.
#pragma once

#include "chaining.h"
#include "drawing.h"

#include <map>
#include <string>
#include <vector>

namespace polyarc {

struct DxfReadOptions {
  double gap = 1e-4;           // allowed between ends that chain, and between the ends of a loop
  LayerFilter layers;          // which layers are read
  double fitTolerance = 0.01;  // ellipses and splines become arcs within this
};

struct DxfReadResult {
  Drawing drawing;
  std::map<std::string, int> skipped;   // entity kind (and why) -> how many were not read
  std::vector<Duplicate> duplicates;    // entities drawn over earlier ones, dropped
  std::vector<std::string> layersSeen;  // every layer that holds an entity, in file order
};

DxfReadResult parseDxf(const std::string& text, const std::string& source, const DxfReadOptions& options);

// "skipped 2 SPLINE, 1 TEXT" or "" when nothing was skipped.
std::string describeSkipped(const std::map<std::string, int>& skipped);

// Whether text is DXF rather than JSON: its first group is 0 / SECTION (or a
// 999 comment).
bool looksLikeDxf(const std::string& text);

}  // namespace polyarc
