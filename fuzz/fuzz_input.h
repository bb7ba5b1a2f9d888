// Decoding of fuzzer bytes into the arguments of one library call. The
// decoding leans towards what breaks geometry code: NaN, infinities, 1e300
// and denormals; repeated, collinear and nearly coincident vertices; bulges
// near 0, near +-1 and huge; tolerances <= 0; counts of 0, 1 and 2. Bytes past
// the end of the input read as 0, so every input decodes to some call.
//
// Byte layout (each "selector" byte picks a kind, the bytes after it fill it):
//   double:  selector, then 0, 1 or 8 bytes (see takeDouble)
//   vertex:  kind selector, coordinates by kind, bulge selector + bulge
//   polyline: source byte; below kFirstFamilyByte a hand-made list (count
//             selector, closing byte, passing byte, then the vertices),
//             otherwise a generated family (see shape_families.h) and the
//             passing byte
// fuzz/make_corpus.py writes seed inputs in this layout.
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "shape_families.h"

namespace polyarc {

struct FuzzBytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
};

inline std::uint8_t takeByte(FuzzBytes& in) { return in.pos < in.size ? in.data[in.pos++] : 0; }

inline std::int32_t takeInt32(FuzzBytes& in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(takeByte(in)) << (8 * i);
  std::int32_t value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Eight little-endian bytes as an IEEE double: any bit pattern, NaN payloads
// and signalling NaNs included.
inline double takeRawDouble(FuzzBytes& in) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(takeByte(in)) << (8 * i);
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Values that sit on the edges of double arithmetic or of the default
// tolerances.
inline double specialDouble(std::uint8_t index) {
  static const double table[] = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      0.5,
      2.0,
      10.0,
      -10.0,
      1e-8,
      1e-5,
      1e-4,
      1e-12,
      1e300,
      -1e300,
      1e-300,
      std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(),
      DBL_MIN,
      DBL_MAX,
      -DBL_MAX,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      1e8,
      1e15,
      4503599627370496.0,  // 2^52: no fractional part left
      0.1,
      1.0 / 3.0,
      9.999999e-6,   // just inside the default point tolerance
      1.0000001e-5,  // just outside it
      1e154,         // squares to about 1e308
  };
  return table[index % (sizeof table / sizeof table[0])];
}

// Steps that land just inside or just outside the default tolerances.
inline double tinyStep(std::uint8_t index) {
  static const double table[] = {1e-15, 1e-12, 1e-9, 5e-9, 2e-8, 1e-6, 5e-6, 2e-5, 5e-5, 2e-4, 1e-3, 0.0};
  return table[index % (sizeof table / sizeof table[0])];
}

// A double: mostly a small grid value (exact, so vertices coincide and line
// up), sometimes a special value, a value next to `near`, or raw bits.
inline double takeDouble(FuzzBytes& in, double near = 0.0) {
  const std::uint8_t selector = takeByte(in);
  if (selector < 120) return static_cast<double>(static_cast<std::int8_t>(takeByte(in))) / 4.0;
  if (selector < 160) {
    const double step = tinyStep(takeByte(in));
    return (selector & 1) != 0 ? near + step : near - step;
  }
  if (selector < 216) return specialDouble(takeByte(in));
  if (selector < 232) {
    // A grid value scaled up: large but finite coordinates.
    const double base = static_cast<double>(static_cast<std::int8_t>(takeByte(in)));
    return base * std::pow(10.0, static_cast<double>(takeByte(in) % 16));
  }
  return takeRawDouble(in);
}

// A bulge: mostly 0, else small arcs, near-straight bulges around the point
// tolerance, half circles and near half circles, huge values and raw bits.
inline double takeBulge(FuzzBytes& in) {
  const std::uint8_t selector = takeByte(in);
  const std::uint8_t kind = selector % 16;
  const double sign = (selector & 16) != 0 ? -1.0 : 1.0;
  if (kind < 7) return 0.0;
  if (kind < 10) return static_cast<double>(static_cast<std::int8_t>(takeByte(in))) / 64.0;
  if (kind == 10) return sign;
  if (kind == 11) return sign * (1.0 + ((selector & 32) != 0 ? 1.0 : -1.0) * tinyStep(takeByte(in)));
  if (kind == 12) return sign * tinyStep(takeByte(in)) * 10.0;
  if (kind == 13) {
    static const double huge[] = {1e3, 1e8, 1e16, 1e300, DBL_MAX};
    return sign * huge[takeByte(in) % 5];
  }
  if (kind == 14) return specialDouble(takeByte(in));
  return takeRawDouble(in);
}

