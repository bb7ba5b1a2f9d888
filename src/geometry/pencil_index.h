// A pencil: many straight segments of a polyline on lines through one point
// (the sides of petals that all leave one centre), asked by angle about that
// point. Every such segment's box holds the centre, so a box index near it
// sees all of them; by angle, a disc or box away from the centre meets only
// the segments whose directions fall within the angle it subtends.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/polyline.h"
#include "geometry/segment.h"
#include "geometry/spatial_index.h"

namespace polyarc {

// Entries are rays from the centre: a member segment gives the direction of
// its far end, and a second, opposite entry when it runs through the centre.
// Every point of a member lies within slack of the ray of one of its entries.
// rest indexes the polyline's other segments (items are segment numbers).
struct PencilIndex {
  Point2 centre;
  double slack = 0.0;
  std::vector<double> angle;           // of each entry, ascending, in [-pi, pi]
  std::vector<std::uint32_t> segment;  // of each entry
  std::vector<double> box;             // of each entry's segment, 4 per entry
  SpatialIndex rest;

  bool empty() const { return angle.empty(); }
};

// The fewest members a pencil has, and the least share of all segments they
// must make up: below these the box index alone does as well.
inline constexpr std::size_t kPencilMinimum = 64;
inline constexpr std::size_t kPencilShare = 8;

// The pencil of polyline: the point at which most segment ends meet, when at
// least kPencilMinimum straight segments (and one in kPencilShare of all)
// lie on lines through it; empty otherwise.
PencilIndex buildPencilIndex(const Polyline& polyline);

// The angle from a to b, in [0, pi].
double angleBetween(double a, double b);

// Calls visit(segment) for the pencil's members that may come within radius
// of point, nearest in angle first; visit returns the radius to go on with
// (a smaller one narrows the rest of the query; a negative one ends it).
// Returns the radius at the end, negative when visit ended the query. A
// member running through the centre may come twice.
template <class Visit>
double visitPencilNear(const PencilIndex& pencil, Point2 point, double radius, Visit&& visit);

// Calls visit(segment) for the members whose boxes overlap box that may come
// within slack of it (each member's points lie within the pencil's slack of
// a ray whose direction falls within the angle the widened box subtends);
// visit returns false to end the query, and then so does this.
template <class Visit>
bool visitPencilBox(const PencilIndex& pencil, const BoundingBox& box, double slack, Visit&& visit);

// The same for a straight segment from a to b with box box: the members that
// may come within slack of the segment itself lie within the angle it
// subtends, widened by what slack adds at its distance from the centre (a
// line across a fan of rays meets only those it spans, however large its
// box). A segment passing within slack of the centre asks them all.
template <class Visit>
bool visitPencilLine(const PencilIndex& pencil, Point2 a, Point2 b, const BoundingBox& box, double slack,
                     Visit&& visit);

// Where the entries of angles ascending in [lo, hi] (lo may exceed hi, the
// range then wrapping past pi) begin, and how many there are.
struct AngleRun {
  std::size_t first = 0;
  std::size_t count = 0;
};
AngleRun anglesWithin(const std::vector<double>& angles, double lo, double hi);

// The largest angle about the centre at which a member's ray can come within
// reach of a point at distance from it: pi when the point lies within reach
// of the centre.
double subtendedHalfAngle(double distance, double reach);

// Calls visit(segment) for the entries of run whose members' boxes overlap
// box, in order of angle; false when visit ended the query.
template <class Visit>
bool visitAngleRun(const PencilIndex& pencil, AngleRun run, const BoundingBox& box, Visit&& visit) {
  const std::size_t size = pencil.angle.size();
  for (std::size_t k = 0; k < run.count; ++k) {
    const std::size_t entry = (run.first + k) % size;
    if (!boxOverlaps(pencil.box.data() + 4 * entry, box.minX, box.minY, box.maxX, box.maxY)) continue;
    if (!visit(pencil.segment[entry])) return false;
  }
  return true;
}

template <class Visit>
double visitPencilNear(const PencilIndex& pencil, Point2 point, double radius, Visit&& visit) {
  const std::size_t size = pencil.angle.size();
  if (size == 0 || !(radius >= 0.0)) return radius;
  const Point2 q{point.x - pencil.centre.x, point.y - pencil.centre.y};
  const double from = vectorLength(q);
  const double at = std::atan2(q.y, q.x);
  double window = subtendedHalfAngle(from, radius + pencil.slack);
  if (!(window >= 0.0)) return radius;
  // Two walks from the entry nearest at, one each way, taking whichever
  // entry lies nearer in angle next.
  const std::size_t start =
      static_cast<std::size_t>(std::lower_bound(pencil.angle.begin(), pencil.angle.end(), at) - pencil.angle.begin());
  std::size_t up = start % size;
  std::size_t down = (start + size - 1) % size;
  std::size_t taken = 0;
  bool upOpen = true;
  bool downOpen = true;
  while (taken < size && (upOpen || downOpen)) {
    const double du = upOpen ? angleBetween(at, pencil.angle[up]) : 8.0;
    const double dd = downOpen ? angleBetween(at, pencil.angle[down]) : 8.0;
    const bool takeUp = du <= dd;
    const double d = takeUp ? du : dd;
    if (!(d <= window)) {
      if (takeUp) {
        upOpen = false;
      } else {
        downOpen = false;
      }
      continue;
    }
    const std::size_t entry = takeUp ? up : down;
    if (takeUp) {
      up = (up + 1) % size;
    } else {
      down = (down + size - 1) % size;
    }
    ++taken;
    const double next = visit(pencil.segment[entry]);
    if (!(next >= 0.0)) return -1.0;
    if (next < radius) {
      radius = next;
      window = subtendedHalfAngle(from, radius + pencil.slack);
    }
  }
  return radius;
}

template <class Visit>
bool visitPencilBox(const PencilIndex& pencil, const BoundingBox& box, double slack, Visit&& visit) {
  const std::size_t size = pencil.angle.size();
  if (size == 0) return true;
  const double w = slack + pencil.slack;
  const BoundingBox wide{box.minX - w, box.minY - w, box.maxX + w, box.maxY + w};
  const Point2 c = pencil.centre;
  AngleRun run{0, size};
  if (!(wide.minX <= c.x && c.x <= wide.maxX && wide.minY <= c.y && c.y <= wide.maxY)) {
    // The centre lies outside: the box subtends less than a half turn, its
    // corners' angles about the direction of its middle bounding it.
    const double mid = std::atan2(0.5 * (wide.minY + wide.maxY) - c.y, 0.5 * (wide.minX + wide.maxX) - c.x);
    double lo = 0.0;
    double hi = 0.0;
    const double xs[2] = {wide.minX, wide.maxX};
    const double ys[2] = {wide.minY, wide.maxY};
    for (const double x : xs) {
      for (const double y : ys) {
        double a = std::atan2(y - c.y, x - c.x) - mid;
        if (a > kPi) a -= 2.0 * kPi;
        if (a < -kPi) a += 2.0 * kPi;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
      }
    }
    if (std::isfinite(lo) && std::isfinite(hi) && hi - lo < kPi) {
      const double pad = 1e-9;
      double from = mid + lo - pad;
      double to = mid + hi + pad;
      if (from < -kPi) from += 2.0 * kPi;
      if (to > kPi) to -= 2.0 * kPi;
      run = anglesWithin(pencil.angle, from, to);
    }
  }
  return visitAngleRun(pencil, run, box, static_cast<Visit&&>(visit));
}

template <class Visit>
bool visitPencilLine(const PencilIndex& pencil, Point2 a, Point2 b, const BoundingBox& box, double slack,
                     Visit&& visit) {
  const std::size_t size = pencil.angle.size();
  if (size == 0) return true;
  const double w = slack + pencil.slack;
  const Point2 qa{a.x - pencil.centre.x, a.y - pencil.centre.y};
  const Point2 qb{b.x - pencil.centre.x, b.y - pencil.centre.y};
  // The centre's distance from the segment.
  const Point2 ab{qb.x - qa.x, qb.y - qa.y};
  const double len2 = dot(ab, ab);
  double t = len2 > 0.0 ? -dot(qa, ab) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double gap = vectorLength(Point2{qa.x + t * ab.x, qa.y + t * ab.y});
  // Relative rounding of that distance and of the angles, with room to spare.
  const double scale = std::max({std::fabs(qa.x), std::fabs(qa.y), std::fabs(qb.x), std::fabs(qb.y)});
  const double margin = w + 1e-12 * scale;
  AngleRun run{0, size};
  if (gap > 2.0 * margin) {
    const double ta = std::atan2(qa.y, qa.x);
    double span = std::atan2(qb.y, qb.x) - ta;
    if (span > kPi) span -= 2.0 * kPi;
    if (span < -kPi) span += 2.0 * kPi;
    const double widen = subtendedHalfAngle(gap, margin) + 1e-9;
    double from = ta + std::min(span, 0.0) - widen;
    double to = ta + std::max(span, 0.0) + widen;
    if (std::isfinite(from) && std::isfinite(to) && to - from < kPi) {
      if (from < -kPi) from += 2.0 * kPi;
      if (to > kPi) to -= 2.0 * kPi;
      run = anglesWithin(pencil.angle, from, to);
    }
  }
  return visitAngleRun(pencil, run, box, static_cast<Visit&&>(visit));
}

}  // namespace polyarc
