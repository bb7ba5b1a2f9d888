// The combine driver. Both boundaries are cut at the nodes where they meet;
// every piece is told inside, outside or shared once; each mode keeps pieces
// by one table of rules, and the kept pieces are stitched by node id. The
// special cases return copies of the inputs: the boundaries coincide (every
// piece shared), or they never meet (nesting decided at a point clear of the
// other boundary). Every mode sorts its loops into boundaries and holes by
// their turning sense.
#include "combine/combine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "combine/loop_sets.h"

#include "combine/node_stitching.h"
#include "combine/nodes.h"
#include "combine/pieces.h"
#include "geometry/measures.h"
#include "geometry/memory_budget.h"
#include "geometry/parallel.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// Which copy of a shared stretch a pass keeps.
enum class SharedCopy : int { None = 0, OfA = 1, OfB = 2 };

// What one pass keeps, with B's pieces already turned like A: the pieces of
// each input at one location (reversed where flipped), and the copies of the
// stretches both inputs run along the same way or opposite ways. The region
// of the result then lies on the side of A's interior of every kept piece.
struct PassRule {
  PieceLocation keepA;
  bool flipA;
  PieceLocation keepB;
  bool flipB;
  bool sharedSame;  // keep A's copy of a stretch run the same way
  SharedCopy sharedOpposite;
};

// Same-way stretches bound the union and the intersection once; opposite-way
// ones (A and B touching from outside) bound each difference once.
constexpr PassRule kUnion{PieceLocation::Outside, false, PieceLocation::Outside, false, true, SharedCopy::None};
constexpr PassRule kIntersection{PieceLocation::Inside, false, PieceLocation::Inside, false, true, SharedCopy::None};
constexpr PassRule kAMinusB{PieceLocation::Outside, false, PieceLocation::Inside, true, false, SharedCopy::OfA};
constexpr PassRule kBMinusA{PieceLocation::Inside, true, PieceLocation::Outside, false, false, SharedCopy::OfB};

// How far, in tolerances, a node inside a span on one input only may lie from
// the span's end to be taken for that end: at the tip of a corner of angle a
// between near copies moved by up to the tolerance, a crossing lands about
// 1 / sin(a) tolerances away.
constexpr double kConflictReach = 64.0;

// The cut, located pieces of both inputs.
struct Located {
  std::vector<BoundaryPiece> piecesA;
  std::vector<BoundaryPiece> piecesB;  // turned like A
  std::vector<BulgeVertex> verticesA;  // what the pieces' paths view
  std::vector<BulgeVertex> verticesB;
  PieceLocations where;
  std::size_t nodeCount = 0;
};

// Turns the piece's own path round where it is: no piece is kept by two
// passes (xor's two keep disjoint sets).
void keepPiece(BoundaryPiece& piece, bool flip, std::vector<KeptPiece>& kept) {
  if (flip) reversePiece(piece);
  kept.push_back(KeptPiece{piece.startNode, piece.endNode, piece.path});
}

// Whether a pass keeps a piece of B (ofB) or of A at `at`, and whether it
// turns it round.
bool keeps(const PassRule& rule, PieceLocation at, bool ofB, bool& flip) {
  flip = false;
  if (at == (ofB ? rule.keepB : rule.keepA)) {
    flip = ofB ? rule.flipB : rule.flipA;
    return true;
  }
  if (at == PieceLocation::SharedOpposite) return rule.sharedOpposite == (ofB ? SharedCopy::OfB : SharedCopy::OfA);
  return !ofB && at == PieceLocation::SharedSame && rule.sharedSame;
}

// The loops of one pass: B's kept pieces, then A's, stitched; the kept
// pieces' paths are taken from located. The kept list is counted first and
// made once at its size.
NodeLoops runPass(Located& located, const PassRule& rule, bool materialLeft, double tolerance) {
  bool flip = false;
  std::size_t count = 0;
  for (PieceLocation at : located.where.ofB) count += keeps(rule, at, true, flip) ? 1 : 0;
  for (PieceLocation at : located.where.ofA) count += keeps(rule, at, false, flip) ? 1 : 0;
  std::vector<KeptPiece> kept;
  chargeReserve(kept, count);
  kept.reserve(count);
  for (std::size_t k = 0; k < located.piecesB.size(); ++k) {
    if (keeps(rule, located.where.ofB[k], true, flip)) keepPiece(located.piecesB[k], flip, kept);
  }
  for (std::size_t k = 0; k < located.piecesA.size(); ++k) {
    if (keeps(rule, located.where.ofA[k], false, flip)) keepPiece(located.piecesA[k], flip, kept);
  }
  return stitchKeptPieces(kept, located.nodeCount, materialLeft, tolerance);
}

bool allShared(const std::vector<PieceLocation>& where) {
  for (PieceLocation at : where) {
    if (at != PieceLocation::SharedSame) return false;
  }
  return !where.empty();
}

