// Biarc fitting of smooth curves, and arc fitting of runs of short lines.
//
// The curves are fitted by the classic biarc construction (K. M. Bolton,
// "Biarc curves", Computer-Aided Design 7(2), 1975; D. S. Meek and D. J.
// Walton, "Approximating smooth planar curves by arc splines", 1995): between
// two points of the curve with their unit tangents, two arcs that meet
// tangentially at a joint point, chosen here with equal tangent lengths d on
// both sides ("equal-d" biarc). Where the pair strays further than the
// tolerance from the curve, the piece is halved in its parameter and each half
// fitted again, so consecutive pairs share their end points and tangents and
// the whole fit stays tangent-continuous wherever the curve is.
#include "curve_fitting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace polyarc {

namespace {

Point2 operator+(Point2 a, Point2 b) { return Point2{a.x + b.x, a.y + b.y}; }
Point2 operator-(Point2 a, Point2 b) { return Point2{a.x - b.x, a.y - b.y}; }
Point2 operator*(double s, Point2 a) { return Point2{s * a.x, s * a.y}; }
double dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
double cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }
double length(Point2 a) { return std::hypot(a.x, a.y); }

// A curve the fitter can evaluate anywhere near [t0, t1] (a polynomial piece
// may be evaluated a little outside its span, for tangents at its ends).
struct Curve {
  std::function<Point2(double)> at;
  double t0 = 0.0;
  double t1 = 1.0;
};

// The segment from a to b with a's bulge: its centre, radius, start angle and
// signed sweep.
struct ArcShape {
  Point2 centre;
  double radius = 0.0;
  double start = 0.0;
  double sweep = 0.0;
};

constexpr double kStraight = 1e-12;

ArcShape arcShape(Point2 a, Point2 b, double bulge) {
  const Point2 chord = b - a;
  const double offset = (1.0 - bulge * bulge) / (4.0 * bulge);  // centre from the chord midpoint, in chords
  ArcShape s;
  s.centre = Point2{(a.x + b.x) / 2 - chord.y * offset, (a.y + b.y) / 2 + chord.x * offset};
  s.radius = length(chord) * (1.0 + bulge * bulge) / (4.0 * std::abs(bulge));
  s.start = std::atan2(a.y - s.centre.y, a.x - s.centre.x);
  s.sweep = 4.0 * std::atan(bulge);
  return s;
}

double distanceToSegment(Point2 p, Point2 a, Point2 b, double bulge) {
  if (std::abs(bulge) < kStraight) {
    const Point2 ab = b - a;
    const double l2 = dot(ab, ab);
    const double s = l2 > 0.0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
    return length(p - (a + s * ab));
  }
  const ArcShape arc = arcShape(a, b, bulge);
  double turn = std::atan2(p.y - arc.centre.y, p.x - arc.centre.x) - arc.start;
  if (arc.sweep < 0.0) turn = -turn;
  turn = std::fmod(turn, 2.0 * std::numbers::pi);
  if (turn < 0.0) turn += 2.0 * std::numbers::pi;
  if (turn <= std::abs(arc.sweep)) return std::abs(length(p - arc.centre) - arc.radius);
  return std::min(length(p - a), length(p - b));
}

Point2 pointOnSegment(Point2 a, Point2 b, double bulge, double s) {
  if (std::abs(bulge) < kStraight) return a + s * (b - a);
  const ArcShape arc = arcShape(a, b, bulge);
  const double angle = arc.start + s * arc.sweep;
  return Point2{arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)};
}

// Signed angle from direction `from` to direction `to`.
double angleBetween(Point2 from, Point2 to) { return std::atan2(cross(from, to), dot(from, to)); }

struct Fitter {
  const Curve& curve;
  double tolerance;
  Polyline out;
  std::size_t budget = 20000;  // fits tried, at most, whatever the curve does

