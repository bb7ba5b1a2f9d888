// Stitching offset slices into result polylines by the nodes they start and
// end at.
#include "offset/stitching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "geometry/measures.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// The direction in which the segment from s to e leaves s (atEnd false) or
// arrives at e (atEnd true), as an angle: the chord's direction turned by
// half the sweep, against the turning direction at the start and with it at
// the end.
double tangentAngle(const BulgeVertex& s, const BulgeVertex& e, bool atEnd) {
  double chord = std::atan2(e.y - s.y, e.x - s.x);
  double halfSweep = 2.0 * std::atan(s.bulge);
  return atEnd ? chord + halfSweep : chord - halfSweep;
}

// The turn from the direction a to the direction b, in [-pi, pi].
double turnBetween(double a, double b) { return std::remainder(b - a, kTwoPi); }

// The directions in which a slice arrives at its end node and leaves its
// start node.
double arrivalAngle(const Polyline& p) {
  const std::vector<BulgeVertex>& v = p.vertices;
  return tangentAngle(v[v.size() - 2], v.back(), true);
}
double departureAngle(const Polyline& p) { return tangentAngle(p.vertices[0], p.vertices[1], false); }

// Closes chain when asked, then keeps it unless it is a sliver loop, an open
// scrap, or has fewer than two vertices.
void finishChain(Polyline& chain, bool close, PolylineList& results) {
  if (close) {
    if (!chain.vertices.empty()) chain.vertices.pop_back();  // it repeats vertex 0
    chain.closed = true;
    if (isSliverLoop(chain, offsetTolerance())) return;
  }
  if (chain.vertices.size() < 2) return;
  if (!close && !(pathLength(chain) > kScrapInTolerances * offsetTolerance())) return;
  results.push_back(std::move(chain));
}

struct SliceGraph {
  const std::vector<OffsetSlice>& slices;
  std::vector<std::uint32_t> firstOut;  // per node, the start of its run in outgoing
  std::vector<std::uint32_t> outgoing;  // slice numbers grouped by start node, in slice order
  std::vector<std::uint32_t> bridge;    // per node, where a chain goes on when nothing leaves it (or kOpenEnd)
  bool straightest = false;             // open results: the smallest turn either way wins
};

SliceGraph buildGraph(const std::vector<OffsetSlice>& slices) {
  SliceGraph g{slices, {}, {}, {}};
  std::uint32_t nodeCount = 0;
  for (const OffsetSlice& s : slices) {
    if (s.startNode != kOpenEnd) nodeCount = std::max(nodeCount, s.startNode + 1);
  }
  g.firstOut.assign(nodeCount + 1, 0);
  for (const OffsetSlice& s : slices) {
    if (s.startNode != kOpenEnd) ++g.firstOut[s.startNode + 1];
  }
  for (std::uint32_t i = 0; i < nodeCount; ++i) g.firstOut[i + 1] += g.firstOut[i];
  g.outgoing.assign(g.firstOut[nodeCount], 0);
  std::vector<std::uint32_t> fill(g.firstOut.begin(), g.firstOut.end() - 1);
  for (std::uint32_t i = 0; i < slices.size(); ++i) {
    std::uint32_t node = slices[i].startNode;
    if (node != kOpenEnd) g.outgoing[fill[node]++] = i;
  }
  return g;
}

// The unused slice that leaves node after slice cur, or slices.size().
std::size_t nextSlice(const SliceGraph& g, const std::vector<bool>& used, std::size_t cur, std::uint32_t node,
                      bool leftmost) {
  const std::size_t none = g.slices.size();
  if (node == kOpenEnd || node + 1 >= g.firstOut.size()) return none;
  std::size_t best = none;
  double bestTurn = 0.0;
  double arrival = 0.0;
  bool haveArrival = false;
  for (std::uint32_t k = g.firstOut[node]; k < g.firstOut[node + 1]; ++k) {
    std::uint32_t h = g.outgoing[k];
    if (used[h]) continue;
    if (best == none) {
      best = h;
      continue;
    }
    // Several leave: compare the turns.
    if (!haveArrival) {
      arrival = arrivalAngle(g.slices[cur].polyline);
      bestTurn = turnBetween(arrival, departureAngle(g.slices[best].polyline));
      haveArrival = true;
    }
    double turn = turnBetween(arrival, departureAngle(g.slices[h].polyline));
    bool better = g.straightest ? std::abs(turn) < std::abs(bestTurn) : (leftmost ? turn > bestTurn : turn < bestTurn);
    if (better) {
      best = h;
      bestTurn = turn;
    }
  }
  return best;
}

