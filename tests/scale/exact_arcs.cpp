// Independent arc geometry for the scale tests (see exact_arcs.h). The circle
// of a bulge b on a chord of length c: included angle theta = 4 atan(b),
// radius c (1 + b^2) / (4 |b|), centre off the chord midpoint by
// c (1 - b^2) / (4 b) along the chord's left normal.
#include "exact_arcs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace polyarc::scale {
namespace {

constexpr double pi = 3.14159265358979323846;

struct Circle {
  XY centre;
  double radius = 0.0;
  double start = 0.0;  // angle of a seen from the centre
  double sweep = 0.0;  // signed included angle
};

bool isStraight(const Seg& s) { return s.bulge == 0.0 || (s.a.x == s.b.x && s.a.y == s.b.y); }

Circle circleOf(const Seg& s) {
  const double dx = s.b.x - s.a.x;
  const double dy = s.b.y - s.a.y;
  const double k = (1.0 - s.bulge * s.bulge) / (4.0 * s.bulge);
  Circle c;
  c.centre = {0.5 * (s.a.x + s.b.x) - k * dy, 0.5 * (s.a.y + s.b.y) + k * dx};
  const double chord = std::hypot(dx, dy);
  c.radius = chord * (1.0 + s.bulge * s.bulge) / (4.0 * std::fabs(s.bulge));
  c.start = std::atan2(s.a.y - c.centre.y, s.a.x - c.centre.x);
  c.sweep = 4.0 * std::atan(s.bulge);
  return c;
}

// theta - sin(theta), by its series where the difference cancels.
double thetaMinusSine(double t) {
  if (std::fabs(t) < 1e-2) {
    const double t2 = t * t;
    return t * t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0 * (1.0 - t2 / 72.0)));
  }
  return t - std::sin(t);
}

double distanceToPoint(const XY& q, const XY& p) { return std::hypot(q.x - p.x, q.y - p.y); }

std::uint64_t cellKey(std::int64_t i, std::int64_t j) {
  return (static_cast<std::uint64_t>(i) << 32) ^ (static_cast<std::uint64_t>(j) & 0xffffffffULL);
}

}  // namespace

std::vector<Seg> segmentsOf(const Polyline& p) {
  std::vector<Seg> out;
  const std::size_t n = p.vertices.size();
  if (n < 2) return out;
  const std::size_t count = p.closed ? n : n - 1;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const BulgeVertex& a = p.vertices[i];
    const BulgeVertex& b = p.vertices[(i + 1) % n];
    out.push_back(Seg{{a.x, a.y}, {b.x, b.y}, a.bulge});
  }
  return out;
}

double segmentLength(const Seg& s) {
  const double chord = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
  if (isStraight(s)) return chord;
  const Circle c = circleOf(s);
  return c.radius * std::fabs(c.sweep);
}

double exactArea(const Polyline& p) {
  if (!p.closed) return 0.0;
  double twice = 0.0;
  double segments = 0.0;
  // Relative to the first vertex, so that a drawing far from the origin
  // keeps its precision.
  const double ox = p.vertices.empty() ? 0.0 : p.vertices[0].x;
  const double oy = p.vertices.empty() ? 0.0 : p.vertices[0].y;
  for (const Seg& s : segmentsOf(p)) {
    twice += (s.a.x - ox) * (s.b.y - oy) - (s.b.x - ox) * (s.a.y - oy);
    if (isStraight(s)) continue;
    // The circular segment between chord and arc: r^2 (theta - sin theta) / 2,
    // on the right of the chord for a positive bulge.
    const Circle c = circleOf(s);
    segments += 0.5 * c.radius * c.radius * thetaMinusSine(c.sweep);
  }
  return 0.5 * twice + segments;
}

double exactLength(const Polyline& p) {
  double total = 0.0;
  for (const Seg& s : segmentsOf(p)) total += segmentLength(s);
  return total;
}

bool adjacentSegmentsMeetAgain(const Seg& s, const Seg& t) {
  if (isStraight(s) && isStraight(t)) return false;
  // Both supporting curves pass through v; the second common point of two
  // circles is v mirrored in the line of centres, that of a line and a circle
  // is v moved twice its projection towards the centre along the line.
  const XY v = s.b;
  XY other;
  if (!isStraight(s) && !isStraight(t)) {
    const XY c1 = circleOf(s).centre, c2 = circleOf(t).centre;
    const double ux = c2.x - c1.x, uy = c2.y - c1.y;
    const double uu = ux * ux + uy * uy;
    if (!(uu > 0.0)) return false;
    const double k = ((v.x - c1.x) * ux + (v.y - c1.y) * uy) / uu;
    const XY foot{c1.x + k * ux, c1.y + k * uy};
    other = XY{2.0 * foot.x - v.x, 2.0 * foot.y - v.y};
  } else {
    const Seg& line = isStraight(s) ? s : t;
    const XY c = circleOf(isStraight(s) ? t : s).centre;
    const double ux = line.b.x - line.a.x, uy = line.b.y - line.a.y;
    const double uu = ux * ux + uy * uy;
    if (!(uu > 0.0)) return false;
    const double k = 2.0 * ((c.x - v.x) * ux + (c.y - v.y) * uy) / uu;
    other = XY{v.x + k * ux, v.y + k * uy};
  }
  const double size = segmentLength(s) + segmentLength(t);
  if (!(std::hypot(other.x - v.x, other.y - v.y) > 1e-12 * size)) return false;
  const double near = 1e-9 * size;
  return distanceToSegment(other, s) <= near && distanceToSegment(other, t) <= near;
}

