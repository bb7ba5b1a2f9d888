// The distance queries of the spatial index and the crossing index of a raw
// offset, which leaves out the stretches that lie wholly inside the distance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../support/hostile_shapes.h"
#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "geometry/segment.h"
#include "geometry/spatial_index.h"
#include "offset/offset.h"
#include "offset/raw_offset.h"
#include "offset/slicing.h"

namespace polyarc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A counter-clockwise cog of `teeth` square teeth between radius 9 and 10,
// its tips rounded by arcs: an inward offset by 4 makes round joins of radius
// 4 at every root corner, which cross the joins of many teeth round about.
Polyline cog(int teeth) {
  Polyline p;
  p.closed = true;
  const double pitch = 2 * kPi / teeth;
  auto at = [](double r, double a, double bulge) { return BulgeVertex{r * std::cos(a), r * std::sin(a), bulge}; };
  for (int k = 0; k < teeth; ++k) {
    const double a = pitch * k;
    p.vertices.push_back(at(9, a, 0));
    p.vertices.push_back(at(10, a, std::tan(0.5 * pitch / 4)));
    p.vertices.push_back(at(10, a + 0.5 * pitch, 0));
    p.vertices.push_back(at(9, a + 0.5 * pitch, 0));
  }
  return p;
}

// Segments of a ring of radius 5 made of 40 arcs and a diagonal line through
// it: boxes of many shapes, some holding the query points.
Polyline ringAndLine() {
  Polyline p;
  for (int k = 0; k <= 40; ++k) {
    const double a = 2 * kPi * k / 40;
    p.vertices.push_back(BulgeVertex{5 * std::cos(a), 5 * std::sin(a), k < 40 ? std::tan(2 * kPi / 40 / 4) : 0});
  }
  p.vertices.push_back(BulgeVertex{-7, -6, 0});
  p.vertices.push_back(BulgeVertex{7, 6, 0});
  return p;
}

TEST(DistanceQueries, NearAndNearestMatchBruteForce) {
  test::ScopedSettings scope(1);
  const Polyline source = ringAndLine();
  const SpatialIndex index = buildSegmentIndex(source);
  const std::size_t count = segmentCount(source);
  std::vector<std::uint32_t> stack;
  const Point2 points[] = {{0, 0}, {5.2, 0.1}, {-3, 3}, {6.5, 5.5}, {1, -0.5}, {20, 20}};
  for (const Point2& p : points) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    std::vector<double> distance(count);
    for (std::size_t i = 0; i < count; ++i) {
      distance[i] = test::distanceToSegment(p, source.vertices[i], segmentEnd(source, i));
    }
    for (double radius : {0.05, 0.4, 1.5, 4.0}) {
      // Every segment within the radius is seen, each once.
      std::vector<int> seen(count, 0);
      visitNear(index, p, radius, 1e-9, stack, [&](std::uint32_t i) {
        ++seen[i];
        return true;
      });
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_LE(seen[i], 1);
        if (distance[i] <= radius) {
          EXPECT_EQ(seen[i], 1) << "segment " << i << " radius " << radius;
        }
      }
    }
    // The radius shrinking to each distance found ends at the nearest one.
    double nearest = 10.0;
    visitShrinking(index, p, 10.0, 1e-9, stack, [&](std::uint32_t i) {
      const double d =
          std::sqrt(distanceSquared(p, closestPointOnSegment(source.vertices[i], segmentEnd(source, i), p)));
      nearest = std::min(nearest, d);
      return nearest;
    });
    const double truth = *std::min_element(distance.begin(), distance.end());
    EXPECT_NEAR(nearest, std::min(truth, 10.0), 1e-9);
  }
}