// The result when A and B trace the same closed curve.
void coincideCase(const Polyline& a, CombineMode mode, CombineOutput& out) {
  if (mode == CombineMode::Union || mode == CombineMode::Intersection) out.boundaries.push_back(a);
}

// Whether p lies inside other, judged at the first vertex or segment middle
// of p farther than reach from other's boundary; when p has none, at the
// clearest of them, and then the answer is marked unclear.
struct Nesting {
  bool inside = false;
  bool clear = false;
};

Nesting nestingOf(const Polyline& p, IndexedInput other, double reach) {
  std::vector<std::uint32_t> scratch;
  const std::size_t n = p.vertices.size();
  Point2 clearest = position(p.vertices[0]);
  double best = -1.0;
  for (std::size_t pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < n; ++i) {
      const Point2 t = pass == 0 ? position(p.vertices[i]) : segmentMidpoint(p.vertices[i], segmentEnd(p, i));
      const double c = clearance(other, t, reach, scratch);
      if (c >= reach) return Nesting{windingNumber(other.polyline, t) != 0, true};
      if (c > best) {
        best = c;
        clearest = t;
      }
    }
  }
  return Nesting{windingNumber(other.polyline, clearest) != 0, false};
}

// A and B never meet: one inside the other, or apart. Boundaries that run
// within the tolerance of each other all along coincide.
void apartCase(IndexedInput inA, IndexedInput inB, CombineMode mode, double tolerance, CombineOutput& out) {
  const Polyline& a = inA.polyline;
  const Polyline& b = inB.polyline;
  const Nesting aInB = nestingOf(a, inB, 2.0 * tolerance);
  const Nesting bInA = nestingOf(b, inA, 2.0 * tolerance);
  if (!aInB.clear && !bInA.clear) {
    coincideCase(a, mode, out);
    return;
  }
  // A clear answer outweighs an unclear one.
  const bool aInside = aInB.inside && (aInB.clear || !bInA.clear || !bInA.inside);
  const bool bInside = !aInside && bInA.inside && (bInA.clear || !aInB.inside);
  if (aInside) {
    switch (mode) {
      case CombineMode::Union:
        out.boundaries.push_back(b);
        break;
      case CombineMode::Difference:
        break;
      case CombineMode::Intersection:
        out.boundaries.push_back(a);
        break;
      case CombineMode::Xor:
        out.boundaries.push_back(b);
        out.holes.push_back(a);
        break;
    }
  } else if (bInside) {
    switch (mode) {
      case CombineMode::Union:
        out.boundaries.push_back(a);
        break;
      case CombineMode::Difference:
      case CombineMode::Xor:
        out.boundaries.push_back(a);
        out.holes.push_back(b);
        break;
      case CombineMode::Intersection:
        out.boundaries.push_back(b);
        break;
    }
  } else {  // neither inside the other
    if (mode != CombineMode::Intersection) out.boundaries.push_back(a);
    if (mode == CombineMode::Union || mode == CombineMode::Xor) out.boundaries.push_back(b);
  }
}

// Loops that turn like their region (clockwise when regionClockwise) bound it;
// the others are holes in it (a loop of zero area counts as counter-clockwise).
// areas holds each loop's signed area, or is empty and they are measured.
void sortLoops(PolylineList& loops, const std::vector<double>& areas, bool regionClockwise, CombineOutput& out) {
  for (std::size_t k = 0; k < loops.size(); ++k) {
    Polyline& loop = loops[k];
    const double area = k < areas.size() ? areas[k] : signedArea(loop);
    if ((area < 0.0) == regionClockwise) {
      out.boundaries.push_back(std::move(loop));
    } else {
      out.holes.push_back(std::move(loop));
    }
  }
}

// Both inputs with their indexes and turning senses, and the tolerance;
// with the segments of each that lie near each segment of the other, where
// the crossing search listed them.
struct Inputs {
  IndexedInput a;
  IndexedInput b;
  bool clockwiseA;
  bool clockwiseB;
  double tolerance;
  const NearSegments* nearA = nullptr;  // B's segments near each of A's
  const NearSegments* nearB = nullptr;  // A's segments near each of B's
};

// How far, in tolerances, the lists of near segments reach: twice as far as
// the probes of the pieces look.
constexpr double kNearReach = 8.0;

