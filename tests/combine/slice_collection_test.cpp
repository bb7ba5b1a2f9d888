// Cutting an input into pieces: the cut map's flags and order, the pieces
// between and after cut points, the test point of each piece, reversal, and
// winding numbers through the other input's segment index.
#include "combine/slice_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "../support/shapes.h"
#include "combine/combine.h"
#include "combine/containment.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

using test::circle;
using test::closedPolyline;
using test::rectangle;

CombineIntersections intersectionsOf(const Polyline& a, const Polyline& b) {
  return findCombineIntersections(a, b, buildSegmentIndex(a));
}

// The positions the cut map flags as starting a shared stretch.
std::vector<std::pair<double, double>> flagged(const std::vector<CutMapEntry>& map) {
  std::vector<std::pair<double, double>> out;
  for (const CutMapEntry& e : map) {
    if (e.point.startsCoincident) out.emplace_back(e.point.position.x, e.point.position.y);
  }
  std::sort(out.begin(), out.end());
  return out;
}

using Points = std::vector<std::pair<double, double>>;

TEST(CutMap, BTurningTheOtherWayFlagsTheEndRecordsOfInternalStretches) {
  const Polyline a = rectangle(0, 0, 2, 2);
  const Polyline b = rectangle(1, 0, 3, 2, true);
  const CombineIntersections info = intersectionsOf(a, b);
  ASSERT_EQ(info.sharedStretches.size(), 2u);
  // Along A the stretches run (1,0)->(2,0) and (2,2)->(1,2); clockwise B runs
  // them the other way, so it enters them at their ends.
  EXPECT_EQ(flagged(buildCutMap(a, CutSide::A, info)), (Points{{1, 0}, {2, 2}}));
  EXPECT_EQ(flagged(buildCutMap(b, CutSide::B, info)), (Points{{1, 2}, {2, 0}}));
  const CombineIntersections same = intersectionsOf(a, rectangle(1, 0, 3, 2));
  EXPECT_EQ(flagged(buildCutMap(rectangle(1, 0, 3, 2), CutSide::B, same)), (Points{{1, 0}, {2, 2}}));
}

TEST(CutMap, ExternalStretchesAreEnteredWhereBReallyRunsOntoThem) {
  const Polyline a = rectangle(0, 0, 1, 1);
  // Both counter-clockwise: B runs down the shared edge, entering it at (1,1).
  const Polyline b = rectangle(1, 0, 2, 1);
  EXPECT_EQ(flagged(buildCutMap(b, CutSide::B, intersectionsOf(a, b))), (Points{{1, 1}}));
  // B clockwise runs up the edge like A, entering it at (1,0).
  const Polyline bcw = rectangle(1, 0, 2, 1, true);
  EXPECT_EQ(flagged(buildCutMap(bcw, CutSide::B, intersectionsOf(a, bcw))), (Points{{1, 0}}));
  EXPECT_EQ(flagged(buildCutMap(a, CutSide::A, intersectionsOf(a, bcw))), (Points{{1, 0}}));
}

TEST(CutMap, EntriesRunBySegmentThenDistanceWithEqualPointsInFilingOrder) {
  const Polyline p = rectangle(0, 0, 2, 2);
  CombineIntersections info;
  info.crossings = {{2, 9, {1, 2}}, {0, 9, {1.5, 0}}, {0, 9, {0.5, 0}}};
  info.coincidentStarts = {{0, 9, {1.5, 0}}};
  info.coincidentEnds = {{1, 9, {2, 1}}};
  info.sharedStretches.resize(1);
  const std::vector<CutMapEntry> map = buildCutMap(p, CutSide::A, info);
  ASSERT_EQ(map.size(), 5u);
  const std::uint32_t segments[] = {0, 0, 0, 1, 2};
  const double xs[] = {0.5, 1.5, 1.5, 2, 1};
  const bool flags[] = {false, false, true, false, false};  // the crossing was filed before the start
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(map[k].segment, segments[k]) << k;
    EXPECT_EQ(map[k].point.position.x, xs[k]) << k;
    EXPECT_EQ(map[k].point.startsCoincident, flags[k]) << k;
  }
}

