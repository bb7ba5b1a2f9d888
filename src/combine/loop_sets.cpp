// The loop-set pass. Loops are copied in a canonical form (start vertex,
// order, and for the rules that ignore directions, counter-clockwise), so the
// outcome does not depend on how they came. Loop pairs whose boxes meet are
// searched for crossings and shared stretches with each loop's own segment
// index; all cut points merge into one set of nodes, every loop is cut at the
// nodes on it, and every piece (one per group of pieces that run along each
// other) is probed once: at a point of it clear of every other boundary, the
// winding numbers of both operands just left and just right of it give each
// operand's fill on both sides; along a loop, a clear piece after a certain
// crossing with another loop takes the winding numbers of the piece before,
// stepped in the crossed loop's operand. A piece bounds the result where the
// result's fill differs on its two sides, and is kept with the covered side
// on its left; the kept pieces are stitched by node id.
#include "combine/loop_sets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "combine/combine.h"
#include "combine/crossing_steps.h"
#include "combine/node_stitching.h"
#include "combine/nodes.h"
#include "combine/pieces.h"
#include "geometry/intersection_search.h"
#include "geometry/measures.h"
#include "geometry/memory_budget.h"
#include "geometry/segment.h"
#include "geometry/settings.h"
#include "geometry/spatial_index.h"