// The lists the other way round: for each of count segments, the segments
// whose lists hold it (empty where near is).
NearSegments transposed(const NearSegments& near, std::size_t count) {
  NearSegments out;
  out.reach = near.reach;
  if (near.start.empty()) return out;
  chargeReserve(out.start, count + 1);
  out.start.assign(count + 1, 0);
  for (std::uint32_t i : near.items) {
    if (i < count) ++out.start[i + 1];
  }
  for (std::size_t i = 0; i < count; ++i) out.start[i + 1] += out.start[i];
  chargeReserve(out.items, out.start[count]);
  out.items.resize(out.start[count]);
  std::vector<std::uint32_t> next(out.start.begin(), out.start.end() - 1);
  for (std::uint32_t k = 0; k + 1 < near.start.size(); ++k) {
    for (std::uint32_t e = near.start[k]; e < near.start[k + 1]; ++e) {
      const std::uint32_t i = near.items[e];
      if (i < count) out.items[next[i]++] = k;
    }
  }
  return out;
}

// The length of an open path, as pathLength measures it.
double openLength(PiecePath v) {
  double length = 0.0;
  for (std::size_t i = 0; i + 1 < v.size; ++i) length += segmentLength(v[i], v[i + 1]);
  return length;
}

// The signed area of the loop that runs along a (an open path) and back
// along b, which joins the same two points the same way.
double lensArea(PiecePath a, PiecePath b) {
  Polyline loop;
  loop.closed = true;
  loop.vertices.assign(a.begin(), a.end() - 1);
  for (std::size_t k = b.size - 1; k > 0; --k) {
    // b backwards: each segment starts at its old end with the bulge negated.
    BulgeVertex v = b[k];
    v.bulge = -b[k - 1].bulge;
    loop.vertices.push_back(v);
  }
  return signedArea(loop);
}

// A piece of A and a piece of B that join the same two nodes the same way
// bound a lens between them, so one lies inside the other input and one
// outside, unless they run together. Where the probes say both lie inside
// (or both outside) -- a crossing between them lost within the tolerance,
// which leaves the pieces around them without a way on -- the lens decides:
// a lens narrower than the tolerance is a shared stretch, and otherwise the
// piece on the lens's outer side lies outside.
void settleLenses(Located& located, bool materialLeft, double tolerance) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> ofA;
  ofA.reserve(located.piecesA.size());
  auto key = [](const BoundaryPiece& p) { return (std::uint64_t{p.startNode} << 32) | p.endNode; };
  for (std::uint32_t i = 0; i < located.piecesA.size(); ++i) ofA.emplace_back(key(located.piecesA[i]), i);
  std::stable_sort(ofA.begin(), ofA.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  const auto located2 = [](PieceLocation at) { return at == PieceLocation::Inside || at == PieceLocation::Outside; };
  for (std::size_t j = 0; j < located.piecesB.size(); ++j) {
    const BoundaryPiece& pb = located.piecesB[j];
    PieceLocation& atB = located.where.ofB[j];
    if (pb.startNode == pb.endNode || !located2(atB)) continue;
    auto it = std::lower_bound(ofA.begin(), ofA.end(), std::make_pair(key(pb), std::uint32_t{0}));
    for (; it != ofA.end() && it->first == key(pb); ++it) {
      PieceLocation& atA = located.where.ofA[it->second];
      if (atA != atB) continue;
      const BoundaryPiece& pa = located.piecesA[it->second];
      const double area = lensArea(pa.path, pb.path);
      const double width = tolerance * (openLength(pa.path) + openLength(pb.path));
      if (!(std::abs(area) > width)) {
        atA = PieceLocation::SharedSame;
        atB = PieceLocation::SharedSame;
      } else {
        // Along A and back along B turns the way A does where A's piece
        // lies on the outer side.
        const bool aOuter = (area > 0.0) == materialLeft;
        atA = aOuter ? PieceLocation::Outside : PieceLocation::Inside;
        atB = aOuter ? PieceLocation::Inside : PieceLocation::Outside;
      }
      break;
    }
  }
}

// Both boundaries cut at their nodes, B's pieces turned like A, every piece
// located. conflictReach bounds how far a node inside a span on one input
// only may lie from the span's end to be joined with it.
Located locateAll(const Inputs& in, const ContactSet& contacts, double conflictReach) {
  const std::vector<ContactPoint>& cuts = contacts.cuts;
  const double tolerance = in.tolerance;
  ContactNodes nodes = mergeContacts(cuts, tolerance);
  CutLoops cut = cutAndContract({&in.a.polyline, &in.b.polyline}, contacts, nodes, tolerance, conflictReach);
  Located located;
  located.nodeCount = nodes.points.size();
  located.piecesA = std::move(cut.ofLoop[0].pieces);
  located.piecesB = std::move(cut.ofLoop[1].pieces);
  // Moved, the arrays keep their buffers, which the pieces view.
  located.verticesA = std::move(cut.ofLoop[0].vertices);
  located.verticesB = std::move(cut.ofLoop[1].vertices);
  const bool turnB = in.clockwiseA != in.clockwiseB;
  if (turnB) {
    for (BoundaryPiece& piece : located.piecesB) reversePiece(piece);
  }
  located.where =
      locatePieces(PieceSet{located.piecesA, cut.positionOnA, cut.ofLoop[0].cutAtPosition, in.a, false, in.nearA},
                   PieceSet{located.piecesB, cut.positionOnB, cut.ofLoop[1].cutAtPosition, in.b, turnB, in.nearB},
                   contacts, nodes, tolerance);
  settleLenses(located, !in.clockwiseA, tolerance);
  return located;
}

