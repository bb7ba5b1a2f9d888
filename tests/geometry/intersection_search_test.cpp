// Tests of the intersection searches: which pairs are tested, which points are
// dropped at shared and start vertices, the order of the records, shared
// stretches with their skip pairs, and arcs of one circle whose sweeps add up
// to a full turn or more; near misses, nested arcs, parallel and collinear
// lines, and the pairing of such families by levels; sides fanning out from
// near one centre, paired by direction.
#include "geometry/intersection_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "../support/shapes.h"
#include "geometry/intersect.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

using test::makePolyline;

const double kBulge270 = std::tan(3.0 * kPi / 8.0);  // a 270 degree arc

struct Rec {
  std::uint32_t first;
  std::uint32_t second;
  double x;
  double y;
};

void expectRecords(const std::vector<IntersectionRecord>& got, const std::vector<Rec>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].firstSegment, expected[i].first);
    EXPECT_EQ(got[i].secondSegment, expected[i].second);
    EXPECT_NEAR(got[i].point.x, expected[i].x, 1e-12);
    EXPECT_NEAR(got[i].point.y, expected[i].y, 1e-12);
  }
}

std::vector<IntersectionRecord> local(const Polyline& p) {
  std::vector<IntersectionRecord> out;
  findLocalSelfIntersections(p, out);
  return out;
}

std::vector<IntersectionRecord> global(const Polyline& p) {
  std::vector<IntersectionRecord> out;
  findGlobalSelfIntersections(p, buildSegmentIndex(p), out);
  return out;
}

IntersectionResults between(const Polyline& a, const Polyline& b) {
  IntersectionResults out;
  findIntersections(a, b, buildSegmentIndex(a), out);
  return out;
}

struct LocalCase {
  const char* name;
  Polyline polyline;
  std::vector<Rec> expected;
};

TEST(LocalSelfIntersections, TableOfConsecutiveSegmentCases) {
  const LocalCase cases[] = {
      {"arc there and back", makePolyline(true, {{0, 0, 0.5}, {2, 0, -0.5}}), {{0, 1, 2, 0}, {1, 0, 0, 0}}},
      {"doubled line", makePolyline(true, {{0, 0, 0}, {2, 0, 0}}), {{0, 1, 2, 0}, {1, 0, 0, 0}}},
      {"full circle of two arcs is not a doubling", makePolyline(true, {{0, 0, 1}, {2, 0, 1}}), {}},
      {"open two vertices", makePolyline(false, {{0, 0, 0.5}, {2, 0, -0.5}}), {}},
      {"shared vertex is not a crossing", makePolyline(false, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, -1, 0}}), {}},
      {"closed square corners are not crossings", makePolyline(true, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), {}},
      {"running back over itself reports the turning vertex",
       makePolyline(false, {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}),
       {{0, 1, 2, 0}}},
      {"zero-length segment reports its vertex",
       makePolyline(false, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}}),
       {{1, 2, 1, 0}}},
      {"arc coming back onto the line", makePolyline(false, {{0, 0, 0}, {4, 0, 1}, {2, 0, 0}}), {{0, 1, 2, 0}}},
      // the triple (3, 0, 1) runs back over segment 0 from (2, 0) to (0, 0)
      {"closed triples wrap around", makePolyline(true, {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {2, 0, 0}}), {{3, 0, 0, 0}}},
  };
  for (const LocalCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectRecords(local(c.polyline), c.expected);
  }
}

TEST(GlobalSelfIntersections, OnlyNonAdjacentPairsAreTestedOnce) {
  Polyline p = makePolyline(false, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, -1, 0}});
  expectRecords(global(p), {{0, 2, 1, 0}});
  std::vector<IntersectionRecord> all;
  findSelfIntersections(p, buildSegmentIndex(p), all);
  expectRecords(all, {{0, 2, 1, 0}});
  EXPECT_TRUE(global(makePolyline(true, {{0, 0, 0.5}, {2, 0, -0.5}})).empty());  // fewer than 3 vertices
}

TEST(GlobalSelfIntersections, CrossingAtAStartVertexIsLeftToThePairEndingThere) {
  // Vertex 3 at (1, 0) lies on segment 0: the pair (0, 2) reports it, as
  // segment 2 ends there; the pair (0, 3) starts there and stays silent.
  Polyline p = makePolyline(false, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, -1, 0}});
  expectRecords(global(p), {{0, 2, 1, 0}});
}

TEST(GlobalSelfIntersections, LocalThenGlobalRecords) {
  Polyline p = makePolyline(false, {{0, 0, 0}, {4, 0, 0}, {2, 0, 1}, {2, 2, 0}, {3, -1, 0}});
  std::vector<IntersectionRecord> all;
  findSelfIntersections(p, buildSegmentIndex(p), all);
  std::vector<IntersectionRecord> expected = local(p);
  std::vector<IntersectionRecord> g = global(p);
  ASSERT_FALSE(expected.empty());
  ASSERT_FALSE(g.empty());
  expected.insert(expected.end(), g.begin(), g.end());
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].firstSegment, expected[i].firstSegment);
    EXPECT_EQ(all[i].secondSegment, expected[i].secondSegment);
  }
}

// A closed random polyline of lines and arcs of up to a half turn.
Polyline randomPolyline(std::size_t n, unsigned seed, double extent) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0.0, extent);
  std::uniform_real_distribution<double> bulge(-1.0, 1.0);
  Polyline p;
  p.closed = true;
  for (std::size_t i = 0; i < n; ++i)
    p.vertices.push_back(BulgeVertex{pos(rng), pos(rng), i % 3 == 0 ? 0.0 : bulge(rng)});
  return p;
}

TEST(GlobalSelfIntersections, MatchesAllPairsInIndexOrderWithoutRepeats) {
  // Every non-adjacent pair tested once, the segment met first in the index's
  // item order first: the same records as testing all pairs directly.
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Polyline p = randomPolyline(120, seed, 10.0);
    const std::uint32_t n = static_cast<std::uint32_t>(p.vertices.size());
    SpatialIndex index = buildSegmentIndex(p);
    std::vector<std::uint32_t> rank(n);
    for (std::uint32_t k = 0; k < n; ++k) rank[index.indices[k]] = k;

    std::vector<IntersectionRecord> got;
    findGlobalSelfIntersections(p, index, got);
    ASSERT_GT(got.size(), 50u);

    using Key = std::tuple<std::uint32_t, std::uint32_t, double, double>;
    std::vector<Key> expected;
    const double eps = zeroTolerance();
    for (std::uint32_t i = 0; i < n; ++i)
      for (std::uint32_t j = 0; j < n; ++j) {
        if (rank[i] >= rank[j]) continue;
        std::uint32_t ni = (i + 1) % n;
        std::uint32_t nj = (j + 1) % n;
        if (j == ni || nj == i) continue;
        SegmentIntersection r = intersectSegments(p.vertices[i], p.vertices[ni], p.vertices[j], p.vertices[nj]);
        std::vector<Point2> pts;
        if (r.kind == SegmentIntersectKind::OnePoint) pts = {r.point1};
        if (r.kind != SegmentIntersectKind::OnePoint && r.kind != SegmentIntersectKind::NoPoints)
          pts = {r.point1, r.point2};
        for (Point2 q : pts)
          if (!nearlyEqual(q, p.vertices[i], eps) && !nearlyEqual(q, p.vertices[j], eps))
            expected.push_back(Key{i, j, q.x, q.y});
      }
    std::vector<Key> actual;
    for (const IntersectionRecord& r : got) {
      EXPECT_LT(rank[r.firstSegment], rank[r.secondSegment]);
      actual.push_back(Key{r.firstSegment, r.secondSegment, r.point.x, r.point.y});
    }
    // records come in the index's item order of their first segment
    for (std::size_t k = 1; k < got.size(); ++k) EXPECT_LE(rank[got[k - 1].firstSegment], rank[got[k].firstSegment]);
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(actual, expected);
  }
}