TEST(CutMap, PointsOnAnArcOfMoreThanAHalfTurnRunAlongTheArc) {
  // The counter-clockwise 270-degree unit arc from (1,0) to (0,-1): past the
  // point opposite its start the distance from the start shrinks again.
  const Polyline p = closedPolyline({{1, 0, std::tan(3 * 3.141592653589793 / 8)}, {0, -1, 0}});
  const double h = std::sqrt(0.75);
  CombineIntersections info;
  info.crossings = {{0, 0, {-0.5, -h}}, {0, 0, {-1, 0}}, {0, 0, {0, 1}}, {0, 0, {1, 0}}, {0, 0, {0, -1}}};
  const std::vector<CutMapEntry> map = buildCutMap(p, CutSide::A, info);
  ASSERT_EQ(map.size(), 5u);
  const Point2 expected[] = {{1, 0}, {0, 1}, {-1, 0}, {-0.5, -h}, {0, -1}};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(map[k].point.position.x, expected[k].x, 1e-12) << k;
    EXPECT_NEAR(map[k].point.position.y, expected[k].y, 1e-12) << k;
  }
  // Cut there, the pieces rebuild the whole arc.
  PolylineList pieces;
  info.crossings = {{0, 0, {-1, 0}}, {0, 0, {0, 1}}, {0, 0, {-0.5, -h}}};
  collectSlices(p, CutSide::A, KeepRule::KeepAll, p, nullptr, info, pieces);
  Polyline loop;
  loop.closed = true;
  for (const Polyline& piece : pieces)
    loop.vertices.insert(loop.vertices.end(), piece.vertices.begin(), piece.vertices.end() - 1);
  EXPECT_NEAR(signedArea(loop), signedArea(p), 1e-12);
}

TEST(CollectSlices, TwoCutPointsAtOnePlaceMakeNoZeroLengthPiece) {
  const Polyline p = rectangle(0, 0, 2, 2);
  CombineIntersections info;
  info.crossings = {{0, 0, {1, 0}}, {0, 0, {1, 0}}, {2, 0, {1, 2}}};
  PolylineList pieces;
  collectSlices(p, CutSide::A, KeepRule::KeepAll, p, nullptr, info, pieces);
  ASSERT_EQ(pieces.size(), 2u);
  for (const Polyline& piece : pieces) {
    EXPECT_FALSE(piece.closed);
    for (std::size_t k = 1; k < piece.vertices.size(); ++k) {
      EXPECT_FALSE(nearlyEqual(piece.vertices[k - 1], piece.vertices[k], pointTolerance()));
    }
  }
  EXPECT_EQ(pieces[0].vertices.size(), 4u);  // (1,0) (2,0) (2,2) (1,2)
  EXPECT_EQ(pieces[1].vertices.size(), 4u);  // (1,2) (0,2) (0,0) (1,0)
}

TEST(CollectSlices, APieceLeavingASegmentsEndVertexTakesTheNextBulgeWithoutDoublingIt) {
  const Polyline p = closedPolyline({{0, 0, 0}, {2, 0, 0.5}, {2, 2, 0}, {0, 2, 0}});
  CombineIntersections info;
  info.crossings = {{0, 0, {2, 0}}, {2, 0, {1, 2}}};
  PolylineList pieces;
  collectSlices(p, CutSide::A, KeepRule::KeepAll, p, nullptr, info, pieces);
  ASSERT_EQ(pieces.size(), 2u);
  const Polyline& first = pieces[0];
  ASSERT_EQ(first.vertices.size(), 3u);  // (2,0) (2,2) (1,2)
  EXPECT_EQ(first.vertices[0].x, 2.0);
  EXPECT_EQ(first.vertices[0].y, 0.0);
  EXPECT_EQ(first.vertices[0].bulge, 0.5);
  // The piece back to (2,0) ends at that vertex with the bulge of the part up
  // to it, which is the whole straight segment.
  EXPECT_EQ(pieces[1].vertices.back().x, 2.0);
  EXPECT_EQ(pieces[1].vertices.size(), 4u);  // (1,2) (0,2) (0,0) (2,0)
}

TEST(CollectSlices, APieceOverSeveralSegmentsIsTestedAtItsLastSegment) {
  const Polyline p = rectangle(0, 0, 4, 4);
  CombineIntersections info;
  info.crossings = {{0, 0, {1, 0}}, {1, 0, {4, 3}}};
  // The other input covers the first segment of the piece (1,0)-(4,0)-(4,3)
  // but not the middle of its last one.
  const Polyline other = rectangle(0, -1, 3.9, 1);
  auto count = [&](KeepRule rule) {
    PolylineList pieces;
    collectSlices(p, CutSide::A, rule, other, nullptr, info, pieces);
    std::size_t n = 0;
    for (const Polyline& piece : pieces) n += piece.vertices.size() == 3 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count(KeepRule::KeepOutside), 1u);
  EXPECT_EQ(count(KeepRule::KeepInside), 0u);
}