// The general procedure of one mode, once A and B meet.
CombineRun generalCase(const Inputs& in, const ContactSet& contacts, CombineMode mode, double conflictReach) {
  CombineRun run;
  CombineOutput& out = run.output;
  Located located = locateAll(in, contacts, conflictReach);
  if (allShared(located.where.ofA) && allShared(located.where.ofB)) {
    coincideCase(in.a.polyline, mode, out);
    return run;
  }
  const double tolerance = in.tolerance;
  // The result's region lies left of its loops when A turns counter-clockwise.
  const bool materialLeft = !in.clockwiseA;
  if (mode != CombineMode::Xor) {
    const PassRule& rule = mode == CombineMode::Union          ? kUnion
                           : mode == CombineMode::Intersection ? kIntersection
                                                               : kAMinusB;
    NodeLoops loops = runPass(located, rule, materialLeft, tolerance);
    run.openChains = loops.openChains;
    sortLoops(loops.loops, loops.areas, in.clockwiseA, out);
    return run;
  }
  // The parts of A outside B, then the parts of B outside A turned against A,
  // each stitched on its own so that where A and B touch from outside the two
  // parts stay separate loops.
  NodeLoops aPart = runPass(located, kAMinusB, materialLeft, tolerance);
  NodeLoops bPart = runPass(located, kBMinusA, materialLeft, tolerance);
  run.openChains = aPart.openChains + bPart.openChains;
  sortLoops(aPart.loops, aPart.areas, in.clockwiseA, out);
  for (Polyline& loop : bPart.loops) reverseDirection(loop);
  // Turned round, they are measured afresh.
  sortLoops(bPart.loops, {}, !in.clockwiseA, out);
  return run;
}

}  // namespace

CombineRun combineWithReport(const Polyline& a, const Polyline& b, CombineMode mode) {
  CombineRun run;
  const int modeValue = static_cast<int>(mode);
  if (modeValue < 0 || modeValue > 3) return run;
  // Only closed inputs of at least 2 vertices bound a region.
  if (!a.closed || !b.closed || a.vertices.size() < 2 || b.vertices.size() < 2) return run;

  const double tolerance = pointTolerance();
  SpatialIndex indexOfA;
  SpatialIndex indexOfB;
  // A's index orders the crossing search's records; B's only answers
  // nearest distances and sums of crossings, whatever its items' order, so
  // it keeps B's own order and skips the sort.
  const auto build = [&](std::size_t k) {
    if (k == 0) {
      indexOfA = buildSegmentIndex(a);
    } else {
      indexOfB = buildSegmentIndexInOrder(b);
    }
  };
  // One after the other on all threads when both are big, side by side
  // when together they are.
  if (lightChunkCount(std::min(a.vertices.size(), b.vertices.size())) > 1) {
    build(0);
    build(1);
  } else if (chunkCount(a.vertices.size() + b.vertices.size()) > 1) {
    parallelFor(2, build);
  } else {
    build(0);
    build(1);
  }
  // The indexes bound every segment only when all coordinates are finite.
  IntersectionResults results;
  NearSegments nearB;
  nearB.reach = kNearReach * tolerance;
  findIntersectionsListingNear(a, b, indexOfA, results, nearB);
  const NearSegments nearA = transposed(nearB, segmentCount(a));
  const Inputs in{IndexedInput{a, allFinite(a) ? &indexOfA : nullptr},
                  IndexedInput{b, allFinite(b) ? &indexOfB : nullptr},
                  signedArea(a) < 0.0,
                  signedArea(b) < 0.0,
                  tolerance,
                  &nearA,
                  &nearB};
  const ContactSet contacts = collectContacts(results, a, b, tolerance);
  if (contacts.cuts.empty()) {
    apartCase(in.a, in.b, mode, tolerance, run.output);
    return run;
  }
  run = generalCase(in, contacts, mode, kConflictReach * tolerance);
  if (run.openChains > 0) {
    // An input that touches itself beside a shared stretch leaves the two
    // inputs seeing different nodes there; taking every such node for the
    // stretch's end closes the chains at the price of moving that stretch.
    CombineRun retried = generalCase(in, contacts, mode, INFINITY);
    if (retried.openChains < run.openChains) run = std::move(retried);
  }
  return run;
}

CombineOutput combineClosedPolylines(const Polyline& a, const Polyline& b, CombineMode mode) {
  return combineWithReport(a, b, mode).output;
}

}  // namespace polyarc