namespace polyarc {

namespace {

// How far, in tolerances, a node inside a span on one loop only may lie from
// the span's end to be taken for that end (as in the two-loop driver).
constexpr double kConflictReach = 64.0;
constexpr int kContractionRounds = 3;

// A group's pieces lie within this many tolerances of each other.
constexpr double kGroupReach = 1.5;

struct Loop {
  Polyline polyline;
  std::uint32_t operand = 0;  // 0 for A, 1 for B
  SpatialIndex index;
};

bool lowerLeft(const BulgeVertex& u, const BulgeVertex& v) {
  if (u.x != v.x) return u.x < v.x;
  return u.y < v.y;
}

bool fillOf(FillRule rule, int winding) {
  switch (rule) {
    case FillRule::EvenOdd:
      return winding % 2 != 0;
    case FillRule::NonZero:
      return winding != 0;
    case FillRule::Positive:
      return winding > 0;
  }
  return false;
}

bool resultFill(CombineMode mode, bool a, bool b) {
  switch (mode) {
    case CombineMode::Union:
      return a || b;
    case CombineMode::Difference:
      return a && !b;
    case CombineMode::Intersection:
      return a && b;
    case CombineMode::Xor:
      return a != b;
  }
  return false;
}

// The loops of one operand in canonical form and order.
void addLoops(const LoopSet& set, std::uint32_t operand, std::vector<Loop>& out) {
  std::vector<Loop> mine;
  for (const Polyline& p : set.loops) {
    if (!p.closed || p.vertices.size() < 2 || !allFinite(p)) continue;
    // A loop of zero area winds round nothing (or round its lobes both ways,
    // which the crossings with itself cut apart).
    const double area = signedArea(p);
    Loop loop;
    loop.polyline = p;
    loop.operand = operand;
    if (set.rule != FillRule::Positive && area < 0.0) reverseDirection(loop.polyline);
    rotateToCanonicalStart(loop.polyline);
    mine.push_back(std::move(loop));
  }
  std::stable_sort(mine.begin(), mine.end(),
                   [](const Loop& x, const Loop& y) { return canonicalBefore(x.polyline, y.polyline); });
  for (Loop& loop : mine) out.push_back(std::move(loop));
}

// Every loop with its index, the boxes of the loops and one index over all
// segments of both operands, with each item's loop and segment.
struct LoopField {
  std::vector<Loop> loops;
  SpatialIndex loopBoxes;
  SpatialIndex segments;
  std::vector<std::uint32_t> loopOfItem;
  std::vector<std::uint32_t> segmentOfItem;
  FillRule rules[2];
  CombineMode mode;
  double tolerance;
};

void buildIndexes(LoopField& field) {
  const auto count = static_cast<std::uint32_t>(field.loops.size());
  field.loopBoxes = makeSpatialIndex(count);
  std::size_t total = 0;
  for (Loop& loop : field.loops) {
    loop.index = buildSegmentIndex(loop.polyline);
    addBox(field.loopBoxes, loop.index.minX, loop.index.minY, loop.index.maxX, loop.index.maxY);
    total += loop.polyline.vertices.size();
  }
  finishIndex(field.loopBoxes);
  if (total > UINT32_MAX) throw std::length_error("loop sets: too many segments");
  field.segments = makeSpatialIndex(static_cast<std::uint32_t>(total));
  field.loopOfItem.reserve(total);
  field.segmentOfItem.reserve(total);
  for (std::uint32_t l = 0; l < count; ++l) {
    const Polyline& p = field.loops[l].polyline;
    for (std::uint32_t i = 0; i < p.vertices.size(); ++i) {
      const BoundingBox b = segmentBounds(p.vertices[i], segmentEnd(p, i));
      addBox(field.segments, b.minX, b.minY, b.maxX, b.maxY);
      field.loopOfItem.push_back(l);
      field.segmentOfItem.push_back(i);
    }
  }
  finishIndex(field.segments);
}

// Crossings and shared stretches of every pair of loops whose boxes meet,
// each pair searched from the smaller loop into the larger one's index, and
// the crossings of every loop with itself.
ContactSet collectAllContacts(const LoopField& field) {
  ContactSet all;
  const auto count = static_cast<std::uint32_t>(field.loops.size());
  const double grow = field.tolerance;
  std::vector<std::uint32_t> near;
  std::vector<std::uint32_t> stack;
  for (std::uint32_t i = 0; i < count; ++i) {
    const SpatialIndex& own = field.loops[i].index;
    // Where the loop crosses itself: neighbouring segments that meet again
    // away from their shared vertex (two nearly tangent arcs), and segments
    // that are not neighbours.
    IntersectionResults self;
    findLocalSelfIntersections(field.loops[i].polyline, self.intersects);
    findGlobalSelfIntersections(field.loops[i].polyline, own, self.intersects);
    if (!self.intersects.empty()) {
      const ContactSet crossings =
          collectContacts(self, field.loops[i].polyline, field.loops[i].polyline, field.tolerance);
      all.offSegment += crossings.offSegment;
      for (ContactPoint c : crossings.cuts) {
        c.loopA = c.loopB = i;
        chargeGrowth(all.cuts);
        all.cuts.push_back(c);
      }
    }
    near.clear();
    queryBox(field.loopBoxes, BoundingBox{own.minX - grow, own.minY - grow, own.maxX + grow, own.maxY + grow}, near,
             stack);
    std::sort(near.begin(), near.end());
    for (std::uint32_t j : near) {
      if (j <= i || j >= count) continue;
      // The larger loop is A of the pair: the search walks the smaller one.
      const bool iLarger = field.loops[i].polyline.vertices.size() >= field.loops[j].polyline.vertices.size();
      const std::uint32_t first = iLarger ? i : j;
      const std::uint32_t second = iLarger ? j : i;
      const Polyline& a = field.loops[first].polyline;
      const Polyline& b = field.loops[second].polyline;
      IntersectionResults results;
      findIntersections(a, b, field.loops[first].index, results);
      if (results.intersects.empty() && results.overlaps.empty()) continue;
      ContactSet pair = collectContacts(results, a, b, field.tolerance);
      all.offSegment += pair.offSegment;
      const auto offset = static_cast<std::uint32_t>(all.cuts.size());
      for (ContactPoint& c : pair.cuts) {
        c.loopA = first;
        c.loopB = second;
        chargeGrowth(all.cuts);
        all.cuts.push_back(c);
      }
      for (SharedSpan span : pair.spans) {
        span.firstCut += offset;
        span.secondCut += offset;
        chargeGrowth(all.spans);
        all.spans.push_back(span);
      }
    }
  }
  return all;
}

// Both operands' fills on the two sides of a piece, and whether the point
// they were read at was clear of every other boundary.
struct Sides {
  bool left[2] = {false, false};
  bool right[2] = {false, false};
  bool clear = false;
  int windingLeft[2] = {0, 0};  // the winding numbers the fills were read from
  int windingRight[2] = {0, 0};
};

struct Prober {
  const LoopField& field;
  std::vector<std::uint32_t> hits;
  std::vector<std::uint32_t> stack;
  std::vector<std::uint32_t> loopHits;

