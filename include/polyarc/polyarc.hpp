// polyarc: exact 2-D polyline offset and boolean combination, C++ interface.
//
// For embedders that link the static library polyarc_cpp (CMake target
// polyarc::polyarc_cpp). It runs the same engines as the C interface in
// polyarc.h, with the same settings discipline: the given tolerances are in
// force on the calling thread for the duration of one call only, and the
// defaults are back when the call returns, whether it returns or throws.
// Calls on different threads are independent. As in polyarc.h, no tolerance
// is finer than the coordinates resolve: each is raised, where smaller, to 16
// units in the last place of the largest magnitude of the call (the largest
// absolute coordinate, plus |distance| for an offset).
//
// Unlike the C interface, these functions report errors by exception, and
// exceptions propagate to the caller: std::invalid_argument for input they
// reject (listed per function), std::range_error for a result that holds a
// non-finite coordinate or bulge (finite input near 1e300 can overflow),
// polyarc::BudgetExceeded (a std::bad_alloc) when the call would pass its
// memory limit, std::bad_alloc when memory runs out and std::length_error
// when an internal array would exceed its largest size.
//
// Memory: every call takes a CallLimits (types.hpp), in OffsetOptions::limits
// or as the last argument; its default is 4096 MiB of working memory, and 0
// sets no limit. Unlike the C calls these never read POLYARC_MEMORY_LIMIT_MB:
// the limit is what the caller passes. A call stopped by its limit leaves
// nothing behind, and the next call on the thread starts from zero.
//
// Threads: every call takes a thread count, OffsetOptions::threads or the
// last argument (default 1: the call runs on its calling thread alone; 0 takes
// one per hardware thread). With more, a big call (some thousands of segments
// and up) splits its searches and tests over worker threads, and offsetRegion
// and pocket also offset loops (and levels) side by side; small calls stay
// on the calling thread. The workers run with the call's settings and share
// its one memory limit; the result is the same, bit for bit, for every count.
// Unlike the C calls these never read POLYARC_THREADS.
//
// Arcs stay exact: no result is ever flattened into line segments.
#pragma once

#include <cstdint>
#include <new>
#include <polyarc/region.hpp>
#include <polyarc/types.hpp>

namespace polyarc {

// Thrown by a call that would need more working memory than its
// CallLimits::memoryLimitBytes; what() names the limit.
class BudgetExceeded : public std::bad_alloc {
 public:
  explicit BudgetExceeded(std::uint64_t limitBytes) noexcept;
  const char* what() const noexcept override;
  std::uint64_t limitBytes() const noexcept { return limitBytes_; }

