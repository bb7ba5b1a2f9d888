// Tests of the winding number (the strictness of its case table on the
// boundary, arcs of more than a half turn, agreement with a finely sampled
// boundary) and of the path length.
#include "geometry/measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "../support/shapes.h"
#include "geometry/segment.h"
#include "geometry/spatial_index.h"

namespace polyarc {
namespace {

using test::closedPolyline;

const Polyline kCcwSquare = closedPolyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
const Polyline kCwSquare = closedPolyline({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
const Polyline kCcwCircle = closedPolyline({{-1, 0, 1}, {1, 0, 1}});
const Polyline kCwCircle = closedPolyline({{-1, 0, -1}, {1, 0, -1}});

struct WindingCase {
  const char* name;
  const Polyline* polyline;
  Point2 p;
  int expected;
};

TEST(WindingNumber, CaseTableIncludingItsBorders) {
  const WindingCase cases[] = {
      {"ccw square inside", &kCcwSquare, {0.5, 0.5}, 1},
      {"ccw square outside", &kCcwSquare, {2, 0.5}, 0},
      {"cw square inside", &kCwSquare, {0.5, 0.5}, -1},
      // points on the boundary get what the strictness of the rules gives
      {"ccw square left edge", &kCcwSquare, {0, 0.5}, 0},
      {"ccw square right edge", &kCcwSquare, {1, 0.5}, 0},
      {"ccw square bottom edge", &kCcwSquare, {0.5, 0}, 1},
      {"ccw square top edge", &kCcwSquare, {0.5, 1}, 0},
      {"cw square left edge", &kCwSquare, {0, 0.5}, -1},
      {"cw square right edge", &kCwSquare, {1, 0.5}, -1},
      {"cw square bottom edge", &kCwSquare, {0.5, 0}, -1},
      {"cw square top edge", &kCwSquare, {0.5, 1}, 0},
      {"ccw circle centre", &kCcwCircle, {0, 0}, 1},
      {"ccw circle above centre", &kCcwCircle, {0, 0.5}, 1},
      {"ccw circle below centre", &kCcwCircle, {0, -0.5}, 1},
      {"ccw circle right of centre", &kCcwCircle, {0.5, 0}, 1},
      {"ccw circle above", &kCcwCircle, {0, 2}, 0},
      {"ccw circle below", &kCcwCircle, {0, -1.5}, 0},
      {"ccw circle right", &kCcwCircle, {2, 0}, 0},
      {"cw circle centre", &kCwCircle, {0, 0}, -1},
      {"cw circle above centre", &kCwCircle, {0, 0.5}, -1},
      {"cw circle below centre", &kCwCircle, {0, -0.5}, -1},
      {"cw circle right of centre", &kCwCircle, {0.5, 0}, -1},
      {"cw circle outside", &kCwCircle, {0, 2}, 0},
  };
  for (const WindingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(windingNumber(*c.polyline, c.p), c.expected);
  }
}

TEST(WindingNumber, OpenOrTooShortPolylinesGiveZero) {
  Polyline open = kCcwSquare;
  open.closed = false;
  EXPECT_EQ(windingNumber(open, Point2{0.5, 0.5}), 0);
  EXPECT_EQ(windingNumber(closedPolyline({{0, 0, 1}}), Point2{0, 0}), 0);
  EXPECT_EQ(windingNumber(Polyline{}, Point2{0, 0}), 0);
}

TEST(WindingNumber, ArcOfMoreThanAHalfTurnCountsItsWholeBulge) {
  // bulge 2 on the chord (0, 0)-(2, 0): centre (1, -0.75), radius 1.25; the
  // point lies inside the arc's region below and left of the chord's start.
  Polyline a = closedPolyline({{0, 0, 2}, {2, 0, 0}});
  EXPECT_EQ(windingNumber(a, Point2{-0.2, -0.8}), 1);
  EXPECT_EQ(windingNumber(a, Point2{1, -1.9}), 1);
  EXPECT_EQ(windingNumber(a, Point2{-0.3, 0}), 0);
  EXPECT_EQ(windingNumber(a, Point2{1, 0.3}), 0);
  Polyline reversed = closedPolyline({{0, 0, 0}, {2, 0, -2}});
  EXPECT_EQ(windingNumber(reversed, Point2{-0.2, -0.8}), -1);
}

TEST(WindingNumber, ArcWithoutAChordContributesNothing) {
  Polyline p = closedPolyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0.7}, {2, 2, 0}, {0, 2, 0}});
  EXPECT_EQ(windingNumber(p, Point2{1, 1}), 1);
  EXPECT_EQ(windingNumber(p, Point2{2.1, 2}), 0);
  // a chord whose squared length underflows to 0 counts as a point too
  Polyline tiny = closedPolyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0.7}, {2, 2 + 1e-170, 0}, {0, 2, 0}});
  EXPECT_EQ(windingNumber(tiny, Point2{1, 1}), 1);
  EXPECT_EQ(windingNumber(tiny, Point2{2, 2 + 0.5e-170}), 0);
}

TEST(WindingNumber, NonFiniteInputDoesNotCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Polyline p = closedPolyline({{0, 0, nan}, {1, inf, 5}, {1e308, -1e308, -1e300}, {0, 1, inf}});
  (void)windingNumber(p, Point2{0.5, 0.5});
  (void)windingNumber(kCcwSquare, Point2{nan, 0.5});
  (void)pathLength(p);
}