  // Winding numbers of both operands around q: only loops whose box holds q
  // can wind around it, and of those only the segments that cross q's height.
  void windings(Point2 q, int out[2]) {
    out[0] = out[1] = 0;
    loopHits.clear();
    queryBox(field.loopBoxes, BoundingBox{q.x, q.y, q.x, q.y}, loopHits, stack);
    for (std::uint32_t l : loopHits) {
      if (l >= field.loops.size()) continue;
      const Loop& loop = field.loops[l];
      out[loop.operand] += windingThroughIndex(loop.polyline, loop.index, q, hits, stack);
    }
  }

  // The distance from p to the nearest segment (up to reach) other than
  // the one it lies on (item own), and with group every segment within
  // exclude of p (the group's pieces).
  double clearanceAt(Point2 p, std::uint32_t own, bool group, double exclude, double reach) {
    double best = reach;
    visitBox(field.segments, boxAround(p, reach), stack, [&](std::uint32_t item) {
      if (item >= field.loopOfItem.size() || item == own) return true;
      const double d = std::sqrt(distanceSquared(p, closestOn(item, p)));
      if (group && d <= exclude) return true;
      if (d < best) best = d;
      return true;
    });
    return best;
  }

  Point2 closestOn(std::uint32_t item, Point2 p) const {
    const Polyline& poly = field.loops[field.loopOfItem[item]].polyline;
    const std::uint32_t i = field.segmentOfItem[item];
    return closestPointOnSegment(poly.vertices[i], segmentEnd(poly, i), p);
  }

  // A point of a piece moved onto the segment of its own loop it lies on:
  // the piece's cut arcs may bend a little otherwise (an arc flatter than
  // the tolerance is split as a line), and the winding numbers read the
  // loop's own segments. False when no segment of the loop lies near.
  bool onOwnSegment(Point2 p, std::uint32_t ownLoop, Point2& q, std::uint32_t& item) {
    const double reach = 2.0 * field.tolerance;
    double best = INFINITY;
    visitBox(field.segments, boxAround(p, reach), stack, [&](std::uint32_t k) {
      if (k >= field.loopOfItem.size() || field.loopOfItem[k] != ownLoop) return true;
      const Point2 c = closestOn(k, p);
      const double d = distanceSquared(p, c);
      if (d < best) {
        best = d;
        q = c;
        item = k;
      }
      return true;
    });
    return best <= reach * reach;
  }

  // The unit normal to the left of the loop's segment item at q (on it).
  Point2 leftNormal(std::uint32_t item, Point2 q) const {
    const Polyline& poly = field.loops[field.loopOfItem[item]].polyline;
    const std::uint32_t i = field.segmentOfItem[item];
    const BulgeVertex& s = poly.vertices[i];
    const BulgeVertex& e = segmentEnd(poly, i);
    Point2 tangent = position(e) - position(s);
    if (!isStraightSegment(s, e) && !hasZeroChord(s, e)) {
      const ArcCircle circle = circleOfArc(s, e);
      if (circle.radius > 0.0) {
        const Point2 r = q - circle.center;
        tangent = s.bulge > 0.0 ? Point2{-r.y, r.x} : Point2{r.y, -r.x};
      }
    }
    const double len = vectorLength(tangent);
    if (!(len > 0.0)) return Point2{0.0, 0.0};
    return Point2{-tangent.y / len, tangent.x / len};
  }