TEST(GlobalSelfIntersections, SameInputGivesTheSameRecordsInTheSameOrder) {
  Polyline p = randomPolyline(500, 11, 20.0);
  std::vector<IntersectionRecord> a = global(p);
  std::vector<IntersectionRecord> b = global(p);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].firstSegment, b[i].firstSegment);
    EXPECT_EQ(a[i].secondSegment, b[i].secondSegment);
    EXPECT_EQ(a[i].point.x, b[i].point.x);
    EXPECT_EQ(a[i].point.y, b[i].point.y);
  }
}

const Polyline kSquare = makePolyline(true, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});

TEST(FindIntersections, CrossingSquaresInTheOrderOfTheSecondsSegmentsClosingFirst) {
  Polyline b = makePolyline(true, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}});
  IntersectionResults r = between(kSquare, b);
  expectRecords(r.intersects, {{2, 3, 1, 2}, {1, 0, 2, 1}});
  EXPECT_TRUE(r.overlaps.empty());
}

TEST(FindIntersections, CrossingAtAVertexIsReportedOnceByThePairEndingThere) {
  // The second polyline crosses the square's right edge at its vertex 1.
  Polyline b = makePolyline(true, {{1, 0.5, 0}, {2, 1, 0}, {3, 1.5, 0}, {3, 0.5, 0}});
  expectRecords(between(kSquare, b).intersects, {{1, 3, 2, 0.5}, {1, 0, 2, 1}});
  // With the roles swapped the crossing lies at a vertex of the first.
  IntersectionResults swapped = between(b, kSquare);
  std::size_t atVertex = 0;
  for (const IntersectionRecord& rec : swapped.intersects)
    if (nearlyEqual(rec.point, Point2{2, 1}, 1e-9)) {
      ++atVertex;
      EXPECT_EQ(rec.firstSegment, 0u);  // segment 0 of b ends at (2, 1)
    }
  EXPECT_EQ(atVertex, 1u);
}

TEST(FindIntersections, CrossingAtTheFirstVertexOfAnOpenPolylineIsNotReported) {
  Polyline b = makePolyline(false, {{2, 1, 0}, {3, 1, 0}});
  EXPECT_TRUE(between(kSquare, b).intersects.empty());
  Polyline through = makePolyline(false, {{1, 1, 0}, {3, 1, 0}});
  expectRecords(between(kSquare, through).intersects, {{1, 0, 2, 1}});
}