TEST(CollectSlices, ThePieceBetweenTheEndsOfASharedStretchIsLeftOutEvenWhenKeepingAll) {
  // Clockwise B holds both ends of the bottom stretch on its segment 3, from
  // (3,0) to (1,0); the part between them is the stretch itself.
  const Polyline a = rectangle(0, 0, 2, 2);
  const Polyline b = rectangle(1, 0, 3, 2, true);
  const CombineIntersections info = intersectionsOf(a, b);
  PolylineList pieces;
  collectSlices(b, CutSide::B, KeepRule::KeepAll, a, nullptr, info, pieces);
  for (const Polyline& piece : pieces) {
    for (std::size_t k = 1; k < piece.vertices.size(); ++k) {
      const BulgeVertex& u = piece.vertices[k - 1];
      const BulgeVertex& v = piece.vertices[k];
      EXPECT_FALSE(u.y == 0 && v.y == 0 && std::fmin(u.x, v.x) >= 1 && std::fmax(u.x, v.x) <= 2)
          << "a piece runs along the shared stretch";
    }
  }
  EXPECT_EQ(pieces.size(), 2u);  // B's part outside A and its part inside
}

TEST(CollectSlices, NoCutPointsNoPieces) {
  PolylineList pieces;
  collectSlices(rectangle(0, 0, 1, 1), CutSide::B, KeepRule::KeepAll, rectangle(5, 5, 6, 6), nullptr,
                CombineIntersections{}, pieces);
  EXPECT_TRUE(pieces.empty());
}

TEST(ReverseDirection, FlipsEverySweepAndTwiceRestoresThePolyline) {
  Polyline p{false, {{0, 0, 0.5}, {1, 0, 0}, {1, 1, -0.2}}};
  const Polyline original = p;
  reverseDirection(p);
  ASSERT_EQ(p.vertices.size(), 3u);
  const BulgeVertex expected[] = {{1, 1, 0}, {1, 0, -0.5}, {0, 0, 0.2}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(p.vertices[k].x, expected[k].x);
    EXPECT_EQ(p.vertices[k].y, expected[k].y);
    EXPECT_EQ(p.vertices[k].bulge, expected[k].bulge);
  }
  reverseDirection(p);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(p.vertices[k].x, original.vertices[k].x);
    EXPECT_EQ(p.vertices[k].bulge, original.vertices[k].bulge);
  }
  // A closed loop reversed encloses the same area the other way round.
  Polyline loop = closedPolyline({{0, 0, 0.3}, {3, 0, -0.2}, {3, 2, 0}, {0, 2, 1.2}});
  const double area = signedArea(loop);
  reverseDirection(loop);
  EXPECT_NEAR(signedArea(loop), -area, 1e-12);
  Polyline single{false, {{1, 2, 0.7}}};
  reverseDirection(single);
  EXPECT_EQ(single.vertices[0].bulge, 0.7);
}

TEST(Containment, WindingNumbersThroughTheIndexMatchTheFullSum) {
  const double bigBulge = std::tan(3 * 3.141592653589793 / 8);
  const std::vector<Polyline> shapes = {
      rectangle(0, 0, 2, 2),
      circle(1, 1, 1),
      circle(1, 1, 1, true),
      closedPolyline({{1, 0, bigBulge}, {0, -1, 0}}),
      closedPolyline({{0, 0, 0.3}, {2, 0, -0.3}, {4, 0, 0.3}, {4, 2, -0.2}, {4, 4, 0.2}, {2, 4, -0.4}, {0, 4, 0}}),
      closedPolyline({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {3, 3, 0}, {3, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}),
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> coord(-1.5, 4.5);
  ContainmentScratch scratch;
  for (const Polyline& shape : shapes) {
    const SpatialIndex index = buildSegmentIndex(shape);
    std::vector<Point2> probes;
    for (int k = 0; k < 2000; ++k) probes.push_back({coord(rng), coord(rng)});
    // On vertices, on edges and at the heights of vertices.
    for (const BulgeVertex& v : shape.vertices) {
      probes.push_back({v.x, v.y});
      probes.push_back({coord(rng), v.y});
      probes.push_back({v.x + 0.5, v.y});
    }
    for (std::size_t i = 0; i < shape.vertices.size(); ++i) {
      const BulgeVertex& s = shape.vertices[i];
      const BulgeVertex& e = shape.vertices[(i + 1) % shape.vertices.size()];
      probes.push_back(segmentMidpoint(s, e));
    }
    for (Point2 p : probes) {
      ASSERT_EQ(windingNumberThroughIndex(shape, index, p, scratch), windingNumber(shape, p))
          << "at (" << p.x << ", " << p.y << ")";
    }
  }
}

}  // namespace
}  // namespace polyarc
