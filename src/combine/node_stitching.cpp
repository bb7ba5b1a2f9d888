// Stitching by node id. Each node lists the kept pieces that leave it; a chain
// keeps a stack of its pieces and the stack position at which it left each
// node, so a chain that returns to a node it passed closes the loop from
// there at once (loops touching at a node come out separate, never as one
// loop through the node twice).
#include "combine/node_stitching.h"

#include <cassert>
#include <cmath>

#include "combine/combine.h"
#include "geometry/measures.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

constexpr std::size_t kNotOnChain = static_cast<std::size_t>(-1);
// Headings closer than this (radians) count as one direction, and the
// curvature decides between them.
constexpr double kSameHeading = 1e-9;

// The direction of travel at one end of a segment, and how it bends there
// (signed curvature, positive to the left).
struct Heading {
  double angle = 0.0;
  double curvature = 0.0;
};

Heading headingOf(const BulgeVertex& s, const BulgeVertex& e, bool atEnd) {
  const double chord = vectorAngle(position(s), position(e));
  if (isStraightSegment(s, e)) return Heading{chord, 0.0};
  const ArcCircle circle = circleOfArc(s, e);
  if (!(circle.radius > 0.0)) return Heading{chord, 0.0};
  const double half = 2.0 * std::atan(s.bulge);  // half the signed sweep
  const double bend = (s.bulge > 0.0 ? 1.0 : -1.0) / circle.radius;
  return Heading{atEnd ? chord + half : chord - half, bend};
}

Heading leaving(PiecePath v) {
  if (v.size < 2) return Heading{};
  return headingOf(v[0], v[1], false);
}

Heading arriving(PiecePath v) {
  if (v.size < 2) return Heading{};
  return headingOf(v[v.size - 2], v.back(), true);
}

// Into [0, 2 pi).
double wrapTurn(double a) {
  double t = std::fmod(a, kTwoPi);
  if (t < 0.0) t += kTwoPi;
  return t;
}

struct Stitcher {
  const std::vector<KeptPiece>& pieces;
  bool materialLeft;
  // The pieces leaving node v, in order: leavingPieces[leavingStart[v]] up
  // to (not including) leavingPieces[leavingStart[v + 1]].
  std::vector<std::uint32_t> leavingStart;
  std::vector<std::uint32_t> leavingPieces;
  std::vector<bool> used;

  struct Range {
    const std::uint32_t* first;
    const std::uint32_t* last;
    const std::uint32_t* begin() const { return first; }
    const std::uint32_t* end() const { return last; }
  };
  Range leavingNode(std::uint32_t node) const {
    return Range{leavingPieces.data() + leavingStart[node], leavingPieces.data() + leavingStart[node + 1]};
  }

  // The unused piece leaving node after arrivingPiece with the smallest turn
  // towards the material; kNotOnChain when none is left.
  std::size_t next(std::uint32_t node, std::size_t arrivingPiece) const {
    std::size_t unused = 0;
    std::size_t only = kNotOnChain;
    for (std::uint32_t c : leavingNode(node)) {
      if (!used[c]) {
        ++unused;
        only = c;
      }
    }
    if (unused <= 1) return only;
    const Heading in = arriving(pieces[arrivingPiece].path);
    // The way back along the arriving piece, bending the other way.
    const Heading back{in.angle + kPi, -in.curvature};
    std::size_t best = kNotOnChain;
    double bestTurn = 0.0;
    double bestBend = 0.0;
    for (std::uint32_t c : leavingNode(node)) {
      if (used[c]) continue;
      const Heading out = leaving(pieces[c].path);
      // Turning from the way back towards the material: clockwise when the
      // material lies left, so the leftmost piece comes first.
      double turn = wrapTurn(materialLeft ? back.angle - out.angle : out.angle - back.angle);
      const double bend = materialLeft ? out.curvature : -out.curvature;
      if (turn < kSameHeading || turn > kTwoPi - kSameHeading) {
        // Leaving along the way back: first when it bends off towards the
        // material side of the way back, last otherwise.
        const double backBend = materialLeft ? back.curvature : -back.curvature;
        turn = bend < backBend ? 0.0 : kTwoPi;
      }
      const bool better =
          best == kNotOnChain || turn < bestTurn - kSameHeading || (turn <= bestTurn + kSameHeading && bend > bestBend);
      if (better) {
        best = c;
        bestTurn = turn;
        bestBend = bend;
      }
    }
    return best;
  }
};

