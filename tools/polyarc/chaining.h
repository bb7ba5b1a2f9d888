// Making loops of what a drawing holds in pieces: open polylines (loose LINE
// and ARC entities, open LWPOLYLINEs) chained end to end, duplicates dropped,
// and the distance from an open polyline to the nearest end that could close it.
#pragma once

#include "drawing.h"

#include <cstddef>
#include <string>
#include <vector>

namespace polyarc {

// A polyline read from a file and the place of its first entity there, so
// that chains and loops can be put back in file order.
struct Shape {
  DrawingPolyline entry;
  std::size_t order = 0;
};

// The same path run the other way: bulges change sign and move to the other
// end of their segment. A closed polyline keeps vertex 0.
Polyline reversedPolyline(const Polyline& polyline);

// Chains the open shapes of each layer end to end (ends within `gap`, in any
// drawing direction), in file order: each chain starts at the first unused
// shape, grows forwards, then backwards, and closes when its ends meet. A
// single open shape whose ends meet closes too.
std::vector<Shape> chainOpenShapes(const std::vector<Shape>& open, double gap);

// Two entities drawn over each other: `dropped` repeats `kept`.
struct Duplicate {
  std::string kept;
  std::string dropped;
};

// Removes every shape with the same vertices and bulges (within `gap`) as an
// earlier one, whatever its direction and, for a closed one, its first vertex.
std::vector<Duplicate> dropDuplicates(std::vector<Shape>& shapes, double gap);

// Where an open polyline's nearest end lies: its own other end, or an end of
// another open polyline on the same layer.
struct NearestEnd {
  double distance = 0.0;
  bool own = true;     // the polyline's own other end
  std::string origin;  // the other polyline's origin when !own
};

NearestEnd nearestEnd(const std::vector<DrawingPolyline>& polylines, std::size_t index);

}  // namespace polyarc