// An independent reference: the centre of the arc from s to e with sweep
// theta solves e - c = R(theta)(s - c); the boundary is sampled finely and
// the winding number taken as the sum of the turning angles seen from p.
std::vector<Point2> sampleBoundary(const Polyline& poly, int perArc) {
  std::vector<Point2> pts;
  const std::size_t n = poly.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const BulgeVertex& s = poly.vertices[i];
    const BulgeVertex& e = poly.vertices[(i + 1) % n];
    pts.push_back(Point2{s.x, s.y});
    if (std::fabs(s.bulge) < 1e-5) continue;
    const double theta = 4 * std::atan(s.bulge);
    const double co = std::cos(theta);
    const double si = std::sin(theta);
    // (I - R) c = e - R s
    const double rx = e.x - (co * s.x - si * s.y);
    const double ry = e.y - (si * s.x + co * s.y);
    const double a = 1 - co, b = si, det = a * a + b * b;  // I - R = [[a, b], [-b, a]]
    const double cx = (a * rx - b * ry) / det;
    const double cy = (b * rx + a * ry) / det;
    for (int k = 1; k < perArc; ++k) {
      const double t = theta * k / perArc;
      const double dx = s.x - cx, dy = s.y - cy;
      pts.push_back(Point2{cx + std::cos(t) * dx - std::sin(t) * dy, cy + std::sin(t) * dx + std::cos(t) * dy});
    }
  }
  return pts;
}

int sampledWinding(const std::vector<Point2>& pts, Point2 p, double& nearest) {
  double total = 0;
  nearest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < pts.size(); ++i) {
    Point2 a{pts[i].x - p.x, pts[i].y - p.y};
    Point2 b{pts[(i + 1) % pts.size()].x - p.x, pts[(i + 1) % pts.size()].y - p.y};
    total += std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    // distance from p to the piece a-b
    Point2 d{b.x - a.x, b.y - a.y};
    double len2 = d.x * d.x + d.y * d.y;
    double t = len2 > 0 ? std::fmin(1.0, std::fmax(0.0, -(a.x * d.x + a.y * d.y) / len2)) : 0.0;
    nearest = std::fmin(nearest, std::hypot(a.x + t * d.x, a.y + t * d.y));
  }
  return static_cast<int>(std::lround(total / (2 * 3.141592653589793)));
}

TEST(WindingNumber, RandomProbesAgreeWithASampledBoundaryAlongEveryRay) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> coord(-3, 3);
  std::uniform_real_distribution<double> bulge(-3.5, 3.5);  // many arcs of more than a half turn
  std::uniform_int_distribution<int> count(2, 6);
  int compared = 0;
  int bigArcInside = 0;
  for (int shape = 0; shape < 250; ++shape) {
    Polyline poly;
    poly.closed = true;
    int n = count(rng);
    for (int i = 0; i < n; ++i) {
      double b = bulge(rng);
      if (i % 3 == 2) b = 0;
      poly.vertices.push_back(BulgeVertex{coord(rng), coord(rng), b});
    }
    std::vector<Point2> pts = sampleBoundary(poly, 600);
    const SpatialIndex index = buildSegmentIndex(poly);
    std::vector<std::uint32_t> hits, stack;
    for (int probe = 0; probe < 40; ++probe) {
      Point2 p{coord(rng) * 2, coord(rng) * 2};
      double nearest = 0;
      int expected = sampledWinding(pts, p, nearest);
      if (nearest < 1e-3) continue;  // too near the boundary for the sampled reference
      ++compared;
      if (expected != 0) ++bigArcInside;
      ASSERT_EQ(windingNumber(poly, p), expected) << "shape " << shape << " probe (" << p.x << ", " << p.y << ")";
      int summed = 0;
      const std::size_t size = poly.vertices.size();
      for (std::size_t i = 0; i < size; ++i) {
        summed += segmentWindingContribution(poly.vertices[i], poly.vertices[(i + 1) % size], p);
      }
      ASSERT_EQ(summed, expected);
      // Along whichever axis ray leaves the extent soonest.
      ASSERT_EQ(windingThroughIndex(poly, index, p, hits, stack), expected);
    }
  }
  EXPECT_GT(compared, 8000);
  EXPECT_GT(bigArcInside, 800);
}

TEST(PathLength, SumsTheSegmentLengths) {
  EXPECT_DOUBLE_EQ(pathLength(kCcwSquare), 4.0);
  Polyline open = kCcwSquare;
  open.closed = false;
  EXPECT_DOUBLE_EQ(pathLength(open), 3.0);
  EXPECT_NEAR(pathLength(kCcwCircle), 2 * kPi, 1e-12);
  // coincident consecutive vertices add nothing whatever their bulge
  Polyline doubled = closedPolyline({{0, 0, 0}, {1, 0, 5}, {1, 0, 0}, {1, 1, 0.5}, {1, 1 + 1e-9, 0}, {0, 1, 0}});
  EXPECT_NEAR(pathLength(doubled), 4.0, 1e-8);
  // a 270 degree arc of the unit circle and its closing chord
  Polyline big = closedPolyline({{1, 0, std::tan(3 * kPi / 8)}, {0, -1, 0}});
  EXPECT_NEAR(pathLength(big), 1.5 * kPi + std::sqrt(2.0), 1e-12);
  EXPECT_EQ(pathLength(closedPolyline({{0, 0, 1}})), 0.0);
  EXPECT_EQ(pathLength(Polyline{}), 0.0);
}

}  // namespace
}  // namespace polyarc