TEST(FindIntersections, SharedEdgeGivesOneOverlapAndSkipsItsEndVertices) {
  Polyline a = makePolyline(true, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  // Runs up the right edge of a from (4, 1) to (4, 3), then into a and out
  // through its top edge at (3, 4).
  Polyline b = makePolyline(true, {{4, 1, 0}, {4, 3, 0}, {3, 3, 0}, {3, 5, 0}, {5, 5, 0}, {5, 1, 0}});
  IntersectionResults r = between(a, b);
  ASSERT_EQ(r.overlaps.size(), 1u);
  EXPECT_EQ(r.overlaps[0].firstSegment, 1u);
  EXPECT_EQ(r.overlaps[0].secondSegment, 0u);
  EXPECT_NEAR(r.overlaps[0].point1.y, 1, 1e-12);  // in the direction of b's segment
  EXPECT_NEAR(r.overlaps[0].point2.y, 3, 1e-12);
  expectRecords(r.intersects, {{2, 2, 3, 4}});

  // Two squares sharing a whole edge: the overlap and nothing else.
  Polyline right = makePolyline(true, {{2, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}});
  IntersectionResults shared = between(kSquare, right);
  ASSERT_EQ(shared.overlaps.size(), 1u);
  EXPECT_EQ(shared.overlaps[0].firstSegment, 1u);
  EXPECT_EQ(shared.overlaps[0].secondSegment, 3u);
  EXPECT_TRUE(shared.intersects.empty());
}

TEST(FindIntersections, RecordsFromEarlierCallsAreKept) {
  // a record of the pair (0, 3) at (2, 0), which this call's skip pairs would drop
  IntersectionResults out;
  out.intersects.push_back(IntersectionRecord{0, 3, Point2{2, 0}});
  Polyline right = makePolyline(true, {{2, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}});
  findIntersections(kSquare, right, buildSegmentIndex(kSquare), out);
  ASSERT_EQ(out.intersects.size(), 1u);
  EXPECT_EQ(out.overlaps.size(), 1u);
}

// Arcs of the unit circle, counter-clockwise from angle a to angle a + sweep.
BulgeVertex arcStart(double a, double sweep) { return BulgeVertex{std::cos(a), std::sin(a), std::tan(sweep / 4)}; }
BulgeVertex arcEnd(double a, double sweep) { return BulgeVertex{std::cos(a + sweep), std::sin(a + sweep), 0}; }

double angleOf(Point2 p) {
  double a = std::atan2(p.y, p.x);
  return a < -1e-9 ? a + kTwoPi : a;
}

struct Stretch {
  double from, to;  // degrees, counter-clockwise
};

TEST(FindIntersections, BigArcsOfOneCircleAreTestedAsHalves) {
  const double deg = kPi / 180;
  const struct {
    const char* name;
    double a1, w1, a2, w2;
    std::vector<Stretch> stretches;
    std::vector<double> touches;  // degrees
  } cases[] = {
      // 0..270 and 180..450 share two separate stretches
      {"two stretches", 0, 270, 180, 270, {{0, 90}, {180, 270}}, {}},
      // 0..90 and 45..360 share a stretch and touch at 0
      {"stretch and touch", 0, 90, 45, 315, {{45, 90}}, {0}},
      // the same, the second arc running clockwise: the stretch still runs
      // counter-clockwise
      {"two stretches, second reversed", 0, 270, 450, -270, {{0, 90}, {180, 270}}, {}},
      // 0..90 and, clockwise, 360..90 touch at both ends
      {"touch at both ends", 0, 90, 360, -270, {}, {90, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Polyline first = makePolyline(false, {arcStart(c.a1 * deg, c.w1 * deg), arcEnd(c.a1 * deg, c.w1 * deg)});
    Polyline second = makePolyline(false, {arcStart(c.a2 * deg, c.w2 * deg), arcEnd(c.a2 * deg, c.w2 * deg)});
    IntersectionResults r = between(first, second);
    ASSERT_EQ(r.overlaps.size(), c.stretches.size());
    for (std::size_t i = 0; i < c.stretches.size(); ++i) {
      // each stretch runs in the first arc's turning direction
      EXPECT_NEAR(angleOf(r.overlaps[i].point1), c.stretches[i].from * deg, 1e-9);
      EXPECT_NEAR(angleOf(r.overlaps[i].point2), c.stretches[i].to * deg, 1e-9);
    }
    // touching points at the first arc's start vertex are that pair's start,
    // so they are not crossings of the open polylines; at other places they are
    std::vector<double> reported;
    for (const IntersectionRecord& rec : r.intersects) reported.push_back(angleOf(rec.point) / deg);
    std::vector<double> expectedTouches;
    for (double t : c.touches)
      if (!nearlyEqual(Point2{std::cos(t * deg), std::sin(t * deg)}, first.vertices[0], 1e-8) &&
          !nearlyEqual(Point2{std::cos(t * deg), std::sin(t * deg)}, second.vertices[0], 1e-8))
        expectedTouches.push_back(t);
    ASSERT_EQ(reported.size(), expectedTouches.size());
    for (std::size_t i = 0; i < reported.size(); ++i) EXPECT_NEAR(reported[i], expectedTouches[i], 1e-7);
  }
}

TEST(GlobalSelfIntersections, BigArcsOfOneCircleReportBothStretches) {
  // Two 270 degree arcs of the unit circle joined by straight segments far
  // away: 0..270 and 180..450 share the stretches 0..90 and 180..270, whose
  // four ends are reported (those at a segment's start vertex excepted).
  Polyline p = makePolyline(
      false, {{1, 0, kBulge270}, {0, -1, 0}, {0, -5, 0}, {-5, -5, 0}, {-5, 0, 0}, {-1, 0, kBulge270}, {0, 1, 0}});
  std::vector<IntersectionRecord> got = global(p);
  std::vector<double> angles;
  for (const IntersectionRecord& rec : got) {
    if (std::min(rec.firstSegment, rec.secondSegment) != 0u || std::max(rec.firstSegment, rec.secondSegment) != 5u) {
      continue;  // segment 4 ends on arc 0 at 180 degrees
    }
    EXPECT_EQ(rec.firstSegment, 0u);  // met first in item order
    angles.push_back(std::round(angleOf(rec.point) * 180 / kPi));
  }
  std::sort(angles.begin(), angles.end());
  // 0 is segment 0's start and 180 segment 5's start; 90 and 270 remain
  EXPECT_EQ(angles, (std::vector<double>{90, 270}));
}

TEST(IntersectionSearchHostile, NonFiniteAndHugeCoordinatesNeitherCrashNorTestEveryPair) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Polyline mixed = randomPolyline(200, 4, 10.0);
  mixed.vertices[5] = BulgeVertex{nan, 1, 0};
  mixed.vertices[50] = BulgeVertex{1, inf, 0.5};
  mixed.vertices[90] = BulgeVertex{1e308, -1e308, 3};
  mixed.vertices[91] = BulgeVertex{-1e308, 1e308, nan};
  mixed.vertices[120] = BulgeVertex{2, 2, inf};
  std::vector<IntersectionRecord> self;
  findSelfIntersections(mixed, buildSegmentIndex(mixed), self);
  std::vector<IntersectionRecord> again;
  findSelfIntersections(mixed, buildSegmentIndex(mixed), again);
  EXPECT_EQ(self.size(), again.size());
  (void)between(mixed, randomPolyline(50, 5, 10.0));
  (void)between(randomPolyline(50, 5, 10.0), mixed);

  // NaN boxes overlap nothing, so an all-NaN polyline yields no candidates.
  Polyline allNaN;
  allNaN.closed = true;
  allNaN.vertices.assign(20000, BulgeVertex{nan, nan, 0});
  std::vector<IntersectionRecord> none;
  findGlobalSelfIntersections(allNaN, buildSegmentIndex(allNaN), none);
  EXPECT_TRUE(none.empty());
}

// Near misses of every kind of pair at gaps around the tolerance: the search
// finds between two one-segment polylines exactly what the direct test finds,
// so its quick proof that two segments lie apart never hides a touch.
TEST(FindIntersections, NearMissesAroundTheToleranceMatchTheDirectTest) {
  const double eps = zeroTolerance();
  const double gaps[] = {-eps, 0.0, 0.5 * eps, eps, 2 * eps, 10 * eps, 40 * eps, 1e-3, 0.5};
  const double root2 = std::sqrt(2.0);
  for (double gap : gaps) {
    SCOPED_TRACE(gap);
    // pairs of (first, second) one-segment polylines, second nudged by gap
    const std::vector<std::pair<Polyline, Polyline>> pairs = {
        // parallel lines at 45 degrees
        {makePolyline(false, {{0, 0, 0}, {10, 10, 0}}),
         makePolyline(false, {{gap / root2, -gap / root2, 0}, {10 + gap / root2, 10 - gap / root2, 0}})},
        // a line ending short of another
        {makePolyline(false, {{0, 0, 0}, {10, 0, 0}}), makePolyline(false, {{5, -3, 0}, {5, -gap, 0}})},
        // a line inside and one outside a half circle of radius 5, and a tangent one
        {makePolyline(false, {{-5, 0, -1}, {5, 0, 0}}), makePolyline(false, {{-1, 5 - gap, 0}, {1, 5 - gap, 0}})},
        {makePolyline(false, {{-5, 0, -1}, {5, 0, 0}}), makePolyline(false, {{-1, 5 + gap, 0}, {1, 5 + gap, 0}})},
        {makePolyline(false, {{-5, 0, -1}, {5, 0, 0}}), makePolyline(false, {{5 + gap, -1, 0}, {5 + gap, 1, 0}})},
        // nested and outside half circles, touching inside or outside
        {makePolyline(false, {{-5, 0, -1}, {5, 0, 0}}), makePolyline(false, {{-4 + gap, 0, -1}, {6 - gap, 0, 0}})},
        {makePolyline(false, {{-5, 0, -1}, {5, 0, 0}}), makePolyline(false, {{5 + gap, 0, -1}, {7 + gap, 0, 0}})},
        {makePolyline(false, {{-5, 0, -1}, {5, 0, 0}}), makePolyline(false, {{-3, 3 + gap, 1}, {3, 3 + gap, 0}})},
        // short arcs gap above a line, bulging down to it or up away from it
        // (whose circle the line crosses), either way round
        {makePolyline(false, {{0, 0, 0}, {10, 0, 0}}), makePolyline(false, {{4, 0.1 + gap, 0.1}, {6, 0.1 + gap, 0}})},
        {makePolyline(false, {{0, 0, 0}, {10, 0, 0}}), makePolyline(false, {{4, gap, -0.1}, {6, gap, 0}})},
        {makePolyline(false, {{4, gap, -0.1}, {6, gap, 0}}), makePolyline(false, {{0, 0, 0}, {10, 0, 0}})},
        {makePolyline(false, {{4, gap - 0.1, -0.1}, {6, gap - 0.1, 0}}), makePolyline(false, {{0, 0, 0}, {10, 0, 0}})},
        // a short arc gap outside and inside a half circle of radius 5,
        // bulging away from it (the two circles cross elsewhere)
        {makePolyline(false, {{-5, 0, -1}, {5, 0, 0}}), makePolyline(false, {{-1, 5 + gap, -0.1}, {1, 5 + gap, 0}})},
        {makePolyline(false, {{-1, 4.5 - gap, 0.1}, {1, 4.5 - gap, 0}}), makePolyline(false, {{-5, 0, -1}, {5, 0, 0}})},
    };
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      SCOPED_TRACE(k);
      const Polyline& a = pairs[k].first;
      const Polyline& b = pairs[k].second;
      const SegmentIntersection direct = intersectSegments(a.vertices[0], a.vertices[1], b.vertices[0], b.vertices[1]);
      const IntersectionResults r = between(a, b);
      const bool stretch =
          direct.kind == SegmentIntersectKind::OverlappingLines || direct.kind == SegmentIntersectKind::OverlappingArcs;
      const bool crossing =
          direct.kind == SegmentIntersectKind::OnePoint || direct.kind == SegmentIntersectKind::TwoPoints;
      EXPECT_EQ(r.overlaps.size(), stretch ? 1u : 0u);
      std::vector<Point2> points;
      if (crossing) points.push_back(direct.point1);
      if (direct.kind == SegmentIntersectKind::TwoPoints) points.push_back(direct.point2);
      // crossings at the first vertex of an open polyline are not reported
      std::vector<Point2> expected;
      for (Point2 q : points)
        if (!nearlyEqual(q, a.vertices[0], eps) && !nearlyEqual(q, b.vertices[0], eps)) expected.push_back(q);
      ASSERT_EQ(r.intersects.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.intersects[i].point.x, expected[i].x);
        EXPECT_EQ(r.intersects[i].point.y, expected[i].y);
      }
    }
  }
}