  // The unit tangent in the direction of travel at t, for a piece of signed
  // parameter length `span` (negative: the curve is run backwards) that lies
  // on side `side` of t (+1 after it, -1 before it): the derivative, or at a
  // cusp, where it vanishes, the direction of a short secant.
  Point2 tangent(double t, double span, double side) const {
    // Fourth-order central differences: the error is near 1e-12 of the size.
    const double h = 1e-3 * span;
    const Point2 d = (1.0 / (12.0 * h)) *
                     (8.0 * (curve.at(t + h) - curve.at(t - h)) - (curve.at(t + 2.0 * h) - curve.at(t - 2.0 * h)));
    const Point2 here = curve.at(t);
    const double scale = length(curve.at(t + side * span) - here) / std::abs(span);
    if (length(d) > 1e-6 * scale && std::isfinite(length(d))) return ((span < 0.0 ? -1.0 : 1.0) / length(d)) * d;
    const Point2 secant = side * (curve.at(t + side * 1e-4 * span) - here);
    const double l = length(secant);
    return l > 0.0 ? (1.0 / l) * secant : Point2{1.0, 0.0};
  }

  // Largest distance between the curve on [a, b] and the segments from
  // out.vertices[first] on, both ways, by sampling.
  double deviation(double a, double b, std::size_t first) const {
    constexpr int kSamples = 24;
    std::vector<Point2> samples;
    for (int k = 0; k <= kSamples; ++k) samples.push_back(curve.at(a + (b - a) * k / kSamples));
    const auto& vs = out.vertices;
    double worst = 0.0;
    for (const Point2& p : samples) {
      double best = INFINITY;
      for (std::size_t i = first; i + 1 < vs.size(); ++i) {
        best = std::min(best,
                        distanceToSegment(p, Point2{vs[i].x, vs[i].y}, Point2{vs[i + 1].x, vs[i + 1].y}, vs[i].bulge));
      }
      worst = std::max(worst, best);
    }
    // The segments may bulge away between samples of the curve: from points
    // of the segments, the nearest sample, then the nearest curve point
    // about it by ternary search.
    for (std::size_t i = first; i + 1 < vs.size(); ++i) {
      for (int k = 1; k < 8; ++k) {
        const Point2 q =
            pointOnSegment(Point2{vs[i].x, vs[i].y}, Point2{vs[i + 1].x, vs[i + 1].y}, vs[i].bulge, k / 8.0);
        std::size_t nearest = 0;
        for (std::size_t j = 1; j < samples.size(); ++j) {
          if (length(samples[j] - q) < length(samples[nearest] - q)) nearest = j;
        }
        const double h = (b - a) / kSamples;
        double lo = a + h * (static_cast<double>(nearest) - 1.0), hi = lo + 2.0 * h;
        lo = std::max(lo, std::min(a, b)), hi = std::min(hi, std::max(a, b));
        for (int step = 0; step < 40; ++step) {
          const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
          if (length(curve.at(m1) - q) < length(curve.at(m2) - q))
            hi = m2;
          else
            lo = m1;
        }
        worst = std::max(worst, std::min(length(curve.at((lo + hi) / 2) - q), length(samples[nearest] - q)));
      }
    }
    return worst;
  }

  // Appends the biarc from p0 (tangent t0) to p1 (tangent t1); false when
  // the construction has no solution (tangents that turn away).
  bool appendBiarc(Point2 p0, Point2 t0, Point2 p1, Point2 t1) {
    const Point2 v = p1 - p0;
    const Point2 sum = t0 + t1;
    const double a = 2.0 * (dot(t0, t1) - 1.0);  // |t0 + t1|^2 - 4, never positive
    const double b = 2.0 * dot(v, sum);
    const double c = dot(v, v);
    // The positive root of a d^2 - b d + c = 0, in the form that keeps its
    // digits when a is near 0 (parallel tangents).
    const double root = std::sqrt(std::max(0.0, b * b - 4.0 * a * c));
    const double d = 2.0 * c / (b + root);
    if (!(d > 0.0) || !std::isfinite(d)) return false;
    const Point2 joint = 0.5 * ((p0 + d * t0) + (p1 - d * t1));
    const double bulge0 = std::tan(angleBetween(t0, joint - p0) / 2.0);
    const double bulge1 = std::tan(angleBetween(p1 - joint, t1) / 2.0);
    if (!(std::abs(bulge0) <= 1.0) || !(std::abs(bulge1) <= 1.0)) return false;
    out.vertices.back().bulge = bulge0;
    out.vertices.push_back(BulgeVertex{joint.x, joint.y, bulge1});
    out.vertices.push_back(BulgeVertex{p1.x, p1.y, 0.0});
    return true;
  }

