// Arc geometry written for the tests alone, independent of the engines: the
// circle of a bulge segment, exact areas and lengths of bulge polylines,
// flattening with a bounded chord error, the exact distance from a point to a
// segment, and a grid of segments for nearest-distance queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <polyarc/types.hpp>

namespace polyarc::scale {

struct XY {
  double x = 0.0;
  double y = 0.0;
};

// One segment of a polyline, from a to b with the bulge of a.
struct Seg {
  XY a;
  XY b;
  double bulge = 0.0;
};

// The segments of p in order (the closing one last for a closed polyline).
std::vector<Seg> segmentsOf(const Polyline& p);

// Signed area enclosed by a closed polyline, arcs exact (counter-clockwise
// positive); 0 for an open one.
double exactArea(const Polyline& p);
// Path length, arcs exact (the closing segment counted for a closed one).
double exactLength(const Polyline& p);
double segmentLength(const Seg& s);

// A polyline flattened so that no chord is farther than chordError from its
// arc. Every emitted point lies on the exact curve. For a closed polyline the
// first point is not repeated at the end.
struct Flattened {
  std::vector<XY> points;
  bool closed = false;
};
Flattened flatten(const Polyline& p, double chordError);

// Exact distance from q to the segment (line or arc).
double distanceToSegment(const XY& q, const Seg& s);

// The point of the segment nearest to q, with the unit direction of travel
// there and where it lies: 0 at the start, 1 at the end, between inside.
struct Nearest {
  XY point;
  XY tangent;
  double where = 0.0;
  double distance = 0.0;
};
Nearest nearestOnSegment(const XY& q, const Seg& s);

// Segments bucketed in a uniform grid, for "the nearest segment within r".
struct SegmentGrid {
  std::vector<Seg> segs;
  double cell = 1.0;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> buckets;
};
// With cell 0 the cell is chosen from the segments' extent and count (about
// one segment a cell), but never below reach, the radius queries will use.
SegmentGrid buildGrid(std::vector<Seg> segs, double cell, double reach = 0.0);
// The smallest distance from q to a segment of the grid, or a value above r
// when no segment lies within r.
double nearestWithin(const SegmentGrid& grid, const XY& q, double r);
// The indices of the segments whose cells lie within r of q, ascending.
std::vector<std::size_t> segmentsNear(const SegmentGrid& grid, const XY& q, double r);

// Whether the segment t, which starts where s ends, meets s again away from
// that shared vertex (two arcs, or an arc and a line, nearly tangent there
// cross a second time close to it: a lobe too thin for flattening to show).
bool adjacentSegmentsMeetAgain(const Seg& s, const Seg& t);

// Total length of the arc segments (straight ones flatten exactly), and the
// total of their |included angles|.
double arcLength(const Polyline& p);
double arcSweep(const Polyline& p);
// Largest |coordinate| of the polyline's vertices.
double largestCoordinate(const Polyline& p);

}  // namespace polyarc::scale