// Half circles of radii 1..n about the origin joined by steps along the x
// axis, and a 45-degree zig-zag of long lines 1 apart: the boxes of almost
// every pair overlap, yet nothing crosses. With a line across either, the
// search finds the same records as testing every pair directly.
TEST(GlobalSelfIntersections, NestedArcsAndParallelLinesMatchAllPairs) {
  Polyline arcs;
  for (int k = 1; k <= 40; ++k) {
    const double r = k;
    arcs.vertices.push_back(BulgeVertex{k % 2 == 1 ? -r : r, 0.0, k % 2 == 1 ? -1.0 : 1.0});
    arcs.vertices.push_back(BulgeVertex{k % 2 == 1 ? r : -r, 0.0, 0.0});
  }
  Polyline lines;
  for (int k = 0; k < 40; ++k) {
    const double c = k + 0.5;
    const BulgeVertex a{0.0, c, 0.0};
    const BulgeVertex b{c, 0.0, 0.0};
    lines.vertices.push_back(k % 2 == 0 ? a : b);
    lines.vertices.push_back(k % 2 == 0 ? b : a);
  }
  for (Polyline p : {arcs, lines}) {
    EXPECT_TRUE(global(p).empty());
    p.vertices.push_back(BulgeVertex{-50.0, 13.3, 0.0});
    p.vertices.push_back(BulgeVertex{50.0, 17.9, 0.0});
    const std::uint32_t n = static_cast<std::uint32_t>(p.vertices.size());
    std::vector<std::tuple<std::uint32_t, std::uint32_t, double, double>> expected, actual;
    for (std::uint32_t i = 0; i + 1 < n; ++i)
      for (std::uint32_t j = i + 2; j + 1 < n; ++j) {
        const SegmentIntersection r =
            intersectSegments(p.vertices[i], p.vertices[i + 1], p.vertices[j], p.vertices[j + 1]);
        if (r.kind == SegmentIntersectKind::OnePoint) expected.emplace_back(i, j, r.point1.x, r.point1.y);
        if (r.kind == SegmentIntersectKind::TwoPoints) {
          expected.emplace_back(i, j, r.point1.x, r.point1.y);
          expected.emplace_back(i, j, r.point2.x, r.point2.y);
        }
      }
    for (const IntersectionRecord& r : global(p)) {
      actual.emplace_back(std::min(r.firstSegment, r.secondSegment), std::max(r.firstSegment, r.secondSegment),
                          r.point.x, r.point.y);
    }
    ASSERT_GT(expected.size(), 10u);
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    // the same pairs; the points up to the rounding of the argument order
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
      EXPECT_EQ(std::get<0>(actual[k]), std::get<0>(expected[k]));
      EXPECT_EQ(std::get<1>(actual[k]), std::get<1>(expected[k]));
      EXPECT_NEAR(std::get<2>(actual[k]), std::get<2>(expected[k]), 1e-9);
      EXPECT_NEAR(std::get<3>(actual[k]), std::get<3>(expected[k]), 1e-9);
    }
  }
}

