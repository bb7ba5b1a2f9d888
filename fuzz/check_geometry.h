// The fuzz checks' own bulge-segment geometry, sharing no code with the
// library: distances from points to segments (arcs included), points along
// arcs, exact areas, and flattening into chords for the crossing tests.
// Formulas are chosen to stay accurate for nearly straight arcs, whose
// centres lie far away: distances go through the power of the point with
// respect to the circle, points along an arc through the chord frame.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace polyarc {

struct CheckPoint {
  double x = 0.0;
  double y = 0.0;
};

inline double checkDistance(CheckPoint p, CheckPoint q) { return std::hypot(p.x - q.x, p.y - q.y); }

inline double checkCross(CheckPoint a, CheckPoint b) { return a.x * b.y - a.y * b.x; }

// One segment from a to b with bulge `bulge`, prepared for the checks. An arc
// whose sagitta is below `flat` is taken as its chord (off by less than that).
struct CheckSegment {
  CheckPoint a;
  CheckPoint b;
  double bulge = 0.0;
  bool arc = false;
  double length = 0.0;  // chord length
  CheckPoint u;         // unit chord direction
  CheckPoint n;         // unit left normal of the chord
  CheckPoint mid;       // chord middle
  double h = 0.0;       // centre = mid + h n
  double radius = 0.0;
  CheckPoint centre;
  double halfAngle = 0.0;  // half the included angle, in (0, pi)
};

