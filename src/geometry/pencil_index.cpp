// Finding the pencil of a polyline's straight segments and the angle ranges
// its queries walk.
#include "geometry/pencil_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/memory_budget.h"

namespace polyarc {

double angleBetween(double a, double b) {
  double d = std::fabs(a - b);
  if (d > kPi) d = 2.0 * kPi - d;
  return d;
}

AngleRun anglesWithin(const std::vector<double>& angles, double lo, double hi) {
  const std::size_t size = angles.size();
  const auto at = [&](double x) {
    return static_cast<std::size_t>(std::lower_bound(angles.begin(), angles.end(), x) - angles.begin());
  };
  const auto past = [&](double x) {
    return static_cast<std::size_t>(std::upper_bound(angles.begin(), angles.end(), x) - angles.begin());
  };
  if (!(lo <= hi)) {
    if (!(hi < lo)) return AngleRun{0, size};  // NaN: every entry
    const std::size_t first = at(lo);
    return AngleRun{first, size - first + past(hi)};
  }
  const std::size_t first = at(lo);
  const std::size_t last = past(hi);
  return AngleRun{first, last > first ? last - first : 0};
}

double subtendedHalfAngle(double distance, double reach) {
  if (!(distance > reach)) return kPi;
  // Relative rounding of the angles and of the sine, with room to spare.
  return std::asin(reach / distance) * (1.0 + 1e-9) + 1e-12;
}

namespace {

// The position at which the most vertices lie, told from a sample of them
// and counted over all; count 0 when no position repeats in the sample.
struct Repeated {
  Point2 point;
  std::size_t count = 0;
};

Repeated mostRepeatedVertex(const Polyline& polyline) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  constexpr std::size_t kSamples = 128;
  std::vector<Point2> sample;
  sample.reserve(kSamples);
  // Spread by the golden ratio, so that no period of the drawing's pattern
  // keeps the sample off one kind of vertex.
  for (std::uint64_t k = 0; k < kSamples; ++k) {
    sample.push_back(position(v[static_cast<std::size_t>((k * 0x9E3779B97F4A7C15u >> 11) % n)]));
  }
  std::sort(sample.begin(), sample.end(), [](Point2 a, Point2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  Repeated best;
  std::size_t bestRun = 1;
  for (std::size_t k = 0; k < sample.size();) {
    std::size_t e = k + 1;
    while (e < sample.size() && sample[e].x == sample[k].x && sample[e].y == sample[k].y) ++e;
    if (e - k > bestRun) {
      bestRun = e - k;
      best.point = sample[k];
    }
    k = e;
  }
  if (bestRun < 4) return Repeated{};
  for (const BulgeVertex& x : v) {
    if (x.x == best.point.x && x.y == best.point.y) ++best.count;
  }
  return best;
}

}  // namespace

PencilIndex buildPencilIndex(const Polyline& polyline) {
  PencilIndex out;
  const std::size_t count = segmentCount(polyline);
  if (count < kPencilMinimum) return out;
  const Repeated centre = mostRepeatedVertex(polyline);
  // Each vertex ends two segments: a centre of a pencil holding one segment
  // in kPencilShare is a vertex of about half as many.
  if (2 * centre.count * kPencilShare < count || 2 * centre.count < kPencilMinimum) return out;
  const Point2 c = centre.point;
  const std::vector<BulgeVertex>& v = polyline.vertices;
  double scale = std::max(std::fabs(c.x), std::fabs(c.y));
  for (const BulgeVertex& x : v) scale = std::max({scale, std::fabs(x.x), std::fabs(x.y)});
  if (!std::isfinite(scale)) return out;
  // A member's line passes within this of the centre.
  const double onLine = 1e-10 * std::max(scale, 1.0);
  struct Entry {
    double angle;
    std::uint32_t segment;
  };
  std::vector<Entry> entries;
  std::vector<std::uint8_t> member(count, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    const BulgeVertex& s = v[i];
    const BulgeVertex& e = segmentEnd(polyline, i);
    if (s.bulge != 0.0) continue;
    const Point2 a{s.x - c.x, s.y - c.y};
    const Point2 b{e.x - c.x, e.y - c.y};
    const double length = pointDistance(a, b);
    if (!(length > 0.0) || !std::isfinite(length)) continue;
    if (!(std::fabs(cross(a, b)) <= onLine * length)) continue;
    const bool bFar = vectorLength(b) >= vectorLength(a);
    const Point2 far = bFar ? b : a;
    const Point2 near = bFar ? a : b;
    if (!(vectorLength(far) > 0.0)) continue;
    member[i] = 1;
    entries.push_back(Entry{std::atan2(far.y, far.x), i});
    // A segment through the centre lies on both of its rays.
    if (dot(a, b) < 0.0) entries.push_back(Entry{std::atan2(near.y, near.x), i});
  }
  std::size_t members = 0;
  for (const std::uint8_t m : member) members += m;
  if (members < kPencilMinimum || members * kPencilShare < count) return out;
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.angle < y.angle; });
  chargeMemory(entries.size() * (sizeof(double) * 5 + sizeof(std::uint32_t)) + count);
  out.centre = c;
  // Every point of a member lies within twice its line's distance from the
  // centre of the ray towards its far end (or near end, on the other side).
  out.slack = 2.0 * onLine + 1e-12 * scale;
  out.angle.reserve(entries.size());
  out.segment.reserve(entries.size());
  out.box.reserve(4 * entries.size());
  for (const Entry& x : entries) {
    out.angle.push_back(x.angle);
    out.segment.push_back(x.segment);
    const BoundingBox b = segmentBounds(v[x.segment], segmentEnd(polyline, x.segment));
    out.box.insert(out.box.end(), {b.minX, b.minY, b.maxX, b.maxY});
  }
  std::vector<std::uint32_t> rest;
  rest.reserve(count - members);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (member[i] == 0) rest.push_back(i);
  }
  out.rest = makeSpatialIndex(static_cast<std::uint32_t>(rest.size()));
  for (const std::uint32_t i : rest) {
    const BoundingBox b = segmentBounds(v[i], segmentEnd(polyline, i));
    addBox(out.rest, b.minX, b.minY, b.maxX, b.maxY);
  }
  finishIndex(out.rest);
  // The lowest level holds item numbers: make them segment numbers.
  for (std::uint32_t p = 0; p < out.rest.numItems; ++p) out.rest.indices[p] = rest[out.rest.indices[p]];
  return out;
}

}  // namespace polyarc