  void fit(double a, double b, Point2 ta, Point2 tb, int depth) {
    const Point2 pa = curve.at(a), pb = curve.at(b);
    const std::size_t first = out.vertices.size() - 1;
    if (length(pb - pa) == 0.0 && depth > 2) return;  // nothing left to draw
    const bool spent = depth >= 30 || budget == 0;
    if (budget > 0) --budget;
    if (appendBiarc(pa, ta, pb, tb)) {
      if (spent || deviation(a, b, first) <= tolerance) return;
      out.vertices.resize(first + 1);
    }
    if (spent) {
      out.vertices.back().bulge = 0.0;  // the piece is too small to matter: a line
      out.vertices.push_back(BulgeVertex{pb.x, pb.y, 0.0});
      return;
    }
    const double m = (a + b) / 2;
    const double span = b - a;
    fit(a, m, ta, tangent(m, span / 2, -1.0), depth + 1);
    fit(m, b, tangent(m, span / 2, 1.0), tb, depth + 1);
  }
};

// Appends the fit of `curve` split into `pieces` equal parameter intervals.
void fitCurve(const Curve& curve, int pieces, double tolerance, Polyline& out) {
  // Distances to arcs of huge radius carry rounding errors of about 1e-13 of
  // the curve's size, so no fit is asked to be closer than 1e-10 of it.
  double extent = 0.0;
  const Point2 first = curve.at(curve.t0);
  for (int k = 1; k <= 16; ++k)
    extent = std::max(extent, length(curve.at(curve.t0 + (curve.t1 - curve.t0) * k / 16) - first));
  Fitter fitter{curve, std::max(tolerance, 1e-10 * extent), Polyline{}};
  const Point2 start = curve.at(curve.t0);
  fitter.out.vertices.push_back(BulgeVertex{start.x, start.y, 0.0});
  const double step = (curve.t1 - curve.t0) / pieces;
  for (int k = 0; k < pieces; ++k) {
    const double a = curve.t0 + k * step, b = k + 1 == pieces ? curve.t1 : a + step;
    fitter.fit(a, b, fitter.tangent(a, b - a, 1.0), fitter.tangent(b, b - a, -1.0), 0);
  }
  auto& vs = fitter.out.vertices;
  if (out.vertices.empty()) {
    out.vertices = std::move(vs);
  } else {
    out.vertices.back().bulge = vs.front().bulge;  // the piece's first segment leaves the shared point
    out.vertices.insert(out.vertices.end(), vs.begin() + 1, vs.end());
  }
}

// The point of the polynomial piece of knot span k at t (de Boor, in
// homogeneous coordinates for the weights).
Point2 deBoor(const Spline& s, std::size_t k, double t) {
  const std::size_t p = static_cast<std::size_t>(s.degree);
  std::vector<double> x(p + 1), y(p + 1), w(p + 1);
  for (std::size_t j = 0; j <= p; ++j) {
    const std::size_t i = j + k - p;
    const double weight = s.weights.empty() ? 1.0 : s.weights[i];
    x[j] = weight * s.points[i].x;
    y[j] = weight * s.points[i].y;
    w[j] = weight;
  }
  for (std::size_t r = 1; r <= p; ++r) {
    for (std::size_t j = p; j >= r; --j) {
      const double left = s.knots[j + k - p], right = s.knots[j + 1 + k - r];
      const double alpha = (t - left) / (right - left);
      x[j] = (1.0 - alpha) * x[j - 1] + alpha * x[j];
      y[j] = (1.0 - alpha) * y[j - 1] + alpha * y[j];
      w[j] = (1.0 - alpha) * w[j - 1] + alpha * w[j];
    }
  }
  return Point2{x[p] / w[p], y[p] / w[p]};
}

}  // namespace

Spline cubicBezier(Point2 p0, Point2 p1, Point2 p2, Point2 p3) {
  Spline s;
  s.degree = 3;
  s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  s.points = {p0, p1, p2, p3};
  return s;
}

Spline quadraticBezier(Point2 p0, Point2 p1, Point2 p2) {
  Spline s;
  s.degree = 2;
  s.knots = {0, 0, 0, 1, 1, 1};
  s.points = {p0, p1, p2};
  return s;
}