// Nested half circles joined by steps, a 45-degree zig-zag of long lines and
// petals whose tips share one circle:
// asked about boxes, points and segments (lines and arcs, some grazing the
// members within a fraction of the tolerance), the family index passes over
// only segments that neither come within the radius of the point nor meet
// the segment, so every answer equals testing all segments whose boxes
// overlap.
TEST(FamilyIndex, QueriesAmongNestedArcsAndParallelLinesMatchTestingEveryBox) {
  Polyline arcs;
  for (int k = 1; k <= 200; ++k) {
    const double r = k;
    arcs.vertices.push_back(BulgeVertex{k % 2 == 1 ? -r : r, 0.0, k % 2 == 1 ? -1.0 : 1.0});
    arcs.vertices.push_back(BulgeVertex{k % 2 == 1 ? r : -r, 0.0, 0.0});
  }
  Polyline lines;
  for (int k = 0; k < 300; ++k) {
    const double c = k + 0.5;
    lines.vertices.push_back(k % 2 == 0 ? BulgeVertex{0.0, c, 0.0} : BulgeVertex{c, 0.0, 0.0});
    lines.vertices.push_back(k % 2 == 0 ? BulgeVertex{c, 0.0, 0.0} : BulgeVertex{0.0, c, 0.0});
  }
  // Thin petals from the origin whose tips lie on one circle, all at one
  // level of their family.
  Polyline petals;
  for (int k = 0; k < 300; ++k) {
    const double a = 2.0 * kPi * k / 300.0;
    const double h = 0.25 * 2.0 * kPi / 300.0;
    petals.vertices.push_back(BulgeVertex{0.0, 0.0, 0.0});
    petals.vertices.push_back(BulgeVertex{100.0 * std::cos(a - h), 100.0 * std::sin(a - h), std::tan(h / 2.0)});
    petals.vertices.push_back(BulgeVertex{100.0 * std::cos(a + h), 100.0 * std::sin(a + h), 0.0});
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-210.0, 210.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double graze = 0.25 * zeroTolerance();
  for (const Polyline& p : {arcs, lines, petals}) {
    const SpatialIndex index = buildSegmentIndex(p);
    const FamilyIndex families = buildFamilyIndex(p, index);
    ASSERT_TRUE(families.parts != nullptr);
    const std::uint32_t count = static_cast<std::uint32_t>(p.vertices.size() - 1);
    std::vector<std::uint32_t> stack;
    std::size_t hits = 0;
    for (int q = 0; q < 600; ++q) {
      // A segment: random, or along a member's line or circle just off it.
      const std::uint32_t m = static_cast<std::uint32_t>(rng() % count);
      const BulgeVertex& ms = p.vertices[m];
      const BulgeVertex& me = p.vertices[m + 1];
      BulgeVertex a{coord(rng), coord(rng), q % 3 == 0 ? 0.0 : unit(rng) * 2.0 - 1.0};
      BulgeVertex b{coord(rng), coord(rng), 0.0};
      if (q % 2 == 1) {
        const double off = (q % 4 == 1 ? graze : -graze) + (q % 8 == 3 ? 1.0 : 0.0);
        const double t0 = unit(rng);
        const double t1 = unit(rng);
        if (ms.bulge != 0.0) {
          const double r = std::hypot(ms.x, ms.y) + off;
          const double s0 = kPi * t0;
          const double s1 = s0 + (t1 - 0.5) * 2.0 * kPi;
          a = BulgeVertex{r * std::cos(s0), r * std::sin(s0), std::tan((s1 - s0) / 4.0)};
          b = BulgeVertex{r * std::cos(s1), r * std::sin(s1), 0.0};
        } else {
          const Point2 d{me.x - ms.x, me.y - ms.y};
          const double len = std::sqrt(d.x * d.x + d.y * d.y);
          const Point2 n{-d.y / len * off, d.x / len * off};
          a = BulgeVertex{ms.x + d.x * (2.0 * t0 - 0.5) + n.x, ms.y + d.y * (2.0 * t0 - 0.5) + n.y, 0.0};
          b = BulgeVertex{ms.x + d.x * (2.0 * t1 - 0.5) + n.x, ms.y + d.y * (2.0 * t1 - 0.5) + n.y,
                          q % 8 == 5 ? 1e-3 : 0.0};
          std::swap(a.bulge, b.bulge);
          if (q % 8 == 7) {
            // An arc touching the line just off it, at a point of the member.
            const double r = 0.5 + 50.0 * unit(rng);
            const Point2 touch{ms.x + d.x * t0, ms.y + d.y * t0};
            const Point2 u{-d.y / len, d.x / len};
            const Point2 c{touch.x + u.x * (r + graze), touch.y + u.y * (r + graze)};
            const double down = std::atan2(-u.y, -u.x);
            const double s0 = down - 0.3 - t1;
            const double s1 = down + 0.2 + t1;
            a = BulgeVertex{c.x + r * std::cos(s0), c.y + r * std::sin(s0), std::tan((s1 - s0) / 4.0)};
            b = BulgeVertex{c.x + r * std::cos(s1), c.y + r * std::sin(s1), 0.0};
          }
        }
      }
      const BoundingBox box = segmentBounds(a, b);
      auto meets = [&](std::uint32_t i) {
        return intersectSegments(a, b, p.vertices[i], p.vertices[i + 1]).kind != SegmentIntersectKind::NoPoints;
      };
      std::vector<std::uint32_t> expected;
      for (std::uint32_t i = 0; i < count; ++i) {
        const BoundingBox ib = segmentBounds(p.vertices[i], p.vertices[i + 1]);
        const double c[4] = {ib.minX, ib.minY, ib.maxX, ib.maxY};
        if (boxOverlaps(c, box.minX, box.minY, box.maxX, box.maxY) && meets(i)) expected.push_back(i);
      }
      std::vector<std::uint32_t> found;
      visitFamilyIndex(families, index, FamilyQuery{segmentShape(a, b), box, a.bulge}, stack, [&](std::uint32_t i) {
        if (meets(i)) found.push_back(i);
        return true;
      });
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      EXPECT_EQ(found, expected) << "segment query " << q;
      hits += expected.size();
      // A point and radius: the segments within the radius.
      const Point2 at = q % 2 == 1 ? segmentMidpoint(a, b) : position(a);
      const double radius = 0.1 + 2.0 * unit(rng);
      auto near = [&](std::uint32_t i) {
        return !(distanceSquared(closestPointOnSegment(p.vertices[i], p.vertices[i + 1], at), at) > radius * radius);
      };
      std::vector<std::uint32_t> nearExpected;
      for (std::uint32_t i = 0; i < count; ++i)
        if (near(i)) nearExpected.push_back(i);
      std::vector<std::uint32_t> nearFound;
      const BoundingBox square{at.x - radius, at.y - radius, at.x + radius, at.y + radius};
      visitFamilyIndex(families, index, FamilyQuery{SegmentShape{}, square, 0.0}, stack, [&](std::uint32_t i) {
        if (near(i)) nearFound.push_back(i);
        return true;
      });
      std::sort(nearFound.begin(), nearFound.end());
      nearFound.erase(std::unique(nearFound.begin(), nearFound.end()), nearFound.end());
      EXPECT_EQ(nearFound, nearExpected) << "point query " << q;
      hits += nearExpected.size();
    }
    EXPECT_GT(hits, 300u);
  }
}

// A path going back and forth along one line: every pair of segments shares a
// stretch, but each segment is cut at only a few points. The search keeps
// each cut (segment and point) that testing every pair gives, and far fewer
// records than those pairs.
TEST(GlobalSelfIntersections, BackAndForthAlongOneLineKeepsEveryCutOnce) {
  Polyline p;
  const int n = 60;
  for (int i = 0; i < n; ++i) {
    const double nudge = 0.01 * (i % 5);
    p.vertices.push_back(BulgeVertex{i % 2 == 0 ? nudge : 10.0 - nudge, 0.0, 0.0});
  }
  const std::vector<IntersectionRecord> got = global(p);
  using Cut = std::tuple<std::uint32_t, double, double>;
  std::vector<Cut> cuts;
  for (const IntersectionRecord& r : got) {
    cuts.emplace_back(r.firstSegment, r.point.x, r.point.y);
    cuts.emplace_back(r.secondSegment, r.point.x, r.point.y);
  }
  std::sort(cuts.begin(), cuts.end());
  // Every segment is cut at each turning point strictly inside it, and every
  // cut lies on its segment at a turning point (up to rounding).
  auto cutAt = [&](std::uint32_t s, double t) {
    for (const Cut& c : cuts)
      if (std::get<0>(c) == s && std::fabs(std::get<1>(c) - t) <= 1e-9) return true;
    return false;
  };
  auto isTurn = [&](double x) {
    for (const BulgeVertex& v : p.vertices)
      if (std::fabs(v.x - x) <= 1e-9) return true;
    return false;
  };
  const std::uint32_t segments = static_cast<std::uint32_t>(n - 1);
  std::vector<double> turns;
  for (const BulgeVertex& v : p.vertices) turns.push_back(v.x);
  std::sort(turns.begin(), turns.end());
  turns.erase(std::unique(turns.begin(), turns.end()), turns.end());
  std::size_t inside = 0;
  for (std::uint32_t s = 0; s < segments; ++s) {
    const double lo = std::min(p.vertices[s].x, p.vertices[s + 1].x);
    const double hi = std::max(p.vertices[s].x, p.vertices[s + 1].x);
    for (double t : turns) {
      if (!(t > lo && t < hi)) continue;
      ++inside;
      EXPECT_TRUE(cutAt(s, t)) << s << " at " << t;
    }
  }
  for (const Cut& c : cuts) {
    EXPECT_EQ(std::get<2>(c), 0.0);
    EXPECT_TRUE(isTurn(std::get<1>(c)));
  }
  EXPECT_GT(inside, 200u);
  EXPECT_LT(got.size(), 4u * inside);
  EXPECT_LT(got.size(), static_cast<std::size_t>(segments) * (segments - 1) / 4);
}

// Many nested half circles about two centres, a zig-zag of parallel lines
// and steps along one line, crossing each other thousands of times, and
// crossing the same drawing moved a little: pairing the families by levels
// gives the very records of the box search, in the same order and to the bit.
TEST(IntersectionSearch, PairingByLevelsGivesTheRecordsOfTheBoxSearch) {
  Polyline p;
  for (int family = 0; family < 2; ++family) {
    const double cx = family == 0 ? 0.0 : 7.3;
    const double cy = family == 0 ? 0.0 : 0.2;
    const double turn = family == 0 ? 1.0 : -0.7;
    for (int k = 1; k <= 150; ++k) {
      const double r = k;
      const bool leftToRight = k % 2 == 1;
      p.vertices.push_back(BulgeVertex{cx + (leftToRight ? -r : r), cy, leftToRight ? -turn : turn});
      p.vertices.push_back(BulgeVertex{cx + (leftToRight ? r : -r), cy, 0.0});
    }
  }
  for (int k = 0; k < 150; ++k) {
    const double c = k + 0.5;
    const BulgeVertex a{-40.0, c - 40.0, 0.0};
    const BulgeVertex b{c - 40.0, -40.0, 0.0};
    p.vertices.push_back(k % 2 == 0 ? a : b);
    p.vertices.push_back(k % 2 == 0 ? b : a);
  }
  // The same drawing moved a little crosses the first one everywhere.
  Polyline moved = p;
  for (BulgeVertex& q : moved.vertices) q = BulgeVertex{q.x + 0.37, q.y + 0.05, q.bulge};
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    p.closed = closed;
    moved.closed = !closed;
    const SpatialIndex index = buildSegmentIndex(p);
    IntersectionResults between1;
    IntersectionResults between2;
    findIntersections(p, moved, index, between1, true);
    findIntersections(p, moved, index, between2, false);
    ASSERT_GT(between2.intersects.size(), 10000u);
    ASSERT_EQ(between1.intersects.size(), between2.intersects.size());
    ASSERT_EQ(between1.overlaps.size(), between2.overlaps.size());
    for (std::size_t k = 0; k < between2.intersects.size(); ++k) {
      ASSERT_EQ(between1.intersects[k].firstSegment, between2.intersects[k].firstSegment) << k;
      ASSERT_EQ(between1.intersects[k].secondSegment, between2.intersects[k].secondSegment) << k;
      ASSERT_EQ(between1.intersects[k].point.x, between2.intersects[k].point.x) << k;
      ASSERT_EQ(between1.intersects[k].point.y, between2.intersects[k].point.y) << k;
    }
    for (std::size_t k = 0; k < between2.overlaps.size(); ++k) {
      ASSERT_EQ(between1.overlaps[k].firstSegment, between2.overlaps[k].firstSegment) << k;
      ASSERT_EQ(between1.overlaps[k].secondSegment, between2.overlaps[k].secondSegment) << k;
    }
    std::vector<IntersectionRecord> byLevels;
    std::vector<IntersectionRecord> byBoxes;
    findGlobalSelfIntersections(p, index, byLevels, true);
    findGlobalSelfIntersections(p, index, byBoxes, false);
    ASSERT_GT(byBoxes.size(), 10000u);
    ASSERT_EQ(byLevels.size(), byBoxes.size());
    for (std::size_t k = 0; k < byBoxes.size(); ++k) {
      ASSERT_EQ(byLevels[k].firstSegment, byBoxes[k].firstSegment) << k;
      ASSERT_EQ(byLevels[k].secondSegment, byBoxes[k].secondSegment) << k;
      ASSERT_EQ(byLevels[k].point.x, byBoxes[k].point.x) << k;
      ASSERT_EQ(byLevels[k].point.y, byBoxes[k].point.y) << k;
    }
  }
}