inline CheckSegment makeCheckSegment(CheckPoint a, CheckPoint b, double bulge, double flat) {
  CheckSegment s;
  s.a = a;
  s.b = b;
  s.bulge = bulge;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  s.length = std::hypot(dx, dy);
  s.mid = CheckPoint{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
  if (s.length > 0.0) {
    s.u = CheckPoint{dx / s.length, dy / s.length};
    s.n = CheckPoint{-s.u.y, s.u.x};
  }
  const double sagitta = std::abs(bulge) * 0.5 * s.length;
  if (bulge == 0.0 || s.length == 0.0 || !(sagitta >= flat)) return s;
  s.arc = true;
  s.h = s.length * (1.0 - bulge * bulge) / (4.0 * bulge);
  s.radius = s.length * (1.0 + bulge * bulge) / (4.0 * std::abs(bulge));
  s.centre = CheckPoint{s.mid.x + s.h * s.n.x, s.mid.y + s.h * s.n.y};
  s.halfAngle = 2.0 * std::atan(std::abs(bulge));
  return s;
}

// The arc's point at fraction t of its sweep (the chord's for a line),
// computed in the chord frame so that flat arcs keep their precision.
inline CheckPoint checkPointAlong(const CheckSegment& s, double t) {
  if (!s.arc) return CheckPoint{s.a.x + t * (s.b.x - s.a.x), s.a.y + t * (s.b.y - s.a.y)};
  const double alpha = s.halfAngle;
  const double phi = alpha * (2.0 * t - 1.0);
  const double along = 0.5 * s.length * std::sin(phi) / std::sin(alpha);
  const double side = (s.bulge > 0 ? -1.0 : 1.0) * s.length * std::sin(0.5 * (alpha + phi)) *
                      std::sin(0.5 * (alpha - phi)) / std::sin(alpha);
  return CheckPoint{s.mid.x + along * s.u.x + side * s.n.x, s.mid.y + along * s.u.y + side * s.n.y};
}

// Whether the ray from the arc's centre through p meets the arc.
inline bool withinSweep(const CheckSegment& s, CheckPoint p) {
  const double sign = s.bulge > 0 ? 1.0 : -1.0;
  const CheckPoint a{s.a.x - s.centre.x, s.a.y - s.centre.y};
  const CheckPoint b{s.b.x - s.centre.x, s.b.y - s.centre.y};
  const CheckPoint q{p.x - s.centre.x, p.y - s.centre.y};
  if (std::abs(s.bulge) <= 1.0) return sign * checkCross(a, q) >= 0.0 && sign * checkCross(q, b) >= 0.0;
  // Past a half turn: everything but the wedge from b back to a.
  return !(sign * checkCross(b, q) > 0.0 && sign * checkCross(q, a) > 0.0);
}

// Signed distance of p from the arc's circle (positive outside), from the
// power of the point: |p - c|^2 - r^2 = (p - a).(p - b) - 2 h (p - mid).n.
inline double signedCircleDistance(const CheckSegment& s, CheckPoint p) {
  const double power = (p.x - s.a.x) * (p.x - s.b.x) + (p.y - s.a.y) * (p.y - s.b.y) -
                       2.0 * s.h * ((p.x - s.mid.x) * s.n.x + (p.y - s.mid.y) * s.n.y);
  return power / (checkDistance(p, s.centre) + s.radius);
}

// Signed distance of p from the segment's line (positive on its left) or
// circle (positive outside).
inline double signedCurveDistance(const CheckSegment& s, CheckPoint p) {
  if (s.arc) return signedCircleDistance(s, p);
  return (p.x - s.a.x) * s.n.x + (p.y - s.a.y) * s.n.y;
}

inline double distanceToCheckSegment(const CheckSegment& s, CheckPoint p) {
  if (!s.arc) {
    if (s.length == 0.0) return checkDistance(p, s.a);
    const double t = (p.x - s.a.x) * s.u.x + (p.y - s.a.y) * s.u.y;
    if (t <= 0.0) return checkDistance(p, s.a);
    if (t >= s.length) return checkDistance(p, s.b);
    return std::abs((p.x - s.a.x) * s.n.x + (p.y - s.a.y) * s.n.y);
  }
  const double ends = std::min(checkDistance(p, s.a), checkDistance(p, s.b));
  if (!withinSweep(s, p)) return ends;
  return std::min(ends, std::abs(signedCircleDistance(s, p)));
}

// A polyline in array format, as segments; closed adds the closing segment
// from the last vertex back to the first.
inline std::vector<CheckSegment> checkSegmentsOf(const double* coordinates, std::size_t vertexCount, bool closed,
                                                 double flat) {
  std::vector<CheckSegment> out;
  if (vertexCount < 2) return out;
  out.reserve(vertexCount);
  auto vertex = [&](std::size_t i) { return CheckPoint{coordinates[3 * i], coordinates[3 * i + 1]}; };
  for (std::size_t i = 0; i + 1 < vertexCount; ++i) {
    out.push_back(makeCheckSegment(vertex(i), vertex(i + 1), coordinates[3 * i + 2], flat));
  }
  if (closed) {
    out.push_back(makeCheckSegment(vertex(vertexCount - 1), vertex(0), coordinates[3 * (vertexCount - 1) + 2], flat));
  }
  return out;
}

inline double distanceToCheckSegments(const std::vector<CheckSegment>& segments, CheckPoint p) {
  double best = std::numeric_limits<double>::infinity();
  for (const CheckSegment& s : segments) best = std::min(best, distanceToCheckSegment(s, p));
  return best;
}

// theta - sin(theta), by its series where the difference would cancel.
inline double angleMinusSine(double theta) {
  if (std::abs(theta) < 1e-2) {
    const double t2 = theta * theta;
    return theta * t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0));
  }
  return theta - std::sin(theta);
}

// Signed area (positive counter-clockwise) of a closed chain of segments:
// the chord polygon, taken about the first vertex, plus each arc's circular
// segment.
inline double checkSignedArea(const std::vector<CheckSegment>& segments) {
  if (segments.empty()) return 0.0;
  const CheckPoint o = segments.front().a;
  double area = 0.0;
  for (const CheckSegment& s : segments) {
    area += 0.5 * checkCross(CheckPoint{s.a.x - o.x, s.a.y - o.y}, CheckPoint{s.b.x - o.x, s.b.y - o.y});
    if (s.arc) {
      const double theta = 4.0 * std::atan(s.bulge);
      area += 0.5 * s.radius * s.radius * angleMinusSine(theta);
    }
  }
  return area;
}

inline double checkLength(const std::vector<CheckSegment>& segments) {
  double total = 0.0;
  for (const CheckSegment& s : segments) total += s.arc ? 2.0 * s.halfAngle * s.radius : s.length;
  return total;
}

// One chord of a flattened chain: its ends lie on the segment, and the
// segment stays within `error` of it.
struct CheckChord {
  CheckPoint a;
  CheckPoint b;
  double error = 0.0;
  std::size_t segment = 0;
};

