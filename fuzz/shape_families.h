// Generated shape families for the fuzz decoder: drawings of up to a few
// thousand vertices that are known to be costly or delicate (many thin petals
// returning to one point, toothed outlines, combs, wavy paths with a stray far
// vertex, nested semicircles, hatch zig-zags, paths running back and forth
// along one line, smooth blobs of arcs). A family is picked by one byte and
// filled from the bytes after it: size, proportions, a seed for the jitter,
// the turning sense, a scale and a shift. Every byte string decodes to one
// shape (bytes past the end read as 0), the same one every time.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace polyarc {

inline constexpr double kFamilyPi = 3.14159265358979323846;

// splitmix64: a small, fully specified generator, so that a seed from the
// input gives the same jitter on every platform.
struct FamilyRandom {
  std::uint64_t state = 0;

  std::uint64_t next() {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // Uniform in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  // Uniform in [-1, 1).
  double symmetric() { return 2.0 * unit() - 1.0; }
};

// The shape under construction in the caller's array format (x, y, bulge).
struct FamilyShape {
  std::vector<double> coordinates;
  const char* name = nullptr;  // the family and its parameters, for printing
  char description[96] = {};

  void add(double x, double y, double bulge = 0.0) {
    coordinates.push_back(x);
    coordinates.push_back(y);
    coordinates.push_back(bulge);
  }
  std::size_t vertexCount() const { return coordinates.size() / 3; }
  // Repeats the first vertex, which closes the polyline under any positive
  // tolerance.
  void close() {
    if (coordinates.size() >= 3) add(coordinates[0], coordinates[1], 0.0);
  }
};

enum class Family : std::uint8_t {
  Flower,
  Gear,
  Comb,
  WavyWithStray,
  NestedSemicircles,
  Hatch,
  BackAndForth,
  Blob,
};
inline constexpr int kFamilyCount = 8;

// Parameters every family reads, in this order after the family byte.
struct FamilyParameters {
  int size = 0;         // number of repeated features (petals, teeth, lines, ...)
  double ratio = 0.5;   // a proportion in (0, 1): petal width, tooth depth, ...
  double second = 0.5;  // another proportion in (0, 1)
  std::uint64_t seed = 0;
  bool closed = true;     // for the families that come open or closed
  bool reversed = false;  // the other turning sense
  double scale = 1.0;
  double shift = 0.0;  // added to both coordinates
};

// Proportion from one byte, never 0 or 1.
inline double familyRatio(std::uint8_t b) { return (static_cast<double>(b) + 1.0) / 258.0; }

// Reverses a polyline in array format: the segment from vertex i to i + 1
// becomes the one from i + 1 to i, with the opposite bulge.
inline void reverseFamilyShape(FamilyShape& s) {
  const std::vector<double>& c = s.coordinates;
  const std::size_t n = c.size() / 3;
  std::vector<double> r;
  r.reserve(c.size());
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = n - 1 - k;
    r.push_back(c[3 * i]);
    r.push_back(c[3 * i + 1]);
    r.push_back(i > 0 ? -c[3 * (i - 1) + 2] : 0.0);
  }
  s.coordinates = r;
}

// n thin petals, each from the centre out to an arc tip and back to (nearly)
// the centre.
inline void buildFlower(const FamilyParameters& p, FamilyRandom& random, FamilyShape& s) {
  const int n = 1 + p.size % 1365;
  const double halfWidth = 0.9 * kFamilyPi * p.ratio / n;
  const double tipBulge = p.second < 0.5 ? 0.0 : (p.second - 0.5) * 0.8;
  // The petals return to the centre exactly, or within a jitter well under
  // the default tolerances, or just around them.
  static const double jitters[] = {0.0, 0.0, 1e-9, 1e-6, 2e-5, 1e-3};
  const double jitter = jitters[random.next() % 6];
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * kFamilyPi * i / n;
    s.add(jitter * random.symmetric(), jitter * random.symmetric());
    s.add(10.0 * std::cos(a - halfWidth), 10.0 * std::sin(a - halfWidth), tipBulge);
    s.add(10.0 * std::cos(a + halfWidth), 10.0 * std::sin(a + halfWidth));
  }
  s.close();
}

