// Stitching offset slices into result polylines through a spatial index of
// slice starts.
#include "offset/stitching.h"

#include <limits>

#include "geometry/settings.h"
#include "geometry/spatial_index.h"

namespace polyarc {

namespace {

// Closes chain when its ends meet within eps (closed inputs only), then keeps
// it when at least two vertices remain.
void finishChain(Polyline& chain, bool closedInput, double eps, PolylineList& results) {
  if (closedInput && chain.vertices.size() >= 2 && nearlyEqual(chain.vertices.front(), chain.vertices.back(), eps)) {
    chain.closed = true;
    chain.vertices.pop_back();
  }
  if (chain.vertices.size() < 2) return;
  results.push_back(std::move(chain));
}

// How far along the raw offset a slice starting at index lies from curStart,
// wrapping one less than a full turn (unsigned arithmetic on purpose).
std::uint32_t indexDistance(std::uint32_t index, std::uint32_t curStart, std::uint32_t maxIndex) {
  return index >= curStart ? index - curStart : index + maxIndex - curStart;
}

}  // namespace

PolylineList stitchSlices(const std::vector<OffsetSlice>& slices, bool closedInput, std::uint32_t maxIndex,
                          double joinTol) {
  PolylineList results;
  if (slices.empty()) return results;
  if (slices.size() == 1) {
    Polyline copy = slices[0].polyline;
    copy.closed = false;
    finishChain(copy, closedInput, joinTol, results);
    return results;
  }

  const double pointTol = pointTolerance();
  const std::size_t n = slices.size();
  SpatialIndex index = makeSpatialIndex(static_cast<std::uint32_t>(n));
  for (const OffsetSlice& s : slices) {
    if (s.polyline.vertices.empty()) {
      // Nothing can join an empty slice: a NaN box overlaps no query.
      double nan = std::numeric_limits<double>::quiet_NaN();
      addBox(index, nan, nan, nan, nan);
      continue;
    }
    const BulgeVertex& p = s.polyline.vertices.front();
    addBox(index, p.x - joinTol, p.y - joinTol, p.x + joinTol, p.y + joinTol);
  }
  finishIndex(index);

  std::vector<bool> visited(n, false);
  std::vector<std::uint32_t> hits;
  std::vector<std::uint32_t> stack;
  hits.reserve(8);
  stack.reserve(8);

  for (std::size_t i = 0; i < n; ++i) {
    if (visited[i]) continue;
    visited[i] = true;
    if (slices[i].polyline.vertices.empty()) continue;
    Polyline chain;
    const Point2 chainStart = position(slices[i].polyline.vertices.front());
    std::size_t cur = i;
    for (std::size_t steps = 1;; ++steps) {
      const std::uint32_t curStart = static_cast<std::uint32_t>(slices[cur].startIndex);
      const std::vector<BulgeVertex>& curVertices = slices[cur].polyline.vertices;
      chain.vertices.insert(chain.vertices.end(), curVertices.begin(), curVertices.end());
      const BulgeVertex& end = curVertices.back();
      hits.clear();
      queryBox(index, boxAround(position(end), joinTol), hits, stack);

      // The first candidate in the candidate order: the smallest index
      // distance, and among equals one that does not return to the chain
      // start before one that does; further ties keep the query order.
      std::size_t best = n;
      std::uint32_t bestDistance = 0;
      bool bestReturns = false;
      for (std::uint32_t h : hits) {
        if (visited[h]) continue;
        std::uint32_t d = indexDistance(static_cast<std::uint32_t>(slices[h].startIndex), curStart, maxIndex);
        bool returns = nearlyEqual(slices[h].polyline.vertices.back(), chainStart, pointTol);
        if (best == n || d < bestDistance || (d == bestDistance && bestReturns && !returns)) {
          best = h;
          bestDistance = d;
          bestReturns = returns;
        }
      }

      if (best == n) {
        if (chain.vertices.size() > 1) finishChain(chain, closedInput, pointTol, results);
        break;
      }
      visited[best] = true;
      chain.vertices.pop_back();  // the next slice's first vertex takes its place
      cur = best;
      if (steps > n) break;  // never reached: every continuation uses up an unvisited slice
    }
  }
  return results;
}

}  // namespace polyarc
