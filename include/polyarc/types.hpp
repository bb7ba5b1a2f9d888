// Value types shared by the C++ API and the engines: points, bulge vertices,
// polylines, result lists, pocket rings, the combine modes, the numeric
// tolerances and the memory limit of a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace polyarc {

// A 2-D point or vector.
struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

// One polyline vertex. The bulge shapes the segment that leaves the vertex:
// tan(theta / 4) for the signed included angle theta of the arc, positive for
// a counter-clockwise arc (centre left of the chord), 0 for a straight segment.
struct BulgeVertex {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
};

// A polyline owns its vertices. Segment i runs from vertex i to vertex i + 1;
// a closed polyline stores its first vertex once, and its closing segment runs
// from the last vertex back to vertex 0 with the last vertex's bulge.
struct Polyline {
  bool closed = false;
  std::vector<BulgeVertex> vertices;
};

using PolylineList = std::vector<Polyline>;

// Result of a boolean combination: region boundaries, and holes to be cut out
// of them. Every polyline in both lists is closed.
struct CombineOutput {
  PolylineList boundaries;  // the first list
  PolylineList holes;       // the second list
};

// One ring of a pocket: a loop of the region shrunk by distance. A toolpath
// is ordered from the nesting: parent is the index of the boundary ring one
// level out (the previous distance) whose part holds this ring's part, none
// on the first level.
struct PocketRing {
  Polyline loop;
  double distance = 0.0;
  std::optional<std::size_t> parent;
  bool hole = false;  // a hole of its level (clockwise), else a boundary (counter-clockwise)
};

// The C++ modes. Their values are not the operation codes of the C COMBINE
// (POLYARC_DIFFERENCE 0, POLYARC_INTERSECTION 1, POLYARC_XOR 2,
// POLYARC_UNION 3): never cast one into the other.
enum class CombineMode : int {
  Union = 0,         // covered by A or by B
  Difference = 1,    // covered by A and not by B
  Intersection = 2,  // covered by both
  Xor = 3,           // covered by exactly one
};

// The numeric tolerances every operation reads. All comparisons against them
// are strict unless documented otherwise.
struct Tolerances {
  double zeroTolerance = 1e-8;    // near-zero determinants, sweeps, coincidence in searches
  double pointTolerance = 1e-5;   // straight-segment test, coincidence of positions
  double joinTolerance = 1e-4;    // gap allowed when stitching pieces end to start
  double offsetTolerance = 1e-4;  // slack of the offset distance test

  friend bool operator==(const Tolerances&, const Tolerances&) = default;
};

// The working memory one call may take, beyond its input and its result.
// The engines count the bytes of their big arrays (intersection records, cut
// points, pieces, nodes, spatial indexes, the raw offset) as they grow; a
// call that would pass the limit stops and throws polyarc::BudgetExceeded
// (polyarc.hpp). Arrays are counted as they are made and not credited back
// until the engine run that made them is over, so the count runs somewhat
// above what is held at any one time; small bookkeeping goes uncounted. The
// default is 4096 MiB, as for the C calls (POLYARC_DEFAULT_MEMORY_LIMIT_MB in
// polyarc.h); 0 sets no limit. The C++ calls never read the environment.
struct CallLimits {
  std::uint64_t memoryLimitBytes = std::uint64_t{4096} << 20;

  friend bool operator==(const CallLimits&, const CallLimits&) = default;
};

}  // namespace polyarc