// A toothed outline of n teeth between two radii; the tips are arcs when the
// second proportion asks for it, and the tooth heights jitter a little.
inline void buildGear(const FamilyParameters& p, FamilyRandom& random, FamilyShape& s) {
  const int n = 3 + p.size % 2000;
  const double inner = 10.0 * (0.3 + 0.65 * p.ratio);
  const double tipBulge = p.second < 0.5 ? 0.0 : (p.second - 0.5) * 0.6;
  const double jitter = (random.next() % 2 == 0) ? 0.0 : 0.02;
  for (int i = 0; i < n; ++i) {
    const double a0 = 2.0 * kFamilyPi * i / n;
    const double a1 = 2.0 * kFamilyPi * (i + 0.5) / n;
    const double outer = 10.0 * (1.0 + jitter * random.symmetric());
    s.add(outer * std::cos(a0), outer * std::sin(a0), tipBulge);
    s.add(outer * std::cos(a0 + 0.25 * (a1 - a0)), outer * std::sin(a0 + 0.25 * (a1 - a0)));
    s.add(inner * std::cos(a1), inner * std::sin(a1));
  }
  s.close();
}

// A comb: a bar along the bottom with n long teeth standing on it.
inline void buildComb(const FamilyParameters& p, FamilyRandom&, FamilyShape& s) {
  const int n = 1 + p.size % 1000;
  const double pitch = 1.0;
  const double tooth = pitch * (0.05 + 0.9 * p.ratio);
  const double bar = 1.0;
  const double height = 5.0 + 95.0 * p.second;
  const double width = (n - 1) * pitch + tooth;
  s.add(0.0, 0.0);
  s.add(width, 0.0);
  for (int i = n - 1; i >= 0; --i) {
    const double x0 = i * pitch;
    const double x1 = x0 + tooth;
    if (i != n - 1) s.add(x1, bar);
    s.add(x1, bar + height);
    s.add(x0, bar + height);
    if (i != 0) s.add(x0, bar);
  }
  s.close();
}

// A thin wave of n vertices with one vertex far away; closed, it is a thin
// band whose upper edge holds the stray vertex.
inline void buildWavyWithStray(const FamilyParameters& p, FamilyRandom& random, FamilyShape& s) {
  const int n = 4 + p.size % 3000;
  const double amplitude = 0.05 + 2.0 * p.ratio;
  const double step = 0.1;
  const double strayDistance = std::pow(10.0, 3.0 + static_cast<double>(random.next() % 10));
  const int strayAt = static_cast<int>(random.next() % static_cast<std::uint64_t>(n));
  const int half = p.closed ? n / 2 : n;
  for (int i = 0; i < half; ++i) {
    if (i == strayAt) s.add(i * step, strayDistance);
    s.add(i * step, amplitude * std::sin(0.7 * i));
  }
  if (p.closed) {
    const double thickness = 0.01 + 0.5 * p.second;
    for (int i = half - 1; i >= 0; --i) s.add(i * step, amplitude * std::sin(0.7 * i) - thickness);
    s.close();
  }
}

// n concentric half circles joined at alternate ends into one meander; closed,
// a path below the axis brings it back to its start.
inline void buildNestedSemicircles(const FamilyParameters& p, FamilyRandom&, FamilyShape& s) {
  const int n = 1 + p.size % 2000;
  const double gap = 0.05 + p.ratio;
  const double first = gap * (1.0 + 4.0 * p.second);
  for (int i = 0; i < n; ++i) {
    const double r = first + i * gap;
    const double side = i % 2 == 0 ? 1.0 : -1.0;
    // From (side r, 0) over the top to (-side r, 0), then along the axis
    // out to the next radius.
    s.add(side * r, 0.0, side);
    s.add(-side * r, 0.0);
  }
  const double endSide = (n - 1) % 2 == 0 ? -1.0 : 1.0;
  const double last = first + (n - 1) * gap;
  if (p.closed) {
    const double below = -gap;
    s.add(endSide * last, below);
    s.add(first, below);
    s.close();
  }
}

// A zig-zag of n parallel hatch lines at 45 degrees across a square, joined
// at alternate ends.
inline void buildHatch(const FamilyParameters& p, FamilyRandom&, FamilyShape& s) {
  const int n = 1 + p.size % 4000;
  const double side = 10.0 + 90.0 * p.ratio;
  const double spacing = 2.0 * side / (n + 1);
  for (int i = 0; i < n; ++i) {
    const double c = (i + 1) * spacing;
    double x0 = c;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = c;
    if (c > side) {
      x0 = side;
      y0 = c - side;
      x1 = c - side;
      y1 = side;
    }
    if (i % 2 == 0) {
      s.add(x0, y0);
      s.add(x1, y1);
    } else {
      s.add(x1, y1);
      s.add(x0, y0);
    }
  }
}

