// The combine engine end to end through the C export: every operation on two
// overlapping squares, the closed-loop output format, results fed back in,
// and rejected inputs.
#include <polyarc/polyarc.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One COMBINE call; owns and releases the four output arrays.
struct CombineCall {
  int firstCount = -1;
  int secondCount = -1;
  int* firstCounts = nullptr;
  double* firstCoords = nullptr;
  int* secondCounts = nullptr;
  double* secondCoords = nullptr;

  CombineCall(int operation, double tolerance, const std::vector<double>& a, const std::vector<double>& b) {
    COMBINE(operation, tolerance, a.data(), static_cast<int>(a.size() / 3), b.data(), static_cast<int>(b.size() / 3),
            &firstCount, &secondCount, &firstCounts, &firstCoords, &secondCounts, &secondCoords);
  }
  ~CombineCall() {
    FREE_offset_data(&firstCounts);
    FREE_offset_data(&firstCoords);
    FREE_offset_data(&secondCounts);
    FREE_offset_data(&secondCoords);
  }
  CombineCall(const CombineCall&) = delete;
  CombineCall& operator=(const CombineCall&) = delete;

  // Loop k of a result list in the input format (vertex 0 repeated at the end).
  static std::vector<double> loop(const int* counts, const double* coords, int k) {
    std::size_t start = 0;
    for (int i = 0; i < k; ++i) start += 3 * static_cast<std::size_t>(counts[i]);
    return std::vector<double>(coords + start, coords + start + 3 * static_cast<std::size_t>(counts[k]));
  }
  std::vector<double> first(int k) const { return loop(firstCounts, firstCoords, k); }
  std::vector<double> second(int k) const { return loop(secondCounts, secondCoords, k); }
};

// Signed area of a loop in the array format, straight segments only.
double polygonArea(const std::vector<double>& v) {
  double sum = 0;
  for (std::size_t k = 0; k + 5 < v.size(); k += 3) sum += v[k] * v[k + 4] - v[k + 3] * v[k + 1];
  return sum / 2;
}

void expectClosedFormat(const std::vector<double>& v) {
  ASSERT_GE(v.size(), 12u);  // at least three vertices and the repeated first
  const std::size_t n = v.size();
  EXPECT_EQ(v[0], v[n - 3]);
  EXPECT_EQ(v[1], v[n - 2]);
  EXPECT_EQ(v[2], v[n - 1]);
}

const std::vector<double> kA = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 0, 0, 0};
const std::vector<double> kB = {1, 1, 0, 3, 1, 0, 3, 3, 0, 1, 3, 0, 1, 1, 0};

TEST(CombineExport, EveryOperationOnOverlappingSquares) {
  struct Case {
    int operation;
    int loops;
    double area;  // summed signed area of the first list
  };
  // 0 difference, 1 intersection, 2 xor, 3 and anything else union.
  const Case cases[] = {{0, 1, 3}, {1, 1, 1}, {2, 2, 0}, {3, 1, 7}, {-1, 1, 7}, {100, 1, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    CombineCall call(c.operation, 1e-6, kA, kB);
    ASSERT_EQ(call.firstCount, c.loops);
    EXPECT_EQ(call.secondCount, 0);
    double area = 0;
    for (int k = 0; k < call.firstCount; ++k) {
      const std::vector<double> loop = call.first(k);
      EXPECT_EQ(loop.size(), 3 * static_cast<std::size_t>(call.firstCounts[k]));
      expectClosedFormat(loop);
      area += polygonArea(loop);
    }
    EXPECT_NEAR(area, c.area, 1e-9);
  }
  CombineCall u(3, 1e-6, kA, kB);
  EXPECT_EQ(u.firstCounts[0], 9);  // eight vertices and the first repeated
  CombineCall x(2, 1e-6, kA, kB);
  EXPECT_NEAR(polygonArea(x.first(0)) * polygonArea(x.first(1)), -9.0, 1e-9);  // one loop each way
}

TEST(CombineExport, HolesOfAUnionArriveInTheSecondList) {
  const std::vector<double> up = {0, 0, 0, 4, 0, 0, 4, 3, 0, 3, 3, 0, 3, 1, 0, 1, 1, 0, 1, 3, 0, 0, 3, 0, 0, 0, 0};
  const std::vector<double> down = {0.5, 2,   0, 1.5, 2,   0, 1.5, 4,   0, 2.5, 4,   0, 2.5, 2,
                                    0,   3.5, 2, 0,   3.5, 5, 0,   0.5, 5, 0,   0.5, 2, 0};
  CombineCall call(3, 1e-6, up, down);
  ASSERT_EQ(call.firstCount, 1);
  ASSERT_EQ(call.secondCount, 1);
  expectClosedFormat(call.second(0));
  EXPECT_NEAR(polygonArea(call.second(0)), -4.0, 1e-9);
  EXPECT_NEAR(polygonArea(call.first(0)), 18.0, 1e-9);
}

TEST(CombineExport, AResultFedBackInCombinesLikeTheShapeItIs) {
  CombineCall inter(1, 1e-6, kA, kB);
  ASSERT_EQ(inter.firstCount, 1);
  const std::vector<double> square = inter.first(0);  // (1,1)-(2,2)
  CombineCall again(1, 1e-6, square, kA);
  ASSERT_EQ(again.firstCount, 1);
  EXPECT_NEAR(polygonArea(again.first(0)), 1.0, 1e-9);
  CombineCall nothing(0, 1e-6, square, kB);  // the square lies inside B
  EXPECT_EQ(nothing.firstCount, 0);
  EXPECT_EQ(nothing.secondCount, 0);
}

TEST(CombineExport, OpenOrUnclosedInputsGiveZeroOutputs) {
  const std::vector<double> open = {0, 0, 0, 2, 0, 0, 2, 2, 0};
  for (const auto& pair : {std::make_pair(open, kB), std::make_pair(kA, open)}) {
    CombineCall call(3, 1e-6, pair.first, pair.second);
    EXPECT_EQ(call.firstCount, 0);
    EXPECT_EQ(call.secondCount, 0);
    EXPECT_EQ(call.firstCounts, nullptr);
    EXPECT_EQ(call.firstCoords, nullptr);
  }
  CombineCall zeroTolerance(3, 0.0, kA, kB);  // nothing closes without a tolerance
  EXPECT_EQ(zeroTolerance.firstCount, 0);
}

}  // namespace