// Flattens a chain of segments into chords that stay within `target` of
// their arcs where at most `most` chords per arc allow it (the error says
// how far each one really strays).
inline std::vector<CheckChord> flattenSegments(const std::vector<CheckSegment>& segments, double target, int most) {
  std::vector<CheckChord> chords;
  chords.reserve(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const CheckSegment& s = segments[i];
    if (!s.arc) {
      // A flat arc taken as its chord strays by its sagitta.
      chords.push_back(CheckChord{s.a, s.b, std::abs(s.bulge) * 0.5 * s.length, i});
      continue;
    }
    int pieces = 1;
    auto errorOf = [&](int k) { return s.radius * (1.0 - std::cos(s.halfAngle / k)); };
    while (pieces < most && errorOf(pieces) > target) pieces *= 2;
    const double error = errorOf(pieces);
    CheckPoint previous = s.a;
    for (int k = 1; k <= pieces; ++k) {
      const CheckPoint next = k == pieces ? s.b : checkPointAlong(s, static_cast<double>(k) / pieces);
      chords.push_back(CheckChord{previous, next, error, i});
      previous = next;
    }
  }
  return chords;
}

struct CheckBox {
  double x0, y0, x1, y1;
};

inline CheckBox chordBox(const CheckChord& c, double margin) {
  return CheckBox{std::min(c.a.x, c.b.x) - margin, std::min(c.a.y, c.b.y) - margin, std::max(c.a.x, c.b.x) + margin,
                  std::max(c.a.y, c.b.y) + margin};
}

// Distance between two chords (0 when they cross).
inline double chordDistance(const CheckChord& p, const CheckChord& q) {
  auto orient = [](CheckPoint a, CheckPoint b, CheckPoint c) {
    return checkCross({b.x - a.x, b.y - a.y}, {c.x - a.x, c.y - a.y});
  };
  const double d1 = orient(p.a, p.b, q.a);
  const double d2 = orient(p.a, p.b, q.b);
  const double d3 = orient(q.a, q.b, p.a);
  const double d4 = orient(q.a, q.b, p.b);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0.0;
  auto pointToChord = [](CheckPoint x, const CheckChord& c) {
    return distanceToCheckSegment(makeCheckSegment(c.a, c.b, 0.0, 0.0), x);
  };
  return std::min(std::min(pointToChord(q.a, p), pointToChord(q.b, p)),
                  std::min(pointToChord(p.a, q), pointToChord(p.b, q)));
}

// Whether two chords cross clearly: each one's ends lie on opposite sides of
// the other's line, farther than `margin` from it.
inline bool chordsCrossClearly(const CheckChord& p, const CheckChord& q, double margin) {
  const CheckSegment sp = makeCheckSegment(p.a, p.b, 0.0, 0.0);
  const CheckSegment sq = makeCheckSegment(q.a, q.b, 0.0, 0.0);
  if (sp.length == 0.0 || sq.length == 0.0) return false;
  const double d1 = signedCurveDistance(sp, q.a);
  const double d2 = signedCurveDistance(sp, q.b);
  const double d3 = signedCurveDistance(sq, p.a);
  const double d4 = signedCurveDistance(sq, p.b);
  auto opposite = [margin](double u, double v) { return (u > margin && v < -margin) || (u < -margin && v > margin); };
  return opposite(d1, d2) && opposite(d3, d4);
}

// Calls visit(i, j) for every pair of chords i < j whose boxes, widened by
// margin, overlap: a sweep along x over the chords sorted by their left
// edge.
template <class Visit>
void forOverlappingChords(const std::vector<CheckChord>& chords, double margin, Visit visit) {
  std::vector<CheckBox> boxes;
  boxes.reserve(chords.size());
  for (const CheckChord& c : chords) boxes.push_back(chordBox(c, margin));
  std::vector<std::size_t> order(chords.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return boxes[l].x0 < boxes[r].x0; });
  for (std::size_t k = 0; k < order.size(); ++k) {
    const CheckBox& bk = boxes[order[k]];
    for (std::size_t m = k + 1; m < order.size(); ++m) {
      const CheckBox& bm = boxes[order[m]];
      if (bm.x0 > bk.x1) break;
      if (bm.y0 > bk.y1 || bm.y1 < bk.y0) continue;
      const std::size_t i = std::min(order[k], order[m]);
      const std::size_t j = std::max(order[k], order[m]);
      if (!visit(i, j)) return;
    }
  }
}

}  // namespace polyarc
