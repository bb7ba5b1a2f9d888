// Tests of the pencil index: which polylines have one, and its angle queries
// (near a point, nearest first, across a box and along a segment) against a
// brute-force pass over every member.
#include "geometry/pencil_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "geometry/intersect.h"
#include "geometry/segment.h"

namespace polyarc {
namespace {

constexpr Point2 kCentre{3.0, -2.0};

// A fan of n petals about kCentre: each leaves the centre along a straight
// side, crosses its tip on an arc and comes back along its other side; the
// petals' lengths and widths vary. Then one straight segment runs through
// the centre from d to -2d (about it), and the polyline closes back to the
// centre.
Polyline fan(int n) {
  Polyline p;
  p.closed = true;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> length(5.0, 40.0);
  std::uniform_real_distribution<double> width(0.1, 0.8);
  const double step = 2.0 * kPi / n;
  for (int k = 0; k < n; ++k) {
    const double a = step * k;
    const double b = a + step * width(rng);
    const double r = length(rng);
    p.vertices.push_back(BulgeVertex{kCentre.x, kCentre.y, 0.0});
    p.vertices.push_back(BulgeVertex{kCentre.x + r * std::cos(a), kCentre.y + r * std::sin(a), 0.1});
    p.vertices.push_back(BulgeVertex{kCentre.x + r * std::cos(b), kCentre.y + r * std::sin(b), 0.0});
  }
  const Point2 d{7.0, 5.0};
  p.vertices.push_back(BulgeVertex{kCentre.x, kCentre.y, 0.0});
  p.vertices.push_back(BulgeVertex{kCentre.x + d.x, kCentre.y + d.y, 0.0});
  p.vertices.push_back(BulgeVertex{kCentre.x - 2.0 * d.x, kCentre.y - 2.0 * d.y, 0.0});
  return p;
}

bool isMember(const Polyline& p, std::size_t i) {
  const BulgeVertex& s = p.vertices[i];
  const BulgeVertex& e = segmentEnd(p, i);
  if (s.bulge != 0.0) return false;
  const Point2 a{s.x - kCentre.x, s.y - kCentre.y};
  const Point2 b{e.x - kCentre.x, e.y - kCentre.y};
  return std::fabs(cross(a, b)) <= 1e-9 * pointDistance(a, b) && pointDistance(a, b) > 0.0;
}

double segmentDistance(const Polyline& p, std::uint32_t i, Point2 q) {
  return pointDistance(closestPointOnSegment(p.vertices[i], segmentEnd(p, i), q), q);
}

TEST(PencilIndex, FindsTheCentreAndSortsMembersFromTheRest) {
  const Polyline p = fan(80);
  const PencilIndex pencil = buildPencilIndex(p);
  ASSERT_FALSE(pencil.empty());
  EXPECT_EQ(pencil.centre.x, kCentre.x);
  EXPECT_EQ(pencil.centre.y, kCentre.y);
  std::multiset<std::uint32_t> entries(pencil.segment.begin(), pencil.segment.end());
  std::size_t members = 0;
  std::set<std::uint32_t> rest;
  for (std::uint32_t k = 0; k < pencil.rest.numItems; ++k) rest.insert(pencil.rest.indices[k]);
  for (std::uint32_t i = 0; i < segmentCount(p); ++i) {
    if (!isMember(p, i)) {
      EXPECT_EQ(entries.count(i), 0u) << i;
      EXPECT_EQ(rest.count(i), 1u) << i;
      continue;
    }
    ++members;
    EXPECT_EQ(rest.count(i), 0u) << i;
    // The segment through the centre lies on two rays.
    const bool through = i + 2 == segmentCount(p);
    EXPECT_EQ(entries.count(i), through ? 2u : 1u) << i;
  }
  EXPECT_EQ(members, 2u * 80u + 3u);  // the petals' sides, the line through and the steps to and from it
  EXPECT_TRUE(std::is_sorted(pencil.angle.begin(), pencil.angle.end()));
}

TEST(PencilIndex, NoneWithoutManySegmentsThroughOnePoint) {
  // Too few petals, and a regular polygon whose vertices are all different.
  EXPECT_TRUE(buildPencilIndex(fan(25)).empty());
  Polyline round;
  round.closed = true;
  for (int k = 0; k < 500; ++k) {
    round.vertices.push_back(BulgeVertex{std::cos(0.01 * kPi * k), std::sin(0.01 * kPi * k), 0.0});
  }
  EXPECT_TRUE(buildPencilIndex(round).empty());
}

// Query points: the centre itself, points near it, between and beyond the
// petals, and far away.
std::vector<Point2> queryPoints() {
  std::vector<Point2> points = {kCentre,
                                {kCentre.x + 1e-9, kCentre.y},
                                {kCentre.x + 0.01, kCentre.y - 0.02},
                                {kCentre.x + 45.0, kCentre.y},
                                {1e3, 1e3}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> angle(-kPi, kPi);
  std::uniform_real_distribution<double> radius(0.0, 50.0);
  for (int k = 0; k < 300; ++k) {
    const double a = angle(rng);
    const double r = k % 3 == 0 ? 0.05 * radius(rng) : radius(rng);
    points.push_back(Point2{kCentre.x + r * std::cos(a), kCentre.y + r * std::sin(a)});
  }
  return points;
}

TEST(PencilIndex, NearQueriesSeeEveryMemberWithinTheRadius) {
  const Polyline p = fan(120);
  const PencilIndex pencil = buildPencilIndex(p);
  ASSERT_FALSE(pencil.empty());
  for (const Point2 q : queryPoints()) {
    for (const double radius : {0.0, 0.003, 0.3, 4.0, 60.0}) {
      std::set<std::uint32_t> seen;
      visitPencilNear(pencil, q, radius, [&](std::uint32_t i) {
        seen.insert(i);
        return radius;
      });
      for (const std::uint32_t i : pencil.segment) {
        if (segmentDistance(p, i, q) <= radius) {
          EXPECT_EQ(seen.count(i), 1u) << "point " << q.x << " " << q.y << " radius " << radius << " member " << i;
        }
      }
    }
  }
}

TEST(PencilIndex, ShrinkingNearQueriesFindTheNearestMember) {
  const Polyline p = fan(120);
  const PencilIndex pencil = buildPencilIndex(p);
  for (const Point2 q : queryPoints()) {
    double nearest = std::numeric_limits<double>::infinity();
    for (const std::uint32_t i : pencil.segment) nearest = std::min(nearest, segmentDistance(p, i, q));
    double found = std::numeric_limits<double>::infinity();
    std::size_t visits = 0;
    visitPencilNear(pencil, q, 100.0, [&](std::uint32_t i) {
      ++visits;
      found = std::min(found, segmentDistance(p, i, q));
      return found;
    });
    if (nearest <= 100.0) {
      EXPECT_EQ(found, nearest) << q.x << " " << q.y;
    }
    EXPECT_LE(visits, pencil.angle.size());
  }
}

// Whether the straight segment from a to b meets the box (Liang-Barsky).
bool meetsBox(Point2 a, Point2 b, const BoundingBox& box) {
  double t0 = 0.0;
  double t1 = 1.0;
  const double d[2] = {b.x - a.x, b.y - a.y};
  const double from[2] = {a.x, a.y};
  const double lo[2] = {box.minX, box.minY};
  const double hi[2] = {box.maxX, box.maxY};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0.0) {
      if (from[k] < lo[k] || from[k] > hi[k]) return false;
      continue;
    }
    double u = (lo[k] - from[k]) / d[k];
    double v = (hi[k] - from[k]) / d[k];
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
  }
  return t0 <= t1;
}

TEST(PencilIndex, BoxAndSegmentQueriesSeeEveryMemberTheyMeet) {
  const Polyline p = fan(120);
  const PencilIndex pencil = buildPencilIndex(p);
  const std::vector<Point2> points = queryPoints();
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::size_t> pick(0, points.size() - 1);
  std::uniform_real_distribution<double> size(0.0, 3.0);
  for (int k = 0; k < 600; ++k) {
    Point2 a = points[pick(rng)];
    // A short segment from a, or one to another query point, or one that
    // leaves a member's ray from just beside it (touching it within the
    // tolerance, beyond the angle it spans itself).
    Point2 b = k % 2 == 0 ? Point2{a.x + size(rng), a.y - size(rng)} : points[pick(rng)];
    if (k >= 400) {
      const std::uint32_t m = pencil.segment[static_cast<std::size_t>(k) % pencil.segment.size()];
      const Point2 s0 = position(p.vertices[m]);
      const Point2 e0 = position(segmentEnd(p, m));
      const Point2 far = pointDistance(s0, kCentre) > pointDistance(e0, kCentre) ? s0 : e0;
      const Point2 u{far.x - kCentre.x, far.y - kCentre.y};
      const Point2 side{-u.y / vectorLength(u), u.x / vectorLength(u)};
      const double off = k % 2 == 0 ? 5e-9 : -5e-9;
      a = Point2{kCentre.x + 0.5 * u.x + off * side.x, kCentre.y + 0.5 * u.y + off * side.y};
      b = Point2{a.x + 2.0 * off / std::fabs(off) * side.x, a.y + 2.0 * off / std::fabs(off) * side.y};
    }
    const BulgeVertex va{a.x, a.y, 0.0};
    const BulgeVertex vb{b.x, b.y, 0.0};
    const BoundingBox box = segmentBounds(va, vb);
    std::set<std::uint32_t> byBox;
    std::set<std::uint32_t> byLine;
    visitPencilBox(pencil, box, 1e-6, [&](std::uint32_t i) { return byBox.insert(i), true; });
    visitPencilLine(pencil, a, b, box, 1e-6, [&](std::uint32_t i) { return byLine.insert(i), true; });
    for (const std::uint32_t i : pencil.segment) {
      const BulgeVertex& s = p.vertices[i];
      const BulgeVertex& e = segmentEnd(p, i);
      if (meetsBox(position(s), position(e), box)) {
        EXPECT_EQ(byBox.count(i), 1u) << k << " member " << i;
      }
      // As a box query would: a member that meets the segment and whose box
      // overlaps the segment's.
      const BoundingBox mb = segmentBounds(s, e);
      const bool boxesMeet = mb.minX <= box.maxX && box.minX <= mb.maxX && mb.minY <= box.maxY && box.minY <= mb.maxY;
      if (boxesMeet && intersectSegments(va, vb, s, e).kind != SegmentIntersectKind::NoPoints) {
        EXPECT_EQ(byLine.count(i), 1u) << k << " member " << i;
      }
    }
    // Along a segment, only the rays it spans: never more than the box's.
    EXPECT_LE(byLine.size(), byBox.size() + 2) << k;
  }
}

TEST(PencilIndex, AngleRunsWrapPastAHalfTurn) {
  const std::vector<double> angles = {-3.0, -1.0, 0.0, 1.0, 3.0};
  const AngleRun middle = anglesWithin(angles, -1.0, 1.0);
  EXPECT_EQ(middle.first, 1u);
  EXPECT_EQ(middle.count, 3u);
  const AngleRun wrapped = anglesWithin(angles, 2.5, -2.5);  // 3.0, then -3.0
  EXPECT_EQ(wrapped.first, 4u);
  EXPECT_EQ(wrapped.count, 2u);
  EXPECT_EQ(anglesWithin(angles, 0.5, 0.6).count, 0u);
  EXPECT_DOUBLE_EQ(angleBetween(3.0, -3.0), 2.0 * kPi - 6.0);
}

}  // namespace
}  // namespace polyarc