// Every sampled point of the raw offset that reaches the distance lies in
// its segment's box in the crossing index, and something is left out.
void expectOnlyInsideLeftOut(const ClearanceSource& clearance) {
  const Polyline& source = clearance.source;
  const double distance = clearance.distance;
  const Polyline raw = buildRawOffsetPolyline(source, distance);
  bool pruned = false;
  const SpatialIndex index = buildCrossingIndex(clearance, raw, pruned);
  ASSERT_TRUE(pruned);
  const std::size_t count = segmentCount(raw);
  ASSERT_LT(index.numItems, count);
  // Each segment's box as the searches see it.
  std::vector<int> boxOf(count, -1);
  for (std::uint32_t p = 0; p < index.numItems; ++p) {
    ASSERT_LT(index.indices[p], count);
    EXPECT_EQ(boxOf[index.indices[p]], -1) << "one box a segment";
    boxOf[index.indices[p]] = static_cast<int>(p);
  }
  const std::vector<test::TestSegment> segs = test::segmentsOf(source);
  const double inside = std::abs(distance) - offsetTolerance();
  std::size_t outside = 0;
  for (std::size_t i = 0; i < count; ++i) {
    for (int k = 0; k <= 64; ++k) {
      const Point2 q = test::pointOnSegment(raw.vertices[i], segmentEnd(raw, i), k / 64.0);
      if (test::distanceToPolyline(segs, q) < inside) continue;
      // A point that may be kept lies in its segment's box.
      ++outside;
      ASSERT_GE(boxOf[i], 0) << "segment " << i << " left out though it reaches the distance";
      const double* b = index.boxes.data() + 4 * boxOf[i];
      // (The sampled point carries the rounding of its angle.)
      const double e = 1e-9;
      EXPECT_TRUE(b[0] - e <= q.x && q.x <= b[2] + e && b[1] - e <= q.y && q.y <= b[3] + e)
          << "segment " << i << " at " << k / 64.0;
    }
  }
  EXPECT_GT(outside, 0u);
}

TEST(CrossingIndex, LeavesOutOnlyWhatLiesInsideTheDistance) {
  test::ScopedSettings scope(1);
  const Polyline source = cog(48);
  const SpatialIndex sourceIndex = buildSegmentIndex(source);
  expectOnlyInsideLeftOut(ClearanceSource{source, sourceIndex, 4.0});
}

// The same with what the slicer asks the source: inside petals whose sides
// all leave one centre (a pencil, asked by angle, where the raw offset runs
// into the centre), and inside a cog with a hole about its middle.
TEST(CrossingIndex, LeavesOutOnlyWhatLiesInsideTheDistanceByPencilAndHole) {
  test::ScopedSettings scope(1);
  struct Case {
    const char* name;
    Polyline source;
    double distance;
    bool pencil;
  };
  const Case cases[] = {{"flower", hostile::flower(200), 0.05, true},
                        {"flower, deeper", hostile::flower(200), 0.3, true},
                        {"cog", cog(48), 4.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceQueries queries(c.source);
    EXPECT_EQ(!queries.pencil.empty(), c.pencil);
    const ArcCircle hole = sourceHole(c.source);
    ClearanceSource clearance{c.source,         queries.index,     c.distance,     nullptr,
                              &queries.circles, &queries.families, &queries.pencil};
    if (hole.radius > 0.0) clearance.hole = &hole;
    expectOnlyInsideLeftOut(clearance);
  }
}

TEST(CrossingIndex, DeepInwardOffsetStaysAtTheDistance) {
  test::ScopedSettings scope(1);
  const Polyline source = cog(48);
  const PolylineList out = offsetPolyline(source, 4.0, false);
  ASSERT_EQ(out.size(), 1u);
  const std::vector<test::TestSegment> segs = test::segmentsOf(source);
  // Every point of the result lies at the distance from the cog: on the
  // offset of its nearest feature, nowhere nearer.
  for (const Point2& q : test::samplePoints(out[0], 8)) {
    EXPECT_NEAR(test::distanceToPolyline(segs, q), 4.0, 1e-3);
  }
  // The roots' offsets bound the result: a ring of radius about 5.
  const double area = std::abs(test::testSignedArea(out[0]));
  EXPECT_GT(area, kPi * 4.9 * 4.9);
  EXPECT_LT(area, kPi * 5.0 * 5.0);
}

}  // namespace
}  // namespace polyarc