double arcLength(const Polyline& p) {
  double total = 0.0;
  for (const Seg& s : segmentsOf(p))
    if (!isStraight(s)) total += segmentLength(s);
  return total;
}

double arcSweep(const Polyline& p) {
  double total = 0.0;
  for (const Seg& s : segmentsOf(p))
    if (!isStraight(s)) total += std::fabs(circleOf(s).sweep);
  return total;
}

double largestCoordinate(const Polyline& p) {
  double m = 0.0;
  for (const BulgeVertex& v : p.vertices) m = std::max({m, std::fabs(v.x), std::fabs(v.y)});
  return m;
}

Flattened flatten(const Polyline& p, double chordError) {
  Flattened f;
  f.closed = p.closed;
  const std::vector<Seg> segs = segmentsOf(p);
  f.points.reserve(segs.size() + 1);
  for (const Seg& s : segs) {
    f.points.push_back(s.a);
    // An arc whose sagitta |b| c / 2 is within the chord error is its chord
    // at this precision (this also keeps arcs shorter than the error from
    // turning into spikes).
    if (isStraight(s) || std::fabs(s.bulge) * std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) / 2.0 <= chordError) continue;
    const Circle c = circleOf(s);
    // A chord of angle phi leaves the arc by r (1 - cos(phi / 2)).
    double step = pi / 2.0;
    if (chordError < c.radius) step = std::min(step, 2.0 * std::acos(1.0 - chordError / c.radius));
    const double pieces = std::ceil(std::fabs(c.sweep) / step);
    if (!(pieces > 1.0)) continue;
    const double cap = 1e7;  // a runaway count would mean a broken input
    const int k = static_cast<int>(std::min(pieces, cap));
    for (int i = 1; i < k; ++i) {
      const double angle = c.start + c.sweep * static_cast<double>(i) / static_cast<double>(k);
      f.points.push_back({c.centre.x + c.radius * std::cos(angle), c.centre.y + c.radius * std::sin(angle)});
    }
  }
  if (!p.closed && !segs.empty()) f.points.push_back(segs.back().b);
  if (p.vertices.size() == 1) f.points.push_back({p.vertices[0].x, p.vertices[0].y});
  return f;
}

double distanceToSegment(const XY& q, const Seg& s) {
  if (isStraight(s)) {
    const double dx = s.b.x - s.a.x;
    const double dy = s.b.y - s.a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0.0) return distanceToPoint(q, s.a);
    const double t = std::clamp(((q.x - s.a.x) * dx + (q.y - s.a.y) * dy) / len2, 0.0, 1.0);
    return distanceToPoint(q, {s.a.x + t * dx, s.a.y + t * dy});
  }
  const Circle c = circleOf(s);
  const double qx = q.x - c.centre.x;
  const double qy = q.y - c.centre.y;
  const double fromCentre = std::hypot(qx, qy);
  // The nearest point of the full circle lies on the arc when the direction
  // of q is within the sweep.
  double delta = std::atan2(qy, qx) - c.start;
  if (c.sweep < 0.0) delta = -delta;
  delta = std::fmod(delta, 2.0 * pi);
  if (delta < 0.0) delta += 2.0 * pi;
  const double ends = std::min(distanceToPoint(q, s.a), distanceToPoint(q, s.b));
  if (delta <= std::fabs(c.sweep) && fromCentre > 0.0) return std::min(ends, std::fabs(fromCentre - c.radius));
  return ends;
}