  // The fills beside a path (its own loop ownLoop): probed at points in the
  // middle of its segments, middle segment first, at the first point clear
  // of every other boundary, else at the clearest one.
  Sides sides(PiecePath v, std::uint32_t ownLoop, bool group, const Sides* carried = nullptr) {
    const double t = field.tolerance;
    const double exclude = kGroupReach * t;
    const double offset = group ? 2.5 * t : t;  // beyond the group, short of the others
    const double needed = offset + t;
    const std::size_t segments = v.size < 2 ? 0 : v.size - 1;
    Sides best;
    double bestClear = -1.0;
    Point2 bestPoint;
    Point2 bestNormal;
    constexpr double kFractions[] = {0.5, 0.25, 0.75};
    const std::size_t tried = std::min<std::size_t>(segments, 3);
    for (std::size_t s = 0; s < tried && bestClear < needed; ++s) {
      // The middle segment, then the first and the last.
      const std::size_t j = s == 0 ? segments / 2 : s == 1 ? 0 : segments - 1;
      for (double f : kFractions) {
        Point2 q;
        std::uint32_t item = 0;
        if (!onOwnSegment(pointOnSegment(v[j], v[j + 1], f), ownLoop, q, item)) continue;
        const double c = clearanceAt(q, item, group, exclude, needed);
        if (c > bestClear) {
          bestClear = c;
          bestPoint = q;
          bestNormal = leftNormal(item, q);
        }
        if (c >= needed) break;
      }
    }
    if (bestClear < 0.0) return best;
    const double d = bestClear >= needed ? offset : 0.5 * (bestClear + (group ? exclude : 0.0));
    int wl[2];
    int wr[2];
    if (carried != nullptr && bestClear >= needed) {
      for (int k = 0; k < 2; ++k) {
        wl[k] = carried->windingLeft[k];
        wr[k] = carried->windingRight[k];
      }
    } else {
      windings(bestPoint + d * bestNormal, wl);
      windings(bestPoint - d * bestNormal, wr);
    }
    for (int k = 0; k < 2; ++k) {
      best.windingLeft[k] = wl[k];
      best.windingRight[k] = wr[k];
      best.left[k] = fillOf(field.rules[k], wl[k]);
      best.right[k] = fillOf(field.rules[k], wr[k]);
    }
    best.clear = bestClear >= needed;
    return best;
  }
};

// The steps of the winding numbers beside a loop from one piece to the next,
// at a crossing with another loop where the step is certain (as in the
// two-loop driver): both sides of the loop step alike, in the operand of the
// loop crossed.
struct LoopSteps {
  const LoopField& field;
  const std::vector<ContactPoint>& cuts;
  const ContactNodes& nodes;
  const CutLoops& cut;
  std::vector<std::uint32_t> cutsInNode;
  std::vector<bool> endsSpan;
  bool enabled;

  struct Step {
    int step = 0;
    std::uint32_t operand = 0;
  };

