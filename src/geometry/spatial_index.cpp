// Construction, Hilbert sorting and queries of the packed Hilbert R-tree.
#include "geometry/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geometry/memory_budget.h"
#include "geometry/parallel.h"
#include "geometry/segment.h"

namespace polyarc {

namespace {

// Grid cell of a box centre along one axis: computed in double, NaN to 0 and
// clamped into [0, 65535] before the conversion, so infinite, NaN, huge or
// zero-width extents never reach an out-of-range conversion.
std::uint32_t gridCoordinate(double centre, double extentMin, double width) {
  double g = std::floor((centre - extentMin) * 65535.0 / width);
  if (!(g > 0.0)) return 0;  // also NaN
  if (g > 65535.0) return 65535;
  return static_cast<std::uint32_t>(g);
}

// How one axis maps box centres to grid cells: linearly over the extent, or,
// when a few far outliers stretch the extent (one stray vertex 1e12 away
// puts every other centre into one cell, and every query then sees them
// all), through the quantiles of a sample of the centres, so that the cells
// follow where the boxes are.
struct AxisGrid {
  double min = 0.0;
  double width = 0.0;
  std::vector<double> quantiles;  // sorted sample; empty for the linear map
  double inner = 0.0;             // the span of the middle 98 % of the sample, with quantiles
  // The cells the axis is spread over: all 65536, or fewer along the
  // narrower axis of an outlier-stretched extent (see matchCellSizes).
  double cells = 65535.0;

  std::uint32_t cell(double centre) const {
    if (quantiles.empty()) {
      if (cells == 65535.0) return gridCoordinate(centre, min, width);
      return gridCoordinate(centre, min, width * (65535.0 / cells));
    }
    if (!(centre == centre)) return 0;  // NaN
    const std::size_t last = quantiles.size() - 1;
    const auto above = std::upper_bound(quantiles.begin(), quantiles.end(), centre);
    std::size_t k = static_cast<std::size_t>(above - quantiles.begin());
    k = k == 0 ? 0 : std::min(k - 1, last - 1);
    const double span = quantiles[k + 1] - quantiles[k];
    double fraction = span > 0.0 ? (centre - quantiles[k]) / span : 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const double along = (static_cast<double>(k) + fraction) / static_cast<double>(last);
    if (cells == 65535.0) return gridCoordinate(along, 0.0, 1.0);
    return gridCoordinate(along * (cells / 65535.0), 0.0, 1.0);
  }
};

// The map of one axis (offset 0 for x, 1 for y in each box).
AxisGrid axisGrid(const SpatialIndex& index, int axis) {
  AxisGrid g;
  g.min = axis == 0 ? index.minX : index.minY;
  g.width = axis == 0 ? index.maxX - index.minX : index.maxY - index.minY;
  const std::uint32_t n = index.numItems;
  // Small indexes answer every query quickly whatever their order.
  if (n < 1024) return g;
  const std::uint32_t stride = n / 256;
  std::vector<double> sample;
  sample.reserve(n / stride + 1);
  for (std::uint32_t i = 0; i < n; i += stride) {
    const double* box = index.boxes.data() + 4 * static_cast<std::size_t>(i);
    const double c = (box[axis] + box[axis + 2]) * 0.5;
    if (std::isfinite(c)) sample.push_back(c);
  }
  if (sample.size() < 64) return g;
  std::sort(sample.begin(), sample.end());
  const std::size_t s = sample.size();
  const double inner = sample[s - 1 - s / 100] - sample[s / 100];
  // The middle 98 % of the centres spans less than a 64th of the extent:
  // the extent is set by outliers.
  if (inner > 0.0 && g.width > 64.0 * inner) {
    g.quantiles = std::move(sample);
    g.inner = inner;
  }
  return g;
}

// Where outliers stretch the extent, the quantiles give each axis all its
// cells over where the boxes are, whatever the shape of that region: a thin
// band along x (a long path with a stray vertex far off) would get as many
// cells across its width as along its length, and runs of the Hilbert curve
// would then stretch far along the band, each group of the index holding
// boxes from far apart. So the narrower axis gets fewer cells, in proportion
// to the spans the boxes take on the two axes (the middle of a quantile
// axis, the extent of a linear one). Extents without outliers are left as
// they are.
void matchCellSizes(AxisGrid& x, AxisGrid& y) {
  if (x.quantiles.empty() && y.quantiles.empty()) return;
  const double sx = x.quantiles.empty() ? x.width : x.inner;
  const double sy = y.quantiles.empty() ? y.width : y.inner;
  if (!(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) || !std::isfinite(sy)) return;
  if (sx < sy) x.cells = std::max(1.0, std::floor(65535.0 * (sx / sy)));
  if (sy < sx) y.cells = std::max(1.0, std::floor(65535.0 * (sy / sx)));
}

// Spreads the low 16 bits of x to the even bit positions.
std::uint32_t interleaveBits(std::uint32_t x) {
  x = (x | (x << 8)) & 0x00FF00FFu;
  x = (x | (x << 4)) & 0x0F0F0F0Fu;
  x = (x | (x << 2)) & 0x33333333u;
  x = (x | (x << 1)) & 0x55555555u;
  return x;
}

// The sort moves keys only: an item's Hilbert value in the high 32 bits and
// its place before the sort in the low 32; the boxes and index values follow
// once, at the end. Every comparison reads the values alone, so the order is
// the one the same partitions would give moving whole items.
std::uint32_t valueOf(std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); }

// Hoare partition of left..right (left < right) around the middle value;
// returns j with left <= j < right, everything in left..j at most the pivot
// and everything in j+1..right at least the pivot.
std::uint32_t partition(std::vector<std::uint64_t>& keys, std::uint32_t left, std::uint32_t right) {
  const std::uint32_t pivot = valueOf(keys[left + (right - left) / 2]);
  std::int64_t i = static_cast<std::int64_t>(left) - 1;
  std::int64_t j = static_cast<std::int64_t>(right) + 1;
  for (;;) {
    do ++i;
    while (valueOf(keys[static_cast<std::size_t>(i)]) < pivot);
    do --j;
    while (valueOf(keys[static_cast<std::size_t>(j)]) > pivot);
    if (i >= j) return static_cast<std::uint32_t>(j);
    std::swap(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(j)]);
  }
}