// A closed star of n straight segments with jittered radii, and the same
// star turned by half a vertex step: every segment crosses about two of the
// other's, away from all vertices. One long chord across the second makes a
// run of its segments meet more candidates than a run keeps.
struct StarPair {
  Polyline a;
  Polyline b;
};

StarPair crossingStars(int n, bool closedB, bool withChord) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  StarPair s;
  s.a.closed = true;
  s.b.closed = closedB;
  const double step = 2.0 * kPi / n;
  for (int k = 0; k < n; ++k) {
    const double ra = 10.0 + jitter(rng) * step * 10.0;
    const double rb = 10.0 + jitter(rng) * step * 10.0;
    s.a.vertices.push_back(BulgeVertex{ra * std::cos(k * step), ra * std::sin(k * step), 0.0});
    const double t = (k + 0.5) * step;
    s.b.vertices.push_back(BulgeVertex{rb * std::cos(t), rb * std::sin(t), 0.0});
  }
  if (withChord) s.b.vertices.insert(s.b.vertices.begin() + n / 2, BulgeVertex{-10.0, 0.1, 0.0});
  return s;
}

// The records a search in general position gives (no crossing at a vertex,
// no shared stretch, no big arcs): for each of b's segments in its turn (the
// closing one first), for each of a's that the index gives for its box
// grown by the tolerance, in the index's order, the crossing points.
std::vector<IntersectionRecord> segmentBySegment(const Polyline& a, const Polyline& b) {
  const SpatialIndex index = buildSegmentIndex(a);
  const double eps = zeroTolerance();
  const std::size_t n = b.vertices.size();
  std::vector<std::uint32_t> order;
  if (b.closed) order.push_back(static_cast<std::uint32_t>(n - 1));
  for (std::uint32_t k = 0; k + 1 < n; ++k) order.push_back(k);
  std::vector<IntersectionRecord> out;
  std::vector<std::uint32_t> found;
  std::vector<std::uint32_t> stack;
  for (std::uint32_t k : order) {
    const BulgeVertex& k0 = b.vertices[k];
    const BulgeVertex& k1 = b.vertices[(k + 1) % n];
    const BoundingBox box = segmentBounds(k0, k1);
    found.clear();
    queryBox(index, BoundingBox{box.minX - eps, box.minY - eps, box.maxX + eps, box.maxY + eps}, found, stack);
    for (std::uint32_t j : found) {
      const BulgeVertex& j0 = a.vertices[j];
      const BulgeVertex& j1 = a.vertices[(j + 1) % a.vertices.size()];
      const SegmentIntersection r = intersectSegments(j0, j1, k0, k1);
      if (r.kind == SegmentIntersectKind::OnePoint || r.kind == SegmentIntersectKind::TwoPoints) {
        out.push_back(IntersectionRecord{j, k, r.point1});
      }
      if (r.kind == SegmentIntersectKind::TwoPoints) out.push_back(IntersectionRecord{j, k, r.point2});
    }
  }
  return out;
}

TEST(FindIntersections, RecordsComeInTheOrderOfSegmentBySegmentQueries) {
  for (const bool closedB : {true, false}) {
    for (const bool withChord : {false, true}) {
      SCOPED_TRACE(testing::Message() << "closed " << closedB << " chord " << withChord);
      const StarPair s = crossingStars(2000, closedB, withChord);
      IntersectionResults got;
      findIntersections(s.a, s.b, buildSegmentIndex(s.a), got);
      const std::vector<IntersectionRecord> expected = segmentBySegment(s.a, s.b);
      ASSERT_GT(expected.size(), 1000u);
      ASSERT_EQ(got.intersects.size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(got.intersects[k].firstSegment, expected[k].firstSegment) << k;
        ASSERT_EQ(got.intersects[k].secondSegment, expected[k].secondSegment) << k;
        ASSERT_EQ(got.intersects[k].point.x, expected[k].point.x) << k;
        ASSERT_EQ(got.intersects[k].point.y, expected[k].point.y) << k;
      }
    }
  }
}

TEST(FindIntersections, NearListsHoldEverySegmentWhoseBoxMeetsTheGrownBox) {
  for (const bool closedB : {true, false}) {
    SCOPED_TRACE(closedB);
    const StarPair s = crossingStars(600, closedB, true);
    const SpatialIndex index = buildSegmentIndex(s.a);
    NearSegments near;
    near.reach = 0.02;  // a tenth of a segment or so: a few neighbours each
    IntersectionResults listed;
    findIntersectionsListingNear(s.a, s.b, index, listed, near);
    IntersectionResults plain;
    findIntersections(s.a, s.b, index, plain);
    ASSERT_EQ(listed.intersects.size(), plain.intersects.size());
    for (std::size_t k = 0; k < plain.intersects.size(); ++k) {
      ASSERT_EQ(listed.intersects[k].firstSegment, plain.intersects[k].firstSegment) << k;
      ASSERT_EQ(listed.intersects[k].secondSegment, plain.intersects[k].secondSegment) << k;
    }
    const std::size_t countB = segmentCount(s.b);
    ASSERT_EQ(near.start.size(), countB + 1);
    std::size_t total = 0;
    for (std::size_t k = 0; k < countB; ++k) {
      const BoundingBox bk = segmentBounds(s.b.vertices[k], s.b.vertices[(k + 1) % s.b.vertices.size()]);
      std::vector<std::uint32_t> expected;
      for (std::uint32_t j = 0; j < segmentCount(s.a); ++j) {
        const BoundingBox bj = segmentBounds(s.a.vertices[j], s.a.vertices[(j + 1) % s.a.vertices.size()]);
        const double box[4] = {bj.minX, bj.minY, bj.maxX, bj.maxY};
        if (boxOverlaps(box, bk.minX - near.reach, bk.minY - near.reach, bk.maxX + near.reach, bk.maxY + near.reach)) {
          expected.push_back(j);
        }
      }
      std::vector<std::uint32_t> got(near.items.begin() + near.start[k], near.items.begin() + near.start[k + 1]);
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got, expected) << "segment " << k;
      total += expected.size();
    }
    EXPECT_GT(total, countB);  // most segments have more than one near
  }
}

