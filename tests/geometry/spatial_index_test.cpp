// Tests of the packed Hilbert R-tree: level sizes, Hilbert values, query
// results and order, and hostile input (no items, NaN, infinite and huge boxes).
#include "geometry/spatial_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {
namespace {

// Serves as the outer bounds of whole-plane queries, and as box coordinates in the hostile cases.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Each ordered comparison with NaN is false, so an overlap test written with <= rejects a box or
// query that has a NaN in it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Box {
  double minX, minY, maxX, maxY;
};

// Follows the order of calls a build needs: announce the count, add that many boxes, then finish.
// Items are numbered by order of addition, so a query result can be used directly as an index into
// the vector given here.
SpatialIndex indexOf(const std::vector<Box>& boxes) {
  SpatialIndex index = makeSpatialIndex(static_cast<std::uint32_t>(boxes.size()));
  for (const Box& b : boxes) addBox(index, b.minX, b.minY, b.maxX, b.maxY);
  finishIndex(index);
  return index;
}

// Starts with an empty result list and an empty stack on every call. Results come back in the
// order the tree reports them, which tests of traversal order rely on; the other tests sort them
// first.
std::vector<std::uint32_t> query(const SpatialIndex& index, Box q) {
  std::vector<std::uint32_t> results;
  std::vector<std::uint32_t> stack;
  queryBox(index, BoundingBox{q.minX, q.minY, q.maxX, q.maxY}, results, stack);
  return results;
}

// The reference for query results. Bounds are inclusive, so boxes that share only an edge or a
// corner count as hits, and a NaN in any coordinate makes the condition false. Hits come out in
// ascending item order, so tree results must be sorted before they are compared.
std::vector<std::uint32_t> bruteForce(const std::vector<Box>& boxes, Box q) {
  std::vector<std::uint32_t> hits;
  for (std::uint32_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    if (b.minX <= q.maxX && b.minY <= q.maxY && q.minX <= b.maxX && q.minY <= b.maxY) hits.push_back(i);
  }
  return hits;
}

// Takes the vector by value, so the caller's copy keeps its traversal order.
std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Sizes are drawn from zero upwards, so min never exceeds max. The standard fixes the output of
// mt19937 but not that of the distributions, so the boxes can differ between standard libraries;
// tests should compare against a reference, not against fixed coordinates.
std::vector<Box> randomBoxes(std::size_t n, unsigned seed, double extent, double maxSize) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(0.0, extent);
  std::uniform_real_distribution<double> size(0.0, maxSize);
  std::vector<Box> boxes;
  for (std::size_t i = 0; i < n; ++i) {
    double x = pos(rng);
    double y = pos(rng);
    // A braced list is evaluated left to right, so the width is drawn before the height in every
    // build.
    boxes.push_back(Box{x, y, x + size(rng), y + size(rng)});
  }
  return boxes;
}