// Sorts items left..right fully, in time linear in their count: the way out
// of a partition that keeps going wrong.
void radixSortItems(std::vector<std::uint64_t>& keys, std::uint32_t left, std::uint32_t right) {
  if (!(left < right) || right >= keys.size()) return;
  const std::uint32_t m = right - left + 1;
  // A stable least-significant-digit radix sort, four passes of 8 bits over
  // the values: time linear in the count whatever the order of the input (a
  // partial quicksort with a middle pivot was quadratic on orders built
  // against it), and equal values keep the order they came in, so the
  // result is fully determined.
  std::vector<std::uint64_t> range(keys.begin() + left, keys.begin() + left + m), scratch(m);
  std::uint32_t count[4][257] = {};
  for (std::uint64_t k : range)
    for (int digit = 0; digit < 4; ++digit) ++count[digit][((k >> (32 + 8 * digit)) & 0xFFu) + 1];
  for (int digit = 0; digit < 4; ++digit) {
    std::uint32_t* c = count[digit];
    if (c[((range[0] >> (32 + 8 * digit)) & 0xFFu) + 1] == m) continue;  // one digit value throughout
    for (int d = 1; d < 257; ++d) c[d] += c[d - 1];
    for (std::uint64_t k : range) scratch[c[(k >> (32 + 8 * digit)) & 0xFFu]++] = k;
    range.swap(scratch);
  }
  std::copy(range.begin(), range.end(), keys.begin() + left);
}

}  // namespace

std::vector<std::uint32_t> spatialIndexLevelBounds(std::uint32_t numItems) {
  std::vector<std::uint32_t> bounds;
  if (numItems == 0) return bounds;
  // Integer ceiling (exact for every count); totals in 64 bits so a count near
  // the uint32 limit is caught instead of wrapping.
  std::uint64_t m = numItems;
  std::uint64_t total = m;
  const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t sizes[16];
  std::size_t levels = 0;
  sizes[levels++] = total;
  do {
    m = (m + kNodeSize - 1) / kNodeSize;
    total += m;
    sizes[levels++] = total;
  } while (m != 1);
  if (4 * total > limit) throw std::length_error("spatial index: too many items for 32-bit node positions");
  bounds.reserve(levels);
  for (std::size_t k = 0; k < levels; ++k) bounds.push_back(static_cast<std::uint32_t>(4 * sizes[k]));
  return bounds;
}

