// Result judging (see judge.h). Areas and lengths come from exact_arcs.h, the
// reference from GEOS: nothing here calls into the engines' own helpers.
#include "judge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "exact_arcs.h"

namespace polyarc::scale {

// Turns engine output and a precomputed reference into pass or fail reasons. Measuring helpers
// give signed areas, exact lengths and one flat loop list, and the judges compare those figures
// with the reference, the input outline or a second result. Each judge stops at its first broken
// rule, so a later check can rely on the earlier ones having held. Limits are mostly tested as
// "not within", which makes a NaN measurement fail instead of slipping through. Nothing is kept
// between calls.
std::string formatDouble(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Outside xor the signs must stay, so a clockwise loop in the first list lowers the sum. In xor
// each first-list loop adds its size whichever way it runs: areas 5 and -3 give 8, not 2.
// Second-list loops are subtracted by size, so their direction has no effect.
double combineArea(const CombineOutput& out, CombineMode mode) {
  double area = 0.0;
  for (const Polyline& p : out.boundaries) {
    const double a = exactArea(p);
    area += mode == CombineMode::Xor ? std::fabs(a) : a;
  }
  for (const Polyline& p : out.holes) area -= std::fabs(exactArea(p));
  return area;
}

double offsetArea(const PolylineList& out) {
  double area = 0.0;
  for (const Polyline& p : out) area += exactArea(p);
  return area;
}

double totalLength(const PolylineList& loops) {
  double total = 0.0;
  for (const Polyline& p : loops) total += exactLength(p);
  return total;
}

// Boundaries come first, then holes, so an index reported by judgeNoEmptyLoops at or past the
// number of boundaries means a hole.
std::vector<Polyline> allLoops(const CombineOutput& out) {
  std::vector<Polyline> all = out.boundaries;
  all.insert(all.end(), out.holes.begin(), out.holes.end());
  return all;
}

std::string judgeClosed(const std::vector<Polyline>& loops, double area, const Reference& ref, double allowance,
                        Crossings crossings, double chordError) {
  if (!ref.ok) return "the reference failed";
  const auto open = std::count_if(loops.begin(), loops.end(), [](const Polyline& p) { return !p.closed; });
  if (open > 0) return std::to_string(open) + " of " + std::to_string(loops.size()) + " loops open";
  const int count = static_cast<int>(loops.size());
  // A negative loopsLow means no range was given and the count must match exactly. With a range of
  // 2 to 3, either 2 or 3 loops pass, though the message still quotes ref.loops.
  const bool countOk = ref.loopsLow >= 0 ? ref.loopsLow <= count && count <= ref.loopsHigh : count == ref.loops;
  if (!countOk)
    return std::to_string(loops.size()) + " loops, reference " + std::to_string(ref.loops) + " (area " +
           formatDouble(area) + ", reference " + formatDouble(ref.area) + ")";
  if (!(std::fabs(area - ref.area) <= allowance))
    return "area " + formatDouble(area) + ", reference " + formatDouble(ref.area) + ", allowed " +
           formatDouble(allowance);
  std::string why;
  // Reached only once closure, count and area hold. The third argument is true for AnyLoops alone,
  // so WithinLoops tests each loop by itself and lets separate loops touch.
  if (crossings != Crossings::None && !loopsFreeOfCrossings(loops, chordError, crossings == Crossings::AnyLoops, &why))
    return why;
  return "";
}

// For an open result ref.perimeter holds the curve length and ref.loops the number of pieces. One
// closed piece fails the check even when the count agrees.
std::string judgeOpen(const PolylineList& pieces, const Reference& ref, double allowance) {
  if (!ref.ok) return "the reference failed";
  const auto closed = std::count_if(pieces.begin(), pieces.end(), [](const Polyline& p) { return p.closed; });
  const double length = totalLength(pieces);
  if (static_cast<int>(pieces.size()) != ref.loops || closed > 0)
    return std::to_string(pieces.size()) + " pieces (" + std::to_string(closed) + " closed), reference " +
           std::to_string(ref.loops) + " (length " + formatDouble(length) + ", reference " +
           formatDouble(ref.perimeter) + ")";
  if (!(std::fabs(length - ref.perimeter) <= allowance))
    return "length " + formatDouble(length) + ", reference " + formatDouble(ref.perimeter) + ", allowed " +
           formatDouble(allowance);
  return "";
}

std::string judgeDistance(const Polyline& input, const PolylineList& result, double distance, double slack,
                          double chordError, bool atLeast) {
  const double d = std::fabs(distance);
  std::vector<Seg> segs = segmentsOf(input);
  // An input without segments offers nothing to measure against, so the check passes without
  // looking at the result.
  if (segs.empty()) return "";
  const double reach = d + slack;
  const SegmentGrid grid = buildGrid(std::move(segs), 0.0, reach);
  double worst = 0.0;
  XY worstPoint;
  for (const Polyline& p : result) {
    for (const XY& q : flatten(p, chordError).points) {
      const double got = nearestWithin(grid, q, reach);
      // The cap keeps the figure finite when nothing lies within reach, and such a point still
      // fails the two-sided check. With d = 1 and slack = 0.1, reach is 1.1 and the cap 2.2, so
      // off is at least 1.2 when got is 2.2 or more.
      const double nearest = std::min(got, 2.0 * reach);
      // With atLeast only a shortfall counts: for d = 1, a point at 0.9 is off by 0.1 and one at
      // 1.5 by 0. Otherwise both directions count, and the second point is off by 0.5.
      const double off = atLeast ? std::max(0.0, d - nearest) : std::fabs(nearest - d);
      if (off > worst) worst = off, worstPoint = q;
    }
  }
  if (worst <= slack) return "";
  return "a point at (" + formatDouble(worstPoint.x) + ", " + formatDouble(worstPoint.y) + ") is " +
         formatDouble(worst) + " off the distance " + formatDouble(d);
}

namespace {

// Bulges are copied unchanged because a bulge depends only on an arc's angle, which uniform
// scaling and shifting preserve.
Polyline movedBy(const Polyline& p, const Move& m) {
  Polyline out = p;
  for (BulgeVertex& v : out.vertices) {
    v.x = m.k * v.x + m.dx;
    v.y = m.k * v.y + m.dy;
  }
  return out;
}

// The largest distance from a vertex of one loop set to the other set's path,
// and the vertex.
std::pair<double, Point2> farthestVertex(const std::vector<Polyline>& from, const std::vector<Polyline>& to,
                                         double radius) {
  std::vector<Seg> segs;
  for (const Polyline& p : to) {
    const std::vector<Seg> s = segmentsOf(p);
    segs.insert(segs.end(), s.begin(), s.end());
    // A lone vertex is added as a zero-length segment, so that a loop of one point can still be
    // measured against.
    if (p.vertices.size() == 1)
      segs.push_back(Seg{{p.vertices[0].x, p.vertices[0].y}, {p.vertices[0].x, p.vertices[0].y}, 0.0});
  }
  // With no target path, any loops in from are infinitely far away, while two empty sets agree at
  // distance 0.
  if (segs.empty()) return {from.empty() ? 0.0 : std::numeric_limits<double>::infinity(), Point2{}};
  const SegmentGrid grid = buildGrid(std::move(segs), 0.0, radius);
  double worst = 0.0;
  Point2 at;
  for (const Polyline& p : from)
    for (const BulgeVertex& v : p.vertices) {
      const double d = nearestWithin(grid, {v.x, v.y}, radius);
      if (d > worst) worst = d, at = Point2{v.x, v.y};
    }
  return {worst, at};
}

}  // namespace

// Both sets are compared in the moved frame, so radius is in moved units while areaSlack is in
// base units. Loops are not paired up: only their number, summed signed area and vertex distances
// are compared.
std::string judgeMoved(const std::vector<Polyline>& base, const std::vector<Polyline>& moved, const Move& m,
                       double radius, double areaSlack) {
  if (base.size() != moved.size())
    return std::to_string(moved.size()) + " loops, unmoved " + std::to_string(base.size());
  std::vector<Polyline> target;
  double baseArea = 0.0, movedArea = 0.0;
  for (const Polyline& p : base) {
    target.push_back(movedBy(p, m));
    baseArea += exactArea(p);
  }
  for (const Polyline& p : moved) movedArea += exactArea(p);
  // Area grows with the square of the scale, so dividing by k * k returns it to base units: with k
  // = 2, a moved area of 20 matches a base area of 5.
  if (!(std::fabs(movedArea / (m.k * m.k) - baseArea) <= areaSlack))
    return "area " + formatDouble(movedArea / (m.k * m.k)) + " (unmoved " + formatDouble(baseArea) + ")";
  const std::pair<double, Point2> there = farthestVertex(moved, target, radius);
  // Both directions are needed, since a vertex missing from one set shows up only when measuring
  // from the set that still has it.
  const std::pair<double, Point2> back = farthestVertex(target, moved, radius);
  const std::pair<double, Point2>& worst = there.first >= back.first ? there : back;
  if (!(worst.first <= radius))
    return "a vertex at (" + formatDouble(worst.second.x) + ", " + formatDouble(worst.second.y) + ") lies " +
           (worst.first <= 2.0 * radius ? formatDouble(worst.first) : "over " + formatDouble(radius)) +
           " from the moved result (allowed " + formatDouble(radius) + ")";
  return "";
}

std::string judgeNoEmptyLoops(const std::vector<Polyline>& loops, double thinness) {
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (loops[i].vertices.size() < 2) return "loop " + std::to_string(i) + " has fewer than 2 vertices";
    const double area = exactArea(loops[i]);
    // The comparison is strict, so a closed loop of zero area fails even with thinness 0. A 10 by
    // 10 square with thinness 1e-9 needs more than 4e-8 and has 100. Open pieces skip this test
    // but still need two vertices.
    if (loops[i].closed && !(std::fabs(area) > thinness * exactLength(loops[i])))
      return "loop " + std::to_string(i) + " of " + std::to_string(loops[i].vertices.size()) + " vertices has area " +
             formatDouble(area);
  }
  return "";
}

}  // namespace polyarc::scale
