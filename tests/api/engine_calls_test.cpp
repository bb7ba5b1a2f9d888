// The exports and the C++ interface over the real engines: the typical
// request, closure by tolerance deciding how the input is offset, areas of
// combined loops, and the two interfaces agreeing.
#include <gtest/gtest.h>

#include <polyarc/polyarc.h>
#include <cmath>
#include <numbers>
#include <polyarc/polyarc.hpp>
#include <vector>

#include "api/conversion.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

// Flat x, y, bulge triples: five vertices, the last repeating the first. Whether that makes a loop
// or an open path with touching ends depends on the tolerance of the call.
const std::vector<double> square = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
// Moved by 5 both ways, so it shares the 5 by 5 region from (5,5) to (10,10) with the other
// square.
const std::vector<double> shiftedSquare = {5, 5, 0, 15, 5, 0, 15, 15, 0, 5, 15, 0, 5, 5, 0};

bool atDefaults() { return currentSettings == Settings{}; }

// The result of one offset call, released when it goes.
struct OffsetCall {
  int result = 0;
  int* counts = nullptr;
  double* coordinates = nullptr;
  OffsetCall(int options, double tolerance, double distance, const std::vector<double>& v) {
    // Three doubles make one vertex, so v.size() / 3 is the vertex count. The call stores its
    // arrays straight into the members, which this object then owns.
    result = offset(options, tolerance, distance, v.data(), static_cast<int>(v.size() / 3), &counts, &coordinates);
  }
  // Runs also when an ASSERT leaves the test early. After a failed call both pointers are null,
  // which FREE_offset_data accepts.
  ~OffsetCall() {
    FREE_offset_data(&counts);
    FREE_offset_data(&coordinates);
  }
  // The polylines lie end to end, so the start is found by skipping three doubles for each vertex
  // of the earlier ones. With counts 9 and 5, polyline 1 starts at double 27. The index must be
  // below result.
  std::vector<double> written(int polyline) const {
    const double* start = coordinates;
    for (int i = 0; i < polyline; ++i) start += 3 * counts[i];
    return std::vector<double>(start, start + 3 * counts[polyline]);
  }
};

// The polylines of one output list, read back with the input convention.
PolylineList readList(int n, const int* counts, const double* coordinates) {
  PolylineList list;
  for (int i = 0; i < n; ++i) {
    // A written loop repeats its first vertex exactly, so even 1e-9 is enough to recognise it as
    // closed and drop the repeat.
    list.push_back(polylineFromArray(coordinates, counts[i], 1e-9));
    coordinates += 3 * counts[i];
  }
  return list;
}

const double quarterArc = std::tan(std::numbers::pi / 8);

TEST(TypicalRequest, SquareOffsetOutwardsIsOneRoundedLoopOfNineWrittenVertices) {
  const OffsetCall call(1, 1e-6, -1.0, square);
  ASSERT_EQ(call.result, 1);
  ASSERT_EQ(call.counts[0], 9);
  // Each side moves out by 1 and each corner becomes an arc of radius 1. That gives two vertices
  // per corner, eight in all, plus the repeated first. The bulge stands on the vertex where its
  // arc starts, as in (10,-1) to (11,0).
  const std::vector<double> expected = {0,  -1, 0,          10, -1, quarterArc, 11, 0,  0,
                                        11, 10, quarterArc, 10, 11, 0,          0,  11, quarterArc,
                                        -1, 10, 0,          -1, 0,  quarterArc, 0,  -1, 0};
  const std::vector<double> actual = call.written(0);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
  EXPECT_TRUE(atDefaults());
}

TEST(TypicalRequest, ToleranceZeroOffsetsTheFiveVerticesAsAnOpenPolyline) {
  // Tolerance 0 never closes the input, so the coinciding ends stay separate. Four moved sides and
  // three corner arcs make seven segments, hence eight vertices.
  const OffsetCall call(1, 0.0, -1.0, square);
  ASSERT_EQ(call.result, 1);
  const std::vector<double> v = call.written(0);
  ASSERT_EQ(call.counts[0], 8);  // no arc closes the corner at the open ends
  EXPECT_NEAR(v[0], 0.0, 1e-12);
  EXPECT_NEAR(v[1], -1.0, 1e-12);
  EXPECT_NEAR(v[v.size() - 3], -1.0, 1e-12);  // ends on the moved last side, not back at the start
  EXPECT_NEAR(v[v.size() - 2], 0.0, 1e-12);
}

TEST(TypicalRequest, SharpCornersOnTheSelfIntersectingPathGiveTheSquareLoop) {
  // Option 4 is the self-intersecting bit without the round-corner bit. The corners stay sharp, so
  // the result is a 12 by 12 square: area 144, four vertices plus the repeat.
  const OffsetCall call(4, 1e-6, -1.0, square);
  ASSERT_EQ(call.result, 1);
  ASSERT_EQ(call.counts[0], 5);
  const PolylineList loops = readList(1, call.counts, call.coordinates);
  ASSERT_TRUE(loops[0].closed);
  // The absolute value leaves the direction of the loop out of the check.
  EXPECT_NEAR(std::abs(signedArea(loops[0])), 144.0, 1e-9);
}