SpatialIndex makeSpatialIndex(std::uint32_t numItems) {
  SpatialIndex index;
  index.numItems = numItems;
  if (numItems == 0) return index;  // empty: answers nothing
  index.levelBounds = spatialIndexLevelBounds(numItems);
  index.numLevels = static_cast<std::uint32_t>(index.levelBounds.size());
  index.numNodes = index.levelBounds.back() / 4;
  chargeMemory(std::uint64_t{index.numNodes} * (4 * sizeof(double) + sizeof(std::uint32_t)));
  index.boxes.assign(4 * static_cast<std::size_t>(index.numNodes), 0.0);
  index.indices.assign(index.numNodes, 0);
  return index;
}

void addBox(SpatialIndex& index, double minX, double minY, double maxX, double maxY) {
  if (index.pos >= 4 * index.numItems) return;  // more boxes than announced
  const std::uint32_t p = index.pos;
  index.indices[p / 4] = p / 4;
  double* box = index.boxes.data() + p;
  box[0] = minX;
  box[1] = minY;
  box[2] = maxX;
  box[3] = maxY;
  index.pos = p + 4;
  if (minX < index.minX) index.minX = minX;
  if (minY < index.minY) index.minY = minY;
  if (maxX > index.maxX) index.maxX = maxX;
  if (maxY > index.maxY) index.maxY = maxY;
}

std::uint32_t hilbertIndex(std::uint32_t x, std::uint32_t y) {
  // Branch-free form of the quadrant descent: the four bit planes a, b, c, d
  // carry the orientation state of every level at once and are combined in
  // log2(16) = 4 doubling steps.
  x &= 0xFFFFu;
  y &= 0xFFFFu;
  std::uint32_t a = x ^ y;
  std::uint32_t b = 0xFFFFu ^ a;
  std::uint32_t c = 0xFFFFu ^ (x | y);
  std::uint32_t d = x & (y ^ 0xFFFFu);

  std::uint32_t A = a | (b >> 1);
  std::uint32_t B = (a >> 1) ^ a;
  std::uint32_t C = ((c >> 1) ^ (b & (d >> 1))) ^ c;
  std::uint32_t D = ((a & (c >> 1)) ^ (d >> 1)) ^ d;

  a = A;
  b = B;
  c = C;
  d = D;
  A = (a & (a >> 2)) ^ (b & (b >> 2));
  B = (a & (b >> 2)) ^ (b & ((a ^ b) >> 2));
  C ^= (a & (c >> 2)) ^ (b & (d >> 2));
  D ^= (b & (c >> 2)) ^ ((a ^ b) & (d >> 2));

  a = A;
  b = B;
  c = C;
  d = D;
  A = (a & (a >> 4)) ^ (b & (b >> 4));
  B = (a & (b >> 4)) ^ (b & ((a ^ b) >> 4));
  C ^= (a & (c >> 4)) ^ (b & (d >> 4));
  D ^= (b & (c >> 4)) ^ ((a ^ b) & (d >> 4));

  a = A;
  b = B;
  c = C;
  d = D;
  C ^= (a & (c >> 8)) ^ (b & (d >> 8));
  D ^= (b & (c >> 8)) ^ ((a ^ b) & (d >> 8));

  a = C ^ (C >> 1);
  b = D ^ (D >> 1);

  std::uint32_t i0 = x ^ y;
  std::uint32_t i1 = b | (0xFFFFu ^ (i0 | a));
  return (interleaveBits(i1) << 1) | interleaveBits(i0);
}

