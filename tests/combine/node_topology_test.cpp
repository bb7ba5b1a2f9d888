// Combinations whose boundaries coincide, nearly coincide or touch, judged by
// exact areas and loop counts: copies moved, turned or scaled by less than the
// tolerance behave like identical copies, shared stretches are kept once or
// not at all, touching loops come out separate, and every chain of kept
// pieces closes. Random convex pairs with the same artefacts are judged
// against an independent convex clipper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../support/loops.h"
#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "combine/combine.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

using test::circle;
using test::closedPolyline;
using test::kAllModes;
using test::modeName;
using test::rectangle;
using test::reversed;
using test::testLength;
using test::testRegionArea;
using test::testSignedArea;
using test::translated;

const double kPi = 3.141592653589793;

Polyline transformed(Polyline p, double angle, double scale, double dx, double dy) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  for (BulgeVertex& v : p.vertices) {
    const double x = scale * (c * v.x - s * v.y) + dx;
    const double y = scale * (s * v.x + c * v.y) + dy;
    v.x = x;
    v.y = y;
  }
  return p;
}

// A star of 2 n points about the origin, radii 1 and 1.6, with an arc on
// every other segment.
Polyline roundedStar(int n) {
  Polyline p;
  p.closed = true;
  for (int i = 0; i < 2 * n; ++i) {
    const double angle = kPi * i / n;
    const double r = i % 2 == 0 ? 1.6 : 1.0;
    p.vertices.push_back({r * std::cos(angle), r * std::sin(angle), i % 2 == 0 ? 0.2 : 0.0});
  }
  return p;
}

// Every loop closed, of real area, and not crossing itself.
void expectWellFormed(const CombineRun& run, double tol) {
  EXPECT_EQ(run.openChains, 0u) << "a chain of kept pieces did not close";
  for (const PolylineList* list : {&run.output.boundaries, &run.output.holes}) {
    for (const Polyline& loop : *list) {
      EXPECT_TRUE(loop.closed);
      EXPECT_GE(loop.vertices.size(), 2u);
      EXPECT_GT(std::fabs(testSignedArea(loop)), 0.5 * tol * testLength(loop)) << "a loop of no real area";
      EXPECT_FALSE(test::crossesItself(loop, 16)) << "a loop crosses itself";
    }
  }
}

struct NearCase {
  const char* name;
  Polyline a;
  Polyline b;
  double tol;
  // Region areas and loop counts (boundaries and holes) in the order union,
  // difference, intersection, xor.
  double areas[4];
  std::size_t loops[4];
};

void PrintTo(const NearCase& c, std::ostream* os) { *os << c.name; }

class NearCoincidence : public ::testing::TestWithParam<NearCase> {};

TEST_P(NearCoincidence, AreasAndLoopCountsAreThoseOfTheExactCase) {
  const NearCase& c = GetParam();
  const test::ScopedSettings scope(1, c.tol);
  // Moving a boundary by less than the tolerance changes an area by at most
  // the tolerance times the perimeter.
  const double allowance = c.tol * (testLength(c.a) + testLength(c.b)) + 1e-12;
  for (int m = 0; m < 4; ++m) {
    SCOPED_TRACE(modeName(kAllModes[m]));
    const CombineRun run = combineWithReport(c.a, c.b, kAllModes[m]);
    EXPECT_NEAR(testRegionArea(run.output), c.areas[m], allowance);
    EXPECT_EQ(run.output.boundaries.size() + run.output.holes.size(), c.loops[m]);
    expectWellFormed(run, c.tol);
  }
}

const Polyline kStar = roundedStar(6);
const double kStarArea = std::fabs(testSignedArea(kStar));
// The upper half of the unit disc, and the same arc over a triangle below.
const Polyline kHalfDisc = closedPolyline({{-1, 0, 0}, {1, 0, 1}});
const Polyline kHalfDiscOverTriangle = closedPolyline({{-1, 0, 0}, {0, -1, 0}, {1, 0, 1}});
// Lenses of a big arc below and a small arc above one chord.
Polyline lens(double bigBulge) { return closedPolyline({{0, 0, bigBulge}, {1, 0, 0.3}}); }
const double kLensSmall = std::fabs(testSignedArea(lens(1.5)));
const double kLensBig = std::fabs(testSignedArea(lens(1.5005)));
const Polyline kTriangleAtCircle = closedPolyline({{2, 0, 0}, {1, 0.5, 0}, {1, -0.5, 0}});