Nearest nearestOnSegment(const XY& q, const Seg& s) {
  Nearest n;
  const double dx = s.b.x - s.a.x;
  const double dy = s.b.y - s.a.y;
  const double chord = std::hypot(dx, dy);
  n.tangent = chord > 0.0 ? XY{dx / chord, dy / chord} : XY{1.0, 0.0};
  if (isStraight(s)) {
    const double t =
        chord > 0.0 ? std::clamp(((q.x - s.a.x) * dx + (q.y - s.a.y) * dy) / (chord * chord), 0.0, 1.0) : 0.0;
    n.point = {s.a.x + t * dx, s.a.y + t * dy};
    n.where = t;
    n.distance = distanceToPoint(q, n.point);
    return n;
  }
  const Circle c = circleOf(s);
  const double qx = q.x - c.centre.x;
  const double qy = q.y - c.centre.y;
  double delta = std::atan2(qy, qx) - c.start;
  if (c.sweep < 0.0) delta = -delta;
  delta = std::fmod(delta, 2.0 * pi);
  if (delta < 0.0) delta += 2.0 * pi;
  const double sense = c.sweep > 0.0 ? 1.0 : -1.0;
  auto at = [&](double angle, double where) {
    Nearest m;
    m.point = {c.centre.x + c.radius * std::cos(angle), c.centre.y + c.radius * std::sin(angle)};
    m.tangent = {-sense * std::sin(angle), sense * std::cos(angle)};
    m.where = where;
    m.distance = distanceToPoint(q, m.point);
    return m;
  };
  const Nearest first = at(c.start, 0.0);
  const Nearest last = at(c.start + c.sweep, 1.0);
  Nearest best = first.distance <= last.distance ? first : last;
  if (delta <= std::fabs(c.sweep) && std::hypot(qx, qy) > 0.0) {
    const Nearest inside = at(std::atan2(qy, qx), delta / std::fabs(c.sweep));
    if (inside.distance < best.distance) best = inside;
  }
  return best;
}

SegmentGrid buildGrid(std::vector<Seg> segs, double cell, double reach) {
  SegmentGrid g;
  g.segs = std::move(segs);
  if (!(cell > 0.0)) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const Seg& s : g.segs) {
      x0 = std::min({x0, s.a.x, s.b.x}), x1 = std::max({x1, s.a.x, s.b.x});
      y0 = std::min({y0, s.a.y, s.b.y}), y1 = std::max({y1, s.a.y, s.b.y});
    }
    const double extent = g.segs.empty() ? 1.0 : std::max(x1 - x0, y1 - y0);
    cell = std::max({reach, extent / std::sqrt(static_cast<double>(g.segs.size()) + 1.0),
                     1e-9 * std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1), 1e-300})});
  }
  g.cell = cell;
  for (std::size_t k = 0; k < g.segs.size(); ++k) {
    const Seg& s = g.segs[k];
    double x0 = std::min(s.a.x, s.b.x), x1 = std::max(s.a.x, s.b.x);
    double y0 = std::min(s.a.y, s.b.y), y1 = std::max(s.a.y, s.b.y);
    if (!isStraight(s)) {
      // The arc stays within its sagitta of the chord for sweeps up to pi,
      // and inside its circle's box otherwise.
      const Circle c = circleOf(s);
      if (std::fabs(c.sweep) <= pi) {
        const double sag = std::fabs(s.bulge) * std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) / 2.0;
        x0 -= sag, x1 += sag, y0 -= sag, y1 += sag;
      } else {
        x0 = c.centre.x - c.radius, x1 = c.centre.x + c.radius;
        y0 = c.centre.y - c.radius, y1 = c.centre.y + c.radius;
      }
    }
    const auto i0 = static_cast<std::int64_t>(std::floor(x0 / cell));
    const auto i1 = static_cast<std::int64_t>(std::floor(x1 / cell));
    const auto j0 = static_cast<std::int64_t>(std::floor(y0 / cell));
    const auto j1 = static_cast<std::int64_t>(std::floor(y1 / cell));
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > 4000000) continue;  // a segment far larger than the drawing
    for (std::int64_t i = i0; i <= i1; ++i)
      for (std::int64_t j = j0; j <= j1; ++j) g.buckets[cellKey(i, j)].push_back(k);
  }
  return g;
}

double nearestWithin(const SegmentGrid& grid, const XY& q, double r) {
  double best = std::numeric_limits<double>::infinity();
  const auto i0 = static_cast<std::int64_t>(std::floor((q.x - r) / grid.cell));
  const auto i1 = static_cast<std::int64_t>(std::floor((q.x + r) / grid.cell));
  const auto j0 = static_cast<std::int64_t>(std::floor((q.y - r) / grid.cell));
  const auto j1 = static_cast<std::int64_t>(std::floor((q.y + r) / grid.cell));
  for (std::int64_t i = i0; i <= i1; ++i)
    for (std::int64_t j = j0; j <= j1; ++j) {
      const auto it = grid.buckets.find(cellKey(i, j));
      if (it == grid.buckets.end()) continue;
      for (std::size_t k : it->second) best = std::min(best, distanceToSegment(q, grid.segs[k]));
    }
  return best;
}

std::vector<std::size_t> segmentsNear(const SegmentGrid& grid, const XY& q, double r) {
  std::vector<std::size_t> out;
  const auto i0 = static_cast<std::int64_t>(std::floor((q.x - r) / grid.cell));
  const auto i1 = static_cast<std::int64_t>(std::floor((q.x + r) / grid.cell));
  const auto j0 = static_cast<std::int64_t>(std::floor((q.y - r) / grid.cell));
  const auto j1 = static_cast<std::int64_t>(std::floor((q.y + r) / grid.cell));
  for (std::int64_t i = i0; i <= i1; ++i)
    for (std::int64_t j = j0; j <= j1; ++j) {
      const auto it = grid.buckets.find(cellKey(i, j));
      if (it != grid.buckets.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace polyarc::scale