// The closed loop of the pieces chain[first..], joined at their shared nodes.
Polyline loopOf(const std::vector<KeptPiece>& pieces, const std::vector<std::size_t>& chain, std::size_t first) {
  Polyline loop;
  loop.closed = true;
  std::size_t total = 0;
  for (std::size_t k = first; k < chain.size(); ++k) total += pieces[chain[k]].path.size;
  loop.vertices.reserve(total);
  for (std::size_t k = first; k < chain.size(); ++k) {
    const PiecePath v = pieces[chain[k]].path;
    if (!loop.vertices.empty()) loop.vertices.pop_back();  // the join takes the next piece's first vertex
    loop.vertices.insert(loop.vertices.end(), v.begin(), v.end());
  }
  if (!loop.vertices.empty()) loop.vertices.pop_back();  // the end is the first vertex again
  return loop;
}

// The narrowest loop kept, in tolerances of mean width (twice the area over
// the perimeter).
constexpr double kNarrowestLoop = 2.0;

// area: the loop's signed area.
bool hasRealArea(const Polyline& loop, double area, double tolerance) {
  const std::vector<BulgeVertex>& v = loop.vertices;
  const std::size_t n = v.size();
  if (n < 2) return false;
  const double twiceArea = 2.0 * std::fabs(area);
  // An arc of at most a half turn is at most pi / 2 times its chord, so a
  // loop whose area clears that bound needs no exact perimeter.
  double chords = 0.0;
  bool bigArcs = false;
  for (std::size_t i = 0; i < n; ++i) {
    const BulgeVertex& e = v[i + 1 < n ? i + 1 : 0];
    chords += std::sqrt(distanceSquared(position(v[i]), position(e)));
    bigArcs = bigArcs || std::fabs(v[i].bulge) > 1.0;
  }
  const double narrowest = kNarrowestLoop * tolerance;
  if (!bigArcs && twiceArea > narrowest * 0.5 * kPi * chords) return true;
  return twiceArea > narrowest * pathLength(loop);
}

}  // namespace

NodeLoops stitchKeptPieces(const std::vector<KeptPiece>& pieces, std::size_t nodeCount, bool materialLeft,
                           double tolerance) {
  NodeLoops out;
  Stitcher stitcher{
      pieces, materialLeft, std::vector<std::uint32_t>(nodeCount + 1, 0), {}, std::vector<bool>(pieces.size(), false)};
  std::vector<std::uint32_t>& offsets = stitcher.leavingStart;
  for (std::uint32_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].from < nodeCount && pieces[k].to < nodeCount) {
      ++offsets[pieces[k].from + 1];
    } else {
      stitcher.used[k] = true;  // joins no node
    }
  }
  for (std::size_t v = 0; v < nodeCount; ++v) offsets[v + 1] += offsets[v];
  stitcher.leavingPieces.resize(offsets[nodeCount]);
  {
    std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
    for (std::uint32_t k = 0; k < pieces.size(); ++k) {
      if (!stitcher.used[k]) stitcher.leavingPieces[next[pieces[k].from]++] = k;
    }
  }
  std::vector<std::size_t> chainAt(nodeCount, kNotOnChain);  // where the chain left each node
  std::vector<std::size_t> chain;
  auto emit = [&](std::size_t first) {
    Polyline loop = loopOf(pieces, chain, first);
    for (std::size_t k = first; k < chain.size(); ++k) chainAt[pieces[chain[k]].from] = kNotOnChain;
    chain.resize(first);
    const double area = signedArea(loop);
    if (hasRealArea(loop, area, tolerance)) {
      out.loops.push_back(std::move(loop));
      out.areas.push_back(area);
    }
  };
  for (std::size_t start = 0; start < pieces.size(); ++start) {
    if (stitcher.used[start]) continue;
    stitcher.used[start] = true;
    chain.assign(1, start);
    chainAt[pieces[start].from] = 0;
    std::uint32_t node = pieces[start].to;
    for (;;) {
      if (chainAt[node] != kNotOnChain) {
        emit(chainAt[node]);
        if (chain.empty()) break;
      }
      const std::size_t c = stitcher.next(node, chain.back());
      if (c == kNotOnChain) {
        // Unbalanced: no kept piece goes on from here. The pieces taken stay
        // used and make no loop.
        ++out.openChains;
        for (std::size_t k : chain) chainAt[pieces[k].from] = kNotOnChain;
        chain.clear();
        break;
      }
      stitcher.used[c] = true;
      chainAt[node] = chain.size();
      chain.push_back(c);
      node = pieces[c].to;
    }
  }
  return out;
}

}  // namespace polyarc