INSTANTIATE_TEST_SUITE_P(
    Combine, NearCoincidence,
    ::testing::Values(
        NearCase{"CopyTurnedBy4e7Rad",
                 kStar,
                 transformed(kStar, 4e-7, 1, 0, 0),
                 1e-6,
                 {kStarArea, 0, kStarArea, 0},
                 {1, 0, 1, 0}},
        NearCase{"ClockwiseCopyTurnedBy4e7Rad",
                 kStar,
                 reversed(transformed(kStar, 4e-7, 1, 0, 0)),
                 1e-6,
                 {kStarArea, 0, kStarArea, 0},
                 {1, 0, 1, 0}},
        NearCase{"CopyScaledBy1Plus5e7",
                 kStar,
                 transformed(kStar, 0, 1 + 5e-7, 0, 0),
                 1e-6,
                 {kStarArea, 0, kStarArea, 0},
                 {1, 0, 1, 0}},
        NearCase{"CopyShiftedBy6e7",
                 kStar,
                 transformed(kStar, 0, 1, 6e-7, -3e-7),
                 1e-6,
                 {kStarArea, 0, kStarArea, 0},
                 {1, 0, 1, 0}},
        NearCase{"IdenticalCopyAtATinyTolerance", kStar, kStar, 1e-10, {kStarArea, 0, kStarArea, 0}, {1, 0, 1, 0}},
        NearCase{"SharedArcTraversedTheSameWay",
                 kHalfDisc,
                 kHalfDiscOverTriangle,
                 1e-6,
                 {kPi / 2 + 1, 0, kPi / 2, 1},
                 {1, 0, 1, 1}},
        NearCase{"SharedArcTraversedTheSameWayMovedBy5e7",
                 kHalfDisc,
                 translated(kHalfDiscOverTriangle, 5e-7, 0),
                 1e-6,
                 {kPi / 2 + 1, 0, kPi / 2, 1},
                 {1, 0, 1, 1}},
        NearCase{"CommonEdgeWithEndsWithin8e7FromOutside",
                 rectangle(0, 0, 1, 1),
                 rectangle(1, 8e-7, 2, 1 - 8e-7),
                 1e-6,
                 {2, 1, 0, 2},
                 {1, 1, 0, 2}},
        NearCase{"CommonEdgeTiltedWithin8e7FromOutside",
                 rectangle(0, 0, 1, 1),
                 closedPolyline({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1 + 8e-7, 1, 0}}),
                 1e-6,
                 {2, 1, 0, 2},
                 {1, 1, 0, 2}},
        NearCase{"CommonEdgeWithin8e7FromInside",
                 rectangle(0, 0, 2, 1),
                 rectangle(8e-7, 0, 1, 1),
                 1e-6,
                 {2, 1, 1, 1},
                 {1, 1, 1, 1}},
        NearCase{"LensesWhoseBigArcsDifferBy5e4",
                 lens(1.5),
                 lens(1.5005),
                 1e-6,
                 {kLensBig, 0, kLensSmall, kLensBig - kLensSmall},
                 {1, 0, 1, 1}},
        NearCase{"LensesWhoseBigArcsDifferBy5e4Swapped",
                 lens(1.5005),
                 lens(1.5),
                 1e-6,
                 {kLensBig, kLensBig - kLensSmall, kLensSmall, kLensBig - kLensSmall},
                 {1, 1, 1, 1}},
        NearCase{"NestedTouchingTheOuterArcAtAVertex",
                 circle(0, 0, 2),
                 kTriangleAtCircle,
                 1e-6,
                 {4 * kPi, 4 * kPi - 0.5, 0.5, 4 * kPi - 0.5},
                 {1, 2, 1, 2}},
        NearCase{"NestedWithinTheToleranceOfTheOuterArc",
                 circle(0, 0, 2),
                 closedPolyline({{2 - 4e-7, 0, 0}, {1, 0.5, 0}, {1, -0.5, 0}}),
                 1e-6,
                 {4 * kPi, 4 * kPi - 0.5, 0.5, 4 * kPi - 0.5},
                 {1, 2, 1, 2}},
        NearCase{"OuterNestedAroundATouchingInnerShape",
                 kTriangleAtCircle,
                 circle(0, 0, 2, true),
                 1e-6,
                 {4 * kPi, 0, 0.5, 4 * kPi - 0.5},
                 {1, 0, 1, 2}}),
    [](const ::testing::TestParamInfo<NearCase>& row) { return std::string(row.param.name); });