namespace {

// The partial quicksort of sortByHilbert, with a budget of partitions: a
// range that has used up 2 log2 of its size (an input order built against
// the middle pivot) is sorted by radix instead, so the time stays
// O(n log n) whatever the order.
void sortWithin(std::vector<std::uint64_t>& keys, std::uint32_t left, std::uint32_t right, int budget) {
  // Recurse into the smaller part and loop on the larger, so the depth stays
  // logarithmic whatever the input order; the parts are disjoint, so the
  // resulting order does not depend on which is handled first.
  while (left / kNodeSize < right / kNodeSize) {
    if (budget-- <= 0) {
      radixSortItems(keys, left, right);
      return;
    }
    std::uint32_t j = partition(keys, left, right);
    if (j - left < right - j) {
      sortWithin(keys, left, j, budget);
      left = j + 1;
    } else {
      sortWithin(keys, j + 1, right, budget);
      right = j;
    }
  }
}

// sortWithin on several threads, to the same order: the ranges the
// partitions leave are disjoint and sorted alone, so the first partitions
// are made round by round, each round's side by side, until there are
// ranges enough to share out; those are then sorted side by side.
void sortWithinInParallel(std::vector<std::uint64_t>& keys, std::uint32_t left, std::uint32_t right, int budget) {
  struct Range {
    std::uint32_t left;
    std::uint32_t right;
    int budget;
  };
  std::vector<Range> ranges{Range{left, right, budget}};
  const std::size_t enough = 4 * std::size_t{workerThreads()};
  while (!ranges.empty() && ranges.size() < enough) {
    std::vector<Range> next(2 * ranges.size(), Range{0, 0, -1});
    parallelFor(ranges.size(), [&](std::size_t r) {
      const Range g = ranges[r];
      if (!(g.left / kNodeSize < g.right / kNodeSize)) return;  // within one group: done
      if (g.budget <= 0) {
        radixSortItems(keys, g.left, g.right);
        return;
      }
      const std::uint32_t j = partition(keys, g.left, g.right);
      next[2 * r] = Range{g.left, j, g.budget - 1};
      next[2 * r + 1] = Range{j + 1, g.right, g.budget - 1};
    });
    ranges.clear();
    for (const Range& g : next) {
      if (g.budget >= 0) ranges.push_back(g);
    }
  }
  parallelFor(ranges.size(),
              [&](std::size_t r) { sortWithin(keys, ranges[r].left, ranges[r].right, ranges[r].budget); });
}

// Sorts keys left..right (value in the high 32 bits, place before the sort in
// the low 32) and moves the items' boxes and index values along; each key
// then holds its value in its high 32 bits.
void sortKeysMovingItems(std::vector<std::uint64_t>& keys, SpatialIndex& index, std::uint32_t left,
                         std::uint32_t right) {
  const std::uint32_t m = right - left + 1;
  int budget = 0;
  for (std::uint32_t size = m; size > 1; size >>= 1) budget += 2;
  // from[k]: the place the item that goes to k came from, then k once moved.
  auto from = [&](std::uint32_t k) { return static_cast<std::uint32_t>(keys[k] & 0xFFFFFFFFu); };
  auto moved = [&](std::uint32_t k) { keys[k] = (keys[k] & ~std::uint64_t{0xFFFFFFFFu}) | k; };
  double* boxes = index.boxes.data();
  std::uint32_t* indices = index.indices.data();
  if (lightChunkCount(m) > 1) {
    // On several threads the items move through a copy instead.
    sortWithinInParallel(keys, left, right, budget);
    chargeMemory(std::uint64_t{m} * (4 * sizeof(double) + sizeof(std::uint32_t)));
    ScratchArray<double> oldBoxes(4 * std::size_t{m});
    ScratchArray<std::uint32_t> oldIndices(m);
    forEachChunk(m, [&](std::size_t a, std::size_t b, std::size_t) {
      std::copy(boxes + 4 * (left + a), boxes + 4 * (left + b), oldBoxes.data() + 4 * a);
      std::copy(indices + left + a, indices + left + b, oldIndices.data() + a);
    });
    forEachChunk(m, [&](std::size_t a, std::size_t b, std::size_t) {
      for (std::size_t i = left + a; i < left + b; ++i) {
        const std::size_t f = from(static_cast<std::uint32_t>(i)) - left;
        const double* at = oldBoxes.data() + 4 * f;
        double* to = boxes + 4 * i;
        for (int c = 0; c < 4; ++c) to[c] = at[c];
        indices[i] = oldIndices.data()[f];
      }
    });
    return;
  }
  sortWithin(keys, left, right, budget);
  // The boxes and index values move along the permutation's cycles in place
  // (no second copy of the boxes to touch).
  for (std::uint32_t start = left; start <= right; ++start) {
    if (from(start) == start) continue;
    // Four plain copies per box: the slots never overlap, and a library
    // copy call per item cost more than the move itself.
    const double* s = boxes + 4 * static_cast<std::size_t>(start);
    const double box[4] = {s[0], s[1], s[2], s[3]};
    const std::uint32_t startIndex = indices[start];
    std::uint32_t k = start;
    for (;;) {
      const std::uint32_t f = from(k);
      moved(k);
      double* to = boxes + 4 * static_cast<std::size_t>(k);
      if (f == start) {
        for (int c = 0; c < 4; ++c) to[c] = box[c];
        indices[k] = startIndex;
        break;
      }
      const double* at = boxes + 4 * static_cast<std::size_t>(f);
      for (int c = 0; c < 4; ++c) to[c] = at[c];
      indices[k] = indices[f];
      k = f;
    }
  }
}

}  // namespace

