// Which input loop a result loop came from, so that the results of a part
// whose loops lie on several layers land on the layer of the loop that made
// them: the input loop nearest to the result's first vertex (an offset lies
// at its distance from the loop it was moved from, and farther from the
// others).
#pragma once

#include "drawing.h"

#include <string>
#include <vector>

namespace polyarc {

struct SourceLoops {
  std::vector<const DrawingPolyline*> loops;
  std::vector<double> boxes;  // minX, minY, maxX, maxY per loop
};

// The closed polylines among `polylines` (which must outlive the result).
SourceLoops closedSourceLoops(const std::vector<DrawingPolyline>& polylines);

// The layer of the source loop nearest to the first vertex of loop ("" when
// there are none).
std::string nearestSourceLayer(const SourceLoops& sources, const Polyline& loop);

}  // namespace polyarc