// Follows the chain from slice first, marking the slices it uses.
void followChain(const SliceGraph& g, std::vector<bool>& used, std::size_t first, bool closedInput, bool leftmost,
                 PolylineList& results) {
  const std::vector<OffsetSlice>& slices = g.slices;
  used[first] = true;
  Polyline chain;
  const std::uint32_t startNode = slices[first].startNode;
  std::size_t cur = first;
  for (;;) {
    const std::vector<BulgeVertex>& v = slices[cur].polyline.vertices;
    if (!chain.vertices.empty()) chain.vertices.pop_back();  // the next slice's first vertex takes its place
    chain.vertices.insert(chain.vertices.end(), v.begin(), v.end());
    const std::uint32_t end = slices[cur].endNode;
    if (end != kOpenEnd && end == startNode) {
      finishChain(chain, closedInput, results);
      return;
    }
    std::size_t next = nextSlice(g, used, cur, end, leftmost);
    if (next == slices.size() && end != kOpenEnd && end < g.bridge.size() && g.bridge[end] != kOpenEnd) {
      // Nothing leaves: the chain goes on across the gap to the bridged node.
      if (g.bridge[end] == startNode) {
        finishChain(chain, closedInput, results);
        return;
      }
      next = nextSlice(g, used, cur, g.bridge[end], leftmost);
    }
    if (next == slices.size()) {
      finishChain(chain, false, results);
      return;
    }
    used[next] = true;
    cur = next;
  }
}

// Marks as used the dead branches of a closed input's slice graph: a slice
// that ends where nothing leaves while another slice leaves its own start
// (or starts where nothing arrives while another arrives at its end) cannot
// lie on a loop, and the other one can. Repeated until nothing changes. A
// slice without such an alternative stays, so that a loop broken by a missing
// piece still shows as an open chain.
void pruneDeadBranches(const std::vector<OffsetSlice>& slices, std::vector<bool>& used) {
  std::uint32_t nodeCount = 0;
  for (const OffsetSlice& s : slices) {
    if (s.startNode != kOpenEnd) nodeCount = std::max(nodeCount, s.startNode + 1);
    if (s.endNode != kOpenEnd) nodeCount = std::max(nodeCount, s.endNode + 1);
  }
  std::vector<std::uint32_t> in(nodeCount, 0);
  std::vector<std::uint32_t> out(nodeCount, 0);
  auto counted = [&](const OffsetSlice& s) { return s.startNode != kOpenEnd && s.endNode != kOpenEnd; };
  for (const OffsetSlice& s : slices) {
    if (!counted(s)) continue;
    ++out[s.startNode];
    ++in[s.endNode];
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < slices.size(); ++i) {
      const OffsetSlice& s = slices[i];
      if (used[i] || !counted(s) || s.startNode == s.endNode) continue;
      bool deadEnd = out[s.endNode] == 0 && out[s.startNode] >= 2;
      bool deadStart = in[s.startNode] == 0 && in[s.endNode] >= 2;
      if (!deadEnd && !deadStart) continue;
      used[i] = true;
      --out[s.startNode];
      --in[s.endNode];
      changed = true;
    }
  }
}

// Marks as used, at a node of a closed input's slice graph where more unused
// slices leave than arrive, the branches that run from there to a node where
// more arrive than leave alongside another such branch, within the
// tolerance of it (the two make a sliver loop): one stretch of the result
// found twice, say on a root arc and on a straight root next to it whose
// scallops fall below the tolerance. The branch a chain arriving there would
// take (nextSlice) is kept, so that the loop it makes stays as it was and
// the node is left balanced. A branch passes only nodes with one unused
// slice in and one out, so each slice is walked at most once.
void pruneRedundantBranches(const SliceGraph& g, std::vector<bool>& used, bool leftmost, double tolerance) {
  const std::vector<OffsetSlice>& slices = g.slices;
  const std::uint32_t nodeCount = static_cast<std::uint32_t>(g.firstOut.size() - 1);
  std::vector<std::uint32_t> in(nodeCount, 0);
  std::vector<std::uint32_t> out(nodeCount, 0);
  std::vector<std::uint32_t> arrival(nodeCount, kOpenEnd);  // the first unused slice arriving at a node
  for (std::uint32_t i = 0; i < slices.size(); ++i) {
    const OffsetSlice& s = slices[i];
    if (used[i] || s.startNode == kOpenEnd || s.endNode == kOpenEnd || s.endNode >= nodeCount) continue;
    ++out[s.startNode];
    ++in[s.endNode];
    if (arrival[s.endNode] == kOpenEnd) arrival[s.endNode] = i;
  }
  struct Branch {
    std::vector<std::uint32_t> pieces;
    std::uint32_t end = kOpenEnd;
    double area = 0.0;
    double length = 0.0;
  };
  const double width = tolerance * kSliverWidthInTolerances;
  std::vector<Branch> branches;
  for (std::uint32_t a = 0; a < nodeCount; ++a) {
    if (!(out[a] > in[a]) || arrival[a] == kOpenEnd) continue;
    branches.clear();
    for (std::uint32_t k = g.firstOut[a]; k < g.firstOut[a + 1]; ++k) {
      std::uint32_t h = g.outgoing[k];
      if (used[h] || slices[h].endNode == kOpenEnd) continue;
      Branch b;
      for (;;) {
        b.pieces.push_back(h);
        b.area += pathArea(slices[h].polyline, false);
        b.length += pathLength(slices[h].polyline);
        const std::uint32_t node = slices[h].endNode;
        if (node == a || node >= nodeCount || in[node] != 1 || out[node] != 1) {
          b.end = node;
          break;
        }
        std::uint32_t next = kOpenEnd;
        for (std::uint32_t j = g.firstOut[node]; j < g.firstOut[node + 1]; ++j) {
          if (!used[g.outgoing[j]]) next = g.outgoing[j];
        }
        if (next == kOpenEnd || slices[next].endNode == kOpenEnd) break;
        h = next;
      }
      if (b.end != kOpenEnd && b.end != a && b.end < nodeCount && in[b.end] > out[b.end]) {
        branches.push_back(std::move(b));
      }
    }
    if (branches.size() < 2) continue;
    const std::size_t taken = nextSlice(g, used, arrival[a], a, leftmost);
    for (const Branch& keep : branches) {
      if (keep.pieces.front() != taken) continue;
      for (const Branch& other : branches) {
        if (&other == &keep || other.end != keep.end || !(out[a] > in[a]) || !(in[other.end] > out[other.end])) {
          continue;
        }
        if (std::abs(keep.area - other.area) > width * (keep.length + other.length)) continue;
        for (std::uint32_t h : other.pieces) used[h] = true;
        --out[a];
        --in[other.end];
      }
    }
  }
}