// Where each segment is cut, as (segment, point) pairs: both segments of
// every crossing record, first's of every crossing and stretch end with a
// second polyline.
struct SegmentCutAt {
  std::uint32_t segment;
  Point2 point;
};

std::vector<SegmentCutAt> cutsOf(const std::vector<IntersectionRecord>& records) {
  std::vector<SegmentCutAt> cuts;
  for (const IntersectionRecord& r : records) {
    cuts.push_back(SegmentCutAt{r.firstSegment, r.point});
    cuts.push_back(SegmentCutAt{r.secondSegment, r.point});
  }
  return cuts;
}

std::vector<SegmentCutAt> cutsOfFirst(const IntersectionResults& results) {
  std::vector<SegmentCutAt> cuts;
  for (const IntersectionRecord& r : results.intersects) cuts.push_back(SegmentCutAt{r.firstSegment, r.point});
  for (const OverlapRecord& o : results.overlaps) {
    cuts.push_back(SegmentCutAt{o.firstSegment, o.point1});
    cuts.push_back(SegmentCutAt{o.firstSegment, o.point2});
  }
  return cuts;
}

bool hasCutNear(const std::vector<SegmentCutAt>& cuts, std::uint32_t segment, Point2 p, double within) {
  return std::any_of(cuts.begin(), cuts.end(), [&](const SegmentCutAt& c) {
    return c.segment == segment && std::hypot(c.point.x - p.x, c.point.y - p.y) <= within;
  });
}

// Every pairwise cut is among the merged ones on the same segment, and a
// merged cut that is not lies at an end of its segment, where the pairwise
// search cut the neighbour that shares the vertex.
void expectSameCuts(const Polyline& p, const std::vector<SegmentCutAt>& pairwise,
                    const std::vector<SegmentCutAt>& merged) {
  // A touch of two circles lies on the circle of the pair's first segment,
  // and the two searches may pair two copies the other way round: the same
  // touch then lies a few rounding errors of the circles apart.
  const double within = 1e-8;
  for (const SegmentCutAt& c : pairwise) {
    EXPECT_TRUE(hasCutNear(merged, c.segment, c.point, within)) << c.segment << " " << c.point.x << " " << c.point.y;
  }
  const std::size_t n = p.vertices.size();
  for (const SegmentCutAt& c : merged) {
    if (hasCutNear(pairwise, c.segment, c.point, within)) continue;
    const Point2 s = position(p.vertices[c.segment]);
    const Point2 e = position(p.vertices[nextIndex(c.segment, n)]);
    const bool atStart = std::hypot(c.point.x - s.x, c.point.y - s.y) <= within;
    const bool atEnd = std::hypot(c.point.x - e.x, c.point.y - e.y) <= within;
    const std::uint32_t neighbour = atStart ? prevIndex(c.segment, n) : nextIndex(c.segment, n);
    EXPECT_TRUE((atStart || atEnd) && hasCutNear(pairwise, neighbour, c.point, within))
        << c.segment << " " << c.point.x << " " << c.point.y;
  }
}

// A path running back and forth n times between places a few apart, along
// a line at the given angle, its runs straight or bulged: many exact copies
// of a few segments.
Polyline backAndForthAlong(int n, double angle, double bulge, bool closed) {
  Polyline p;
  p.closed = closed;
  for (int i = 0; i < n; ++i) {
    const double t = i % 2 == 0 ? 0.5 * (i % 5) : 10.0 - 0.5 * (i % 3);
    p.vertices.push_back(BulgeVertex{t * std::cos(angle), t * std::sin(angle), i % 2 == 0 ? bulge : -bulge});
  }
  return p;
}

TEST(CutsOncePerPoint, CutEachCopyWhereThePairwiseSearchesDo) {
  struct Row {
    const char* name;
    double angle;
    double bulge;
    bool closed;
  };
  const Row rows[] = {{"straight along x", 0.0, 0.0, false},
                      {"straight along a slope", 0.7, 0.0, true},
                      {"bulged runs", 0.3, 0.25, false},
                      {"bulged runs, closed", 0.0, -0.4, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Polyline p = backAndForthAlong(600, row.angle, row.bulge, row.closed);
    const SpatialIndex index = buildSegmentIndex(p);
    std::vector<IntersectionRecord> pairwise;
    std::vector<IntersectionRecord> merged;
    findSelfIntersections(p, index, pairwise);
    findSelfCuts(p, index, merged);
    ASSERT_FALSE(pairwise.empty());
    expectSameCuts(p, cutsOf(pairwise), cutsOf(merged));

    // Against the same path moved across by a little less than the
    // tolerance, which shares every stretch with it.
    Polyline moved = p;
    for (BulgeVertex& v : moved.vertices) v.y += 0.5 * zeroTolerance();
    IntersectionResults between;
    IntersectionResults mergedBetween;
    findIntersections(p, moved, index, between);
    findCutsBetween(p, moved, index, mergedBetween);
    ASSERT_FALSE(between.overlaps.empty());
    expectSameCuts(p, cutsOfFirst(between), cutsOfFirst(mergedBetween));
  }
}

TEST(CutsOncePerPoint, PathsWithoutCopiesGetThePairwiseRecords) {
  Polyline wavy;
  for (int i = 0; i < 400; ++i) wavy.vertices.push_back(BulgeVertex{0.1 * i, (i % 2) * (1.0 + 0.001 * i), 0.0});
  Polyline across;
  for (int i = 0; i < 300; ++i) across.vertices.push_back(BulgeVertex{0.13 * i, 0.5 + 0.0007 * i, 0.1});
  wavy.vertices.push_back(BulgeVertex{20.0, -5.0, 0.0});
  wavy.vertices.push_back(BulgeVertex{0.05, 3.0, 0.0});
  const SpatialIndex index = buildSegmentIndex(wavy);
  std::vector<IntersectionRecord> pairwise;
  std::vector<IntersectionRecord> merged;
  findSelfIntersections(wavy, index, pairwise);
  findSelfCuts(wavy, index, merged);
  ASSERT_FALSE(pairwise.empty());
  ASSERT_EQ(merged.size(), pairwise.size());
  for (std::size_t i = 0; i < merged.size(); ++i) {
    EXPECT_EQ(merged[i].firstSegment, pairwise[i].firstSegment);
    EXPECT_EQ(merged[i].secondSegment, pairwise[i].secondSegment);
    EXPECT_EQ(merged[i].point.x, pairwise[i].point.x);
    EXPECT_EQ(merged[i].point.y, pairwise[i].point.y);
  }
  IntersectionResults between;
  IntersectionResults mergedBetween;
  findIntersections(wavy, across, index, between);
  findCutsBetween(wavy, across, index, mergedBetween);
  ASSERT_FALSE(between.intersects.empty());
  EXPECT_EQ(mergedBetween.intersects.size(), between.intersects.size());
  EXPECT_EQ(mergedBetween.overlaps.size(), between.overlaps.size());
}

// Sides fanning out from near centre c, each passing offset from it (a
// flower's sides moved by offset, run on past the centre): n petals, each
// out along one side, over an arc at its tip and back along the other, then
// a short step near c to the next petal. Petals' widths and lengths vary, so
// that neighbouring sides cross at many distances from c, and far-apart
// ones near it.
Polyline movedFan(int n, Point2 c, double offset) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> width(0.02, 0.8);  // of a petal's angular step
  std::uniform_real_distribution<double> length(20.0, 60.0);
  Polyline p;
  p.closed = true;
  const double step = 2.0 * kPi / n;
  auto at = [&](double angle, double r, double side) {
    const Point2 u{std::cos(angle), std::sin(angle)};
    return BulgeVertex{c.x + r * u.x - side * offset * u.y, c.y + r * u.y + side * offset * u.x, 0.0};
  };
  for (int k = 0; k < n; ++k) {
    const double a = step * k;
    const double b = a + step * width(rng);
    const double r = length(rng);
    p.vertices.push_back(at(a, -1.0, 1.0));
    BulgeVertex tip = at(a, r, 1.0);
    tip.bulge = 0.05;
    p.vertices.push_back(tip);
    p.vertices.push_back(at(b, r * 0.9, -1.0));
    p.vertices.push_back(at(b, -1.0, -1.0));
  }
  return p;
}

