// The tests' one way of calling the C exports: with vectors in, and the
// results taken back as owned values (every array released before the call
// helper returns), plus polylines in the caller's vertex array format.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <polyarc/polyarc.h>
#include <polyarc/polyarc.hpp>

namespace polyarc::test {

// One result list as the C interface hands it out, copied into vectors.
struct ArrayList {
  int polylineCount = 0;
  bool handedOut = false;  // the arrays were non-null
  std::vector<int> counts;
  std::vector<double> coordinates;

  // The written vertices of polyline k, x, y, bulge each (a closed one ends
  // on a copy of its first vertex).
  std::vector<double> polyline(std::size_t k) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < k; ++i) start += 3 * static_cast<std::size_t>(counts[i]);
    const auto first = coordinates.begin() + static_cast<std::ptrdiff_t>(start);
    return std::vector<double>(first, first + 3 * static_cast<std::ptrdiff_t>(counts[k]));
  }

  friend bool operator==(const ArrayList&, const ArrayList&) = default;
};

struct OffsetCallResult {
  int returned = 0;
  ArrayList list;

  friend bool operator==(const OffsetCallResult&, const OffsetCallResult&) = default;
};

struct CombineCallResult {
  ArrayList first;
  ArrayList second;

  friend bool operator==(const CombineCallResult&, const CombineCallResult&) = default;
};

// Copies and releases one pair of output arrays.
inline ArrayList takeArrays(int polylineCount, int*& counts, double*& coordinates) {
  ArrayList list;
  list.polylineCount = polylineCount;
  list.handedOut = counts != nullptr && coordinates != nullptr;
  if (list.handedOut && polylineCount > 0) {
    std::size_t total = 0;
    for (int i = 0; i < polylineCount; ++i) {
      list.counts.push_back(counts[i]);
      total += static_cast<std::size_t>(counts[i] > 0 ? counts[i] : 0);
    }
    list.coordinates.assign(coordinates, coordinates + 3 * total);
  }
  FREE_offset_data(&counts);
  FREE_offset_data(&coordinates);
  return list;
}

inline OffsetCallResult callOffset(int options, double tolerance, double distance,
                                   const std::vector<double>& vertices) {
  int* counts = nullptr;
  double* coordinates = nullptr;
  OffsetCallResult result;
  result.returned = offset(options, tolerance, distance, vertices.data(), static_cast<int>(vertices.size() / 3),
                           &counts, &coordinates);
  result.list = takeArrays(result.returned > 0 ? result.returned : 0, counts, coordinates);
  return result;
}

inline CombineCallResult callCombine(int operation, double tolerance, const std::vector<double>& a,
                                     const std::vector<double>& b) {
  int firstCount = 0;
  int secondCount = 0;
  int* firstCounts = nullptr;
  double* firstCoordinates = nullptr;
  int* secondCounts = nullptr;
  double* secondCoordinates = nullptr;
  COMBINE(operation, tolerance, a.data(), static_cast<int>(a.size() / 3), b.data(), static_cast<int>(b.size() / 3),
          &firstCount, &secondCount, &firstCounts, &firstCoordinates, &secondCounts, &secondCoordinates);
  CombineCallResult result;
  result.first = takeArrays(firstCount, firstCounts, firstCoordinates);
  result.second = takeArrays(secondCount, secondCounts, secondCoordinates);
  return result;
}

// Written vertices (x, y, bulge each) read back as a polyline; a closed one
// drops its last vertex, the copy of the first.
inline Polyline writtenPolyline(const std::vector<double>& written, bool closed) {
  Polyline p;
  p.closed = closed;
  std::size_t n = written.size() / 3;
  if (closed && n > 0) --n;
  for (std::size_t i = 0; i < n; ++i)
    p.vertices.push_back(BulgeVertex{written[3 * i], written[3 * i + 1], written[3 * i + 2]});
  return p;
}

// One call of each export, described with polylines (closed ones get their
// repeated first vertex when the call is made).
struct OffsetRequest {
  int options = POLYARC_ROUND_CORNERS;
  double tolerance = 1e-6;
  double distance = 0.0;
  Polyline input;
};

struct CombineRequest {
  int operation = POLYARC_UNION;
  double tolerance = 1e-6;
  Polyline a;
  Polyline b;
};

// The caller's vertex array for p: x, y, bulge per vertex, a closed polyline
// followed by a copy of its first position (bulge 0, which is ignored).
inline std::vector<double> toVertexArray(const Polyline& p) {
  std::vector<double> out;
  for (const BulgeVertex& v : p.vertices) {
    out.push_back(v.x);
    out.push_back(v.y);
    out.push_back(v.bulge);
  }
  if (p.closed && !p.vertices.empty()) {
    out.push_back(p.vertices.front().x);
    out.push_back(p.vertices.front().y);
    out.push_back(0.0);
  }
  return out;
}

inline OffsetCallResult callOffset(const OffsetRequest& r) {
  return callOffset(r.options, r.tolerance, r.distance, toVertexArray(r.input));
}

inline CombineCallResult callCombine(const CombineRequest& r) {
  return callCombine(r.operation, r.tolerance, toVertexArray(r.a), toVertexArray(r.b));
}

// The same polylines, bit for bit.
inline bool samePolylines(const PolylineList& a, const PolylineList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].closed != b[i].closed || a[i].vertices.size() != b[i].vertices.size()) return false;
    for (std::size_t k = 0; k < a[i].vertices.size(); ++k) {
      const BulgeVertex& u = a[i].vertices[k];
      const BulgeVertex& v = b[i].vertices[k];
      if (u.x != v.x || u.y != v.y || u.bulge != v.bulge) return false;
    }
  }
  return true;
}

}  // namespace polyarc::test