// Bridges the gaps of a slice graph that no node closes: a
// node where more slices arrive than leave goes on from the nearest node
// within kGapInTolerances tolerances where more leave than arrive (a piece
// that the cutting could not tell from a point). Each such departure serves
// as many arrivals as it has to spare.
void bridgeGaps(SliceGraph& g, const std::vector<bool>& used, double tolerance) {
  const std::vector<OffsetSlice>& slices = g.slices;
  std::uint32_t nodeCount = 0;
  for (const OffsetSlice& s : slices) {
    if (s.startNode != kOpenEnd) nodeCount = std::max(nodeCount, s.startNode + 1);
    if (s.endNode != kOpenEnd) nodeCount = std::max(nodeCount, s.endNode + 1);
  }
  std::vector<std::int64_t> surplus(nodeCount, 0);  // arrivals minus departures
  std::vector<Point2> point(nodeCount);
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const OffsetSlice& s = slices[i];
    if (used[i] || s.startNode == kOpenEnd || s.endNode == kOpenEnd) continue;
    --surplus[s.startNode];
    ++surplus[s.endNode];
    point[s.startNode] = position(s.polyline.vertices.front());
    point[s.endNode] = position(s.polyline.vertices.back());
  }
  std::vector<std::uint32_t> departures;
  for (std::uint32_t k = 0; k < nodeCount; ++k) {
    if (surplus[k] < 0) departures.push_back(k);
  }
  if (departures.empty()) return;
  const double reach = kGapInTolerances * tolerance;
  std::vector<std::uint32_t> alias(nodeCount, kOpenEnd);
  for (std::uint32_t e = 0; e < nodeCount; ++e) {
    if (surplus[e] <= 0) continue;
    // Few nodes are left unbalanced, so a plain search serves.
    std::uint32_t best = kOpenEnd;
    double bestDistance = reach * reach;
    for (std::uint32_t d : departures) {
      if (surplus[d] >= 0) continue;
      double dd = distanceSquared(point[e], point[d]);
      if (dd <= bestDistance) {
        bestDistance = dd;
        best = d;
      }
    }
    if (best == kOpenEnd) continue;
    alias[e] = best;
    ++surplus[best];
    --surplus[e];
  }
  g.bridge = std::move(alias);
}

}  // namespace

PolylineList stitchSlices(const std::vector<OffsetSlice>& slices, bool closedInput, bool leftmost) {
  PolylineList results;
  SliceGraph g = buildGraph(slices);
  g.straightest = !closedInput;
  std::vector<bool> used(slices.size(), false);
  if (closedInput) {
    pruneDeadBranches(slices, used);
    pruneRedundantBranches(g, used, leftmost, offsetTolerance());
  }
  bridgeGaps(g, used, offsetTolerance());
  for (std::size_t i = 0; i < slices.size(); ++i) {
    if (used[i] || slices[i].startNode != kOpenEnd) continue;
    followChain(g, used, i, closedInput, leftmost, results);
  }
  // Then the chains that begin where no kept slice arrives, then the loops.
  std::vector<bool> arrivedAt(g.firstOut.size(), false);
  for (const OffsetSlice& s : slices) {
    if (s.endNode != kOpenEnd && s.endNode < arrivedAt.size()) arrivedAt[s.endNode] = true;
  }
  for (std::size_t i = 0; i < slices.size(); ++i) {
    if (used[i] || arrivedAt[slices[i].startNode]) continue;
    followChain(g, used, i, closedInput, leftmost, results);
  }
  for (std::size_t i = 0; i < slices.size(); ++i) {
    if (used[i]) continue;
    followChain(g, used, i, closedInput, leftmost, results);
  }
  return results;
}

}  // namespace polyarc