Spline interpolatingSpline(const std::vector<Point2>& fit, Point2 startTangent, Point2 endTangent) {
  Spline s;
  s.degree = 3;
  const std::size_t n = fit.size() - 1;  // pieces
  std::vector<double> u(n + 1, 0.0);
  for (std::size_t i = 1; i <= n; ++i) u[i] = u[i - 1] + std::max(length(fit[i] - fit[i - 1]), 1e-300);
  // Derivatives D at the fit points of the C2 cubic: a tridiagonal system,
  // each end either clamped to its unit tangent or natural.
  std::vector<double> lower(n + 1, 0.0), diagonal(n + 1, 0.0), upper(n + 1, 0.0);
  std::vector<Point2> rhs(n + 1);
  const auto unit = [](Point2 t) { return (1.0 / length(t)) * t; };
  const double h0 = u[1] - u[0], hn = u[n] - u[n - 1];
  if (length(startTangent) > 0.0) {
    diagonal[0] = 1.0;
    rhs[0] = unit(startTangent);
  } else {
    diagonal[0] = 2.0;
    upper[0] = 1.0;
    rhs[0] = (3.0 / h0) * (fit[1] - fit[0]);
  }
  for (std::size_t i = 1; i < n; ++i) {
    const double hl = u[i] - u[i - 1], hr = u[i + 1] - u[i];
    lower[i] = hr;
    diagonal[i] = 2.0 * (hl + hr);
    upper[i] = hl;
    rhs[i] = 3.0 * ((hr / hl) * (fit[i] - fit[i - 1]) + (hl / hr) * (fit[i + 1] - fit[i]));
  }
  if (length(endTangent) > 0.0) {
    diagonal[n] = 1.0;
    rhs[n] = unit(endTangent);
  } else {
    lower[n] = 1.0;
    diagonal[n] = 2.0;
    rhs[n] = (3.0 / hn) * (fit[n] - fit[n - 1]);
  }
  for (std::size_t i = 1; i <= n; ++i) {  // Thomas algorithm
    const double m = lower[i] / diagonal[i - 1];
    diagonal[i] -= m * upper[i - 1];
    rhs[i] = rhs[i] - m * rhs[i - 1];
  }
  std::vector<Point2> derivative(n + 1);
  derivative[n] = (1.0 / diagonal[n]) * rhs[n];
  for (std::size_t i = n; i-- > 0;) derivative[i] = (1.0 / diagonal[i]) * (rhs[i] - upper[i] * derivative[i + 1]);
  // Each piece as a Bézier: knots of multiplicity 3 between them.
  s.knots = {u[0], u[0], u[0], u[0]};
  s.points.push_back(fit[0]);
  for (std::size_t i = 0; i < n; ++i) {
    const double h = u[i + 1] - u[i];
    s.points.push_back(fit[i] + (h / 3.0) * derivative[i]);
    s.points.push_back(fit[i + 1] - (h / 3.0) * derivative[i + 1]);
    s.points.push_back(fit[i + 1]);
    for (int k = 0; k < 3; ++k) s.knots.push_back(u[i + 1]);
  }
  s.knots.push_back(u[n]);
  return s;
}

