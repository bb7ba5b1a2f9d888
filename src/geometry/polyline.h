// Vertex operations on polylines: tolerant comparison of positions, the
// straight-segment test, and appending a vertex with or without merging it
// into the previous one. Also the small vector helpers the engines share.
#pragma once

#include <cmath>
#include <cstddef>

#include <polyarc/types.hpp>

namespace polyarc {

inline Point2 position(const BulgeVertex& v) { return Point2{v.x, v.y}; }

inline Point2 operator+(Point2 a, Point2 b) { return Point2{a.x + b.x, a.y + b.y}; }
inline Point2 operator-(Point2 a, Point2 b) { return Point2{a.x - b.x, a.y - b.y}; }
inline Point2 operator*(double s, Point2 a) { return Point2{s * a.x, s * a.y}; }

// a.x * b.y - a.y * b.x
inline double cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }
inline double dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }

// Both coordinate differences strictly below eps; NaN never compares equal,
// and eps <= 0 makes even identical points unequal.
inline bool nearlyEqual(Point2 a, Point2 b, double eps) {
  double dx = a.x - b.x;
  double dy = a.y - b.y;
  return (dx < 0 ? -dx : dx) < eps && (dy < 0 ? -dy : dy) < eps;
}
inline bool nearlyEqual(const BulgeVertex& a, const BulgeVertex& b, double eps) {
  return nearlyEqual(position(a), position(b), eps);
}
inline bool nearlyEqual(const BulgeVertex& a, Point2 b, double eps) { return nearlyEqual(position(a), b, eps); }
inline bool nearlyEqual(Point2 a, const BulgeVertex& b, double eps) { return nearlyEqual(a, position(b), eps); }

// The segment leaving v is straight when |bulge| < eps (strict).
inline bool isLineSegment(const BulgeVertex& v, double eps) {
  double b = v.bulge < 0 ? -v.bulge : v.bulge;
  return eps > b;
}

// An axis-aligned box; one with a NaN coordinate overlaps nothing.
struct BoundingBox {
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
};

// The box of the points within r of p on both axes.
inline BoundingBox boxAround(Point2 p, double r) { return BoundingBox{p.x - r, p.y - r, p.x + r, p.y + r}; }

// Every coordinate and bulge is finite (no NaN, no infinity).
inline bool isFinite(const BulgeVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.bulge);
}
inline bool allFinite(const Polyline& p) {
  for (const BulgeVertex& v : p.vertices) {
    if (!isFinite(v)) return false;
  }
  return true;
}

inline BulgeVertex makeVertex(Point2 p, double bulge) { return BulgeVertex{p.x, p.y, bulge}; }

// |v|: the plain square root where the square neither overflows nor
// underflows, hypot (slower, never overflowing) elsewhere.
inline double vectorLength(Point2 v) {
  const double s = v.x * v.x + v.y * v.y;
  if (s < 1e300 && s > 1e-300) return std::sqrt(s);
  return std::hypot(v.x, v.y);
}
inline double pointDistance(Point2 a, Point2 b) { return vectorLength(Point2{b.x - a.x, b.y - a.y}); }

inline double distanceSquared(Point2 a, Point2 b) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  return dx * dx + dy * dy;
}

// Wrap-around vertex indices of a closed polyline of n vertices: the vertex
// after the last one is vertex 0, the one before vertex 0 the last.
template <typename Index>
inline Index nextIndex(Index i, std::size_t n) {
  return static_cast<std::size_t>(i) + 1 == n ? Index{0} : static_cast<Index>(i + 1);
}
template <typename Index>
inline Index prevIndex(Index i, std::size_t n) {
  return i == Index{0} ? static_cast<Index>(n - 1) : static_cast<Index>(i - 1);
}

// The vertex that ends segment i of p: vertex i + 1, or vertex 0 after the
// last one (the closing segment).
inline const BulgeVertex& segmentEnd(const Polyline& p, std::size_t i) {
  return p.vertices[nextIndex(i, p.vertices.size())];
}

inline std::size_t segmentCount(const Polyline& p) {
  std::size_t n = p.vertices.size();
  if (n == 0) return 0;
  return p.closed ? n : n - 1;
}

// Reverses a polyline in place; every segment keeps its arc with the sweep
// direction flipped.
void reverseDirection(Polyline& polyline);

void addVertex(Polyline& p, double x, double y, double bulge);
inline void addVertex(Polyline& p, const BulgeVertex& v) { addVertex(p, v.x, v.y, v.bulge); }

// Appends v, or, when v lies within eps of the last vertex on both axes, only
// gives the last vertex v's bulge: the earlier position survives, the later
// bulge wins, and no zero-length segment arises.
void addOrReplaceVertex(Polyline& p, const BulgeVertex& v, double eps);

}  // namespace polyarc