// A tolerance: mostly positive and sensible, often <= 0, NaN or extreme.
inline double takeTolerance(FuzzBytes& in, bool mostlyPositive) {
  const std::uint8_t selector = takeByte(in);
  static const double sensible[] = {1e-6, 1e-4, 1e-8, 1e-5, 1e-3, 1e-2, 0.1, 1.0};
  static const double edge[] = {0.0,
                                -0.0,
                                -1.0,
                                -1e-6,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::denorm_min(),
                                1e-300,
                                1e300,
                                DBL_MAX,
                                100.0};
  const std::uint8_t positiveShare = mostlyPositive ? 200 : 140;
  if (selector < positiveShare) return sensible[selector % 8];
  if (selector < 250) return edge[selector % 12];
  return takeRawDouble(in);
}

// Largest hand-made vertex count: a few thousand vertices are reachable.
inline constexpr int kMostHandMadeVertices = 4096;

// The vertex count of one polyline: mostly small (0, 1, 2 and a few more),
// sometimes up to kMostHandMadeVertices from two more bytes.
inline int takeVertexCount(FuzzBytes& in) {
  const std::uint8_t selector = takeByte(in);
  if (selector < 64) return selector % 4;
  if (selector < 160) return 3 + selector % 8;
  if (selector < 248) return selector % 48;
  const int lo = takeByte(in);
  const int hi = takeByte(in);
  return 48 + (lo | (hi << 8)) % (kMostHandMadeVertices - 47);
}

// How the last vertex relates to the first (decides closure).
enum class Closing : std::uint8_t { Free, SameAsFirst, NearFirst };

inline Closing takeClosing(FuzzBytes& in, bool mostlyClosed) {
  const std::uint8_t selector = takeByte(in);
  const std::uint8_t closedShare = mostlyClosed ? 208 : 112;
  if (selector < closedShare) return Closing::SameAsFirst;
  if (selector < closedShare + 24) return Closing::NearFirst;
  return Closing::Free;
}

// Decodes count vertices (x, y, bulge each) into out.
inline void takeVertices(FuzzBytes& in, int count, Closing closing, std::vector<double>& out) {
  out.clear();
  for (int i = 0; i < count; ++i) {
    const std::size_t n = out.size() / 3;
    const double px = n > 0 ? out[3 * (n - 1)] : 0.0;
    const double py = n > 0 ? out[3 * (n - 1) + 1] : 0.0;
    const double qx = n > 1 ? out[3 * (n - 2)] : 0.0;
    const double qy = n > 1 ? out[3 * (n - 2) + 1] : 0.0;
    const double fx = n > 0 ? out[0] : 0.0;
    const double fy = n > 0 ? out[1] : 0.0;
    double x = 0.0;
    double y = 0.0;
    const bool last = i == count - 1 && count >= 2;
    if (last && closing == Closing::SameAsFirst) {
      x = fx;
      y = fy;
    } else if (last && closing == Closing::NearFirst) {
      x = fx + tinyStep(takeByte(in));
      y = fy - tinyStep(takeByte(in));
    } else {
      const std::uint8_t kind = takeByte(in) % 16;
      if (kind < 6) {
        x = static_cast<double>(static_cast<std::int8_t>(takeByte(in))) / 4.0;
        y = static_cast<double>(static_cast<std::int8_t>(takeByte(in))) / 4.0;
      } else if (kind == 6) {
        x = px;  // repeated vertex
        y = py;
      } else if (kind == 7) {
        x = takeDouble(in, px);  // nearly coincident with the previous one
        y = takeDouble(in, py);
      } else if (kind == 8) {
        // Collinear with the previous two.
        static const double factors[] = {1.0, 0.5, -1.0, 2.0, -0.5, 1e-9};
        const double t = factors[takeByte(in) % 6];
        x = px + t * (px - qx);
        y = py + t * (py - qy);
      } else if (kind == 9) {
        x = fx;  // revisits the first vertex
        y = fy;
      } else if (kind == 10) {
        x = fx + tinyStep(takeByte(in));
        y = fy + tinyStep(takeByte(in));
      } else if (kind < 13) {
        x = takeDouble(in, px);
        y = takeDouble(in, py);
      } else if (kind == 13) {
        x = specialDouble(takeByte(in));
        y = specialDouble(takeByte(in));
      } else {
        x = takeRawDouble(in);
        y = takeRawDouble(in);
      }
    }
    out.push_back(x);
    out.push_back(y);
    out.push_back(takeBulge(in));
  }
}

