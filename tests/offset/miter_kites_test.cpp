// Miter kites of sharp corners: a side along an extended arc bounds the kite
// by the arc, not by its chord, so that the corner's own extended arc (which
// may bow into the chord's quadrilateral) never counts as inside another
// corner's kite; and a shape whose sharp offset extends such arcs keeps its
// outline.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/reference_geometry.h"
#include "../support/settings_scope.h"
#include "../support/shapes.h"
#include "geometry/measures.h"
#include "offset/miter_kites.h"
#include "offset/offset.h"

namespace polyarc {
namespace {

using test::makePolyline;

// The square kite corner (0, 0), first (2, 0), tip (2, 2), second (0, 2);
// the side from the tip to second has the given bulge (negative: it bows
// into the square, its middle at (1, 1.5) for -0.5).
KiteSet squareKite(double tipBulge) {
  MiterKite k;
  k.corner = Point2{0, 0};
  k.first = Point2{2, 0};
  k.tip = Point2{2, 2};
  k.second = Point2{0, 2};
  k.tipBulge = tipBulge;
  return makeKiteSet({k});
}

struct KitePointCase {
  const char* name;
  double tipBulge;
  Point2 p;
  bool inside;
};

void PrintTo(const KitePointCase& c, std::ostream* os) { *os << c.name; }

class KitePoint : public ::testing::TestWithParam<KitePointCase> {};

TEST_P(KitePoint, IsInsideByTheArcSide) {
  const KitePointCase& c = GetParam();
  const KiteSet set = squareKite(c.tipBulge);
  std::vector<std::uint32_t> stack;
  EXPECT_EQ(insideAnyKite(set, c.p, 1e-6, stack), c.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Kites, KitePoint,
    ::testing::Values(KitePointCase{"ChordSideCoversBelowTheChord", 0.0, Point2{1, 1.7}, true},
                      KitePointCase{"InwardArcLeavesOutTheCircularSegment", -0.5, Point2{1, 1.7}, false},
                      KitePointCase{"InwardArcMiddleIsOnTheBoundary", -0.5, Point2{1, 1.5}, false},
                      KitePointCase{"InwardArcKeepsWhatLiesBelowIt", -0.5, Point2{1, 1.3}, true},
                      KitePointCase{"OutwardArcAddsItsCircularSegment", 0.5, Point2{1, 2.3}, true},
                      KitePointCase{"OutwardArcEndsAtItsMiddle", 0.5, Point2{1, 2.6}, false}),
    [](const ::testing::TestParamInfo<KitePointCase>& row) { return std::string(row.param.name); });

// A point beside a straight side near its end, at an obtuse corner of the
// kite: 0.09 from the side from (0, 0) to (2, 0) and 0.11 from the side on
// to (3, 2), so within the tolerance 0.1 of the boundary and not inside. A
// closest point that snaps to the side's end within the tolerance along it
// put it 0.12 from both sides and the piece through it inside the kite.
TEST(MiterKites, PointBesideASideNearItsEndIsOnTheBoundary) {
  test::ScopedSettings scope(0, 0.1);
  MiterKite k;
  k.corner = Point2{0, 0};
  k.first = Point2{2, 0};
  k.tip = Point2{3, 2};
  k.second = Point2{0, 2};
  const KiteSet set = makeKiteSet({k});
  std::vector<std::uint32_t> stack;
  EXPECT_FALSE(insideAnyKite(set, Point2{1.92, 0.09}, 0.1, stack));
  EXPECT_TRUE(insideAnyKite(set, Point2{1.8, 0.2}, 0.1, stack));
}

// Sharp corners between straight segments and arcs, moved outwards by 1.8:
// at the concave arc from (-5.47, -0.43) the moved line meets the shrunken
// circle a long way round, and the extended arc bows into the quadrilateral
// of its own corner. The offset is one closed loop that keeps the distance,
// holds the input and, having sharp corners, covers at least the region
// within 1.8 of the input's vertices along their outward normals.
TEST(MiterKites, SharpOffsetWithArcExtensionsKeepsItsOutline) {
  const Polyline shape = makePolyline(true, {{2.3834034554999715, -0.085042427863326081, 0.47246920317574603},
                                             {1.3749069066275155, 3.0202365294312972, 0},
                                             {-0.19311093172348304, 5.7384128953695921, 0.15662080375117779},
                                             {-3.0070302169708998, 3.2300377819762685, 0},
                                             {-5.4660069643131468, -0.43059173873816414, -0.2895700517788844},
                                             {-5.7355629575107079, -3.0198474701029636, 0},
                                             {-0.31279837149092715, -5.7057767916094857, 0.51787266432104684},
                                             {3.2545068796945333, -3.7268837665051988, 0}});
  const double d = -1.8031932916059574;
  test::ScopedSettings scope(0, 1e-6);
  const PolylineList results = offsetPolyline(shape, d, false);
  ASSERT_EQ(results.size(), 1u);
  const Polyline& r = results[0];
  EXPECT_TRUE(r.closed);
  EXPECT_FALSE(test::crossesItself(r, 8));
  const std::vector<test::TestSegment> source = test::segmentsOf(shape);
  for (Point2 p : test::samplePoints(r, 16)) EXPECT_GT(test::distanceToPolyline(source, p), std::abs(d) - 1e-6);
  for (const BulgeVertex& v : shape.vertices) EXPECT_NE(windingNumber(r, position(v)), 0);
  // The middle of every input segment, moved out by |d| along its normal,
  // lies inside the result or on it.
  for (std::size_t i = 0; i < shape.vertices.size(); ++i) {
    const BulgeVertex& s = shape.vertices[i];
    const BulgeVertex& e = shape.vertices[(i + 1) % shape.vertices.size()];
    const Point2 m = test::pointOnSegment(s, e, 0.5);
    const Point2 m2 = test::pointOnSegment(s, e, 0.5 + 1e-6);
    const double len = std::hypot(m2.x - m.x, m2.y - m.y);
    const Point2 out{m.x + 0.999 * std::abs(d) * (m2.y - m.y) / len, m.y - 0.999 * std::abs(d) * (m2.x - m.x) / len};
    EXPECT_NE(windingNumber(r, out), 0) << "segment " << i;
  }
}

}  // namespace
}  // namespace polyarc
