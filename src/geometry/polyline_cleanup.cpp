// Input clean-up: sub-tolerance segments become points, collinear runs become
// one straight segment.
#include "geometry/polyline_cleanup.h"

#include <cmath>
#include <vector>

#include "geometry/predicates.h"

namespace polyarc {

namespace {

bool straight(const BulgeVertex& v, double straightBulge) { return std::abs(v.bulge) < straightBulge; }

Point2 midpoint(const BulgeVertex& a, const BulgeVertex& b) { return Point2{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)}; }

// Drops the segments shorter than the length tolerance, walking the vertices
// once; a closed polyline's closing segment is looked at last.
std::vector<BulgeVertex> dropShortSegments(const Polyline& input, double minLength) {
  const std::vector<BulgeVertex>& v = input.vertices;
  std::vector<BulgeVertex> out;
  out.reserve(v.size());
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (out.empty() || !(pathLengthOfSegment(out.back(), v[i]) < minLength)) {
      out.push_back(v[i]);
      continue;
    }
    // The segment from out.back() to v[i] is a point. An open polyline keeps
    // its first and last vertex where they are.
    BulgeVertex merged = v[i];
    if (input.closed || (out.size() > 1 && i + 1 < n)) {
      Point2 m = midpoint(out.back(), v[i]);
      merged.x = m.x;
      merged.y = m.y;
    } else if (out.size() == 1 && i + 1 < n) {
      merged.x = out.back().x;
      merged.y = out.back().y;
    }
    out.back() = merged;
  }
  if (input.closed) {
    while (out.size() >= 2 && pathLengthOfSegment(out.back(), out.front()) < minLength) {
      Point2 m = midpoint(out.back(), out.front());
      out.front().x = m.x;
      out.front().y = m.y;
      out.pop_back();
    }
    if (out.size() == 1 && pathLengthOfSegment(out[0], out[0]) < minLength) out.clear();
  }
  return out;
}

// Whether every vertex of run lies within tol of the line a -> c.
bool runNearLine(const std::vector<BulgeVertex>& run, Point2 a, Point2 c, double tol) {
  for (const BulgeVertex& r : run) {
    if (!(std::abs(lineDistance(a, c, position(r))) <= tol)) return false;
  }
  return true;
}

// Whether b lies strictly between a and c along a -> c, so that dropping it
// does not cut off a spike.
bool between(Point2 a, Point2 b, Point2 c) { return dot(b - a, c - a) > 0 && dot(c - b, c - a) > 0; }

// Drops the inner vertices of collinear straight runs. A run never grows past
// a fixed length, which bounds the work per vertex.
std::vector<BulgeVertex> mergeCollinearRuns(const std::vector<BulgeVertex>& v, bool closed, CleanupTolerances tol) {
  constexpr std::size_t kMaxRun = 32;
  const std::size_t n = v.size();
  if (n < 3) return v;
  std::vector<bool> dropped(n, false);
  // Vertex 0 of a closed polyline stays, so that the walk has a fixed anchor.
  std::size_t anchor = 0;
  std::vector<BulgeVertex> run;
  const std::size_t last = closed ? n : n - 1;
  for (std::size_t i = 1; i < last; ++i) {
    const BulgeVertex& b = v[i];
    const BulgeVertex& c = v[nextIndex(i, n)];
    const BulgeVertex& a = v[anchor];
    bool candidate = run.size() < kMaxRun && straight(a, tol.straightBulge) && straight(b, tol.straightBulge) &&
                     nextIndex(i, n) != anchor;
    if (candidate) {
      run.push_back(b);
      Point2 pa = position(a);
      Point2 pc = position(c);
      if (between(pa, position(b), pc) && runNearLine(run, pa, pc, 0.5 * tol.length)) {
        dropped[i] = true;
        continue;
      }
    }
    run.clear();
    anchor = i;
  }
  std::vector<BulgeVertex> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (dropped[i]) continue;
    out.push_back(v[i]);
  }
  return out;
}

// Splits the arcs of more than a half turn whose chord is below minChord at
// their middle. The middle lies on the chord's perpendicular bisector at the
// sagitta bulge * chord / 2, to the right of the chord for a positive bulge;
// this form needs no division by the tiny chord.
std::vector<BulgeVertex> halveNearlyFullArcs(const std::vector<BulgeVertex>& v, bool closed, double minChord) {
  const std::size_t n = v.size();
  std::vector<BulgeVertex> out;
  out.reserve(n + 2);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(v[i]);
    if (!closed && i + 1 == n) break;
    const BulgeVertex& s = v[i];
    const BulgeVertex& e = v[nextIndex(i, n)];
    if (!(std::abs(s.bulge) > 1.0) || !(std::sqrt(distanceSquared(position(s), position(e))) < minChord)) continue;
    if (s.x == e.x && s.y == e.y) continue;  // no chord, no circle: a point
    double dx = e.x - s.x;
    double dy = e.y - s.y;
    Point2 middle{0.5 * (s.x + e.x) + 0.5 * s.bulge * dy, 0.5 * (s.y + e.y) - 0.5 * s.bulge * dx};
    // tan of a quarter of half the sweep, from the bulge tan(sweep / 4).
    double half = s.bulge / (1.0 + std::hypot(1.0, s.bulge));
    if (!std::isfinite(middle.x) || !std::isfinite(middle.y)) continue;
    out.back().bulge = half;
    out.push_back(makeVertex(middle, half));
  }
  return out;
}

}  // namespace

double pathLengthOfSegment(const BulgeVertex& s, const BulgeVertex& e) {
  double chord = std::sqrt((e.x - s.x) * (e.x - s.x) + (e.y - s.y) * (e.y - s.y));
  double b = std::abs(s.bulge);
  if (b < 1e-12 || chord == 0.0) return chord;
  // radius = chord (1 + b^2) / (4 b), written so that huge bulges do not
  // overflow; the sweep is 4 atan(b).
  double radius = 0.25 * chord * (1.0 / b + b);
  return radius * 4.0 * std::atan(b);
}

Polyline cleanupPolyline(const Polyline& input, CleanupTolerances tol) {
  Polyline out;
  out.closed = input.closed;
  out.vertices = dropShortSegments(input, tol.length);
  out.vertices = mergeCollinearRuns(out.vertices, input.closed, tol);
  if (out.vertices.size() >= 2) out.vertices = halveNearlyFullArcs(out.vertices, input.closed, tol.minChord);
  return out;
}

}  // namespace polyarc