// One decoded input polyline as the host passes it: the array, the count
// handed over (usually the real one, sometimes fewer or negative) and whether
// the array pointer is passed at all.
struct FuzzPolyline {
  std::vector<double> coordinates;
  int passedCount = 0;
  bool nullArray = false;
  std::string family;  // the generated family and its parameters, if any
};

// Prints the vertices as C initialisers, ready to paste into a regression row.
inline void printVertices(const FuzzPolyline& p) {
  if (!p.family.empty()) std::printf("  // generated: %s\n", p.family.c_str());
  for (std::size_t i = 0; i + 2 < p.coordinates.size(); i += 3) {
    std::printf("  {%.17g, %.17g, %.17g},\n", p.coordinates[i], p.coordinates[i + 1], p.coordinates[i + 2]);
  }
}

// Source bytes from here on pick a generated family instead of a hand-made
// vertex list.
inline constexpr std::uint8_t kFirstFamilyByte = 176;

// Prints a result list from the C exports, one polyline after another.
inline void printResultList(const char* name, int polylineCount, const int* counts, const double* coordinates) {
  std::size_t k = 0;
  for (int i = 0; i < polylineCount; ++i) {
    std::printf("  %s %d: %d written vertices\n", name, i, counts[i]);
    for (int j = 0; j < counts[i]; ++j, ++k) {
      std::printf("    {%.17g, %.17g, %.17g},\n", coordinates[3 * k], coordinates[3 * k + 1], coordinates[3 * k + 2]);
    }
  }
}

inline FuzzPolyline takePolyline(FuzzBytes& in, bool mostlyClosed) {
  FuzzPolyline p;
  const std::uint8_t source = takeByte(in);
  int count = 0;
  std::uint8_t passing = 0;
  if (source < kFirstFamilyByte) {
    count = takeVertexCount(in);
    const Closing closing = takeClosing(in, mostlyClosed);
    passing = takeByte(in);
    takeVertices(in, count, closing, p.coordinates);
  } else {
    FamilyShape shape =
        takeFamilyShape(static_cast<std::uint8_t>(source - kFirstFamilyByte), [&in]() { return takeByte(in); });
    p.coordinates = std::move(shape.coordinates);
    p.family = shape.description;
    count = static_cast<int>(p.coordinates.size() / 3);
    passing = takeByte(in);
  }
  p.passedCount = count;
  if (passing >= 248) p.passedCount = passing == 255 ? -1 : (passing == 254 ? std::numeric_limits<int>::min() : 0);
  if (passing == 247) p.nullArray = true;
  if (passing == 246 && count > 0) p.passedCount = count - 1;
  return p;
}

// The extent of the first n vertices of the coordinate triples c (NaN
// coordinates widen nothing): min x, min y, max x, max y.
inline std::array<double, 4> extentOf(const std::vector<double>& c, std::size_t n) {
  std::array<double, 4> e = {c[0], c[1], c[0], c[1]};
  for (std::size_t i = 0; i < n; ++i) {
    e[0] = std::fmin(e[0], c[3 * i]);
    e[1] = std::fmin(e[1], c[3 * i + 1]);
    e[2] = std::fmax(e[2], c[3 * i]);
    e[3] = std::fmax(e[3], c[3 * i + 1]);
  }
  return e;
}