// n vertices going back and forth along one line, each turn a little short
// of the last one, or all on the same two ends.
inline void buildBackAndForth(const FamilyParameters& p, FamilyRandom& random, FamilyShape& s) {
  const int n = 3 + p.size % 3000;
  const double length = 1.0 + 20.0 * p.ratio;
  const double shrink = p.second < 0.3 ? 0.0 : length * 0.4 / n;
  const double wobble = (random.next() % 3 == 0) ? 1e-7 : 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = i % 2 == 0 ? i * shrink : length - i * shrink;
    s.add(x, wobble * random.symmetric());
  }
  if (p.closed) s.close();
}

// A star-shaped blob of n arcs around the origin, its radius a sum of a few
// waves, each edge bulging a little.
inline void buildBlob(const FamilyParameters& p, FamilyRandom& random, FamilyShape& s) {
  const int n = 3 + p.size % 3000;
  double amplitude[4];
  double phase[4];
  for (int k = 0; k < 4; ++k) {
    amplitude[k] = 0.15 * p.ratio * random.unit();
    phase[k] = 2.0 * kFamilyPi * random.unit();
  }
  const double bulgeSize = 0.3 * p.second;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * kFamilyPi * i / n;
    double r = 10.0;
    for (int k = 0; k < 4; ++k) r += 10.0 * amplitude[k] * std::sin((k + 2) * a + phase[k]);
    s.add(r * std::cos(a), r * std::sin(a), bulgeSize * random.symmetric());
  }
  s.close();
}

// The scales a family may be drawn at: mostly as built, else from a
// thousandth to a million times larger.
inline double familyScale(std::uint8_t b) {
  static const double scales[] = {1.0, 1.0, 1.0, 1.0, 1e-3, 0.1, 10.0, 1e3, 1e6, 0.37};
  return scales[b % 10];
}

inline double familyShift(std::uint8_t b) {
  static const double shifts[] = {0.0, 0.0, 0.0, 3.25, -1e3, 1e5};
  return shifts[b % 6];
}

// Decodes the family's parameters from next() (one byte per call) and builds
// the shape.
template <class NextByte>
FamilyShape takeFamilyShape(std::uint8_t familyByte, NextByte next) {
  FamilyParameters p;
  // Sizes come in four ranges, picked by the low bits of the second byte:
  // up to 31, up to 255, up to 1023, or any 16-bit value (each family caps
  // it at a few thousand vertices). Small shapes keep most runs quick.
  const int lo = next();
  const int hi = next();
  static const int ranges[] = {32, 256, 1024, 65536};
  p.size = (lo | (hi << 8)) % ranges[hi % 4];
  p.ratio = familyRatio(next());
  p.second = familyRatio(next());
  for (int i = 0; i < 4; ++i) p.seed |= static_cast<std::uint64_t>(next()) << (8 * i);
  const std::uint8_t flags = next();
  p.closed = (flags & 1) == 0;
  p.reversed = (flags & 2) != 0;
  p.scale = familyScale(next());
  p.shift = familyShift(next());

  FamilyRandom random{p.seed};
  FamilyShape s;
  static const char* const names[] = {
      "flower", "gear", "comb", "wavy with a stray vertex", "nested semicircles", "hatch", "back and forth", "blob"};
  s.name = names[familyByte % kFamilyCount];
  std::snprintf(s.description, sizeof s.description, "%s, size byte pair %d, ratio %.4g, second %.4g, seed %llu, %s%s",
                s.name, p.size, p.ratio, p.second, static_cast<unsigned long long>(p.seed),
                p.closed ? "closed" : "open", p.reversed ? ", reversed" : "");
  switch (static_cast<Family>(familyByte % kFamilyCount)) {
    case Family::Flower:
      buildFlower(p, random, s);
      break;
    case Family::Gear:
      buildGear(p, random, s);
      break;
    case Family::Comb:
      buildComb(p, random, s);
      break;
    case Family::WavyWithStray:
      buildWavyWithStray(p, random, s);
      break;
    case Family::NestedSemicircles:
      buildNestedSemicircles(p, random, s);
      break;
    case Family::Hatch:
      buildHatch(p, random, s);
      break;
    case Family::BackAndForth:
      buildBackAndForth(p, random, s);
      break;
    default:
      buildBlob(p, random, s);
      break;
  }
  if (p.reversed) reverseFamilyShape(s);
  for (std::size_t i = 0; i < s.coordinates.size(); i += 3) {
    s.coordinates[i] = s.coordinates[i] * p.scale + p.shift;
    s.coordinates[i + 1] = s.coordinates[i + 1] * p.scale + p.shift;
  }
  return s;
}

}  // namespace polyarc
