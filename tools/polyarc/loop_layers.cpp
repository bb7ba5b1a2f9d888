// The nearest input loop to a point: a scan of the loops' boxes, nearest
// first bound, then the exact distance to the segments of the loops whose
// box can still hold a nearer point.
#include "loop_layers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace polyarc {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The distance from (x, y) to the segment from a to b with a's bulge.
double segmentDistance(double x, double y, const BulgeVertex& a, const BulgeVertex& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double chord = std::hypot(dx, dy);
  if (a.bulge == 0.0 || chord == 0.0) {
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0.0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
  }
  // The arc's circle: its centre lies off the chord's middle by k times
  // the chord, to the left for a positive bulge.
  const double k = (1.0 - a.bulge * a.bulge) / (4.0 * a.bulge);
  const double cx = 0.5 * (a.x + b.x) - dy * k, cy = 0.5 * (a.y + b.y) + dx * k;
  const double radius = chord * (1.0 + a.bulge * a.bulge) / (4.0 * std::abs(a.bulge));
  const double sweep = 4.0 * std::atan(a.bulge);
  double turn = std::atan2(y - cy, x - cx) - std::atan2(a.y - cy, a.x - cx);
  if (sweep < 0) turn = -turn;
  turn -= std::floor(turn / (2.0 * kPi)) * 2.0 * kPi;
  if (turn <= std::abs(sweep)) return std::abs(std::hypot(x - cx, y - cy) - radius);
  return std::min(std::hypot(x - a.x, y - a.y), std::hypot(x - b.x, y - b.y));
}

double loopDistance(double x, double y, const Polyline& loop) {
  double nearest = std::numeric_limits<double>::infinity();
  const std::size_t n = loop.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    nearest = std::min(nearest, segmentDistance(x, y, loop.vertices[i], loop.vertices[(i + 1) % n]));
  }
  return nearest;
}

}  // namespace

SourceLoops closedSourceLoops(const std::vector<DrawingPolyline>& polylines) {
  SourceLoops sources;
  for (const DrawingPolyline& p : polylines) {
    if (!p.polyline.closed || p.polyline.vertices.empty()) continue;
    double box[4] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const std::size_t n = p.polyline.vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
      const BulgeVertex& a = p.polyline.vertices[i];
      const BulgeVertex& b = p.polyline.vertices[(i + 1) % n];
      // An arc stays within its sagitta of the chord up to a half turn, and
      // within a chord's length of it beyond.
      const double chord = std::hypot(b.x - a.x, b.y - a.y);
      const double grow = std::abs(a.bulge) <= 1.0 ? 0.5 * std::abs(a.bulge) * chord : chord * std::abs(a.bulge);
      box[0] = std::min({box[0], a.x - grow, b.x - grow});
      box[1] = std::min({box[1], a.y - grow, b.y - grow});
      box[2] = std::max({box[2], a.x + grow, b.x + grow});
      box[3] = std::max({box[3], a.y + grow, b.y + grow});
    }
    sources.loops.push_back(&p);
    sources.boxes.insert(sources.boxes.end(), box, box + 4);
  }
  return sources;
}

std::string nearestSourceLayer(const SourceLoops& sources, const Polyline& loop) {
  if (sources.loops.empty() || loop.vertices.empty()) return "";
  const double x = loop.vertices[0].x, y = loop.vertices[0].y;
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t i = 0; i < sources.loops.size(); ++i) {
    const double* box = &sources.boxes[4 * i];
    const double gx = std::max({box[0] - x, 0.0, x - box[2]});
    const double gy = std::max({box[1] - y, 0.0, y - box[3]});
    order.emplace_back(std::hypot(gx, gy), i);
  }
  std::sort(order.begin(), order.end());
  double best = std::numeric_limits<double>::infinity();
  std::size_t bestLoop = order[0].second;
  for (const auto& [bound, i] : order) {
    if (bound > best) break;
    const double d = loopDistance(x, y, sources.loops[i]->polyline);
    if (d < best) {
      best = d;
      bestLoop = i;
    }
  }
  return sources.loops[bestLoop]->layer;
}

}  // namespace polyarc