  // From piece `before` to the next piece `piece` of loop l: a node of one
  // cut point, with another loop, ending no shared span, whose crossing
  // nodeStep finds certain in a window short of the cut points beside it.
  Step at(std::uint32_t l, const BoundaryPiece& before, const BoundaryPiece& piece) const {
    if (!enabled || piece.position != before.position + 1) return {};
    const std::uint32_t c = cut.ofLoop[l].cutAtPosition[piece.position];
    const ContactPoint& cp = cuts[c];
    const std::uint32_t node = nodes.nodeOfCut[c];
    if (endsSpan[c] || cutsInNode[node] != 1 || cp.loopA == cp.loopB) return {};
    double nearest = INFINITY;
    for (const auto& [loop, pos] : {std::pair{cp.loopA, cut.positionOnA[c]}, std::pair{cp.loopB, cut.positionOnB[c]}}) {
      const std::vector<std::uint32_t>& along = cut.ofLoop[loop].cutAtPosition;
      const std::size_t m = along.size();
      if (pos >= m) return {};
      for (const std::size_t nb : {pos + m - 1, std::size_t{pos} + 1}) {
        const std::uint32_t other = along[nb % m];
        if (nodes.nodeOfCut[other] != node) nearest = std::min(nearest, distanceSquared(cp.point, cuts[other].point));
      }
    }
    const bool ownIsA = cp.loopA == l;
    const std::uint32_t other = ownIsA ? cp.loopB : cp.loopA;
    const NodeCut crossing{ownIsA ? cp.segmentA : cp.segmentB, ownIsA ? cp.segmentB : cp.segmentA, cp.point};
    const NodeStep found = nodeStep(field.loops[l].polyline, field.loops[other].polyline, &crossing, 1, field.tolerance,
                                    0.5 * std::sqrt(nearest));
    return Step{found.step, field.loops[other].operand};
  }
};

// What becomes of a piece: dropped (another piece of its group stands for
// it), or probed alone or as its group's representative.
enum class Role : std::uint8_t { Alone = 0, Group = 1, Dropped = 2 };

// Keeps a piece whose path lies at the end of store (which never moves)
// when the result's fill differs on its two sides, turned to have the fill
// on its left; else takes its path off store.
void keepIfBounding(const BoundaryPiece& piece, const Sides& at, CombineMode mode, std::vector<BulgeVertex>& store,
                    std::vector<KeptPiece>& kept) {
  const bool left = resultFill(mode, at.left[0], at.left[1]);
  const bool right = resultFill(mode, at.right[0], at.right[1]);
  if (left == right) {
    store.resize(static_cast<std::size_t>(piece.path.data - store.data()));
    return;
  }
  BoundaryPiece p = piece;
  if (right) reversePiece(p);
  chargeGrowth(kept);
  kept.push_back(KeptPiece{p.startNode, p.endNode, p.path});
}

// The piece's path copied to the end of store (which has room for it).
BoundaryPiece storedCopy(const BoundaryPiece& piece, std::vector<BulgeVertex>& store) {
  BoundaryPiece p = piece;
  const std::size_t start = store.size();
  store.insert(store.end(), piece.path.begin(), piece.path.end());
  p.path = PiecePath{store.data() + start, piece.path.size};
  return p;
}

// One run of the pass over cut loops; conflictReach as in the two-loop
// driver.
LoopSetRun runPass(const LoopField& field, const ContactSet& contacts, double conflictReach) {
  const std::vector<ContactPoint>& cuts = contacts.cuts;
  const std::size_t count = field.loops.size();
  const double tolerance = field.tolerance;
  std::vector<const Polyline*> polylines;
  polylines.reserve(count);
  for (const Loop& loop : field.loops) polylines.push_back(&loop.polyline);
  ContactNodes nodes = mergeContacts(cuts, tolerance);
  const CutLoops cut = cutAndContract(polylines, contacts, nodes, tolerance, conflictReach);

  // Pieces along a shared span form a group that loopA's pieces stand for.
  std::vector<std::vector<Role>> role(count);
  for (std::size_t l = 0; l < count; ++l) role[l].assign(cut.ofLoop[l].pieces.size(), Role::Alone);
  for (const SharedSpan& span : contacts.spans) {
    const ContactPoint& c = cuts[span.firstCut];
    const auto [a0, a1] =
        piecesBetween(cut.ofLoop[c.loopA].pieces, cut.positionOnA[span.firstCut], cut.positionOnA[span.secondCut]);
    const auto [b0, b1] =
        piecesBetween(cut.ofLoop[c.loopB].pieces, cut.positionOnB[span.firstCut], cut.positionOnB[span.secondCut]);
    for (std::size_t k = a0; k < a1; ++k) {
      if (role[c.loopA][k] == Role::Alone) role[c.loopA][k] = Role::Group;
    }
    for (std::size_t k = b0; k < b1; ++k) role[c.loopB][k] = Role::Dropped;
  }

  Prober prober{field, {}, {}, {}};
  std::vector<std::vector<Sides>> sides(count);
  // Every piece by its nodes: a piece with no point clear of the others and
  // a piece that follows it between the same two nodes (the two sides of a
  // lens thinner than the tolerance, or near copies) are one group too.
  std::unordered_map<std::uint64_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> byNodes;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> unclear;
  // Along a loop, a piece after a clear one and a certain crossing takes the
  // winding numbers of the one before, stepped; where any crossing was left
  // out for lying off its segments, every piece is probed afresh.
  LoopSteps steps{field,
                  cuts,
                  nodes,
                  cut,
                  std::vector<std::uint32_t>(nodes.points.size(), 0),
                  std::vector<bool>(cuts.size(), false),
                  contacts.offSegment == 0};
  for (std::uint32_t node : nodes.nodeOfCut) {
    if (node < steps.cutsInNode.size()) ++steps.cutsInNode[node];
  }
  for (const SharedSpan& span : contacts.spans) {
    steps.endsSpan[span.firstCut] = true;
    steps.endsSpan[span.secondCut] = true;
  }
  for (std::uint32_t l = 0; l < count; ++l) {
    const std::vector<BoundaryPiece>& pieces = cut.ofLoop[l].pieces;
    sides[l].resize(pieces.size());
    bool carried = false;  // the previous piece was alone and clear
    for (std::uint32_t k = 0; k < pieces.size(); ++k) {
      if (role[l][k] != Role::Alone) {
        carried = false;
        continue;
      }
      byNodes[nodePairKey(pieces[k])].emplace_back(l, k);
      Sides stepped;
      const Sides* from = nullptr;
      if (carried) {
        const LoopSteps::Step step = steps.at(l, pieces[k - 1], pieces[k]);
        if (step.step != 0) {
          stepped = sides[l][k - 1];
          stepped.windingLeft[step.operand] += step.step;
          stepped.windingRight[step.operand] += step.step;
          from = &stepped;
        }
      }
      sides[l][k] = prober.sides(pieces[k].path, l, false, from);
      carried = sides[l][k].clear;
      if (!sides[l][k].clear) unclear.emplace_back(l, k);
    }
  }
  const double reach = 2.0 * tolerance;
  for (const auto& [l, k] : unclear) {
    if (role[l][k] != Role::Alone) continue;
    const BoundaryPiece& piece = cut.ofLoop[l].pieces[k];
    bool grouped = false;
    for (const auto& [ol, ok] : byNodes[nodePairKey(piece)]) {
      if ((ol == l && ok == k) || role[ol][ok] != Role::Alone) continue;
      if (!sameStretch(piece, cut.ofLoop[ol].pieces[ok], reach)) continue;
      role[ol][ok] = Role::Dropped;
      grouped = true;
    }
    if (grouped) role[l][k] = Role::Group;
  }

  // The kept paths (turned where kept the other way) go into one array,
  // made once with room for every piece and every whole loop.
  std::vector<BulgeVertex> store;
  std::size_t room = 0;
  for (std::uint32_t l = 0; l < count; ++l) {
    room += cut.ofLoop[l].pieces.empty() ? field.loops[l].polyline.vertices.size() + 1 : cut.ofLoop[l].vertices.size();
  }
  chargeReserve(store, room);
  store.reserve(room);
  std::vector<KeptPiece> kept;
  std::uint32_t nextNode = static_cast<std::uint32_t>(nodes.points.size());
  for (std::uint32_t l = 0; l < count; ++l) {
    const std::vector<BoundaryPiece>& pieces = cut.ofLoop[l].pieces;
    if (pieces.empty()) {
      // A loop that meets no other: one piece from a node of its own round
      // to it.
      const std::vector<BulgeVertex>& v = field.loops[l].polyline.vertices;
      const std::size_t start = store.size();
      store.insert(store.end(), v.begin(), v.end());
      store.push_back(v.front());
      store.back().bulge = 0.0;
      BoundaryPiece whole;
      whole.startNode = whole.endNode = nextNode++;
      whole.path = PiecePath{store.data() + start, v.size() + 1};
      keepIfBounding(whole, prober.sides(whole.path, l, false), field.mode, store, kept);
      continue;
    }
    for (std::uint32_t k = 0; k < pieces.size(); ++k) {
      if (role[l][k] == Role::Dropped) continue;
      const Sides at = role[l][k] == Role::Group ? prober.sides(pieces[k].path, l, true) : sides[l][k];
      keepIfBounding(storedCopy(pieces[k], store), at, field.mode, store, kept);
    }
  }
  NodeLoops loops = stitchKeptPieces(kept, nextNode, true, tolerance);
  LoopSetRun run;
  run.loops = std::move(loops.loops);
  run.openChains = loops.openChains;
  return run;
}

}  // namespace

namespace {

CutLoops cutAllLoops(const std::vector<const Polyline*>& loops, const std::vector<std::vector<std::uint32_t>>& cutsOn,
                     const std::vector<ContactPoint>& cuts, const ContactNodes& nodes, double tolerance) {
  CutLoops out;
  const std::size_t count = loops.size();
  out.ofLoop.resize(count);
  out.positionOnA.assign(cuts.size(), kNoPosition);
  out.positionOnB.assign(cuts.size(), kNoPosition);
  for (std::uint32_t l = 0; l < count; ++l) {
    if (cutsOn[l].empty()) continue;
    out.ofLoop[l] = cutLoopAtNodes(*loops[l], l, cutsOn[l], cuts, nodes, tolerance);
    const std::vector<std::uint32_t>& at = out.ofLoop[l].cutAtPosition;
    for (std::uint32_t pos = 0; pos < at.size(); ++pos) {
      const std::uint32_t k = at[pos];
      (cuts[k].loopA == l ? out.positionOnA : out.positionOnB)[k] = pos;
    }
  }
  return out;
}

}  // namespace

CutLoops cutAndContract(const std::vector<const Polyline*>& loops, const ContactSet& contacts, ContactNodes& nodes,
                        double tolerance, double conflictReach) {
  const std::vector<ContactPoint>& cuts = contacts.cuts;
  std::vector<std::vector<std::uint32_t>> cutsOn(loops.size());
  for (std::uint32_t k = 0; k < cuts.size(); ++k) {
    if (cuts[k].loopA < loops.size()) cutsOn[cuts[k].loopA].push_back(k);
    if (cuts[k].loopB < loops.size() && cuts[k].loopB != cuts[k].loopA) cutsOn[cuts[k].loopB].push_back(k);
  }
  CutLoops cut;
  std::vector<std::uint32_t> insideA;
  std::vector<std::uint32_t> insideB;
  for (int round = 0;; ++round) {
    if (round == 0) {
      cut = cutAllLoops(loops, cutsOn, cuts, nodes, tolerance);
    } else {
      for (BoundaryCut& c : cut.ofLoop) recutAtJoinedNodes(c, nodes, tolerance);
    }
    if (round == kContractionRounds) break;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> joins;
    for (const BoundaryCut& c : cut.ofLoop) {
      for (const BoundaryPiece& piece : c.pieces) {
        if (piece.startNode != piece.endNode && piece.length <= 2.0 * tolerance)
          joins.emplace_back(piece.startNode, piece.endNode);
      }
    }
    for (const SharedSpan& span : contacts.spans) {
      const ContactPoint& c = cuts[span.firstCut];
      nodesBetween(cut.ofLoop[c.loopA].cutAtPosition, cut.positionOnA[span.firstCut], cut.positionOnA[span.secondCut],
                   nodes, insideA);
      nodesBetween(cut.ofLoop[c.loopB].cutAtPosition, cut.positionOnB[span.firstCut], cut.positionOnB[span.secondCut],
                   nodes, insideB);
      addSpanConflicts(span, insideA, insideB, nodes, conflictReach, joins);
    }
    if (!joinContactNodes(nodes, joins, cuts)) break;
  }
  return cut;
}

void rotateToCanonicalStart(Polyline& loop) {
  std::vector<BulgeVertex>& v = loop.vertices;
  if (v.empty()) return;
  std::rotate(v.begin(), std::min_element(v.begin(), v.end(), lowerLeft), v.end());
}

bool canonicalBefore(const Polyline& p, const Polyline& q) {
  if (p.vertices.empty() || q.vertices.empty()) return p.vertices.size() < q.vertices.size();
  const BulgeVertex& u = p.vertices.front();
  const BulgeVertex& v = q.vertices.front();
  if (u.x != v.x) return u.x < v.x;
  if (u.y != v.y) return u.y < v.y;
  const double ap = signedArea(p);
  const double aq = signedArea(q);
  if (ap != aq) return ap < aq;
  return std::lexicographical_compare(p.vertices.begin(), p.vertices.end(), q.vertices.begin(), q.vertices.end(),
                                      [](const BulgeVertex& s, const BulgeVertex& t) {
                                        if (s.x != t.x) return s.x < t.x;
                                        if (s.y != t.y) return s.y < t.y;
                                        return s.bulge < t.bulge;
                                      });
}

LoopSetRun combineLoopSets(const LoopSet& a, const LoopSet& b, CombineMode mode) {
  const int modeValue = static_cast<int>(mode);
  if (modeValue < 0 || modeValue > 3) return {};
  LoopField field;
  field.rules[0] = a.rule;
  field.rules[1] = b.rule;
  field.mode = mode;
  field.tolerance = pointTolerance();
  addLoops(a, 0, field.loops);
  addLoops(b, 1, field.loops);
  if (field.loops.empty()) return {};
  buildIndexes(field);
  const ContactSet contacts = collectAllContacts(field);
  LoopSetRun run = runPass(field, contacts, kConflictReach * field.tolerance);
  if (run.openChains > 0) {
    // As in the two-loop driver: taking every node inside a shared stretch
    // for its end closes chains at the price of moving that stretch.
    LoopSetRun retried = runPass(field, contacts, INFINITY);
    if (retried.openChains < run.openChains) run = std::move(retried);
  }
  return run;
}

}  // namespace polyarc