void sortByHilbert(std::vector<std::uint32_t>& values, SpatialIndex& index, std::uint32_t left, std::uint32_t right) {
  if (!(left < right) || right >= values.size()) return;
  const std::uint32_t m = right - left + 1;
  chargeMemory(std::uint64_t{m} * sizeof(std::uint64_t));
  std::vector<std::uint64_t> keys(std::size_t{right} + 1);
  forEachChunk(
      m,
      [&](std::size_t a, std::size_t b, std::size_t) {
        for (std::size_t i = left + a; i < left + b; ++i) keys[i] = (std::uint64_t{values[i]} << 32) | i;
      },
      lightChunkCount(m));
  sortKeysMovingItems(keys, index, left, right);
  for (std::uint32_t i = left; i <= right; ++i) values[i] = valueOf(keys[i]);
}

namespace {

// Parent levels: every run of up to 16 nodes of level k gets one node in
// level k + 1, written right after the last node. A NaN child coordinate
// never widens its parent (such a child overlaps nothing anyway).
// Level k + 1 starts where level k ends, so parent q of level k + 1 covers
// the children from 16 q on in level k; the parents of one level are made
// in chunks side by side.
void buildParentLevels(SpatialIndex& index) {
  double* boxes = index.boxes.data();
  for (std::uint32_t k = 0; k + 1 < index.numLevels; ++k) {
    const std::uint32_t levelStart = k == 0 ? 0 : index.levelBounds[k - 1];
    const std::uint32_t levelEnd = index.levelBounds[k];
    const std::uint32_t parentsStart = levelEnd;
    const std::size_t parents = (index.levelBounds[k + 1] - parentsStart) / 4;
    forEachChunk(
        parents,
        [&](std::size_t from, std::size_t to, std::size_t) {
          for (std::size_t q = from; q < to; ++q) {
            double nMinX = std::numeric_limits<double>::infinity();
            double nMinY = nMinX;
            double nMaxX = -nMinX;
            double nMaxY = -nMinX;
            const std::uint32_t first = levelStart + static_cast<std::uint32_t>(4 * kNodeSize * q);
            std::uint32_t r = first;
            for (std::uint32_t c = 0; c < kNodeSize && r < levelEnd; ++c, r += 4) {
              const double* box = boxes + r;
              if (box[0] < nMinX) nMinX = box[0];
              if (box[1] < nMinY) nMinY = box[1];
              if (box[2] > nMaxX) nMaxX = box[2];
              if (box[3] > nMaxY) nMaxY = box[3];
            }
            const std::size_t at = parentsStart + 4 * q;
            double* node = boxes + at;
            node[0] = nMinX;
            node[1] = nMinY;
            node[2] = nMaxX;
            node[3] = nMaxY;
            index.indices[at / 4] = first;
          }
        },
        lightChunkCount(parents));
  }
  index.pos = index.levelBounds.back();
}

}  // namespace