// An index of the stretches of p's segments beyond radius from c (each
// one's box, widened by the point tolerance), as an offset keeps them.
SpatialIndex indexBeyond(const Polyline& p, Point2 c, double radius) {
  std::vector<std::uint32_t> kept;
  std::vector<BoundingBox> boxes;
  for (std::uint32_t i = 0; i < segmentCount(p); ++i) {
    const BulgeVertex& s = p.vertices[i];
    const BulgeVertex& e = segmentEnd(p, i);
    const double ds = pointDistance(position(s), c);
    const double de = pointDistance(position(e), c);
    if (s.bulge != 0.0 || (ds >= radius && de >= radius)) {
      kept.push_back(i);
      boxes.push_back(segmentBounds(s, e));
      continue;
    }
    if (ds < radius && de < radius) continue;
    // A side leaving (or reaching) the circle: the part outside it.
    const bool outward = de > ds;
    const Point2 outer = position(outward ? e : s);
    const Point2 inner = position(outward ? s : e);
    double lo = 0.0;
    double hi = 1.0;
    for (int k = 0; k < 60; ++k) {
      const double t = 0.5 * (lo + hi);
      (pointDistance(pointAtParameter(inner, outer, t), c) < radius ? lo : hi) = t;
    }
    const Point2 q = pointAtParameter(inner, outer, lo);
    const double w = pointTolerance();
    boxes.push_back(BoundingBox{std::min(q.x, outer.x) - w, std::min(q.y, outer.y) - w, std::max(q.x, outer.x) + w,
                                std::max(q.y, outer.y) + w});
    kept.push_back(i);
  }
  SpatialIndex index = makeSpatialIndex(static_cast<std::uint32_t>(kept.size()));
  for (const BoundingBox& b : boxes) addBox(index, b.minX, b.minY, b.maxX, b.maxY);
  finishIndex(index);
  for (std::uint32_t q = 0; q < index.numItems; ++q) index.indices[q] = kept[index.indices[q]];
  return index;
}

void expectSameRecords(const std::vector<IntersectionRecord>& got, const std::vector<IntersectionRecord>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].firstSegment, expected[i].firstSegment);
    EXPECT_EQ(got[i].secondSegment, expected[i].secondSegment);
    EXPECT_EQ(got[i].point.x, expected[i].point.x);
    EXPECT_EQ(got[i].point.y, expected[i].point.y);
  }
}

// The records within slack of the index boxes of both their segments.
std::vector<IntersectionRecord> onKeptBoxes(const SpatialIndex& index, std::vector<IntersectionRecord> records,
                                            double slack) {
  auto within = [&](std::uint32_t segment, Point2 q) {
    for (std::uint32_t p = 0; p < index.numItems; ++p) {
      if (index.indices[p] != segment) continue;
      const double* b = index.boxes.data() + 4 * static_cast<std::size_t>(p);
      return !(q.x < b[0] - slack || q.x > b[2] + slack || q.y < b[1] - slack || q.y > b[3] + slack);
    }
    return false;
  };
  std::erase_if(records, [&](const IntersectionRecord& r) {
    return !within(r.firstSegment, r.point) || !within(r.secondSegment, r.point);
  });
  return records;
}

TEST(CutsAboutCentre, FanOutSidesGetTheBoxSearchRecords) {
  // Whole boxes: the same records in the same order. Kept stretches beyond
  // a radius: the same records on them, though the pairs whose crossings
  // all lie nearer the centre are not tested.
  const Point2 c{3.0, -2.0};
  const double offset = 0.01;
  const Polyline p = movedFan(150, c, offset);
  const double slack = 4.0 * pointTolerance() + 16.0 * zeroTolerance();
  const SpatialIndex whole = buildSegmentIndex(p);
  std::vector<IntersectionRecord> byBoxes;
  std::vector<IntersectionRecord> byCentre;
  findSelfCuts(p, whole, byBoxes);
  findSelfCutsAboutCentre(p, whole, CentreHint{c, offset, false, slack}, byCentre);
  ASSERT_GT(byBoxes.size(), 2000u);
  expectSameRecords(byCentre, byBoxes);

  for (const double radius : {1.5, 5.0}) {
    SCOPED_TRACE(radius);
    const SpatialIndex kept = indexBeyond(p, c, radius);
    std::vector<IntersectionRecord> all;
    std::vector<IntersectionRecord> fewer;
    findSelfCuts(p, kept, all);
    findSelfCutsAboutCentre(p, kept, CentreHint{c, offset, true, slack}, fewer);
    const std::vector<IntersectionRecord> expected = onKeptBoxes(kept, all, slack);
    ASSERT_GT(expected.size(), 10u);
    EXPECT_LT(fewer.size(), all.size() / 2);
    expectSameRecords(onKeptBoxes(kept, fewer, slack), expected);
  }
}

// The records at least radius from c, in their order.
std::vector<IntersectionRecord> beyondRadius(std::vector<IntersectionRecord> records, Point2 c, double radius) {
  std::erase_if(records, [&](const IntersectionRecord& r) { return pointDistance(r.point, c) < radius; });
  return records;
}

TEST(CutsAboutCentre, PairsNearTheCentreArePassedOverWhenTheirCrossingsAreDropped) {
  // With a deep radius, both searches (once per place, and every crossing)
  // leave out pairs that meet only nearer the centre: what stays beyond the
  // radius is the box search's records there, in the same order.
  const Point2 c{3.0, -2.0};
  const double offset = 0.01;
  const Polyline p = movedFan(150, c, offset);
  const double slack = 4.0 * pointTolerance() + 16.0 * zeroTolerance();
  const SpatialIndex whole = buildSegmentIndex(p);
  for (const double radius : {0.5, 3.0, 6.0}) {
    SCOPED_TRACE(radius);
    const CentreHint hint{c, offset, false, slack, radius};
    for (const bool once : {true, false}) {
      SCOPED_TRACE(once);
      std::vector<IntersectionRecord> all;
      std::vector<IntersectionRecord> fewer;
      if (once) {
        findSelfCuts(p, whole, all);
        findSelfCutsAboutCentre(p, whole, hint, fewer);
      } else {
        findSelfIntersections(p, whole, all);
        findSelfIntersectionsAboutCentre(p, whole, hint, fewer);
      }
      const std::vector<IntersectionRecord> expected = beyondRadius(all, c, radius);
      ASSERT_GT(expected.size(), 10u);
      EXPECT_LT(fewer.size(), all.size());
      expectSameRecords(beyondRadius(fewer, c, radius), expected);
    }
  }
}

}  // namespace
}  // namespace polyarc
