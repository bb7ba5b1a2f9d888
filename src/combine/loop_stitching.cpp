// Stitching pieces into closed loops. Every query reuses one candidate list
// and one stack, so the loops allocate only for the chains they build.
#include "combine/loop_stitching.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/spatial_index.h"

namespace polyarc {

namespace {

constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);

// nB == kNoGroup: take the first candidate; otherwise prefer a piece of the
// other group than the last one appended.
PolylineList stitch(const PolylineList& slices, double tolerance, std::size_t nB) {
  PolylineList loops;
  const std::size_t n = slices.size();
  if (n == 0) return loops;

  SpatialIndex index = makeSpatialIndex(static_cast<std::uint32_t>(n));
  for (const Polyline& piece : slices) {
    // An empty piece gets a box that overlaps nothing, so no chain reaches it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Point2 p = piece.vertices.empty() ? Point2{nan, nan} : position(piece.vertices.front());
    addBox(index, p.x - tolerance, p.y - tolerance, p.x + tolerance, p.y + tolerance);
  }
  finishIndex(index);

  std::vector<bool> visited(n, false);
  std::vector<std::uint32_t> candidates;
  std::vector<std::uint32_t> stack;
  std::vector<BulgeVertex> chain;

  for (std::size_t i = 0; i < n; ++i) {
    if (visited[i]) continue;
    visited[i] = true;
    if (slices[i].vertices.empty()) continue;
    chain.assign(slices[i].vertices.begin(), slices[i].vertices.end());
    const std::size_t start = i;
    std::size_t last = i;
    for (std::size_t round = 0; round <= n; ++round) {
      const BulgeVertex& end = chain.back();
      candidates.clear();
      queryBox(index, boxAround(position(end), tolerance), candidates, stack);
      std::size_t kept = 0;
      for (std::uint32_t c : candidates) {
        if (!visited[c] || c == start) candidates[kept++] = c;
      }
      candidates.resize(kept);
      if (candidates.empty()) break;

      std::size_t chosen = candidates.front();
      if (nB != kNoGroup) {
        const bool wantA = last < nB;  // after a piece of B, a piece of A
        for (std::uint32_t c : candidates) {
          if ((c >= nB) == wantA) {
            chosen = c;
            break;
          }
        }
      }

      if (chosen == start) {
        if (chain.size() >= 3) {
          chain.pop_back();
          Polyline loop;
          loop.closed = true;
          loop.vertices = std::move(chain);
          loops.push_back(std::move(loop));
          chain = std::vector<BulgeVertex>{};
        }
        break;
      }
      // The join point takes the next piece's first vertex, position and bulge.
      chain.pop_back();
      const std::vector<BulgeVertex>& next = slices[chosen].vertices;
      chain.insert(chain.end(), next.begin(), next.end());
      visited[chosen] = true;
      last = chosen;
    }
  }
  return loops;
}

}  // namespace

PolylineList stitchLoops(const PolylineList& slices, double tolerance) { return stitch(slices, tolerance, kNoGroup); }

PolylineList stitchLoopsAlternating(const PolylineList& slices, double tolerance, std::size_t nB) {
  // nB beyond the list puts every piece in B's group.
  return stitch(slices, tolerance, nB > slices.size() ? slices.size() : nB);
}

}  // namespace polyarc