void finishIndex(SpatialIndex& index) {
  const std::uint32_t n = index.numItems;
  if (n == 0) return;
  index.pos = 4 * n;  // boxes never added stay at zero

  if (n <= kNodeSize) {
    double* root = index.boxes.data() + index.pos;
    root[0] = index.minX;
    root[1] = index.minY;
    root[2] = index.maxX;
    root[3] = index.maxY;
    index.indices[index.pos / 4] = 0;
    index.pos += 4;
    return;
  }

  AxisGrid gridX = axisGrid(index, 0);
  AxisGrid gridY = axisGrid(index, 1);
  matchCellSizes(gridX, gridY);
  // The sort keys straight from the boxes (sortByHilbert's keys, without
  // its array of values).
  chargeMemory(std::uint64_t{n} * sizeof(std::uint64_t));
  std::vector<std::uint64_t> keys(n);
  forEachChunk(
      n,
      [&](std::size_t from, std::size_t to, std::size_t) {
        for (std::size_t i = from; i < to; ++i) {
          const double* box = index.boxes.data() + 4 * i;
          std::uint32_t hx = gridX.cell((box[0] + box[2]) * 0.5);
          std::uint32_t hy = gridY.cell((box[1] + box[3]) * 0.5);
          keys[i] = (std::uint64_t{hilbertIndex(hx, hy)} << 32) | i;
        }
      },
      lightChunkCount(n));
  sortKeysMovingItems(keys, index, 0, n - 1);
  buildParentLevels(index);
}

void queryBox(const SpatialIndex& index, const BoundingBox& query, std::vector<std::uint32_t>& results,
              std::vector<std::uint32_t>& stack) {
  visitBox(index, query, stack, [&results](std::uint32_t item) {
    results.push_back(item);
    return true;
  });
}

namespace {

SpatialIndex segmentBoxes(const Polyline& polyline) {
  const std::size_t count = segmentCount(polyline);
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("spatial index: too many segments");
  }
  SpatialIndex index = makeSpatialIndex(static_cast<std::uint32_t>(count));
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t chunks = lightChunkCount(count);
  if (chunks == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t next = nextIndex(i, v.size());
      BoundingBox b = segmentBounds(v[i], v[next]);
      addBox(index, b.minX, b.minY, b.maxX, b.maxY);
    }
  } else {
    // The boxes in chunks side by side, each chunk with its own extent, the
    // extents then taken in chunk order as addBox takes the boxes.
    std::vector<SpatialIndex> extents(chunks);
    forEachChunk(count, [&](std::size_t from, std::size_t to, std::size_t c) {
      SpatialIndex& extent = extents[c];
      for (std::size_t i = from; i < to; ++i) {
        const BoundingBox b = segmentBounds(v[i], v[nextIndex(i, v.size())]);
        double* box = index.boxes.data() + 4 * i;
        box[0] = b.minX;
        box[1] = b.minY;
        box[2] = b.maxX;
        box[3] = b.maxY;
        index.indices[i] = static_cast<std::uint32_t>(i);
        if (b.minX < extent.minX) extent.minX = b.minX;
        if (b.minY < extent.minY) extent.minY = b.minY;
        if (b.maxX > extent.maxX) extent.maxX = b.maxX;
        if (b.maxY > extent.maxY) extent.maxY = b.maxY;
      }
    });
    for (const SpatialIndex& e : extents) {
      if (e.minX < index.minX) index.minX = e.minX;
      if (e.minY < index.minY) index.minY = e.minY;
      if (e.maxX > index.maxX) index.maxX = e.maxX;
      if (e.maxY > index.maxY) index.maxY = e.maxY;
    }
    index.pos = static_cast<std::uint32_t>(4 * count);
  }
  return index;
}

}  // namespace

SpatialIndex buildSegmentIndexInOrder(const Polyline& polyline) {
  SpatialIndex index = segmentBoxes(polyline);
  const std::uint32_t n = index.numItems;
  if (n <= kNodeSize) {
    finishIndex(index);  // one group: nothing to sort
    return index;
  }
  index.pos = 4 * n;
  buildParentLevels(index);
  return index;
}

SpatialIndex buildSegmentIndex(const Polyline& polyline) {
  SpatialIndex index = segmentBoxes(polyline);
  finishIndex(index);
  return index;
}

}  // namespace polyarc