// --- Random convex pairs against an independent convex clipper ------------

using Ring = std::vector<Point2>;

double ringArea(const Ring& r) {
  double sum = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const Point2 p = r[i];
    const Point2 q = r[(i + 1) % r.size()];
    sum += p.x * q.y - q.x * p.y;
  }
  return sum / 2.0;
}

double ringPerimeter(const Ring& r) {
  double sum = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i) sum += std::sqrt(distanceSquared(r[i], r[(i + 1) % r.size()]));
  return sum;
}

// Sutherland-Hodgman: the counter-clockwise convex ring `subject` clipped to
// the counter-clockwise convex ring `clip`.
Ring clipConvex(Ring subject, const Ring& clip) {
  for (std::size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
    const Point2 a = clip[i];
    const Point2 b = clip[(i + 1) % clip.size()];
    auto side = [&](Point2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    Ring out;
    for (std::size_t k = 0; k < subject.size(); ++k) {
      const Point2 p = subject[k];
      const Point2 q = subject[(k + 1) % subject.size()];
      const double sp = side(p);
      const double sq = side(q);
      if (sp >= 0) out.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        out.push_back(Point2{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    subject = std::move(out);
  }
  return subject;
}

// The vertices as C++ initialisers, so that a failing case becomes a row.
std::string listed(const Polyline& p) {
  std::ostringstream os;
  os.precision(17);
  os << "{";
  for (const BulgeVertex& v : p.vertices) os << "{" << v.x << ", " << v.y << ", " << v.bulge << "}, ";
  os << "}";
  return os.str();
}

Polyline polylineOf(const Ring& r, bool clockwise) {
  Polyline p;
  p.closed = true;
  for (const Point2& q : r) p.vertices.push_back({q.x, q.y, 0});
  if (clockwise) std::reverse(p.vertices.begin(), p.vertices.end());
  return p;
}

// A random convex polygon: points on an ellipse at sorted random angles.
Ring randomConvex(std::mt19937& rng, double cx, double cy, double size) {
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = 3 + static_cast<int>(unit(rng) * 6);
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) angles.push_back(2 * kPi * unit(rng));
  std::sort(angles.begin(), angles.end());
  const double rx = size * (0.5 + unit(rng));
  const double ry = size * (0.5 + unit(rng));
  Ring r;
  for (double t : angles) r.push_back(Point2{cx + rx * std::cos(t), cy + ry * std::sin(t)});
  return r;
}

Ring moved(const Ring& r, double angle, double scale, Point2 shift) {
  Ring out;
  for (const Point2& p : r) {
    out.push_back(Point2{scale * (std::cos(angle) * p.x - std::sin(angle) * p.y) + shift.x,
                         scale * (std::sin(angle) * p.x + std::cos(angle) * p.y) + shift.y});
  }
  return out;
}

// B for one of the artefact families: a copy of A moved, turned or scaled by
// about 1e-7 of its size, a polygon sharing an edge of A (either way round),
// one nested in A touching it at a vertex, or an unrelated one.
Ring partnerOf(const Ring& a, int family, std::mt19937& rng, double size) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double tiny = 1e-7 * size;
  switch (family) {
    case 0:
      return moved(a, 0, 1, Point2{tiny * (unit(rng) - 0.5), tiny * (unit(rng) - 0.5)});
    case 1:
      return moved(a, 1e-7 * (unit(rng) - 0.5), 1, Point2{0, 0});
    case 2:
      return moved(a, 0, 1 + 1e-7 * (unit(rng) - 0.5), Point2{0, 0});
    case 3:
    case 4: {
      // An edge of A shared from outside (3) or from inside (4): a triangle
      // on the edge, its apex beyond or within the edge.
      const std::size_t k = static_cast<std::size_t>(unit(rng) * static_cast<double>(a.size())) % a.size();
      const Point2 p = a[k];
      const Point2 q = a[(k + 1) % a.size()];
      const Point2 mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
      const double depth = (family == 3 ? -1.0 : 0.3) * (0.2 + unit(rng));
      const Point2 apex{mid.x - depth * (q.y - p.y), mid.y + depth * (q.x - p.x)};
      return family == 3 ? Ring{q, p, apex} : Ring{p, q, apex};
    }
    case 5: {
      // Nested in A, touching it at one of A's vertices.
      const std::size_t k = static_cast<std::size_t>(unit(rng) * static_cast<double>(a.size())) % a.size();
      Point2 centre{0, 0};
      for (const Point2& p : a) centre = centre + p;
      centre = (1.0 / static_cast<double>(a.size())) * centre;
      const Point2 v = a[k];
      const Point2 w{v.x + 0.5 * (centre.x - v.x), v.y + 0.5 * (centre.y - v.y)};
      const Point2 d{w.y - v.y, v.x - w.x};
      return Ring{v, w + 0.15 * d, w - 0.15 * d};
    }
    default:
      return randomConvex(rng, size * (unit(rng) - 0.5), size * (unit(rng) - 0.5), size);
  }
}

struct ConvexFamilyCase {
  const char* name;
  double size;
  double tol;
};

void PrintTo(const ConvexFamilyCase& c, std::ostream* os) { *os << c.name; }

class RandomConvexPairs : public ::testing::TestWithParam<ConvexFamilyCase> {};

TEST_P(RandomConvexPairs, AgreeWithConvexClippingInEveryMode) {
  const ConvexFamilyCase& c = GetParam();
  const test::ScopedSettings scope(1, c.tol);
  std::mt19937 rng(20261224);
  std::uniform_real_distribution<double> unit(0, 1);
  int failures = 0;
  for (int t = 0; t < 1400 && failures < 5; ++t) {
    const int family = t % 7;
    const Ring ra = randomConvex(rng, 0, 0, c.size);
    Ring rb = partnerOf(ra, family, rng, c.size);
    if (ringArea(rb) < 0) std::reverse(rb.begin(), rb.end());
    const Ring both = clipConvex(ra, rb);
    const double areaA = ringArea(ra);
    const double areaB = ringArea(rb);
    const double inter = both.size() >= 3 ? ringArea(both) : 0.0;
    const double expected[4] = {areaA + areaB - inter, areaA - inter, inter, areaA + areaB - 2 * inter};
    const double allowance = 2 * c.tol * (ringPerimeter(ra) + ringPerimeter(rb)) + 1e-12 * c.size * c.size;
    const Polyline a = polylineOf(ra, t % 3 == 1);
    const Polyline b = polylineOf(rb, t % 5 == 2);
    for (int m = 0; m < 4; ++m) {
      const CombineRun run = combineWithReport(a, b, kAllModes[m]);
      const double got = testRegionArea(run.output);
      const bool ok = std::fabs(got - expected[m]) <= allowance && run.openChains == 0;
      if (!ok) {
        ++failures;
        ADD_FAILURE() << "case " << t << " family " << family << " " << modeName(kAllModes[m]) << ": area " << got
                      << " expected " << expected[m] << ", open chains " << run.openChains << "\nA " << listed(a)
                      << "\nB " << listed(b);
      }
      // The intersection of two convex regions is one loop or none.
      if (kAllModes[m] == CombineMode::Intersection && inter > allowance) {
        EXPECT_EQ(run.output.boundaries.size(), 1u) << "case " << t << " family " << family;
        EXPECT_TRUE(run.output.holes.empty());
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Combine, RandomConvexPairs,
                         ::testing::Values(ConvexFamilyCase{"Size1Tolerance1e6", 1.0, 1e-6},
                                           ConvexFamilyCase{"Size1Tolerance1e8", 1.0, 1e-8},
                                           ConvexFamilyCase{"Size001Tolerance1e6", 0.01, 1e-6},
                                           ConvexFamilyCase{"Size200Tolerance1e4", 200.0, 1e-4},
                                           ConvexFamilyCase{"Size200Tolerance1e10", 200.0, 1e-10}),
                         [](const ::testing::TestParamInfo<ConvexFamilyCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace polyarc
