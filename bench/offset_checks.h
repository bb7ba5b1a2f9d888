// The answer check the offset benchmarks run before they time a call: a
// fast wrong answer is no benchmark.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/polyline.h"

namespace polyarc::bench {

inline constexpr double kCheckPi = 3.14159265358979323846;

// Distance from p to the segment from s to e (bulge of s), worked out here
// rather than with the engine's helpers, which the check below is about.
inline double distanceToSegment(Point2 p, const BulgeVertex& s, const BulgeVertex& e) {
  const double dx = e.x - s.x, dy = e.y - s.y;
  const double chord2 = dx * dx + dy * dy;
  if (s.bulge == 0.0 || chord2 == 0.0) {
    const double t = chord2 > 0.0 ? std::clamp(((p.x - s.x) * dx + (p.y - s.y) * dy) / chord2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (s.x + t * dx), p.y - (s.y + t * dy));
  }
  const double k = (1.0 - s.bulge * s.bulge) / (4.0 * s.bulge);
  const double cx = 0.5 * (s.x + e.x) - k * dy, cy = 0.5 * (s.y + e.y) + k * dx;
  const double r = std::hypot(s.x - cx, s.y - cy);
  // On the arc when p's direction from the centre lies within the sweep.
  const double sweep = 4.0 * std::atan(s.bulge);
  double turn = std::atan2(p.y - cy, p.x - cx) - std::atan2(s.y - cy, s.x - cx);
  if (sweep > 0.0 && turn < 0.0) turn += 2.0 * kCheckPi;
  if (sweep < 0.0 && turn > 0.0) turn -= 2.0 * kCheckPi;
  if (std::abs(turn) <= std::abs(sweep)) return std::abs(std::hypot(p.x - cx, p.y - cy) - r);
  return std::min(std::hypot(p.x - s.x, p.y - s.y), std::hypot(p.x - e.x, p.y - e.y));
}

// A wrong answer is no benchmark: a closed input gives closed results and an
// open one open results, at least one, and a sample of result vertices lies
// no nearer the input than the distance (less slack). Empty when
// the result passes, otherwise why not.
inline std::string checkOffset(const Polyline& input, const PolylineList& out, double distance, double slack = 1e-6) {
  if (out.empty()) return "no result";
  for (const Polyline& r : out)
    if (r.closed != input.closed) return "a result of the wrong closure";
  const std::size_t n = input.vertices.size();
  const std::size_t segments = input.closed ? n : n - 1;
  std::size_t seen = 0;
  for (const Polyline& r : out) {
    const std::size_t step = std::max<std::size_t>(1, r.vertices.size() / 64);
    for (std::size_t i = 0; i < r.vertices.size(); i += step, ++seen) {
      const Point2 p{r.vertices[i].x, r.vertices[i].y};
      double nearest = INFINITY;
      for (std::size_t j = 0; j < segments; ++j)
        nearest = std::min(nearest, distanceToSegment(p, input.vertices[j], input.vertices[(j + 1) % n]));
      if (nearest < std::abs(distance) - slack) return "a result vertex lies nearer than the distance";
    }
  }
  return seen > 0 ? "" : "no vertex";
}

}  // namespace polyarc::bench