 private:
  std::uint64_t limitBytes_ = 0;
  char message_[112] = {};
};

struct OffsetOptions {
  // Round corners: an arc bridges the gap at a convex corner. Otherwise the
  // moved sides are extended until they meet (sharp corners).
  bool roundCorners = true;
  // The input may cross itself (or is open): offsets on both sides are used to
  // cut away loops. Slower; for a simple closed input leave it false. Open
  // input takes this path whatever the flag says.
  bool selfIntersecting = false;
  Tolerances tolerances;
  // Sharp corners only: a corner point is kept while it lies within
  // miterLimit * |distance| of its source vertex; beyond that the corner is
  // cut square at that distance, by a straight cap perpendicular to the line
  // from the vertex to the corner point (the corner's bisector where both
  // sides are straight), whose ends lie on the extended sides. Where they
  // cannot (an extended arc would run back along its circle), the corner is
  // bridged by an arc around the vertex as with round corners. A ratio of
  // at least 1; 0 (the default) or +infinity sets no limit, so that sharp
  // corners reach as far as the sides meet.
  double miterLimit = 0.0;
  // The working memory the call may take (see CallLimits).
  CallLimits limits{};
  // The threads the call may use, the calling one included (see Threads
  // above); 0 takes one per hardware thread. The result is the same for
  // every count.
  unsigned threads = 1;
};

// The parallel offset of input at the signed distance (positive: to the left
// of the direction of travel, inwards for a counter-clockwise closed
// polyline). Returns zero or more polylines, closed or open; an input of fewer
// than 2 vertices gives none. Closure is input.closed: no vertex is dropped.
// Throws std::invalid_argument when a coordinate, a bulge or the distance is
// not finite, when a tolerance is not finite and greater than 0, or when the
// miter limit is NaN or below 1 (other than 0).
PolylineList parallelOffset(const Polyline& input, double distance, const OffsetOptions& options = {});

// One boolean combination of the closed polylines a and b: boundaries of the
// result regions, and holes to be cut out of them; every result is closed.
// Throws std::invalid_argument when a or b is not closed, has fewer than 2
// vertices, or holds a non-finite coordinate or bulge, or when a tolerance is
// not finite and greater than 0.
CombineOutput combine(const Polyline& a, const Polyline& b, CombineMode mode, const Tolerances& tolerances = {},
                      const CallLimits& limits = {}, unsigned threads = 1);

// Regions. Every function below takes loops that are closed polylines of
// at least 2 vertices with finite coordinates and bulges, in any order and
// direction, and throws std::invalid_argument for any other loop, or when a
// tolerance is not finite and greater than 0. Results are normalised regions
// (see region.hpp) in canonical order, whatever the order and direction of
// the input loops. Loops of zero area are dropped.

// The region of the loops by nesting (even-odd): a loop inside an odd number
// of the others is a hole, one inside an even number (zero included) a
// boundary. Loops that cross each other or themselves (a figure eight), or
// a hole that crosses its boundary, are resolved by the same rule over the
// whole set: a point is covered when it lies inside an odd number of loops
// (counted with multiplicity where a loop winds round it more than once).
Region makeRegion(const PolylineList& loops, const Tolerances& tolerances = {}, const CallLimits& limits = {},
                  unsigned threads = 1);

// Union, difference (a less b), intersection or xor of two regions with any
// number of boundaries and holes, in one pass over all their loops; a and b
// are read by nesting as makeRegion reads loops. Results are point sets:
// where parts of a xor (or of any result) share an edge they are one part,
// unlike combine's xor, which keeps a's and b's differences apart. Throws
// std::invalid_argument as above when a loop of a or b is not a valid loop,
// and for a mode outside the four.
Region combineRegions(const Region& a, const Region& b, CombineMode mode, const Tolerances& tolerances = {},
                      const CallLimits& limits = {}, unsigned threads = 1);

// Welds every loop into one region: unlike makeRegion, every loop counts as
// filled whatever its direction and nesting (the non-zero reading after
// turning each loop counter-clockwise), so a loop inside another adds
// nothing and is never a hole. The result covers what at least one loop
// covers.
Region unionAll(const PolylineList& loops, const Tolerances& tolerances = {}, const CallLimits& limits = {},
                unsigned threads = 1);

// The region of oriented loops (no turning): a point is covered where the
// winding number of all loops around it is positive, so counter-clockwise
// loops add material and clockwise loops cut it away where they lie inside
// material.
Region regionFromOrientedLoops(const PolylineList& loops, const Tolerances& tolerances = {},
                               const CallLimits& limits = {}, unsigned threads = 1);

// Signed enclosed area of a closed polyline (arcs exact), positive when it
// runs counter-clockwise; 0 for an open polyline.
double signedArea(const Polyline& polyline);

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

// The version of the linked library (POLYARC_VERSION_* of polyarc.h when it
// was built).
Version libraryVersion();

// Offsets of whole regions. Unlike parallelOffset, whose positive distance
// moves left of the direction of travel, a positive distance here grows the
// material (boundaries move outwards, holes inwards) and a negative one
// shrinks it (boundaries inwards, holes outwards), whatever the loops'
// directions. Every loop is offset with the corner style and miter limit of
// the options (selfIntersecting is not read: a region's loops do not cross)
// and the moved loops are united in one pass: overlapping results merge,
// vanished loops are dropped, holes whose offsets meet merge into one hole,
// and a hole that reaches its boundary opens into it. Throws
// std::invalid_argument when a loop of the region is not closed with at
// least 2 vertices or holds a non-finite coordinate or bulge, when the
// distance is not finite, or for the tolerances and miter limit as
// parallelOffset does.
Region offsetRegion(const Region& region, double distance, const OffsetOptions& options = {});

// The successive inward offsets of a region at firstDistance, firstDistance
// + step, firstDistance + 2 step, ... until nothing is left, as rings: level
// by level, within a level part by part (in the region's canonical order),
// each part's boundary before its holes; each ring records its loop, its
// distance, whether it is a hole, and the index of the boundary ring one
// level out whose part holds it (none on the first level), from which a
// toolpath can be ordered. The number of levels is bounded by the region's
// size: past half the smaller side of its bounding box nothing is left, so
// there are at most (that half side - firstDistance) / step + 1 levels.
// Throws std::invalid_argument when step is not finite and greater than 0,
// when firstDistance is not finite, when that bound exceeds 1,000,000
// levels (a step too small for the region), and as offsetRegion does.
std::vector<PocketRing> pocket(const Region& region, double firstDistance, double step,
                               const OffsetOptions& options = {});

}  // namespace polyarc
