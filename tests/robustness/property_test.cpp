// Seeded property tests over random shapes: random star-shaped closed
// polylines with arcs of bounded bulge (checked simple by brute force before
// use), random open paths, and random pairs (overlapping stars, grid
// rectangles sharing edges, a star and a restarted or reversed copy of
// itself). Offsets with round corners must keep every sampled result point at
// the offset distance from the input, sharp corners never closer; combines
// must add up in area (union + intersection = A + B, difference = A minus
// the intersection, xor = union minus intersection), give the same union,
// intersection and xor areas when A and B swap, and move with their inputs.
// The distance, area and arc routines come from the tests' own reference
// geometry, written independently of the engines, so a fault shared by an
// engine and its own helpers still shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <polyarc/polyarc.hpp>

#include "../support/reference_geometry.h"
#include "../support/shapes.h"

namespace polyarc {
namespace {

using namespace test;

constexpr double pi = kTestPi;

Point2 pointOf(const BulgeVertex& v) { return Point2{v.x, v.y}; }

double pointDistance(Point2 p, double x, double y) { return std::hypot(p.x - x, p.y - y); }

std::size_t segmentTotal(const Polyline& p) {
  const std::size_t n = p.vertices.size();
  return n < 2 ? 0 : (p.closed ? n : n - 1);
}

const BulgeVertex& segmentEnd(const Polyline& p, std::size_t i) { return p.vertices[(i + 1) % p.vertices.size()]; }

// ---- Brute-force simplicity ----------------------------------------------

// Points along every segment, arcs finely divided.
constexpr int piecesPerSegment = 24;

std::vector<Point2> flatten(const Polyline& p) {
  std::vector<Point2> points;
  for (std::size_t i = 0; i < segmentTotal(p); ++i) {
    for (int k = 0; k < piecesPerSegment; ++k) {
      points.push_back(pointOnSegment(p.vertices[i], segmentEnd(p, i), static_cast<double>(k) / piecesPerSegment));
    }
  }
  if (!p.closed && !p.vertices.empty()) points.push_back(pointOf(p.vertices.back()));
  return points;
}

double pointToChord(Point2 p, Point2 a, Point2 b) {
  return distanceToSegment(p, BulgeVertex{a.x, a.y, 0.0}, BulgeVertex{b.x, b.y, 0.0});
}

// Distance between two straight pieces (they cross when the orientations
// of each one's ends against the other differ).
double chordDistance(Point2 a, Point2 b, Point2 c, Point2 d) {
  auto side = [](Point2 o, Point2 u, Point2 v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
  const double s1 = side(a, b, c);
  const double s2 = side(a, b, d);
  const double s3 = side(c, d, a);
  const double s4 = side(c, d, b);
  if (((s1 < 0) != (s2 < 0)) && ((s3 < 0) != (s4 < 0))) return 0.0;
  return std::min({pointToChord(a, c, d), pointToChord(b, c, d), pointToChord(c, a, b), pointToChord(d, a, b)});
}

// True when no two pieces of different, non-neighbouring segments come
// closer than clearance, so the polyline is simple with room to spare.
bool isSimpleWithClearance(const Polyline& p, double clearance) {
  const std::vector<Point2> points = flatten(p);
  const std::size_t pieces = p.closed ? points.size() : points.size() - 1;
  const std::size_t segments = segmentTotal(p);
  auto owner = [](std::size_t piece) { return piece / piecesPerSegment; };
  for (std::size_t i = 0; i < pieces; ++i) {
    for (std::size_t j = i + 1; j < pieces; ++j) {
      const std::size_t si = owner(i);
      const std::size_t sj = owner(j);
      const std::size_t gap = sj - si;
      if (gap <= 1 || (p.closed && gap == segments - 1)) continue;  // same or neighbouring segments
      if (chordDistance(points[i], points[(i + 1) % points.size()], points[j], points[(j + 1) % points.size()]) <
          clearance) {
        return false;
      }
    }
  }
  // Neighbouring segments must meet only at their shared vertex: away from
  // it, no point of one may come near the other.
  const std::size_t pairs = p.closed ? segments : segments - 1;
  for (std::size_t s = 0; s < pairs; ++s) {
    const std::size_t t = (s + 1) % segments;
    const BulgeVertex& shared = p.vertices[t];
    for (int k = 1; k < piecesPerSegment; ++k) {
      const Point2 onS = points[s * piecesPerSegment + static_cast<std::size_t>(k)];
      const Point2 onT = points[t * piecesPerSegment + static_cast<std::size_t>(k)];
      const double sAway = pointDistance(onS, shared.x, shared.y);
      const double tAway = pointDistance(onT, shared.x, shared.y);
      if (sAway > clearance && distanceToSegment(onS, shared, segmentEnd(p, t)) < 0.25 * sAway) return false;
      if (tAway > clearance && distanceToSegment(onT, p.vertices[s], shared) < 0.25 * tAway) return false;
    }
  }
  return true;
}

// ---- Seeded generators ---------------------------------------------------

struct Random {
  std::mt19937_64 engine;
  // Uniform in [lo, hi) from the raw 64-bit output, the same on every platform.
  double uniform(double lo, double hi) {
    const double unit = static_cast<double>(engine() >> 11) * (1.0 / 9007199254740992.0);
    return lo + (hi - lo) * unit;
  }
  int integer(int lo, int hi) { return lo + static_cast<int>(engine() % static_cast<std::uint64_t>(hi - lo + 1)); }
  bool chance(double p) { return uniform(0.0, 1.0) < p; }
};

double randomBulge(Random& rng, double maxBulge) {
  if (rng.chance(0.45)) return 0.0;
  const double magnitude = rng.uniform(0.03, maxBulge);
  return rng.chance(0.5) ? magnitude : -magnitude;
}

// A closed polyline whose vertices go round (cx, cy) at radii in
// [minRadius, maxRadius], with arcs of |bulge| <= 0.5; either direction.
Polyline randomStar(Random& rng, double cx, double cy, double minRadius, double maxRadius) {
  for (;;) {
    const int n = rng.integer(3, 10);
    std::vector<double> angles;
    const double step = 2.0 * pi / n;
    const double phase = rng.uniform(0.0, 2.0 * pi);
    for (int i = 0; i < n; ++i) angles.push_back(phase + step * (i + rng.uniform(-0.3, 0.3)));
    Polyline p;
    p.closed = true;
    for (int i = 0; i < n; ++i) {
      const double r = rng.uniform(minRadius, maxRadius);
      const double a = angles[static_cast<std::size_t>(i)];
      p.vertices.push_back(BulgeVertex{cx + r * std::cos(a), cy + r * std::sin(a), randomBulge(rng, 0.5)});
    }
    if (rng.chance(0.5)) p = reversed(p);
    if (isSimpleWithClearance(p, 0.02)) return p;
  }
}

// An open path: a walk of 1 to 7 segments that turns by at most 120 degrees
// per step, straight or arced.
Polyline randomPath(Random& rng) {
  for (;;) {
    const int segments = rng.integer(1, 7);
    Polyline p;
    double x = rng.uniform(-5, 5);
    double y = rng.uniform(-5, 5);
    double heading = rng.uniform(0, 2 * pi);
    for (int i = 0; i < segments; ++i) {
      p.vertices.push_back(BulgeVertex{x, y, randomBulge(rng, 0.6)});
      const double length = rng.uniform(1.0, 4.0);
      heading += rng.uniform(-2.1, 2.1);
      x += length * std::cos(heading);
      y += length * std::sin(heading);
    }
    p.vertices.push_back(BulgeVertex{x, y, 0.0});
    if (isSimpleWithClearance(p, 0.05)) return p;
  }
}

// ---- Checks --------------------------------------------------------------

// The worst |distance to input - |d|| over points sampled along every
// segment of every result polyline.
double worstDistanceError(const PolylineList& result, const Polyline& input, double d) {
  double worst = 0.0;
  for (const Polyline& p : result) {
    for (std::size_t i = 0; i < segmentTotal(p); ++i) {
      for (double t : {0.0, 0.2, 0.5, 0.8}) {
        const Point2 q = pointOnSegment(p.vertices[i], segmentEnd(p, i), t);
        worst = std::max(worst, std::fabs(distanceToPolyline(q, input) - std::fabs(d)));
      }
    }
    if (!p.closed && !p.vertices.empty()) {
      worst = std::max(worst, std::fabs(distanceToPolyline(pointOf(p.vertices.back()), input) - std::fabs(d)));
    }
  }
  return worst;
}

// Loop i of moved equals loop i of original moved by (tx, ty), vertex for vertex.
bool movesWith(const PolylineList& original, const PolylineList& moved, double tx, double ty, double eps) {
  if (original.size() != moved.size()) return false;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const Polyline& a = original[i];
    const Polyline& b = moved[i];
    if (a.closed != b.closed || a.vertices.size() != b.vertices.size()) return false;
    for (std::size_t k = 0; k < a.vertices.size(); ++k) {
      const BulgeVertex& u = a.vertices[k];
      const BulgeVertex& v = b.vertices[k];
      if (std::fabs(u.x + tx - v.x) > eps || std::fabs(u.y + ty - v.y) > eps || std::fabs(u.bulge - v.bulge) > eps) {
        return false;
      }
    }
  }
  return true;
}

// The clean-up keeps a piece that stays farther than |d| - offsetTolerance
// from the input, so a kept piece may dip inside by up to that slack (a
// short piece next to an end circle does, for instance); anything deeper is
// a piece that should have been dropped.
const double distanceAllowance = Tolerances{}.offsetTolerance;
// Relative allowance of the area identities.
constexpr double areaAllowance = 1e-9;
// Report at most this many failing cases per test.
constexpr int reportedCases = 6;

constexpr int closedOffsetCases = 200;
constexpr int openOffsetCases = 150;
constexpr int combineCases = 150;

OffsetOptions roundOptions(bool selfIntersecting) {
  OffsetOptions o;
  o.roundCorners = true;
  o.selfIntersecting = selfIntersecting;
  return o;
}

TEST(OffsetProperty, ClosedOffsetPointsStayAtTheDistanceFromTheInput) {
  Random rng{std::mt19937_64{20261222}};
  int failing = 0;
  int nonEmpty = 0;
  for (int c = 0; c < closedOffsetCases && failing < reportedCases; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const Polyline input = randomStar(rng, rng.uniform(-10, 10), rng.uniform(-10, 10), 1.0, 3.0);
    const double d = rng.uniform(0.05, 2.0) * (rng.chance(0.5) ? 1.0 : -1.0);
    const bool dual = rng.chance(0.25);
    const PolylineList result = parallelOffset(input, d, roundOptions(dual));
    const double error = worstDistanceError(result, input, d);
    if (!result.empty()) ++nonEmpty;
    // Moving to the outside of a simple closed curve always leaves a loop.
    const bool outwards = (d < 0) == (testSignedArea(input) > 0);
    bool ok = error < distanceAllowance && (!outwards || !result.empty());
    for (const Polyline& p : result) ok = ok && p.closed;
    if (!ok) {
      ++failing;
      ADD_FAILURE() << "distance " << d << (dual ? " (self-intersecting path)" : "") << ": worst error " << error
                    << ", " << result.size() << " result polylines" << (outwards ? ", outwards" : "");
    }
  }
  EXPECT_GT(nonEmpty, closedOffsetCases / 2) << "most offsets of these shapes have a result";
}

TEST(OffsetProperty, OpenOffsetPointsStayAtTheDistanceFromTheInput) {
  Random rng{std::mt19937_64{7}};
  int failing = 0;
  int nonEmpty = 0;
  for (int c = 0; c < openOffsetCases && failing < reportedCases; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const Polyline input = randomPath(rng);
    const double d = rng.uniform(0.05, 3.0) * (rng.chance(0.5) ? 1.0 : -1.0);
    const PolylineList result = parallelOffset(input, d, roundOptions(false));
    const double error = worstDistanceError(result, input, d);
    if (!result.empty()) ++nonEmpty;
    if (error >= distanceAllowance) {
      ++failing;
      ADD_FAILURE() << "distance " << d << ": worst error " << error << ", " << result.size() << " result polylines";
    }
  }
  EXPECT_GT(nonEmpty, openOffsetCases / 2) << "most offsets of open paths have a result";
}

// Sharp corners reach farther out than the distance, but no point may come
// closer to the input than the distance: not where lines meet, nor where a
// line or an arc meets an arc (their meeting point may lie off the arcs), nor
// next to an arc that collapses.
TEST(OffsetProperty, SharpCornerOffsetsNeverComeCloserThanTheDistance) {
  Random rng{std::mt19937_64{4242}};
  int failing = 0;
  for (int c = 0; c < 150 && failing < reportedCases; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const Polyline input = c % 2 == 0 ? randomStar(rng, 0, 0, 1.0, 3.0) : randomPath(rng);
    const double d = rng.uniform(0.05, 1.5) * (rng.chance(0.5) ? 1.0 : -1.0);
    OffsetOptions sharp;
    sharp.roundCorners = false;
    const PolylineList result = parallelOffset(input, d, sharp);
    double closest = std::numeric_limits<double>::infinity();
    for (const Polyline& p : result) {
      for (std::size_t i = 0; i < segmentTotal(p); ++i) {
        for (double t : {0.0, 0.2, 0.5, 0.8}) {
          closest = std::min(closest, distanceToPolyline(pointOnSegment(p.vertices[i], segmentEnd(p, i), t), input));
        }
      }
    }
    if (closest < std::fabs(d) - distanceAllowance) {
      ++failing;
      ADD_FAILURE() << "distance " << d << ": a result point lies " << closest << " from the input";
    }
  }
}

TEST(OffsetProperty, TranslatingTheInputTranslatesTheOffset) {
  Random rng{std::mt19937_64{99}};
  int failing = 0;
  for (int c = 0; c < 60 && failing < reportedCases; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const Polyline input = c % 2 == 0 ? randomStar(rng, 0, 0, 1.0, 3.0) : randomPath(rng);
    const double d = rng.uniform(0.05, 0.9) * (rng.chance(0.5) ? 1.0 : -1.0);
    const double tx = 37.25;
    const double ty = -12.5;
    const PolylineList here = parallelOffset(input, d, roundOptions(false));
    const PolylineList there = parallelOffset(translated(input, tx, ty), d, roundOptions(false));
    if (!movesWith(here, there, tx, ty, 1e-7)) {
      ++failing;
      ADD_FAILURE() << "distance " << d << ": " << here.size() << " polylines here, " << there.size()
                    << " after moving";
    }
  }
}

struct CombineAreas {
  double unionArea;
  double intersectionArea;
  double differenceArea;
  double xorArea;
};

CombineAreas combineAreas(const Polyline& a, const Polyline& b) {
  return CombineAreas{
      testRegionArea(combine(a, b, CombineMode::Union)), testRegionArea(combine(a, b, CombineMode::Intersection)),
      testRegionArea(combine(a, b, CombineMode::Difference)), testRegionArea(combine(a, b, CombineMode::Xor))};
}

// Two stars around nearby centres, so they overlap, with no vertex of one
// near the boundary of the other (touching is not what these cases test).
struct Pair {
  Polyline a;
  Polyline b;
};

Pair randomOverlappingPair(Random& rng) {
  for (;;) {
    const double cx = rng.uniform(-20, 20);
    const double cy = rng.uniform(-20, 20);
    Pair pair{randomStar(rng, cx, cy, 1.5, 3.0),
              randomStar(rng, cx + rng.uniform(-1.5, 1.5), cy + rng.uniform(-1.5, 1.5), 1.0, 3.0)};
    bool apart = true;
    for (const BulgeVertex& v : pair.a.vertices) apart = apart && distanceToPolyline(pointOf(v), pair.b) > 1e-3;
    for (const BulgeVertex& v : pair.b.vertices) apart = apart && distanceToPolyline(pointOf(v), pair.a) > 1e-3;
    if (apart) return pair;
  }
}

bool nearlySame(double x, double y, double scale) { return std::fabs(x - y) <= areaAllowance * scale; }

// Empty when the areas of every mode, both ways round, add up; otherwise
// what they were.
std::string areaIdentityFailure(const Pair& pair) {
  const double areaA = std::fabs(testSignedArea(pair.a));
  const double areaB = std::fabs(testSignedArea(pair.b));
  const double scale = areaA + areaB;
  const CombineAreas ab = combineAreas(pair.a, pair.b);
  const CombineAreas ba = combineAreas(pair.b, pair.a);
  const bool ok =
      nearlySame(ab.unionArea + ab.intersectionArea, areaA + areaB, scale) &&
      nearlySame(ab.differenceArea, areaA - ab.intersectionArea, scale) &&
      nearlySame(ab.xorArea, ab.unionArea - ab.intersectionArea, scale) &&
      nearlySame(ab.unionArea, ba.unionArea, scale) && nearlySame(ab.intersectionArea, ba.intersectionArea, scale) &&
      nearlySame(ab.xorArea, ba.xorArea, scale) && nearlySame(ba.differenceArea, areaB - ab.intersectionArea, scale);
  if (ok) return {};
  std::ostringstream out;
  out << "areas A " << areaA << ", B " << areaB << "; union " << ab.unionArea << " / " << ba.unionArea
      << ", intersection " << ab.intersectionArea << " / " << ba.intersectionArea << ", A-B " << ab.differenceArea
      << ", B-A " << ba.differenceArea << ", xor " << ab.xorArea << " / " << ba.xorArea;
  return out.str();
}

// Rectangles on a small integer grid: edges that lie on each other, corners
// on edges, identical rectangles; any start vertex, either direction.
Pair randomGridRectangles(Random& rng) {
  auto one = [&rng] {
    const int x0 = rng.integer(0, 4);
    const int y0 = rng.integer(0, 4);
    const Polyline r = rectangle(x0, y0, rng.integer(x0 + 1, 5), rng.integer(y0 + 1, 5));
    const Polyline started = startedAt(r, static_cast<std::size_t>(rng.integer(0, 3)));
    return rng.chance(0.5) ? reversed(started) : started;
  };
  Pair pair{one(), one()};
  return pair;
}

// A star and the same loop started elsewhere, maybe reversed: the two
// boundaries coincide all the way round.
Pair randomStarAndItself(Random& rng) {
  const Polyline a = randomStar(rng, rng.uniform(-5, 5), rng.uniform(-5, 5), 1.0, 3.0);
  const Polyline b = startedAt(a, static_cast<std::size_t>(rng.integer(0, 9)));
  return Pair{a, rng.chance(0.5) ? reversed(b) : b};
}

struct PairKind {
  const char* name;
  Pair (*generate)(Random&);
  int cases;
};

TEST(CombineProperty, AreasAddUpAndDoNotDependOnTheOrderOfTheInputs) {
  const PairKind kinds[] = {{"overlapping stars", randomOverlappingPair, combineCases},
                            {"grid rectangles sharing edges", randomGridRectangles, 150},
                            {"a star and itself", randomStarAndItself, 40}};
  Random rng{std::mt19937_64{314159}};
  for (const PairKind& kind : kinds) {
    int failing = 0;
    for (int c = 0; c < kind.cases && failing < reportedCases; ++c) {
      SCOPED_TRACE(std::string(kind.name) + ", case " + std::to_string(c));
      const std::string failure = areaIdentityFailure(kind.generate(rng));
      if (!failure.empty()) {
        ++failing;
        ADD_FAILURE() << failure;
      }
    }
  }
}

TEST(CombineProperty, TranslatingBothInputsTranslatesEveryResult) {
  Random rng{std::mt19937_64{2718}};
  int failing = 0;
  const double tx = -41.5;
  const double ty = 23.75;
  for (int c = 0; c < 60 && failing < reportedCases; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const Pair pair = randomOverlappingPair(rng);
    const Polyline movedA = translated(pair.a, tx, ty);
    const Polyline movedB = translated(pair.b, tx, ty);
    for (CombineMode mode :
         {CombineMode::Union, CombineMode::Difference, CombineMode::Intersection, CombineMode::Xor}) {
      const CombineOutput here = combine(pair.a, pair.b, mode);
      const CombineOutput there = combine(movedA, movedB, mode);
      if (!movesWith(here.boundaries, there.boundaries, tx, ty, 1e-7) ||
          !movesWith(here.holes, there.holes, tx, ty, 1e-7)) {
        ++failing;
        ADD_FAILURE() << "mode " << static_cast<int>(mode) << ": " << here.boundaries.size() << "+" << here.holes.size()
                      << " loops here, " << there.boundaries.size() << "+" << there.holes.size() << " after moving";
        break;
      }
    }
  }
}

// The independent routines themselves, on shapes with known answers, so a
// fault in them cannot make the properties pass vacuously.
TEST(PropertyHelpers, AreaAndDistanceOfKnownShapes) {
  const Polyline circle = makePolyline(true, {BulgeVertex{-2, 0, 1.0}, BulgeVertex{2, 0, 1.0}});
  EXPECT_NEAR(testSignedArea(circle), 4.0 * pi, 1e-12);
  EXPECT_NEAR(testSignedArea(reversed(circle)), -4.0 * pi, 1e-12);
  EXPECT_NEAR(distanceToPolyline(Point2{0, 0}, circle), 2.0, 1e-12);
  EXPECT_NEAR(distanceToPolyline(Point2{5, 0}, circle), 3.0, 1e-12);

  // A quarter arc from (1, 0) to (0, 1) around the origin (bulge tan(pi / 8)).
  const BulgeVertex s{1, 0, std::tan(pi / 8)};
  const BulgeVertex e{0, 1, 0};
  EXPECT_NEAR(distanceToSegment(Point2{2, 2}, s, e), 2.0 * std::sqrt(2.0) - 1.0, 1e-12);
  EXPECT_NEAR(distanceToSegment(Point2{0, -1}, s, e), std::sqrt(2.0), 1e-12);  // nearest is the start point
  const Point2 middle = pointOnSegment(s, e, 0.5);
  EXPECT_NEAR(middle.x, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(middle.y, std::sqrt(0.5), 1e-12);

  const Polyline unit =
      makePolyline(true, {BulgeVertex{0, 0, 0}, BulgeVertex{1, 0, 0}, BulgeVertex{1, 1, 0}, BulgeVertex{0, 1, 0}});
  EXPECT_DOUBLE_EQ(testSignedArea(unit), 1.0);
  EXPECT_TRUE(isSimpleWithClearance(unit, 0.01));
  const Polyline bowTie =
      makePolyline(true, {BulgeVertex{0, 0, 0}, BulgeVertex{1, 1, 0}, BulgeVertex{1, 0, 0}, BulgeVertex{0, 1, 0}});
  EXPECT_FALSE(isSimpleWithClearance(bowTie, 0.01));
  const Polyline bulgingIntoNeighbour =
      makePolyline(true, {BulgeVertex{0, 0, 0}, BulgeVertex{2, 0, 0}, BulgeVertex{1, 0.2, 1.0}});
  EXPECT_FALSE(isSimpleWithClearance(bulgingIntoNeighbour, 0.01));
}

}  // namespace
}  // namespace polyarc
