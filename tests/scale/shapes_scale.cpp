// The scale corpus shapes (see shapes_scale.h). Vertices are placed in polar
// coordinates, and arcs that follow a circle about the origin take the bulge
// tan(dphi / 4) of their angular span dphi.
#include "shapes_scale.h"

#include <cmath>

#include "scale_random.h"

namespace polyarc::scale {
namespace {

constexpr double pi = 3.14159265358979323846;

BulgeVertex polar(double radius, double angle, double bulge) {
  return BulgeVertex{radius * std::cos(angle), radius * std::sin(angle), bulge};
}

}  // namespace

double gearPitch(int n) { return 2.0 * pi * 100.0 / (n / 8); }

Polyline gear(int n) {
  const int teeth = n / 8;
  const double alpha = 2.0 * pi / teeth;
  const double p = gearPitch(n);
  const double root = 100.0 - 0.3 * p;
  const double tip = 100.0 + 0.3 * p;
  const double h = tip - root;
  const double fillet = 0.3;
  Polyline g;
  g.closed = true;
  g.vertices.reserve(static_cast<std::size_t>(teeth) * 8);
  for (int k = 0; k < teeth; ++k) {
    const double a = k * alpha;
    const double rootSpan = (1.0 - 0.62) * alpha;
    const double rootBulge = k % 2 == 0 ? std::tan(rootSpan / 4.0) : 0.0;
    // Going counter-clockwise: up a flank is a right turn (a concave fillet),
    // onto the tip a left turn (a convex one), and the reverse going down.
    g.vertices.push_back(polar(root, a, -fillet));
    g.vertices.push_back(polar(root + 0.1 * h, a + 0.05 * alpha, 0.0));
    g.vertices.push_back(polar(tip - 0.1 * h, a + 0.12 * alpha, fillet));
    g.vertices.push_back(polar(tip, a + 0.17 * alpha, std::tan(0.28 * alpha / 4.0)));
    g.vertices.push_back(polar(tip, a + 0.45 * alpha, fillet));
    g.vertices.push_back(polar(tip - 0.1 * h, a + 0.50 * alpha, 0.0));
    g.vertices.push_back(polar(root + 0.1 * h, a + 0.57 * alpha, -fillet));
    g.vertices.push_back(polar(root, a + 0.62 * alpha, rootBulge));
  }
  return g;
}

double starSpacing(int n) { return 2.0 * pi * 75.0 / n; }

Polyline jitteredStar(int n, std::uint64_t seed) {
  SplitMix64 rng{seed};
  const double s = starSpacing(n);
  Polyline p;
  p.closed = true;
  p.vertices.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) p.vertices.push_back(polar(75.0 + rng.uniform(-s, s), 2.0 * pi * i / n, 0.0));
  return p;
}

double spiralSegmentLength(int n) {
  // The spiral r = 20 + 80 phi / (8 pi) over 4 turns is about 8 pi * 60 long.
  return 8.0 * pi * 60.0 / (n - 1);
}

Polyline arcSpiral(int n, std::uint64_t seed) {
  SplitMix64 rng{seed};
  const double turns = 4.0;
  const double total = 2.0 * pi * turns;
  Polyline p;
  p.closed = false;
  p.vertices.reserve(static_cast<std::size_t>(n));
  const double dphi = total / (n - 1);
  for (int i = 0; i < n; ++i) {
    const double phi = dphi * i;
    const double bulge = (i + 1 < n && rng.chance(0.7)) ? std::tan(dphi / 4.0) : 0.0;
    p.vertices.push_back(polar(20.0 + 80.0 * phi / total, phi, bulge));
  }
  return p;
}

Polyline arcCircle(int n, double cx, double cy, double phase) {
  const double step = 2.0 * pi / n;
  Polyline p;
  p.closed = true;
  p.vertices.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    BulgeVertex v = polar(100.0, phase + step * i, std::tan(step / 4.0));
    v.x += cx;
    v.y += cy;
    p.vertices.push_back(v);
  }
  return p;
}

Polyline comb(int n) {
  const int teeth = (n - 4) / 4;
  const double pitch = 200.0 / teeth;
  const double width = 0.5 * pitch;
  Polyline p;
  p.closed = true;
  p.vertices.reserve(static_cast<std::size_t>(n));
  p.vertices.push_back({-100.0, -100.0, 0.0});
  p.vertices.push_back({100.0, -100.0, 0.0});
  p.vertices.push_back({100.0, -90.0, 0.0});
  // Teeth from right to left along the top of the spine; the tip runs from
  // the right edge to the left one, a counter-clockwise half circle.
  for (int k = teeth - 1; k >= 0; --k) {
    const double left = -100.0 + pitch * k + 0.25 * pitch;
    const double right = left + width;
    p.vertices.push_back({right, -90.0, 0.0});
    p.vertices.push_back({right, 100.0, 1.0});
    p.vertices.push_back({left, 100.0, 0.0});
    p.vertices.push_back({left, -90.0, 0.0});
  }
  p.vertices.push_back({-100.0, -90.0, 0.0});
  // Turned a quarter clockwise, exactly, so that the teeth run along x.
  for (BulgeVertex& v : p.vertices) v = BulgeVertex{v.y, -v.x, v.bulge};
  return p;
}

Polyline turned(const Polyline& p, double angle, double dx, double dy) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  Polyline out = p;
  for (BulgeVertex& v : out.vertices) {
    const double x = v.x;
    const double y = v.y;
    v.x = c * x - s * y + dx;
    v.y = s * x + c * y + dy;
  }
  return out;
}

Polyline scaled(const Polyline& p, double k) {
  Polyline out = p;
  for (BulgeVertex& v : out.vertices) {
    v.x *= k;
    v.y *= k;
  }
  return out;
}

}  // namespace polyarc::scale