// The textbook quadrant descent, kept here as the reference for the
// branch-free version in the library.
std::uint32_t referenceHilbert(std::uint32_t x, std::uint32_t y) {
  std::uint32_t d = 0;
  // Goes from the highest of 16 bits to the lowest and adds two bits of the result per step. For
  // (2, 0) the 14 steps above s = 2 only swap the coordinates, an even number of times. At s = 2
  // the quadrant is 3, adding 12, and the flip and swap give (65535, 65533); at s = 1 the quadrant
  // is 2, adding 2, which makes 14.
  for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
    std::uint32_t rx = (x & s) ? 1 : 0;
    std::uint32_t ry = (y & s) ? 1 : 0;
    // Quadrants are numbered 0, 1, 2, 3 for (0,0), (0,1), (1,1), (1,0), so consecutive ones share
    // a side. The largest sum is 3 * (4^15 + ... + 1) = 2^32 - 1, which just fits the result type.
    std::uint32_t q = rx == 0 ? (ry == 0 ? 0 : 1) : (ry == 1 ? 2 : 3);
    d += s * s * q;
    // The two lower quadrants hold a transposed copy of the curve, and the right one is also
    // mirrored, so that the end of one quadrant meets the start of the next. Subtracting from
    // 65535 inverts all 16 bits, but only the lower ones are read in later steps.
    if (ry == 0) {
      if (rx == 1) {
        x = 65535 - x;
        y = 65535 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

struct LevelCase {
  std::uint32_t items;
  // Node counts from the items up to the single root. One item still gets a root of its own, hence
  // {1, 1}.
  std::vector<std::uint32_t> levelSizes;
};

TEST(SpatialIndexLevels, LevelSizesUseTheIntegerCeilingAtEveryCount) {
  const LevelCase cases[] = {
      {1, {1, 1}},
      {2, {2, 1}},
      {16, {16, 1}},
      {17, {17, 2, 1}},
      {256, {256, 16, 1}},
      {257, {257, 17, 2, 1}},
      // single-precision division would round 16,777,217 down and undercount
      {16777217, {16777217, 1048577, 65537, 4097, 257, 17, 2, 1}},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.items);
    std::vector<std::uint32_t> expected;
    std::uint32_t total = 0;
    // Level bounds are running node totals times four, because each node takes four coordinates.
    // For 17 items the sizes 17, 2, 1 give 68, 76, 80, and the last bound is the length of the box
    // array.
    for (std::uint32_t size : c.levelSizes) expected.push_back(4 * (total += size));
    EXPECT_EQ(spatialIndexLevelBounds(c.items), expected);
    // Only the small indexes are really built: the largest case would need four coordinates for
    // each of 17,895,705 nodes.
    if (c.items <= 257) {
      SpatialIndex index = makeSpatialIndex(c.items);
      EXPECT_EQ(index.levelBounds, expected);
      EXPECT_EQ(index.numLevels, expected.size());
      EXPECT_EQ(index.numNodes, total);
      EXPECT_EQ(index.boxes.size(), 4u * total);
      EXPECT_EQ(index.indices.size(), total);
    }
  }
}

TEST(SpatialIndexLevels, NodeCountBeyondThirtyTwoBitsRaisesLengthError) {
  // 1,006,632,958 items need 1,073,741,823 nodes, whose 4x just fits.
  EXPECT_EQ(spatialIndexLevelBounds(1006632958u).back(), 4u * 1073741823u);
  // One more item leaves the upper levels at 67,108,865 nodes but brings the total to 2^30, and
  // four times that is 2^32, one more than 32 bits can hold.
  EXPECT_THROW(spatialIndexLevelBounds(1006632959u), std::length_error);
  EXPECT_THROW(makeSpatialIndex(std::numeric_limits<std::uint32_t>::max()), std::length_error);
}

TEST(SpatialIndexLevels, ZeroItemsGiveAnEmptyIndexThatAnswersNothing) {
  SpatialIndex index = makeSpatialIndex(0);
  EXPECT_EQ(index.numNodes, 0u);
  addBox(index, 0, 0, 1, 1);  // beyond the announced count: ignored
  finishIndex(index);
  // Stale entries show that a visit clears the stack even when there is no node to look at.
  std::vector<std::uint32_t> stack{7, 7};
  EXPECT_TRUE(query(index, Box{-kInf, -kInf, kInf, kInf}).empty());
  bool visited = false;
  visitBox(index, BoundingBox{-1, -1, 1, 1}, stack, [&](std::uint32_t) { return visited = true; });
  EXPECT_FALSE(visited);
  EXPECT_TRUE(stack.empty());

  // A single vertex has no segment, so it must give the same empty index as no vertex at all.
  Polyline single;
  single.vertices.push_back(BulgeVertex{1, 1, 0});
  EXPECT_EQ(buildSegmentIndex(single).numItems, 0u);
  EXPECT_EQ(buildSegmentIndex(Polyline{}).numItems, 0u);
}

TEST(SpatialIndexHilbert, ValuesAlongTheCurve) {
  // 2^32 - 1 is divisible by 3. At (0, 65535) each of the 16 steps picks quadrant 1, and the sum
  // of the powers of four is max / 3; quadrant 2 at each step gives twice that, and quadrant 3
  // gives max.
  const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  const struct {
    std::uint32_t x, y, d;
  } cases[] = {
      {0, 0, 0},       {1, 0, 1},           {1, 1, 2},
      {0, 1, 3},       {0, 2, 4},           {2, 0, 14},
      {3, 3, 10},      {0, 65535, max / 3}, {65535, 65535, 2 * (max / 3)},
      {65535, 0, max},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(hilbertIndex(c.x, c.y), c.d);
    EXPECT_EQ(referenceHilbert(c.x, c.y), c.d);
  }
}

TEST(SpatialIndexHilbert, BranchFreeFormMatchesQuadrantDescent) {
  for (std::uint32_t x = 0; x < 128; ++x)
    for (std::uint32_t y = 0; y < 128; ++y) ASSERT_EQ(hilbertIndex(x, y), referenceHilbert(x, y)) << x << ", " << y;
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> cell(0, 65535);
  for (int i = 0; i < 200000; ++i) {
    std::uint32_t x = cell(rng);
    std::uint32_t y = cell(rng);
    ASSERT_EQ(hilbertIndex(x, y), referenceHilbert(x, y)) << x << ", " << y;
  }
}

TEST(SpatialIndexHilbert, CornerBlockIsOneUnbrokenPath) {
  // The first 65536 values fill the 256 x 256 corner block, each step moving
  // to a grid neighbour.
  std::vector<std::uint32_t> x(65536, 1u << 30);
  // The fill value lies far outside the grid. The 65536 cells go into 65536 slots, so a value that
  // occurs twice leaves another slot unfilled, and the step check below fails there.
  std::vector<std::uint32_t> y(65536, 1u << 30);
  for (std::uint32_t i = 0; i < 256; ++i)
    for (std::uint32_t j = 0; j < 256; ++j) {
      std::uint32_t d = hilbertIndex(i, j);
      // Must stop the test at once, since d is used as an index in the next lines.
      ASSERT_LT(d, 65536u);
      x[d] = i;
      y[d] = j;
    }
  for (std::uint32_t d = 1; d < 65536; ++d) {
    // Manhattan distance, taken as larger minus smaller because unsigned subtraction would wrap.
    std::uint32_t step =
        (x[d] > x[d - 1] ? x[d] - x[d - 1] : x[d - 1] - x[d]) + (y[d] > y[d - 1] ? y[d] - y[d - 1] : y[d - 1] - y[d]);
    ASSERT_EQ(step, 1u) << d;
  }
}

TEST(SpatialIndexSort, GroupsOfSixteenEndUpInHilbertOrder) {
  for (std::uint32_t n : {17u, 100u, 1000u, 5000u}) {
    SCOPED_TRACE(n);
    SpatialIndex index = makeSpatialIndex(n);
    std::mt19937 rng(n);
    std::vector<std::uint32_t> values(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      values[i] = rng() % 64;  // many ties
      // The box carries the item's own number in its coordinates, so the check after the sort can
      // tell whether box and item number moved together.
      addBox(index, i, i, i, i);
    }
    // The last argument is the index of the last element, not one past it.
    sortByHilbert(values, index, 0, n - 1);
    for (std::uint32_t i = 0; i < n; ++i) {
      // each item keeps its own box
      std::uint32_t item = index.indices[i];
      EXPECT_EQ(index.boxes[4 * i], static_cast<double>(item));
      // Skips the last group, which has nothing after it. With n = 17 only values 0 to 15 are
      // compared, against the minimum from slot 16 on. Order inside a group is left open.
      if (i / 16 + 1 < (n + 15) / 16) {
        std::uint32_t groupEnd = std::min(n, (i / 16 + 1) * 16);
        std::uint32_t nextMin = *std::min_element(values.begin() + groupEnd, values.end());
        EXPECT_LE(values[i], nextMin);
      }
    }
  }
}

TEST(SpatialIndexSort, SortedAndReversedInputsDoNotRecurseDeeply) {
  // Already ordered input and a long run of equal values are the classic deep
  // cases; a million items must finish without exhausting the stack.
  const std::uint32_t n = 1u << 20;
  for (int pattern = 0; pattern < 3; ++pattern) {
    SpatialIndex index = makeSpatialIndex(n);
    std::vector<std::uint32_t> values(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      // Ascending, descending and all equal, in that order.
      values[i] = pattern == 0 ? i : pattern == 1 ? n - i : 5;
      addBox(index, 0, 0, 0, 0);
    }
    sortByHilbert(values, index, 0, n - 1);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  }
}

TEST(SpatialIndexQuery, OneItemIndexHasARootCoveringTheItem) {
  // The item's box takes coordinates 0 to 3 and the root's 4 to 7, so the root has to repeat the
  // item's box.
  SpatialIndex index = indexOf({Box{1, 2, 3, 4}});
  EXPECT_EQ(index.numLevels, 2u);
  EXPECT_EQ(index.numNodes, 2u);
  EXPECT_EQ(index.levelBounds, (std::vector<std::uint32_t>{4, 8}));
  EXPECT_EQ(std::vector<double>(index.boxes.begin() + 4, index.boxes.end()), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(query(index, Box{2, 3, 2.5, 3.5}), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(query(index, Box{5, 5, 6, 6}).empty());
}

TEST(SpatialIndexQuery, BoxesThatOnlyTouchOverlap) {
  // 20 items so the touching is also decided through a parent level.
  std::vector<Box> boxes;
  for (int i = 0; i < 20; ++i) boxes.push_back(Box{10.0 * i, 0, 10.0 * i + 1, 1});
  SpatialIndex index = indexOf(boxes);
  const struct {
    const char* name;
    Box q;
    std::vector<std::uint32_t> hits;
  } cases[] = {
      {"right edge", Box{1, 0.2, 2, 0.8}, {0}},
      {"left edge", Box{-1, 0.2, 0, 0.8}, {0}},
      {"top edge", Box{0.2, 1, 0.8, 2}, {0}},
      {"bottom edge", Box{0.2, -1, 0.8, 0}, {0}},
      {"corner", Box{1, 1, 2, 2}, {0}},
      {"point query on a corner", Box{191, 1, 191, 1}, {19}},
      {"just apart", Box{std::nextafter(1.0, 2.0), 0, 2, 1}, {}},
      {"between two items", Box{1, 0, 10, 1}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sorted(query(index, c.q)), c.hits);
  }
}

TEST(SpatialIndexQuery, UpToSixteenItemsAreReportedInOrderOfAddition) {
  std::vector<Box> boxes;
  // The boxes run right to left, so any sorting by place would change the order. Sixteen items fit
  // under one root and are expected to stay as added.
  for (int i = 0; i < 16; ++i) boxes.push_back(Box{static_cast<double>(15 - i), 0, 16.0 - i, 1});
  SpatialIndex index = indexOf(boxes);
  std::vector<std::uint32_t> all(16);
  for (std::uint32_t i = 0; i < 16; ++i) all[i] = i;
  EXPECT_EQ(query(index, Box{-1, -1, 20, 2}), all);
}

TEST(SpatialIndexQuery, LastOverlappingChildIsExploredFirst) {
  // 32 items along the x axis, added right to left: the sort puts them into
  // two groups by x, and a query over both reports the group stored second
  // first, each group in array order.
  std::vector<Box> boxes;
  for (int i = 0; i < 32; ++i) boxes.push_back(Box{31.0 - i, 0, 31.5 - i, 0.5});
  SpatialIndex index = indexOf(boxes);
  // Slots 16 to 31 are the second group and come first in the report.
  std::vector<std::uint32_t> expected(index.indices.begin() + 16, index.indices.begin() + 32);
  expected.insert(expected.end(), index.indices.begin(), index.indices.begin() + 16);
  EXPECT_EQ(query(index, Box{-1, -1, 40, 1}), expected);
  // the first group holds the 16 leftmost boxes (items 16..31)
  EXPECT_EQ(sorted(std::vector<std::uint32_t>(index.indices.begin(), index.indices.begin() + 16)),
            sorted(query(index, Box{-1, -1, 15.75, 1})));
  // The query up to x = 15.75 reaches item 16, which starts at 15, but not item 15, which starts
  // at 16.
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_GE(index.indices[i], 16u);
}

TEST(SpatialIndexQuery, RandomQueriesMatchBruteForceWithoutDuplicates) {
  for (std::size_t n : {1u, 15u, 16u, 17u, 300u, 5000u}) {
    SCOPED_TRACE(n);
    std::vector<Box> boxes = randomBoxes(n, static_cast<unsigned>(n), 100.0, 3.0);
    SpatialIndex index = indexOf(boxes);
    std::vector<Box> queries = randomBoxes(200, 99, 100.0, 10.0);
    std::vector<std::uint32_t> results;
    std::vector<std::uint32_t> stack;
    for (const Box& q : queries) {
      // Needed because queryBox appends. The stack is deliberately reused from query to query.
      results.clear();
      queryBox(index, BoundingBox{q.minX, q.minY, q.maxX, q.maxY}, results, stack);
      std::vector<std::uint32_t> got = sorted(results);
      // In a sorted list duplicates are neighbours, so finding no equal pair proves that each item
      // was reported once.
      EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
      ASSERT_EQ(got, bruteForce(boxes, q));
    }
  }
}

TEST(SpatialIndexQuery, ResultsAreAppendedNotCleared) {
  SpatialIndex index = indexOf({Box{0, 0, 1, 1}, Box{2, 2, 3, 3}});
  std::vector<std::uint32_t> results{42};
  // Leftover entries must not be taken for nodes to explore; only item 0 may be added.
  std::vector<std::uint32_t> stack{1, 2, 3};
  queryBox(index, BoundingBox{0, 0, 0.5, 0.5}, results, stack);
  EXPECT_EQ(results, (std::vector<std::uint32_t>{42, 0}));
}

TEST(SpatialIndexQuery, VisitorEndsTheWholeQueryWhenItReturnsFalse) {
  std::vector<Box> boxes = randomBoxes(1000, 3, 10.0, 2.0);
  SpatialIndex index = indexOf(boxes);
  std::vector<std::uint32_t> stack;
  std::vector<std::uint32_t> seen;
  visitBox(index, BoundingBox{0, 0, 12, 12}, stack, [&](std::uint32_t item) {
    seen.push_back(item);
    // Returns false on the third call, so a count above 3 would mean the visit went on after being
    // told to stop.
    return seen.size() < 3;
  });
  EXPECT_EQ(seen.size(), 3u);
  std::vector<std::uint32_t> all = query(index, Box{0, 0, 12, 12});
  EXPECT_EQ(std::vector<std::uint32_t>(all.begin(), all.begin() + 3), seen);
}

// Visiting from a position gives the plain query's items at that position
// and later in the item order, in the same order, for indexes of one to
// four levels and positions at and inside group and subtree borders.
TEST(SpatialIndexQuery, VisitingFromAPositionKeepsExactlyTheLaterItems) {
  for (std::size_t n : {5u, 16u, 300u, 5000u, 70000u}) {
    SCOPED_TRACE(n);
    const SpatialIndex index = indexOf(randomBoxes(n, static_cast<unsigned>(n) + 7, 100.0, 8.0));
    std::vector<std::uint32_t> position(n);
    // Inverts the item order: indices maps a position to an item, this maps an item back to its
    // position.
    for (std::uint32_t p = 0; p < n; ++p) position[index.indices[p]] = p;
    std::vector<std::uint32_t> stack;
    const std::vector<Box> queries = randomBoxes(20, 5, 100.0, 40.0);
    for (std::uint32_t first : {0u, 1u, 15u, 16u, 17u, 255u, 256u, 4097u, static_cast<std::uint32_t>(n) - 1u}) {
      // Small indexes do not have the larger positions. The last entry, n - 1, leaves just one
      // item to report.
      if (first >= n) continue;
      for (const Box& q : queries) {
        const BoundingBox box{q.minX, q.minY, q.maxX, q.maxY};
        std::vector<std::uint32_t> expected;
        visitBox(index, box, stack, [&](std::uint32_t item) {
          if (position[item] >= first) expected.push_back(item);
          return true;
        });
        std::vector<std::uint32_t> got;
        visitBoxFrom(index, box, first, stack, [&](std::uint32_t item) {
          got.push_back(item);
          return true;
        });
        ASSERT_EQ(got, expected) << "from position " << first;
      }
    }
  }
}

// A clipped distance query visits the items of the plain query whose boxes
// meet the clip, in the same order, when the visitor passes over the others
// unchanged: the nearest-first query shrinks its radius alike, and must keep
// to the clip after each shrink.
TEST(SpatialIndexQuery, ClippedDistanceQueriesKeepThePlainOnesItemsInTheClip) {
  for (std::size_t n : {40u, 5000u}) {
    SCOPED_TRACE(n);
    const std::vector<Box> boxes = randomBoxes(n, static_cast<unsigned>(n) + 3, 100.0, 6.0);
    const SpatialIndex index = indexOf(boxes);
    std::vector<std::uint32_t> stack;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> pos(0.0, 100.0);
    for (int k = 0; k < 100; ++k) {
      const Point2 p{pos(rng), pos(rng)};
      const BoundingBox clip{p.x - 30.0, p.y - 4.0, p.x + 9.0, p.y + 25.0};
      const auto inClip = [&](std::uint32_t i) {
        const Box& b = boxes[i];
        const double raw[4] = {b.minX, b.minY, b.maxX, b.maxY};
        return boxOverlaps(raw, clip.minX, clip.minY, clip.maxX, clip.maxY);
      };
      // Nearest first, the radius shrinking with each box taken, but not
      // below 10, so that the clip still cuts the square about p; items
      // outside the clip leave it as it is.
      const auto shrinkTo = [&](std::uint32_t i) {
        const Box& b = boxes[i];
        return 10.0 + 0.5 * std::hypot(std::clamp(p.x, b.minX, b.maxX) - p.x, std::clamp(p.y, b.minY, b.maxY) - p.y);
      };
      std::vector<std::uint32_t> expected;
      visitShrinking(index, p, 20.0, 0.0, stack, [&](std::uint32_t i) {
        if (!inClip(i)) return kInf;
        expected.push_back(i);
        return shrinkTo(i);
      });
      std::vector<std::uint32_t> got;
      visitShrinkingIn(index, p, 20.0, 0.0, clip, stack, [&](std::uint32_t i) {
        got.push_back(i);
        return shrinkTo(i);
      });
      ASSERT_EQ(got, expected) << "shrinking query " << k;
      expected.clear();
      visitNear(index, p, 12.0, 0.0, stack, [&](std::uint32_t i) {
        if (inClip(i)) expected.push_back(i);
        return true;
      });
      got.clear();
      visitNearIn(index, p, 12.0, 0.0, clip, stack, [&](std::uint32_t i) {
        got.push_back(i);
        return true;
      });
      ASSERT_EQ(got, expected) << "near query " << k;
    }
  }
}

TEST(SpatialIndexHostile, NaNInfiniteAndHugeBoxesBuildAndQuerySafely) {
  // A NaN coordinate makes a box overlap nothing; infinite and 1e308 boxes
  // (whose extents overflow to infinity) stay queryable.
  std::vector<Box> boxes = randomBoxes(60, 5, 10.0, 1.0);
  boxes[3] = Box{kNaN, 0, 1, 1};
  boxes[17] = Box{kNaN, kNaN, kNaN, kNaN};
  // The middle of this box is -inf + inf, which is NaN, while the width of the 1e308 box below
  // overflows to infinity.
  boxes[20] = Box{-kInf, 2, kInf, 3};
  boxes[33] = Box{-1e308, -1e308, 1e308, 1e308};
  boxes[40] = Box{1e308, 1e308, 1e308, 1e308};
  // Only a query that itself reaches to infinity in y can touch this box, as the whole-plane query
  // below does.
  boxes[41] = Box{0, kInf, 1, kInf};
  SpatialIndex index = indexOf(boxes);
  for (const Box& q : randomBoxes(100, 6, 10.0, 4.0)) EXPECT_EQ(sorted(query(index, q)), bruteForce(boxes, q));
  EXPECT_EQ(sorted(query(index, Box{-kInf, -kInf, kInf, kInf})), bruteForce(boxes, Box{-kInf, -kInf, kInf, kInf}));
  EXPECT_TRUE(query(index, Box{kNaN, 0, 1, 1}).empty());

  // Forty items need more than one group, so nodes above the items are also built from nothing but
  // NaN.
  std::vector<Box> allNaN(40, Box{kNaN, kNaN, kNaN, kNaN});
  EXPECT_TRUE(query(indexOf(allNaN), Box{-kInf, -kInf, kInf, kInf}).empty());
}

// One box 1e12 away stretches the extent: a grid over the extent would put
// every other box into one cell and the groups of 16 would be any 16 boxes,
// as wide as the path. The groups still hold neighbours.
TEST(SpatialIndexHostile, AFarOutlierLeavesTheGroupsLocal) {
  std::vector<Box> boxes;
  for (int i = 0; i < 10000; ++i) boxes.push_back(Box{i * 0.01, 0, i * 0.01 + 0.005, 0.005});
  // Without the shuffle, neighbours would already sit together in order of addition, and the test
  // would pass even if the sort did nothing useful.
  std::shuffle(boxes.begin(), boxes.end(), std::mt19937(3));
  boxes.push_back(Box{1e12, 0, 1e12, 0});
  const SpatialIndex index = indexOf(boxes);
  std::vector<double> widths;
  // Walks the first level above the items, four coordinates per node; offset 2 is maxX and offset
  // 0 is minX.
  for (std::uint32_t p = index.levelBounds[0]; p < index.levelBounds[1]; p += 4)
    widths.push_back(index.boxes[p + 2] - index.boxes[p]);
  // The median is used because the group that holds the outlier is about 1e12 wide and would
  // dominate a mean or a maximum.
  std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
  EXPECT_LT(widths[widths.size() / 2], 1.0);  // 16 neighbours span about 0.16
}

TEST(SpatialIndexHostile, AFarOutlierBesideAThinBandLeavesTheGroupsShortAlongIt) {
  // A band 20000 long and 0.6 wide (a wavy path) with a stray point far off
  // both ways: the grid must not spread the band's width over as many cells
  // as its length, or runs of the Hilbert curve zig-zag across it and each
  // group reaches hundreds of units along it.
  std::vector<Box> boxes;
  for (int i = 0; i < 20000; ++i) {
    const double y = 0.3 * std::sin(0.7 * i);
    boxes.push_back(Box{i - 0.5, y - 0.01, i + 0.5, y + 0.01});
  }
  std::shuffle(boxes.begin(), boxes.end(), std::mt19937(5));
  boxes.push_back(Box{1e12, 1e12, 1e12, 1e12});
  const SpatialIndex index = indexOf(boxes);
  std::vector<double> widths;
  for (std::uint32_t p = index.levelBounds[0]; p < index.levelBounds[1]; p += 4)
    widths.push_back(index.boxes[p + 2] - index.boxes[p]);
  std::sort(widths.begin(), widths.end());
  EXPECT_LT(widths[widths.size() / 2], 32.0);  // 16 neighbours span about 17
  EXPECT_LT(widths[widths.size() * 9 / 10], 64.0);
}

TEST(SpatialIndexHostile, ZeroWidthExtentsStillSortAndAnswer) {
  // All centres on one vertical line (width 0) and all on one point.
  std::vector<Box> column;
  std::vector<Box> point;
  for (int i = 0; i < 50; ++i) {
    // A query over y from 10 to 12 hits items 10, 11 and 12, the last one only by touching.
    column.push_back(Box{2, static_cast<double>(i), 2, i + 0.5});
    point.push_back(Box{1, 1, 1, 1});
  }
  EXPECT_EQ(sorted(query(indexOf(column), Box{1, 10, 3, 12})), bruteForce(column, Box{1, 10, 3, 12}));
  EXPECT_EQ(query(indexOf(point), Box{0, 0, 1, 1}).size(), 50u);
}

TEST(SpatialIndexSegments, ItemsAreTheSegmentsWithTheClosingOneLast) {
  Polyline p;
  // The middle segment is a semicircle that bulges to the right, x from 2 to 3, so it stays clear
  // of the query around (1, 1) at the end.
  p.vertices = {BulgeVertex{0, 0, 0}, BulgeVertex{2, 0, 1}, BulgeVertex{2, 2, 0}};
  SpatialIndex open = buildSegmentIndex(p);
  EXPECT_EQ(open.numItems, 2u);
  p.closed = true;
  SpatialIndex closed = buildSegmentIndex(p);
  ASSERT_EQ(closed.numItems, 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    // The modulo wraps the last segment's end to vertex 0. Three items fit in one group, so they
    // keep their order and slot i can be compared with segment i.
    BoundingBox b = segmentBounds(p.vertices[i], p.vertices[(i + 1) % 3]);
    EXPECT_EQ(closed.indices[i], i);
    EXPECT_EQ(std::vector<double>(closed.boxes.begin() + 4 * i, closed.boxes.begin() + 4 * i + 4),
              (std::vector<double>{b.minX, b.minY, b.maxX, b.maxY}));
  }
  // the closing segment runs from (2, 2) to (0, 0)
  EXPECT_EQ(sorted(query(closed, Box{0.9, 0.9, 1.1, 1.1})), (std::vector<std::uint32_t>{2}));
}

// A closed wavy ring of n vertices, some segments arcs: segment i runs
// between neighbours on the ring.
Polyline wavyRing(std::size_t n) {
  Polyline p;
  p.closed = true;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
    const double r = 50.0 + 5.0 * std::sin(37.0 * t);
    p.vertices.push_back(BulgeVertex{r * std::cos(t), r * std::sin(t), i % 3 == 0 ? 0.4 : 0.0});
  }
  return p;
}

TEST(SpatialIndexSegments, InOrderIndexKeepsItsItemsAndAnswersAsTheSortedOne) {
  for (std::size_t n : {3u, 16u, 17u, 257u, 5000u}) {
    SCOPED_TRACE(n);
    const Polyline p = wavyRing(n);
    const SpatialIndex inOrder = buildSegmentIndexInOrder(p);
    const SpatialIndex hilbert = buildSegmentIndex(p);
    ASSERT_EQ(inOrder.numItems, n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const BoundingBox b = segmentBounds(p.vertices[i], p.vertices[(i + 1) % n]);
      ASSERT_EQ(inOrder.indices[i], i);
      ASSERT_EQ(std::vector<double>(inOrder.boxes.begin() + 4 * i, inOrder.boxes.begin() + 4 * i + 4),
                (std::vector<double>{b.minX, b.minY, b.maxX, b.maxY}));
    }
    EXPECT_EQ(inOrder.minX, hilbert.minX);
    EXPECT_EQ(inOrder.maxY, hilbert.maxY);
    for (const Box& q : randomBoxes(300, 7, 120.0, 15.0)) {
      const Box shifted{q.minX - 60.0, q.minY - 60.0, q.maxX - 60.0, q.maxY - 60.0};
      ASSERT_EQ(sorted(query(inOrder, shifted)), sorted(query(hilbert, shifted)));
    }
  }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Indexes of many segments are built on several threads (the boxes, the
// Hilbert sort and the parent levels in chunks): every array and the extent
// are the one-thread ones to the bit, a signed zero at the extent included.
TEST(SpatialIndex, ThreadedBuildGivesTheOneThreadIndex) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(0.0, 1000.0);
  std::uniform_int_distribution<int> kind(0, 3);
  Polyline p;
  p.closed = true;
  for (int i = 0; i < 60000; ++i) {
    // Runs along a walk (neighbours near each other) with stray jumps, some
    // vertices repeated so that Hilbert values tie.
    const double x = i % 500 == 0 ? coord(rng) : std::fmod(0.37 * i, 1000.0);
    const double y = i % 97 == 0 ? -0.0 : std::fmod(0.011 * i * i, 1000.0);
    p.vertices.push_back(BulgeVertex{x, y, kind(rng) == 0 ? 0.4 : 0.0});
    if (i % 13 == 0) p.vertices.push_back(p.vertices.back());
  }
  p.vertices[5].x = -0.0;
  p.vertices[7].x = 0.0;
  const SpatialIndex serial = buildSegmentIndex(p);
  for (unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    currentSettings.threads = threads;
    const SpatialIndex threaded = buildSegmentIndex(p);
    currentSettings = Settings{};
    EXPECT_TRUE(sameBits(threaded.minX, serial.minX) && sameBits(threaded.minY, serial.minY));
    EXPECT_TRUE(sameBits(threaded.maxX, serial.maxX) && sameBits(threaded.maxY, serial.maxY));
    EXPECT_EQ(threaded.levelBounds, serial.levelBounds);
    EXPECT_EQ(threaded.indices, serial.indices);
    ASSERT_EQ(threaded.boxes.size(), serial.boxes.size());
    EXPECT_EQ(std::memcmp(threaded.boxes.data(), serial.boxes.data(), serial.boxes.size() * sizeof(double)), 0);
    EXPECT_EQ(threaded.pos, serial.pos);
  }
}

}  // namespace
}  // namespace polyarc