bool validSpline(const Spline& s) {
  if (s.degree < 1 || s.degree > 30 || s.points.size() < static_cast<std::size_t>(s.degree) + 1) return false;
  if (s.knots.size() != s.points.size() + static_cast<std::size_t>(s.degree) + 1) return false;
  if (!s.weights.empty() && s.weights.size() != s.points.size()) return false;
  for (std::size_t i = 0; i < s.knots.size(); ++i) {
    if (!std::isfinite(s.knots[i]) || (i > 0 && s.knots[i] < s.knots[i - 1])) return false;
  }
  for (const Point2& p : s.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  for (const double w : s.weights) {
    if (!(w > 0.0) || !std::isfinite(w)) return false;
  }
  return s.knots[static_cast<std::size_t>(s.degree)] < s.knots[s.points.size()];
}

Polyline fitSpline(const Spline& s, double tolerance) {
  Polyline out;
  const std::size_t p = static_cast<std::size_t>(s.degree), n = s.points.size();
  // Each knot span is one polynomial piece, smooth inside; the tangent may
  // turn at a knot, so the fit breaks there.
  for (std::size_t k = p; k < n; ++k) {
    if (!(s.knots[k] < s.knots[k + 1])) continue;
    Curve piece{[&s, k](double t) { return deBoor(s, k, t); }, s.knots[k], s.knots[k + 1]};
    fitCurve(piece, 1, tolerance, out);
  }
  return out;
}

Polyline fitEllipseArc(const EllipseArc& e, double tolerance) {
  Curve curve{[&e](double t) { return e.centre + std::cos(t) * e.u + std::sin(t) * e.v; }, e.t0, e.t1};
  // Quarter turns at most per piece; a sweep that is not a number gets one.
  const double quarters = std::ceil(std::abs(e.t1 - e.t0) / (std::numbers::pi / 2) - 1e-9);
  const int pieces = quarters >= 1.0 && quarters <= 64.0 ? static_cast<int>(quarters) : 1;
  Polyline out;
  fitCurve(curve, pieces, tolerance, out);
  return out;
}

bool AffineMap::keepsCircles() const {
  const double column1 = a * a + c * c, column2 = b * b + d * d;
  const double slack = 1e-9 * std::max(column1, column2);
  return std::abs(column1 - column2) <= slack && std::abs(a * b + c * d) <= slack;
}

EllipseArc mapEllipse(const EllipseArc& e, const AffineMap& map) {
  return EllipseArc{map.apply(e.centre), map.linear(e.u), map.linear(e.v), e.t0, e.t1};
}

Spline mapSpline(Spline spline, const AffineMap& map) {
  for (Point2& p : spline.points) p = map.apply(p);
  return spline;
}

Polyline mapPolyline(const Polyline& polyline, const AffineMap& map, double tolerance) {
  Polyline out;
  out.closed = polyline.closed;
  const auto& vs = polyline.vertices;
  if (map.keepsCircles()) {
    const double turn = map.a * map.d - map.b * map.c < 0.0 ? -1.0 : 1.0;
    for (const BulgeVertex& v : vs) {
      const Point2 p = map.apply(Point2{v.x, v.y});
      out.vertices.push_back(BulgeVertex{p.x, p.y, turn * v.bulge});
    }
    return out;
  }
  const std::size_t segments = polyline.closed ? vs.size() : vs.size() - 1;
  for (std::size_t i = 0; i < vs.size(); ++i) {
    const Point2 p = map.apply(Point2{vs[i].x, vs[i].y});
    out.vertices.push_back(BulgeVertex{p.x, p.y, 0.0});
    if (i >= segments || std::abs(vs[i].bulge) < kStraight) continue;
    const Point2 a{vs[i].x, vs[i].y}, b{vs[(i + 1) % vs.size()].x, vs[(i + 1) % vs.size()].y};
    if (length(b - a) == 0.0) continue;
    const ArcShape arc = arcShape(a, b, vs[i].bulge);
    const EllipseArc circle{arc.centre, Point2{arc.radius, 0.0}, Point2{0.0, arc.radius}, arc.start,
                            arc.start + arc.sweep};
    const Polyline fitted = fitEllipseArc(mapEllipse(circle, map), tolerance);
    out.vertices.back().bulge = fitted.vertices.front().bulge;
    // The fit ends where the next vertex starts (or, closing, at vertex 0).
    out.vertices.insert(out.vertices.end(), fitted.vertices.begin() + 1, fitted.vertices.end() - 1);
  }
  return out;
}

namespace {

// The circle through three points, and the signed sweep of the arc from a
// through m to b; false when they are (nearly) on a line.
bool circleThrough(Point2 a, Point2 m, Point2 b, Point2& centre, double& sweep) {
  const Point2 ab = b - a, am = m - a;
  const double det = 2.0 * cross(am, ab);
  if (std::abs(det) <= 1e-14 * dot(ab, ab)) return false;
  const double lm = dot(am, am), lb = dot(ab, ab);
  centre = a + Point2{(ab.y * lm - am.y * lb) / det, (am.x * lb - ab.x * lm) / det};
  const bool counterClockwise = cross(m - a, b - m) > 0.0;
  double angle = angleBetween(a - centre, b - centre);  // in (-pi, pi]
  if (counterClockwise && angle < 0.0) angle += 2.0 * std::numbers::pi;
  if (!counterClockwise && angle > 0.0) angle -= 2.0 * std::numbers::pi;
  sweep = angle;
  return true;
}

}  // namespace

Polyline fitArcsToLines(const Polyline& input, double tolerance) {
  const std::size_t n = input.vertices.size();
  const std::size_t segments = input.closed ? n : n - 1;
  if (n < 4) return input;
  constexpr double kMostTurn = std::numbers::pi / 6;  // a corner, not a run of short lines
  std::vector<BulgeVertex> vs = input.vertices;
  const auto at = [&](std::size_t i) { return Point2{vs[i % n].x, vs[i % n].y}; };
  const auto turn = [&](std::size_t i) {  // at vertex i, between segments i - 1 and i
    return angleBetween(at(i) - at(i + n - 1), at(i + 1) - at(i));
  };
  const auto straight = [&](std::size_t i) { return std::abs(vs[i % n].bulge) < kStraight; };
  // A closed polyline starts at a corner when it has one, so that no run of
  // lines is cut in two.
  // Without corners, where a short line meets a much longer one (a rounded
  // corner meets a side) a run must end too.
  if (input.closed) {
    std::size_t first = n;
    double most = 2.0;
    for (std::size_t i = 0; i < n && first == n; ++i) {
      if (!straight(i) || !straight(i + n - 1) || std::abs(turn(i)) > kMostTurn) first = i;
    }
    for (std::size_t i = 0; i < n && first == n; ++i) {
      const double in = length(at(i) - at(i + n - 1)), out = length(at(i + 1) - at(i));
      const double ratio = std::max(in, out) / std::max(std::min(in, out), 1e-300);
      if (ratio > most) most = ratio, first = i;
    }
    if (first < n) std::rotate(vs.begin(), vs.begin() + static_cast<std::ptrdiff_t>(first), vs.end());
  }
  // Whether vertices i..j (j - i segments) fit one arc; its bulge in `bulge`.
  const auto fits = [&](std::size_t i, std::size_t j, double& bulge) {
    if (j > segments) return false;
    double sign = 0.0;
    for (std::size_t k = i; k < j; ++k) {
      if (!straight(k)) return false;
      if (k > i) {
        const double t = angleBetween(at(k) - at(k - 1), at(k + 1) - at(k));
        if (std::abs(t) > kMostTurn || t * sign < 0.0) return false;
        if (t != 0.0) sign = t;
      }
    }
    Point2 centre;
    double sweep = 0.0;
    if (!circleThrough(at(i), at((i + j) / 2), at(j), centre, sweep)) return false;
    if (std::abs(sweep) > std::numbers::pi * (1.0 + 1e-9) || (sweep > 0.0) != (sign > 0.0)) return false;
    const double radius = length(at(i) - centre);
    for (std::size_t k = i; k <= j; ++k) {
      if (std::abs(length(at(k) - centre) - radius) > tolerance) return false;
      if (k < j && std::abs(length(0.5 * (at(k) + at(k + 1)) - centre) - radius) > tolerance) return false;
    }
    bulge = std::tan(sweep / 4.0);
    return true;
  };
  Polyline out;
  out.closed = input.closed;
  std::size_t i = 0;
  while (i < segments) {
    double bulge = 0.0;
    if (!fits(i, i + 3, bulge)) {
      out.vertices.push_back(vs[i]);
      ++i;
      continue;
    }
    // Grow the run by doubling its length, then bisect between the longest
    // run that fits and the shortest that does not.
    std::size_t good = i + 3, step = 3;
    double b = bulge;
    while (fits(i, good + step, b)) good += step, step *= 2, bulge = b;
    std::size_t bad = good + step;
    while (bad - good > 1) {
      const std::size_t middle = good + (bad - good) / 2;
      if (fits(i, middle, b))
        good = middle, bulge = b;
      else
        bad = middle;
    }
    BulgeVertex v = vs[i];
    v.bulge = bulge;
    out.vertices.push_back(v);
    i = good;
  }
  if (!input.closed) out.vertices.push_back(vs.back());
  return out;
}

}  // namespace polyarc