// union + intersection = A + B, for the two overlapping squares.
TEST(CombineCalls, UnionAndIntersectionAreasAddUpToBothInputs) {
  // Gives the net area of one operation: the loops of the first list add and those of the second
  // subtract, as holes do.
  auto area = [](int operation) {
    int n1 = 0, n2 = 0;
    int *c1 = nullptr, *c2 = nullptr;
    double *x1 = nullptr, *x2 = nullptr;
    COMBINE(operation, 1e-6, square.data(), 5, shiftedSquare.data(), 5, &n1, &n2, &c1, &x1, &c2, &x2);
    double total = 0;
    for (const Polyline& p : readList(n1, c1, x1)) total += std::abs(signedArea(p));
    for (const Polyline& p : readList(n2, c2, x2)) total -= std::abs(signedArea(p));
    FREE_offset_data(&c1);
    FREE_offset_data(&x1);
    FREE_offset_data(&c2);
    FREE_offset_data(&x2);
    return total;
  };
  // Each square has area 100 and they share 25. Union is 100 + 100 - 25 = 175, and the difference
  // (operation 0) is 100 - 25 = 75.
  const double unionArea = area(3);
  const double intersectionArea = area(1);
  EXPECT_NEAR(unionArea, 175.0, 1e-9);
  EXPECT_NEAR(intersectionArea, 25.0, 1e-9);
  EXPECT_NEAR(area(0), 75.0, 1e-9);
  EXPECT_NEAR(unionArea + intersectionArea, 200.0, 1e-9);
  EXPECT_TRUE(atDefaults());
}

// Finite input near 1e300 overflows inside the engines; whatever comes of it,
// the caller gets either -1 with null arrays or only finite values.
TEST(HugeInput, NoNonFiniteValueIsEverHandedOut) {
  int failures = 0;
  // At 1e200 products of two coordinates overflow. At 1.7e308 even the width of the square, twice
  // that value, is beyond the largest double.
  for (double s : {1e200, 1e300, 1.7e308}) {
    for (double bulge : {0.0, 0.5, 1.0, 1e300}) {
      for (double distance : {1.0, 1e300, -1e300, -1.7e308}) {
        for (int options : {0, 1, 4, 5}) {
          const std::vector<double> v = {-s, -s, bulge, s, -s, 0, s, s, bulge, -s, s, 0, -s, -s, 0};
          const OffsetCall call(options, 1e-6, distance, v);
          SCOPED_TRACE(testing::Message() << s << " " << bulge << " " << distance << " " << options);
          if (call.result < 0) {
            ++failures;
            // A failed call must not leave a half-filled output, so both pointers are checked
            // before going on to the next combination.
            EXPECT_EQ(call.counts, nullptr);
            EXPECT_EQ(call.coordinates, nullptr);
            continue;
          }
          for (int i = 0; i < call.result; ++i) {
            for (double value : call.written(i)) ASSERT_TRUE(std::isfinite(value));
          }
        }
      }
    }
  }
  EXPECT_TRUE(atDefaults());
  // How many calls fail is recorded in the test report and not asserted, since either outcome is
  // allowed.
  RecordProperty("failedCalls", failures);
}

TEST(BothInterfaces, CppOffsetWithTheCallsToleranceMatchesTheCExport) {
  const OffsetCall call(1, 1e-6, -1.0, square);
  ASSERT_EQ(call.result, 1);
  Polyline input;
  input.closed = true;
  input.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  // The C call spreads its one tolerance over all four fields, so the C++ call must name 1e-6 four
  // times to run under equal settings.
  const PolylineList cpp = parallelOffset(input, -1.0, OffsetOptions{true, false, Tolerances{1e-6, 1e-6, 1e-6, 1e-6}});
  ASSERT_EQ(cpp.size(), 1u);
  const PolylineList c = readList(1, call.counts, call.coordinates);
  ASSERT_EQ(cpp[0].vertices.size(), c[0].vertices.size());
  EXPECT_EQ(cpp[0].closed, c[0].closed);
  for (std::size_t i = 0; i < c[0].vertices.size(); ++i) {
    // Compared exactly, not with EXPECT_NEAR: equal input under equal settings should give the
    // same doubles through either interface.
    EXPECT_EQ(cpp[0].vertices[i].x, c[0].vertices[i].x);
    EXPECT_EQ(cpp[0].vertices[i].y, c[0].vertices[i].y);
    EXPECT_EQ(cpp[0].vertices[i].bulge, c[0].vertices[i].bulge);
  }
  EXPECT_TRUE(atDefaults());
}

}  // namespace
}  // namespace polyarc