// A second polyline made from the first, for the cases where two boundaries
// share vertices, edges or whole loops: moved by a grid step, reversed,
// started at another vertex, scaled, nudged vertex by vertex, a thin strip
// across the first one's extent (a comb against a strip), or turned a little
// about the middle of its extent. kind picks the transformation (0..6).
inline FuzzPolyline derivePolyline(FuzzBytes& in, const FuzzPolyline& from, std::uint8_t kind) {
  FuzzPolyline p = from;
  std::vector<double>& c = p.coordinates;
  const std::size_t n = c.size() / 3;
  if (n == 0) return p;
  const bool repeatsFirst = n >= 2 && c[0] == c[3 * (n - 1)] && c[1] == c[3 * (n - 1) + 1];
  switch (kind % 7) {
    case 0: {
      const double dx = static_cast<double>(static_cast<std::int8_t>(takeByte(in))) / 8.0;
      const double dy = static_cast<double>(static_cast<std::int8_t>(takeByte(in))) / 8.0;
      for (std::size_t i = 0; i < n; ++i) {
        c[3 * i] += dx;
        c[3 * i + 1] += dy;
      }
      break;
    }
    case 1: {
      // Reversed: the segment from vertex i to i + 1 becomes the one from
      // i + 1 to i, with the opposite bulge.
      std::vector<double> r;
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = n - 1 - k;
        r.push_back(c[3 * i]);
        r.push_back(c[3 * i + 1]);
        r.push_back(i > 0 ? -c[3 * (i - 1) + 2] : 0.0);
      }
      c = r;
      break;
    }
    case 2: {
      // Started at another vertex; a repeated closing vertex stays repeated.
      const std::size_t m = repeatsFirst ? n - 1 : n;
      const std::size_t shift = takeByte(in) % m;
      std::vector<double> r;
      for (std::size_t k = 0; k < m; ++k) {
        const std::size_t i = (k + shift) % m;
        r.insert(r.end(), c.begin() + static_cast<std::ptrdiff_t>(3 * i),
                 c.begin() + static_cast<std::ptrdiff_t>(3 * i + 3));
      }
      if (repeatsFirst) {
        r.push_back(r[0]);
        r.push_back(r[1]);
        r.push_back(0.0);
      }
      c = r;
      break;
    }
    case 3: {
      const double scale = static_cast<double>(static_cast<std::int8_t>(takeByte(in))) / 16.0;
      for (std::size_t i = 0; i < n; ++i) {
        c[3 * i] *= scale;
        c[3 * i + 1] *= scale;
      }
      break;
    }
    case 5: {
      // A strip from beyond the left end to beyond the right end, at a
      // height and of a thickness picked as shares of the extent.
      const auto [x0, y0, x1, y1] = extentOf(c, n);
      const double w = x1 - x0;
      const double h = y1 - y0;
      const double bottom = y0 + h * familyRatio(takeByte(in));
      const double top = bottom + h * 0.2 * familyRatio(takeByte(in));
      const double margin = 0.05 * w + 1.0;
      c = {x0 - margin, bottom,      0.0, x1 + margin, bottom,      0.0,    x1 + margin, top,
           0.0,         x0 - margin, top, 0.0,         x0 - margin, bottom, 0.0};
      break;
    }
    case 6: {
      const auto [x0, y0, x1, y1] = extentOf(c, n);
      static const double angles[] = {1e-9, 1e-6, 1e-3, 0.01, 0.1, 0.5, 1.0, 3.14159265358979323846 / 4.0};
      const double a = angles[takeByte(in) % 8];
      const double cx = 0.5 * (x0 + x1);
      const double cy = 0.5 * (y0 + y1);
      for (std::size_t i = 0; i < n; ++i) {
        const double x = c[3 * i] - cx;
        const double y = c[3 * i + 1] - cy;
        c[3 * i] = cx + x * std::cos(a) - y * std::sin(a);
        c[3 * i + 1] = cy + x * std::sin(a) + y * std::cos(a);
      }
      break;
    }
    default: {
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t nudge = takeByte(in);
        c[3 * i] += (nudge & 1) != 0 ? tinyStep(nudge >> 1) : 0.0;
        c[3 * i + 1] -= (nudge & 2) != 0 ? tinyStep(nudge >> 2) : 0.0;
      }
      break;
    }
  }
  if (!from.family.empty()) p.family = "made from A's " + from.family + ", change " + std::to_string(kind % 7);
  // The strip has its own vertex count; a count passed as decoded follows it.
  if (from.passedCount == static_cast<int>(n)) p.passedCount = static_cast<int>(c.size() / 3);
  return p;
}

// The size cap of a short run: with POLYARC_FUZZ_MOST_VERTICES set, the
// targets pass over inputs with more vertices (read once at start-up, so an
// input that ran under a cap reproduces without it).
inline std::size_t mostVerticesFromEnvironment() {
  const char* text = std::getenv("POLYARC_FUZZ_MOST_VERTICES");
  if (text == nullptr) return 0;
  const long value = std::strtol(text, nullptr, 10);
  return value > 0 ? static_cast<std::size_t>(value) : 0;
}

inline bool overVertexCap(const FuzzPolyline& p, std::size_t most) {
  return most > 0 && p.coordinates.size() / 3 > most;
}

inline const double* arrayOf(const FuzzPolyline& p) {
  if (p.nullArray) return nullptr;
  // An empty vector may have no storage; the host then passes some pointer
  // that must never be read.
  return p.coordinates.empty() ? nullptr : p.coordinates.data();
}

}  // namespace polyarc
