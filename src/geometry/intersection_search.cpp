// Self-intersections of one polyline and crossings and shared stretches of
// two, with candidate pairs from the spatial index and every pair decided by
// intersectSegments.
#include "geometry/intersection_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "geometry/intersect.h"
#include "geometry/memory_budget.h"
#include "geometry/parallel.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// Two arcs of one circle whose sweeps add up to a full turn or more can share
// two separate stretches, or a stretch and a touching point, which one
// SegmentIntersection cannot hold. Such a pair is tested as the pairs of
// pieces made by halving every arc of at least a half turn: the pieces' sweeps
// then add up to less than a full turn and each test is exact. Zero-chord arcs
// have no circle and stay whole.
struct Halving {
  bool first = false;
  bool second = false;
};

Halving halvingFor(const BulgeVertex& s1, const BulgeVertex& e1, const BulgeVertex& s2, const BulgeVertex& e2) {
  if (isStraightSegment(s1, e1) || isStraightSegment(s2, e2)) return {};
  const bool big1 = std::fabs(s1.bulge) >= 1.0;
  const bool big2 = std::fabs(s2.bulge) >= 1.0;
  if (!big1 && !big2) return {};
  // Sweeps are angles: the slack spares only rounding (halving is exact
  // either way).
  constexpr double kSweepSlack = 1e-12;
  if (!(std::fabs(4.0 * std::atan(s1.bulge)) + std::fabs(4.0 * std::atan(s2.bulge)) > kTwoPi - kSweepSlack)) return {};
  const ArcCircle c1 = circleOfArc(s1, e1);
  const ArcCircle c2 = circleOfArc(s2, e2);
  if (!(c1.radius > 0.0) || !(c2.radius > 0.0)) return {};
  if (intersectCircleCircle(c1.center, c1.radius, c2.center, c2.radius).kind != CircleCircleKind::SameCircle) return {};
  return Halving{big1, big2};
}

// The segment from s to e as one piece or as its two halves.
struct Pieces {
  BulgeVertex vertices[3];
  int count = 1;
};

Pieces piecesOf(const BulgeVertex& s, const BulgeVertex& e, bool halve) {
  Pieces p;
  if (halve) {
    SegmentSplit h = halveArc(s, e);
    p.vertices[0] = h.firstPieceStart;
    p.vertices[1] = h.secondPieceStart;
    p.vertices[2] = e;
    p.count = 2;
  } else {
    p.vertices[0] = s;
    p.vertices[1] = e;
  }
  return p;
}

// Calls emit(result) for the intersection of the two segments, or, for two
// arcs of one circle that need it, for each pair of pieces (first's pieces in
// order, and for each of them second's pieces in order).
template <class Emit>
void forEachIntersection(const BulgeVertex& s1, const BulgeVertex& e1, const BulgeVertex& s2, const BulgeVertex& e2,
                         Emit&& emit) {
  const Halving halving = halvingFor(s1, e1, s2, e2);
  if (!halving.first && !halving.second) {
    emit(intersectSegments(s1, e1, s2, e2));
    return;
  }
  const Pieces a = piecesOf(s1, e1, halving.first);
  const Pieces b = piecesOf(s2, e2, halving.second);
  SegmentIntersection found[4];
  int count = 0;
  for (int i = 0; i < a.count; ++i)
    for (int j = 0; j < b.count; ++j) {
      found[count++] = intersectSegments(a.vertices[i], a.vertices[i + 1], b.vertices[j], b.vertices[j + 1]);
    }
  // Where the pieces share a stretch, a touching point that another pair of
  // pieces reports at an end of it is where two pieces of that stretch meet,
  // or where it ends; the stretch accounts for it, as a whole arc's would.
  const double eps = zeroTolerance();
  auto atStretchEnd = [&](Point2 q) {
    for (int k = 0; k < count; ++k) {
      const SegmentIntersectKind kind = found[k].kind;
      if (kind != SegmentIntersectKind::OverlappingArcs && kind != SegmentIntersectKind::OverlappingLines) continue;
      if (nearlyEqual(q, found[k].point1, eps) || nearlyEqual(q, found[k].point2, eps)) return true;
    }
    return false;
  };
  for (int k = 0; k < count; ++k) {
    SegmentIntersection r = found[k];
    if (r.kind == SegmentIntersectKind::OnePoint && atStretchEnd(r.point1)) continue;
    if (r.kind == SegmentIntersectKind::TwoPoints) {
      const bool drop1 = atStretchEnd(r.point1);
      const bool drop2 = atStretchEnd(r.point2);
      if (drop1 && drop2) continue;
      if (drop1) r.point1 = r.point2;
      if (drop1 || drop2) r.kind = SegmentIntersectKind::OnePoint;
    }
    emit(r);
  }
}

double largestMagnitude(Point2 p, double m) { return std::max(m, std::max(std::fabs(p.x), std::fabs(p.y))); }

SegmentShape shapeOfSegment(const BulgeVertex& s, const BulgeVertex& e) {
  SegmentShape g;
  g.start = position(s);
  g.end = position(e);
  g.scale = largestMagnitude(g.end, largestMagnitude(g.start, 0.0));
  if (!std::isfinite(g.scale)) return g;
  if (isStraightSegment(s, e)) {
    const Point2 u = g.end - g.start;
    const double length = vectorLength(u);
    if (!(length > 0.0) || !std::isfinite(length)) return g;
    g.normal = Point2{-u.y / length, u.x / length};
    g.kind = SegmentShape::kLine;
    return g;
  }
  if (hasZeroChord(s, e)) return g;
  const ArcCircle c = circleOfArc(s, e);
  const double scale = std::max(largestMagnitude(c.center, g.scale), c.radius);
  if (!(c.radius > 0.0) || !std::isfinite(scale)) return g;
  g.center = c.center;
  g.radius = c.radius;
  g.scale = scale;
  g.kind = SegmentShape::kArc;
  return g;
}

// The shapes of a polyline's segments, each worked out when asked for, the
// latest kept in a small direct-mapped table (segment i in slot i modulo its
// size): a segment is mostly asked for again soon after (with each partner
// of its group), and a table for every segment would cost the memory of the
// polyline several times over where most segments meet no candidate at all.
struct LazyShapes {
  const Polyline& polyline;
  std::size_t count;
  std::vector<std::uint32_t> held;  // segment + 1 in each slot, 0 for none
  std::vector<SegmentShape> shapes;

  explicit LazyShapes(const Polyline& p) : polyline(p), count(segmentCount(p)) {}

  // The shape of segment i into out; false for a number that is not one of
  // the polyline's segments.
  bool get(std::uint32_t i, SegmentShape& out) {
    if (i >= count) return false;
    if (held.empty()) {
      const std::size_t size = std::min<std::size_t>(4096, std::bit_ceil(count));
      held.assign(size, 0);
      shapes.resize(size);
    }
    const std::size_t slot = i & (held.size() - 1);
    if (held[slot] != i + 1) {
      shapes[slot] = shapeOfSegment(polyline.vertices[i], polyline.vertices[nextIndex(i, polyline.vertices.size())]);
      held[slot] = i + 1;
    }
    out = shapes[slot];
    return true;
  }
};

double signedDistance(const SegmentShape& line, Point2 p) { return dot(p - line.start, line.normal); }

double distanceToStraight(const SegmentShape& line, Point2 p) {
  const Point2 u = line.end - line.start;
  double t = dot(p - line.start, u) / dot(u, u);
  t = std::clamp(t, 0.0, 1.0);
  return pointDistance(p, pointAtParameter(line.start, line.end, t));
}

// The line's side of the other segment: all of it farther than margin from
// the line on one side.
bool clearOfLine(const SegmentShape& line, const SegmentShape& other, double margin) {
  if (other.kind == SegmentShape::kArc) return std::fabs(signedDistance(line, other.center)) > other.radius + margin;
  const double d0 = signedDistance(line, other.start);
  const double d1 = signedDistance(line, other.end);
  return (d0 > margin && d1 > margin) || (d0 < -margin && d1 < -margin);
}

// The straight segment lies wholly inside or wholly outside the arc's circle,
// farther than margin from it.
bool clearOfCircle(const SegmentShape& arc, const SegmentShape& line, double margin) {
  const double far = std::max(pointDistance(arc.center, line.start), pointDistance(arc.center, line.end));
  if (far < arc.radius - margin) return true;
  return distanceToStraight(line, arc.center) > arc.radius + margin;
}

// True when the two segments are proved farther apart than the tolerance, so
// that intersectSegments finds nothing between them (or between their
// halves). The margin is several tolerances plus a generous allowance for
// the rounding of these few operations.
bool apartBeyondTolerance(const SegmentShape& a, const SegmentShape& b, double eps) {
  if (a.kind == SegmentShape::kOther || b.kind == SegmentShape::kOther) return false;
  const double margin = 16.0 * eps + 1e-12 * std::max(a.scale, b.scale);
  if (a.kind == SegmentShape::kLine && b.kind == SegmentShape::kLine) {
    return clearOfLine(a, b, margin) || clearOfLine(b, a, margin);
  }
  if (a.kind == SegmentShape::kLine) return clearOfLine(a, b, margin) || clearOfCircle(b, a, margin);
  if (b.kind == SegmentShape::kLine) return clearOfLine(b, a, margin) || clearOfCircle(a, b, margin);
  // Two circles: apart, or one inside the other.
  const double d = pointDistance(a.center, b.center);
  return d > a.radius + b.radius + margin || d + b.radius < a.radius - margin || d + a.radius < b.radius - margin;
}

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

// Which start vertices a new crossing record lies at (within eps).
enum AtStart : std::uint8_t { kAtNoStart = 0, kAtFirstStart = 1, kAtSecondStart = 2 };

// A crossing at a segment's start vertex belongs to the pair whose segment
// ends there. Records found at a start vertex are dropped where such a pair
// reported the same point (as a crossing or an end of a shared stretch), or
// where there is no such pair to test (the start of an open polyline, a
// neighbour of the same polyline, which the local search settles). Where the
// pair exists and did not report it (its own computation put the point just
// beyond its end), the record stays, so no crossing is lost.
// neighbours(r, flags, keys) lists the pair keys that may hold the crossing,
// or returns -1 when the ending pair is not one the search tests; keyOf(r)
// gives a record's own key in the same form; held lists further points by
// pair key (the ends of shared stretches).
struct HeldPoint {
  std::uint64_t key;
  Point2 point;
};

// The records one search appended, from firstNew on, with their start flags.
struct NewRecords {
  std::vector<IntersectionRecord>& recs;
  std::size_t firstNew;
  const std::vector<std::uint8_t>& atStart;
  // Flags of the same records, kept in step with them as records are dropped.
  std::vector<std::uint8_t>* carried = nullptr;
};

template <class Neighbours, class KeyOf>
void dropCrossingsTheEndingPairHolds(NewRecords added, std::vector<HeldPoint> held, double eps, Neighbours&& neighbours,
                                     KeyOf&& keyOf) {
  std::vector<IntersectionRecord>& recs = added.recs;
  const std::size_t firstNew = added.firstNew;
  const std::vector<std::uint8_t>& atStart = added.atStart;
  bool any = false;
  for (std::uint8_t f : atStart) any = any || f != kAtNoStart;
  if (!any) return;
  chargeReserve(held, held.size() + (recs.size() - firstNew));
  held.reserve(held.size() + (recs.size() - firstNew));
  for (std::size_t i = firstNew; i < recs.size(); ++i) {
    if (atStart[i - firstNew] == kAtNoStart) held.push_back(HeldPoint{keyOf(recs[i]), recs[i].point});
  }
  std::sort(held.begin(), held.end(), [](const HeldPoint& x, const HeldPoint& y) { return x.key < y.key; });
  auto holds = [&](std::uint64_t key, Point2 q) {
    auto it =
        std::lower_bound(held.begin(), held.end(), key, [](const HeldPoint& h, std::uint64_t k) { return h.key < k; });
    for (; it != held.end() && it->key == key; ++it) {
      if (nearlyEqual(it->point, q, eps)) return true;
    }
    return false;
  };
  std::uint64_t keys[3];
  std::size_t kept = firstNew;
  for (std::size_t i = firstNew; i < recs.size(); ++i) {
    const std::uint8_t flags = atStart[i - firstNew];
    bool drop = false;
    if (flags != kAtNoStart) {
      const int count = neighbours(recs[i], flags, keys);
      drop = count < 0;
      for (int k = 0; k < count && !drop; ++k) drop = holds(keys[k], recs[i].point);
    }
    if (!drop) {
      if (added.carried) (*added.carried)[kept - firstNew] = (*added.carried)[i - firstNew];
      recs[kept++] = recs[i];
    }
  }
  recs.resize(kept);
  if (added.carried) added.carried->resize(kept - firstNew);
}

// Where many segments run along one line, every pair of them shares a
// stretch and reports both its ends, though the ends are few: a path going
// back and forth n times gives about n^2 records cutting each segment at the
// same handful of points. A record cuts both of its segments at its point; a
// stretch end whose two cuts (segment and exact point) both repeat an earlier
// record's is dropped, as it cuts nothing new. The first record with a given
// cut always stays (it is the first for that cut), so every cut survives.
void dropRepeatedStretchEnds(std::vector<IntersectionRecord>& recs, std::size_t firstNew,
                             const std::vector<std::uint8_t>& ofStretch) {
  const std::size_t count = recs.size() - firstNew;
  if (count < 2 || ofStretch.size() != count) return;
  if (std::find(ofStretch.begin(), ofStretch.end(), std::uint8_t{1}) == ofStretch.end()) return;
  struct Cut {
    std::uint32_t segment;
    std::uint64_t x;
    std::uint64_t y;
    std::size_t record;
  };
  std::vector<Cut> cuts;
  chargeReserve(cuts, 2 * count);
  cuts.reserve(2 * count);
  for (std::size_t k = 0; k < count; ++k) {
    const IntersectionRecord& r = recs[firstNew + k];
    const std::uint64_t x = std::bit_cast<std::uint64_t>(r.point.x);
    const std::uint64_t y = std::bit_cast<std::uint64_t>(r.point.y);
    cuts.push_back(Cut{r.firstSegment, x, y, k});
    cuts.push_back(Cut{r.secondSegment, x, y, k});
  }
  auto sameCut = [](const Cut& a, const Cut& b) { return a.segment == b.segment && a.x == b.x && a.y == b.y; };
  std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) {
    if (a.segment != b.segment) return a.segment < b.segment;
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.record < b.record;
  });
  // How many of each record's two cuts an earlier record already makes.
  std::vector<std::uint8_t> repeated(count, 0);
  for (std::size_t c = 1; c < cuts.size(); ++c) {
    if (sameCut(cuts[c], cuts[c - 1]) && cuts[c].record != cuts[c - 1].record) ++repeated[cuts[c].record];
  }
  std::size_t kept = firstNew;
  for (std::size_t k = 0; k < count; ++k) {
    if (ofStretch[k] && repeated[k] == 2) continue;
    recs[kept++] = recs[firstNew + k];
  }
  recs.resize(kept);
}

// Segments that repeat one another exactly. A path that runs back and forth
// over one stretch has many copies of each of a few segments, and every copy
// meets every copy of the segments along the stretch at the same few points:
// about n^2 records cutting each segment at a handful of places. A copy has
// the same ends and bulge, bit for bit, and the same box in the search, so it
// meets every other segment where the first of its kind does. A search that
// needs only where each segment is cut tests each pair of kinds once and gives
// each copy one record for each distinct point of its kind, with a partner
// from the other kind that the pairwise search would have paired it with.
struct SegmentKinds {
  std::vector<std::uint32_t> begin;    // kind k's members are members[begin[k] .. begin[k + 1])
  std::vector<std::uint32_t> members;  // by kind, ascending within each
  std::vector<double> boxes;           // kind k's box, 4 each

  std::size_t count() const { return begin.empty() ? 0 : begin.size() - 1; }
  std::uint32_t first(std::size_t k) const { return members[begin[k]]; }
  std::size_t size(std::size_t k) const { return begin[k + 1] - begin[k]; }
};

// The fewest segments worth sorting into kinds; and at most one kind for
// every kSegmentsPerKind segments, or the plain search pairs well enough.
constexpr std::size_t kKindsMinimum = 256;
constexpr std::size_t kSegmentsPerKind = 4;

// A segment taking part in a search, with its box there.
struct BoxedSegment {
  std::uint32_t segment;
  double box[4];
};

// The kinds of the given segments of p. False when too few of them repeat.
bool sortIntoKinds(const Polyline& p, const std::vector<BoxedSegment>& items, SegmentKinds& out) {
  const std::size_t count = items.size();
  if (count < kKindsMinimum) return false;
  constexpr int kWords = 9;
  auto wordsOf = [&](const BoxedSegment& b, double* words) {
    const BulgeVertex& s = p.vertices[b.segment];
    const BulgeVertex& e = p.vertices[nextIndex(b.segment, p.vertices.size())];
    const double w[kWords] = {s.x, s.y, s.bulge, e.x, e.y, b.box[0], b.box[1], b.box[2], b.box[3]};
    std::copy(w, w + kWords, words);
  };
  const bool few = fewDistinctKeys(count, kSegmentsPerKind, [&](std::size_t k) {
    double words[kWords];
    wordsOf(items[k], words);
    return hashOfWords(words, kWords);
  });
  if (!few) return false;
  struct Keyed {
    std::uint64_t key[kWords];
    std::uint32_t item;
  };
  std::vector<Keyed> keyed(count);
  chargeMemory(std::uint64_t{count} * sizeof(Keyed));
  for (std::size_t k = 0; k < count; ++k) {
    double words[kWords];
    wordsOf(items[k], words);
    for (int w = 0; w < kWords; ++w) keyed[k].key[w] = std::bit_cast<std::uint64_t>(words[w]);
    keyed[k].item = static_cast<std::uint32_t>(k);
  }
  auto sameKey = [](const Keyed& x, const Keyed& y) { return std::equal(x.key, x.key + kWords, y.key); };
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
    for (int w = 0; w < kWords; ++w) {
      if (x.key[w] != y.key[w]) return x.key[w] < y.key[w];
    }
    return items[x.item].segment < items[y.item].segment;
  });
  std::size_t kinds = 0;
  for (std::size_t k = 0; k < count; ++k) kinds += k == 0 || !sameKey(keyed[k], keyed[k - 1]);
  if (kinds * kSegmentsPerKind > count) return false;
  out.begin.clear();
  out.members.clear();
  out.boxes.clear();
  out.members.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    if (k == 0 || !sameKey(keyed[k], keyed[k - 1])) {
      out.begin.push_back(static_cast<std::uint32_t>(k));
      out.boxes.insert(out.boxes.end(), items[keyed[k].item].box, items[keyed[k].item].box + 4);
    }
    out.members.push_back(items[keyed[k].item].segment);
  }
  out.begin.push_back(static_cast<std::uint32_t>(count));
  return true;
}

// Whether the segments in index may be sorted into kinds, told cheaply
// before a list of them is made: most of them ordinary drawings refute.
bool mayHaveFewKinds(const Polyline& p, const SpatialIndex& index) {
  if (index.numItems < kKindsMinimum) return false;
  const std::size_t count = segmentCount(p);
  return fewDistinctKeys(index.numItems, kSegmentsPerKind, [&](std::size_t k) {
    const std::uint32_t i = index.indices[k];
    if (i >= count) return std::uint64_t{k};  // not the polyline's: the full check refuses it
    const BulgeVertex& s = p.vertices[i];
    const BulgeVertex& e = p.vertices[nextIndex(i, p.vertices.size())];
    const double* b = index.boxes.data() + 4 * k;
    const double words[9] = {s.x, s.y, s.bulge, e.x, e.y, b[0], b[1], b[2], b[3]};
    return hashOfWords(words, 9);
  });
}

// One item per kind, its box.
SpatialIndex indexOfKinds(const SegmentKinds& kinds) {
  SpatialIndex index = makeSpatialIndex(static_cast<std::uint32_t>(kinds.count()));
  for (std::size_t k = 0; k < kinds.count(); ++k) {
    const double* b = kinds.boxes.data() + 4 * k;
    addBox(index, b[0], b[1], b[2], b[3]);
  }
  finishIndex(index);
  return index;
}

// What a pair of kinds gives one of them: a crossing (point2 unused) or the
// two ends of a shared stretch, and the other kind.
struct KindPoint {
  Point2 point1;
  Point2 point2;
  std::uint32_t other;
  bool stretch;
};

// Leaves one of each point (two for a stretch of a pair of polylines) that
// repeats bit for bit, the first found.
void dropRepeatedKindPoints(std::vector<KindPoint>& points, bool pairs) {
  auto less = [pairs](const KindPoint& a, const KindPoint& b) {
    const std::uint64_t ka[5] = {std::bit_cast<std::uint64_t>(a.point1.x), std::bit_cast<std::uint64_t>(a.point1.y),
                                 pairs ? std::bit_cast<std::uint64_t>(a.point2.x) : 0,
                                 pairs ? std::bit_cast<std::uint64_t>(a.point2.y) : 0, pairs && a.stretch ? 1u : 0u};
    const std::uint64_t kb[5] = {std::bit_cast<std::uint64_t>(b.point1.x), std::bit_cast<std::uint64_t>(b.point1.y),
                                 pairs ? std::bit_cast<std::uint64_t>(b.point2.x) : 0,
                                 pairs ? std::bit_cast<std::uint64_t>(b.point2.y) : 0, pairs && b.stretch ? 1u : 0u};
    return std::lexicographical_compare(ka, ka + 5, kb, kb + 5);
  };
  std::stable_sort(points.begin(), points.end(), less);
  points.erase(std::unique(points.begin(), points.end(),
                           [&](const KindPoint& a, const KindPoint& b) { return !less(a, b) && !less(b, a); }),
               points.end());
}

// The self search by kinds: every pair of kinds whose boxes (the earlier
// one's widened by eps) overlap is tested once through its first members,
// and a kind with two or more members against itself; each member of a kind
// then gets a record at each of the kind's points, paired with a member of
// the other kind that is neither itself nor a neighbour. append(i, j, q,
// stretch) adds a record. False, having found nothing, when too few segments
// repeat.
template <class Append>
bool searchByKinds(const Polyline& polyline, const SpatialIndex& index, double eps, Append&& append) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (!mayHaveFewKinds(polyline, index)) return false;
  std::vector<BoxedSegment> items;
  items.reserve(index.numItems);
  for (std::uint32_t p = 0; p < index.numItems; ++p) {
    const std::uint32_t i = index.indices[p];
    if (i >= segmentCount(polyline)) return false;  // an index that does not belong to this polyline
    const double* b = index.boxes.data() + 4 * static_cast<std::size_t>(p);
    items.push_back(BoxedSegment{i, {b[0], b[1], b[2], b[3]}});
  }
  SegmentKinds kinds;
  if (!sortIntoKinds(polyline, items, kinds)) return false;
  const SpatialIndex kindIndex = indexOfKinds(kinds);
  std::vector<std::vector<KindPoint>> points(kinds.count());
  auto test = [&](std::uint32_t c, std::uint32_t d) {
    const std::uint32_t i = kinds.first(c);
    const std::uint32_t j = c == d ? kinds.members[kinds.begin[c] + 1] : kinds.first(d);
    forEachIntersection(v[i], v[nextIndex(i, n)], v[j], v[nextIndex(j, n)], [&](const SegmentIntersection& r) {
      const bool stretch =
          r.kind == SegmentIntersectKind::OverlappingLines || r.kind == SegmentIntersectKind::OverlappingArcs;
      auto add = [&](Point2 q) {
        chargeGrowth(points[c], c == d ? 1 : 2);
        points[c].push_back(KindPoint{q, Point2{}, d, stretch});
        if (c != d) points[d].push_back(KindPoint{q, Point2{}, c, stretch});
      };
      switch (r.kind) {
        case SegmentIntersectKind::OnePoint:
          add(r.point1);
          break;
        case SegmentIntersectKind::TwoPoints:
        case SegmentIntersectKind::OverlappingLines:
        case SegmentIntersectKind::OverlappingArcs:
          add(r.point1);
          add(r.point2);
          break;
        case SegmentIntersectKind::NoPoints:
          break;
      }
    });
  };
  std::vector<std::uint32_t> stack;
  for (std::uint32_t p = 0; p < kindIndex.numItems; ++p) {
    const std::uint32_t c = kindIndex.indices[p];
    if (kinds.size(c) >= 2) test(c, c);
    const double* b = kindIndex.boxes.data() + 4 * static_cast<std::size_t>(p);
    const BoundingBox query{b[0] - eps, b[1] - eps, b[2] + eps, b[3] + eps};
    visitBoxFrom(kindIndex, query, p + 1, stack, [&](std::uint32_t d) {
      test(c, d);
      return true;
    });
  }
  auto apart = [&](std::uint32_t i, std::uint32_t j) {
    const std::uint32_t ni = nextIndex(i, n);
    const std::uint32_t nj = nextIndex(j, n);
    return !(j == i || j == ni || nj == i || nj == ni);
  };
  for (std::uint32_t c = 0; c < kinds.count(); ++c) {
    dropRepeatedKindPoints(points[c], false);
    for (std::uint32_t m = kinds.begin[c]; m < kinds.begin[c + 1]; ++m) {
      const std::uint32_t i = kinds.members[m];
      for (const KindPoint& k : points[c]) {
        // Members are few before one is apart from i: at most three are
        // i itself or its neighbours.
        for (std::uint32_t q = kinds.begin[k.other]; q < kinds.begin[k.other + 1]; ++q) {
          const std::uint32_t j = kinds.members[q];
          if (!apart(i, j)) continue;
          append(i, j, k.point1, k.stretch);
          break;
        }
      }
    }
  }
  return true;
}

// The search of first's segments against second's by kinds: each kind of
// second asks the index of first's kinds, each pair of kinds is tested once
// through its first members, and each member of a kind of first gets a
// record at each distinct crossing or stretch of its kind, paired with the
// last member of the other kind. crossing(j, k, q) and stretch(j, k, p1, p2)
// add records. False, having found nothing, when too few of first's segments
// repeat.
template <class Crossing, class Stretch>
bool searchBetweenByKinds(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst, double eps,
                          Crossing&& crossing, Stretch&& stretch) {
  const std::vector<BulgeVertex>& a = first.vertices;
  const std::vector<BulgeVertex>& b = second.vertices;
  if (!mayHaveFewKinds(first, indexOfFirst)) return false;
  std::vector<BoxedSegment> items;
  items.reserve(indexOfFirst.numItems);
  for (std::uint32_t p = 0; p < indexOfFirst.numItems; ++p) {
    const std::uint32_t j = indexOfFirst.indices[p];
    if (j >= segmentCount(first)) return false;  // an index that does not belong to first
    const double* box = indexOfFirst.boxes.data() + 4 * static_cast<std::size_t>(p);
    items.push_back(BoxedSegment{j, {box[0], box[1], box[2], box[3]}});
  }
  SegmentKinds kindsA;
  if (!sortIntoKinds(first, items, kindsA)) return false;
  items.clear();
  for (std::uint32_t k = 0; k < segmentCount(second); ++k) {
    const BoundingBox box = segmentBounds(b[k], b[nextIndex(k, b.size())]);
    items.push_back(BoxedSegment{k, {box.minX, box.minY, box.maxX, box.maxY}});
  }
  SegmentKinds kindsB;
  if (!sortIntoKinds(second, items, kindsB)) {
    // Each segment of second a kind of its own.
    kindsB.begin.clear();
    kindsB.members.clear();
    kindsB.boxes.clear();
    for (const BoxedSegment& s : items) {
      kindsB.begin.push_back(static_cast<std::uint32_t>(kindsB.members.size()));
      kindsB.members.push_back(s.segment);
      kindsB.boxes.insert(kindsB.boxes.end(), s.box, s.box + 4);
    }
    kindsB.begin.push_back(static_cast<std::uint32_t>(kindsB.members.size()));
  }
  const SpatialIndex kindIndex = indexOfKinds(kindsA);
  std::vector<std::vector<KindPoint>> points(kindsA.count());
  std::vector<std::uint32_t> found;
  std::vector<std::uint32_t> stack;
  for (std::uint32_t d = 0; d < kindsB.count(); ++d) {
    const std::uint32_t k = kindsB.first(d);
    const double* box = kindsB.boxes.data() + 4 * static_cast<std::size_t>(d);
    const BoundingBox query{box[0] - eps, box[1] - eps, box[2] + eps, box[3] + eps};
    found.clear();
    queryBox(kindIndex, query, found, stack);
    for (const std::uint32_t c : found) {
      const std::uint32_t j = kindsA.first(c);
      forEachIntersection(a[j], a[nextIndex(j, a.size())], b[k], b[nextIndex(k, b.size())],
                          [&](const SegmentIntersection& r) {
                            chargeGrowth(points[c], 2);
                            switch (r.kind) {
                              case SegmentIntersectKind::OnePoint:
                                points[c].push_back(KindPoint{r.point1, Point2{}, d, false});
                                break;
                              case SegmentIntersectKind::TwoPoints:
                                points[c].push_back(KindPoint{r.point1, Point2{}, d, false});
                                points[c].push_back(KindPoint{r.point2, Point2{}, d, false});
                                break;
                              case SegmentIntersectKind::OverlappingLines:
                              case SegmentIntersectKind::OverlappingArcs:
                                points[c].push_back(KindPoint{r.point1, r.point2, d, true});
                                break;
                              case SegmentIntersectKind::NoPoints:
                                break;
                            }
                          });
    }
  }
  for (std::uint32_t c = 0; c < kindsA.count(); ++c) {
    dropRepeatedKindPoints(points[c], true);
    for (std::uint32_t m = kindsA.begin[c]; m < kindsA.begin[c + 1]; ++m) {
      const std::uint32_t j = kindsA.members[m];
      for (const KindPoint& q : points[c]) {
        // The last member, which is the first segment of second only when
        // that is all of its kind.
        const std::uint32_t k = kindsB.members[kindsB.begin[q.other + 1] - 1];
        if (q.stretch) {
          stretch(j, k, q.point1, q.point2);
        } else {
          crossing(j, k, q.point1);
        }
      }
    }
  }
  return true;
}

// Pairing by levels. A family is a set of segments that all lie on parallel
// lines or on circles about one centre; a level is the distance along the
// family's normal or from its centre, which changes by at most the distance
// moved. Every member spans a narrow band of levels, so two segments whose
// bands lie farther apart than the tolerance cannot meet: sorted by their
// bands, the members of a family find their candidates by a scan, and every
// other segment by a binary search, where their boxes would pair each member
// with most of the others.
struct LevelFamily {
  bool radial = false;
  Point2 origin;                       // the centre of a radial family
  Point2 normal;                       // the unit normal of a linear one
  std::vector<std::uint32_t> members;  // by lower band end
  std::vector<double> lo;
  std::vector<double> hi;
  SpatialIndex frame;  // a linear family's frame boxes, item k being members[k]
  double width = 0.0;  // the widest band
  double scale = 0.0;
  double margin = 0.0;  // the tolerance and rounding allowance of its levels
  BoundingBox box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
};

struct LevelRange {
  double lo;
  double hi;
};

// The levels a segment spans in a family, from its shape or (failing that)
// its box; NaN where it cannot tell, which then never rules a pair out.
LevelRange projectionRange(Point2 n, const SegmentShape& s, const double* box);

LevelRange levelRange(const LevelFamily& f, const SegmentShape& s, const double* box) {
  if (f.radial) {
    const Point2 c = f.origin;
    if (s.kind == SegmentShape::kLine) {
      return LevelRange{distanceToStraight(s, c), std::max(pointDistance(c, s.start), pointDistance(c, s.end))};
    }
    if (s.kind == SegmentShape::kArc) {
      const double d = pointDistance(c, s.center);
      return LevelRange{std::fabs(d - s.radius), d + s.radius};
    }
    const double dx = std::max({box[0] - c.x, 0.0, c.x - box[2]});
    const double dy = std::max({box[1] - c.y, 0.0, c.y - box[3]});
    const double fx = std::max(std::fabs(box[0] - c.x), std::fabs(box[2] - c.x));
    const double fy = std::max(std::fabs(box[1] - c.y), std::fabs(box[3] - c.y));
    return LevelRange{std::hypot(dx, dy), std::hypot(fx, fy)};
  }
  return projectionRange(f.normal, s, box);
}

LevelRange projectionRange(Point2 n, const SegmentShape& s, const double* box) {
  if (s.kind == SegmentShape::kLine) {
    const double a = dot(n, s.start);
    const double b = dot(n, s.end);
    return LevelRange{std::min(a, b), std::max(a, b)};
  }
  if (s.kind == SegmentShape::kArc) return LevelRange{dot(n, s.center) - s.radius, dot(n, s.center) + s.radius};
  const double ex = n.x >= 0.0 ? 1.0 : -1.0;
  const double ey = n.y >= 0.0 ? 1.0 : -1.0;
  const double lo = n.x * (ex > 0 ? box[0] : box[2]) + n.y * (ey > 0 ? box[1] : box[3]);
  const double hi = n.x * (ex > 0 ? box[2] : box[0]) + n.y * (ey > 0 ? box[3] : box[1]);
  return LevelRange{lo, hi};
}

struct NewRecordsOrder {
  std::vector<IntersectionRecord>& recs;
  std::size_t firstNew;
  std::vector<std::uint8_t>& atStart;
  std::vector<std::uint8_t>& ofStretch;
};

// Where item position q comes in a query's visiting order: subtrees are
// explored last child first, the items of a group in array order.
std::uint32_t visitKey(std::uint32_t q) { return ((0x0FFFFFFFu - (q >> 4)) << 4) | (q & 15u); }

// The fewest members a family needs, the fewest segments all families must
// hold together, and the most families: below these, boxes pair well enough.
constexpr std::size_t kFamilyMinimum = 32;
constexpr std::size_t kFamiliesMinimum = 256;
constexpr std::size_t kMostFamilies = 16;

// A polyline's segments split into families and the rest, for pairing by
// levels: ranks are the item positions in the polyline's index.
struct Families {
  std::vector<std::uint32_t> rank;
  std::vector<SegmentShape> shapes;
  std::vector<std::uint32_t> familyOf;  // family number + 1, 0 for the rest
  std::vector<LevelFamily> families;
  std::vector<std::uint32_t> rest;
  SpatialIndex restIndex;  // item k is rest[k]
  const double* boxes = nullptr;

  const double* boxOf(std::uint32_t i) const { return boxes + 4 * static_cast<std::size_t>(rank[i]); }
};

// A linear family's member or another segment boxed in the family's frame
// (along it, level), widened by the margin; false where it cannot tell.
bool frameBox(const LevelFamily& fam, const SegmentShape& s, const double* box, BoundingBox& out) {
  const Point2 along{-fam.normal.y, fam.normal.x};
  const LevelRange t = projectionRange(along, s, box);
  const LevelRange l = levelRange(fam, s, box);
  out = BoundingBox{t.lo - fam.margin, l.lo - fam.margin, t.hi + fam.margin, l.hi + fam.margin};
  return t.lo <= t.hi && l.lo <= l.hi;
}

// Whether the boxes pair each segment with many others: a sample of the
// items, each asking for up to a cap of partners, finds on average more
// than a few. Ordinary drawings are not crowded and pay for no families.
bool boxesCrowded(const SpatialIndex& index, double eps) {
  constexpr std::uint32_t kSamples = 64;
  constexpr std::uint32_t kCap = 256;
  constexpr std::uint32_t kCrowded = 32;  // average partners of a crowded sample
  const std::uint32_t step = std::max<std::uint32_t>(1, index.numItems / kSamples);
  std::vector<std::uint32_t> stack;
  std::uint64_t found = 0;
  std::uint32_t asked = 0;
  for (std::uint32_t p = 0; p < index.numItems; p += step, ++asked) {
    const double* b = index.boxes.data() + 4 * static_cast<std::size_t>(p);
    std::uint32_t hits = 0;
    visitBox(index, BoundingBox{b[0] - eps, b[1] - eps, b[2] + eps, b[3] + eps}, stack,
             [&](std::uint32_t) { return ++hits < kCap; });
    found += hits;
  }
  return found >= std::uint64_t{kCrowded} * asked;
}

// False when there are too few family members to be worth it, when the
// boxes alone pair well (or the index is not the polyline's own, one item
// per segment).
bool buildFamilies(const Polyline& polyline, const SpatialIndex& index, double eps, Families& out) {
  const std::size_t count = segmentCount(polyline);
  if (count < kFamiliesMinimum || index.numItems != count || !boxesCrowded(index, eps)) return false;
  const std::vector<BulgeVertex>& v = polyline.vertices;
  std::vector<std::uint32_t>& rank = out.rank;
  rank.assign(count, std::numeric_limits<std::uint32_t>::max());
  for (std::uint32_t p = 0; p < index.numItems; ++p) {
    const std::uint32_t i = index.indices[p];
    if (i >= count || rank[i] != std::numeric_limits<std::uint32_t>::max()) return false;
    rank[i] = p;
  }
  std::vector<SegmentShape>& shapes = out.shapes;
  shapes.resize(count);
  double scale = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    shapes[i] = shapeOfSegment(v[i], v[nextIndex(i, v.size())]);
    if (shapes[i].kind != SegmentShape::kOther) scale = std::max(scale, shapes[i].scale);
  }
  // Family keys: an arc's centre or a line's direction, on a fine grid.
  const double cell = 64.0 * eps;
  const double turn = 1e-7;
  struct Keyed {
    std::uint8_t kind;
    std::int64_t a;
    std::int64_t b;
    std::uint32_t segment;
  };
  std::vector<Keyed> keyed;
  for (std::uint32_t i = 0; i < count; ++i) {
    const SegmentShape& g = shapes[i];
    if (g.kind == SegmentShape::kArc) {
      const double x = std::floor(g.center.x / cell);
      const double y = std::floor(g.center.y / cell);
      if (std::fabs(x) < 0x1.0p62 && std::fabs(y) < 0x1.0p62)
        keyed.push_back(Keyed{1, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), i});
    } else if (g.kind == SegmentShape::kLine) {
      double angle = std::atan2(g.normal.y, g.normal.x);
      if (angle < 0.0) angle += kPi;
      if (angle >= kPi) angle -= kPi;
      const double a = std::floor(angle / turn);
      if (std::isfinite(a)) keyed.push_back(Keyed{2, static_cast<std::int64_t>(a), 0, i});
    }
  }
  auto sameKey = [](const Keyed& x, const Keyed& y) { return x.kind == y.kind && x.a == y.a && x.b == y.b; };
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
    if (x.kind != y.kind) return x.kind < y.kind;
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.segment < y.segment;
  });
  struct Group {
    std::size_t begin;
    std::size_t size;
  };
  std::vector<Group> groups;
  for (std::size_t k = 0; k < keyed.size();) {
    std::size_t e = k + 1;
    while (e < keyed.size() && sameKey(keyed[e], keyed[k])) ++e;
    if (e - k >= kFamilyMinimum) groups.push_back(Group{k, e - k});
    k = e;
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& x, const Group& y) { return x.size > y.size; });
  if (groups.size() > kMostFamilies) groups.resize(kMostFamilies);
  std::size_t members = 0;
  for (const Group& g : groups) members += g.size;
  if (members < kFamiliesMinimum || 4 * members < count) return false;

  out.boxes = index.boxes.data();
  out.familyOf.assign(count, 0);
  out.families.resize(groups.size());
  for (std::size_t f = 0; f < groups.size(); ++f) {
    LevelFamily& fam = out.families[f];
    const SegmentShape& first = shapes[keyed[groups[f].begin].segment];
    fam.radial = first.kind == SegmentShape::kArc;
    fam.origin = fam.radial ? first.center : Point2{0.0, 0.0};
    fam.normal = first.normal;
    fam.scale = largestMagnitude(fam.origin, scale);
    fam.margin = 16.0 * eps + 1e-12 * fam.scale;
    struct Band {
      double lo;
      double hi;
      std::uint32_t segment;
    };
    std::vector<Band> bands;
    for (std::size_t k = groups[f].begin; k < groups[f].begin + groups[f].size; ++k) {
      const std::uint32_t i = keyed[k].segment;
      const LevelRange r = levelRange(fam, shapes[i], out.boxOf(i));
      BoundingBox fb;
      if (!std::isfinite(r.lo) || !std::isfinite(r.hi)) continue;  // paired as one of the rest
      if (!fam.radial &&
          (!frameBox(fam, shapes[i], out.boxOf(i), fb) || !std::isfinite(fb.minX) || !std::isfinite(fb.maxX))) {
        continue;
      }
      out.familyOf[i] = static_cast<std::uint32_t>(f + 1);
      bands.push_back(Band{r.lo, r.hi, i});
      fam.width = std::max(fam.width, r.hi - r.lo);
      const double* b = out.boxOf(i);
      fam.box = BoundingBox{std::min(fam.box.minX, b[0]), std::min(fam.box.minY, b[1]), std::max(fam.box.maxX, b[2]),
                            std::max(fam.box.maxY, b[3])};
    }
    std::stable_sort(bands.begin(), bands.end(), [](const Band& x, const Band& y) { return x.lo < y.lo; });
    for (const Band& b : bands) {
      fam.members.push_back(b.segment);
      fam.lo.push_back(b.lo);
      fam.hi.push_back(b.hi);
    }
    if (!fam.radial) {
      fam.frame = makeSpatialIndex(static_cast<std::uint32_t>(fam.members.size()));
      for (std::uint32_t m : fam.members) {
        BoundingBox fb;
        frameBox(fam, shapes[m], out.boxOf(m), fb);
        addBox(fam.frame, fb.minX, fb.minY, fb.maxX, fb.maxY);
      }
      finishIndex(fam.frame);
    }
  }
  for (std::uint32_t i = 0; i < count; ++i)
    if (out.familyOf[i] == 0) out.rest.push_back(i);
  out.restIndex = makeSpatialIndex(static_cast<std::uint32_t>(out.rest.size()));
  for (std::uint32_t i : out.rest) {
    const double* b = out.boxOf(i);
    addBox(out.restIndex, b[0], b[1], b[2], b[3]);
  }
  finishIndex(out.restIndex);
  return true;
}

// Calls visit(member) for every member of the family that a segment of the
// given shape and box may come within the tolerance of.
template <class Visit>
void visitFamilyNear(const LevelFamily& fam, const SegmentShape& s, const double* box, double eps,
                     std::vector<std::uint32_t>& stack, Visit&& visit) {
  if (!boxOverlaps(box, fam.box.minX - 2.0 * eps, fam.box.minY - 2.0 * eps, fam.box.maxX + 2.0 * eps,
                   fam.box.maxY + 2.0 * eps)) {
    return;
  }
  if (!fam.radial) {
    BoundingBox fb;
    if (!frameBox(fam, s, box, fb)) {  // NaN: every member
      for (std::uint32_t m : fam.members) visit(m);
      return;
    }
    visitBox(fam.frame, fb, stack, [&](std::uint32_t k) {
      visit(fam.members[k]);
      return true;
    });
    return;
  }
  const LevelRange r = levelRange(fam, s, box);
  if (!(r.lo <= r.hi)) {  // NaN: every member
    for (std::uint32_t m : fam.members) visit(m);
    return;
  }
  const std::size_t size = fam.members.size();
  const double from = r.lo - fam.width - fam.margin;
  std::size_t k = static_cast<std::size_t>(std::lower_bound(fam.lo.begin(), fam.lo.end(), from) - fam.lo.begin());
  for (; k < size && !(fam.lo[k] > r.hi + fam.margin); ++k) {
    if (!(fam.hi[k] < r.lo - fam.margin)) visit(fam.members[k]);
  }
}

// About how many members of the asked family the askers' levels meet (their
// bands alone, not where they lie along a linear family): which of two
// families should ask the other.
template <class BoxOf>
std::size_t askCost(const LevelFamily& asked, const std::vector<std::uint32_t>& askers,
                    const std::vector<SegmentShape>& shapes, BoxOf&& boxOf) {
  std::size_t total = 0;
  for (std::uint32_t k : askers) {
    const LevelRange r = levelRange(asked, shapes[k], boxOf(k));
    if (!(r.lo <= r.hi)) {
      total += asked.members.size();
      continue;
    }
    const auto from = std::lower_bound(asked.lo.begin(), asked.lo.end(), r.lo - asked.width - asked.margin);
    const auto to = std::upper_bound(from, asked.lo.end(), r.hi + asked.margin);
    total += static_cast<std::size_t>(to - from);
  }
  return total;
}

// A pair of first's segment j and second's segment k found by levels, with
// the place it takes in the box search: k's turn, then j's place in k's
// query.
struct LevelPair {
  std::uint32_t turn;
  std::uint32_t key;
  std::uint32_t j;
};

// Every pair of first's segment j and second's segment k whose boxes overlap
// as the box search asks (k's box widened by eps against j's) and that levels
// do not prove apart, in the order the box search tests them; fa holds
// first's families. A pair of two families is found by the members of one
// asking the other, whichever way their levels meet fewer members; every
// other pair by the segment outside the families asking them, or through the
// index of the rest.
std::vector<LevelPair> pairsByLevels(const Families& fa, const Polyline& second, double eps) {
  const std::vector<BulgeVertex>& b = second.vertices;
  const std::size_t count = segmentCount(second);
  const std::uint32_t lastB = static_cast<std::uint32_t>(b.size() - 1);
  Families fb;
  const SpatialIndex indexOfSecond = buildSegmentIndex(second);
  const bool familiesOfSecond = buildFamilies(second, indexOfSecond, eps, fb);
  std::vector<SegmentShape> shapesB;
  if (!familiesOfSecond) {
    shapesB.reserve(count);
    for (std::size_t k = 0; k < count; ++k) shapesB.push_back(shapeOfSegment(b[k], b[nextIndex(k, b.size())]));
  }
  const std::vector<SegmentShape>& shapeOfB = familiesOfSecond ? fb.shapes : shapesB;
  std::vector<double> boxesB(4 * count);
  for (std::size_t k = 0; k < count; ++k) {
    const BoundingBox bk = segmentBounds(b[k], b[nextIndex(k, b.size())]);
    boxesB[4 * k] = bk.minX;
    boxesB[4 * k + 1] = bk.minY;
    boxesB[4 * k + 2] = bk.maxX;
    boxesB[4 * k + 3] = bk.maxY;
  }
  auto boxOfB = [&](std::uint32_t k) { return boxesB.data() + 4 * static_cast<std::size_t>(k); };
  std::vector<LevelPair> pairs;
  auto add = [&](std::uint32_t j, std::uint32_t k) {
    const double* bk = boxOfB(k);
    if (!boxOverlaps(fa.boxOf(j), bk[0] - eps, bk[1] - eps, bk[2] + eps, bk[3] + eps)) return;
    const std::uint32_t turn = second.closed ? (k == lastB ? 0 : k + 1) : k;
    pairs.push_back(LevelPair{turn, visitKey(fa.rank[j]), j});
  };
  std::vector<std::uint32_t> stack;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (familiesOfSecond && fb.familyOf[k] != 0) continue;
    const double* bk = boxOfB(k);
    visitBox(fa.restIndex, BoundingBox{bk[0] - eps, bk[1] - eps, bk[2] + eps, bk[3] + eps}, stack,
             [&](std::uint32_t item) {
               add(fa.rest[item], k);
               return true;
             });
    for (const LevelFamily& fam : fa.families) {
      visitFamilyNear(fam, shapeOfB[k], bk, eps, stack, [&](std::uint32_t j) { add(j, k); });
    }
  }
  if (familiesOfSecond) {
    for (const LevelFamily& g : fb.families) {
      for (std::uint32_t t : fa.rest) {
        visitFamilyNear(g, fa.shapes[t], fa.boxOf(t), eps, stack, [&](std::uint32_t k) { add(t, k); });
      }
      for (const LevelFamily& f : fa.families) {
        const std::size_t gAsks = askCost(f, g.members, shapeOfB, boxOfB);
        const std::size_t fAsks = askCost(g, f.members, fa.shapes, [&](std::uint32_t t) { return fa.boxOf(t); });
        if (gAsks <= fAsks) {
          for (std::uint32_t k : g.members) {
            visitFamilyNear(f, shapeOfB[k], boxOfB(k), eps, stack, [&](std::uint32_t j) { add(j, k); });
          }
        } else {
          for (std::uint32_t t : f.members) {
            visitFamilyNear(g, fa.shapes[t], fa.boxOf(t), eps, stack, [&](std::uint32_t k) { add(t, k); });
          }
        }
      }
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const LevelPair& x, const LevelPair& y) {
    if (x.turn != y.turn) return x.turn < y.turn;
    return x.key < y.key;
  });
  return pairs;
}

// Every pair of the polyline's segments whose boxes (widened by eps) overlap
// and that are not proved apart by levels goes to testPair(first, second),
// first the earlier in the index's item order, each pair once; then the new
// records are put into the order the box search gives them. False, having
// tested nothing, when there are too few family members to be worth it.
template <class TestPair>
bool searchByLevels(const Polyline& polyline, const SpatialIndex& index, double eps, TestPair&& testPair,
                    NewRecordsOrder order) {
  Families fs;
  if (!buildFamilies(polyline, index, eps, fs)) return false;
  const std::vector<std::uint32_t>& rank = fs.rank;
  // A pair is tested only where the box search would test it: the earlier
  // one's box widened by eps overlaps the later one's.
  auto candidate = [&](std::uint32_t a, std::uint32_t b) {
    if (a == b) return;
    if (rank[b] < rank[a]) std::swap(a, b);
    const double* box = fs.boxOf(a);
    if (!boxOverlaps(fs.boxOf(b), box[0] - eps, box[1] - eps, box[2] + eps, box[3] + eps)) return;
    testPair(a, b);
  };
  const std::size_t firstNew = order.recs.size();
  std::vector<std::uint32_t> stack;
  // The rest among themselves.
  const double wide = 2.0 * eps;
  for (std::uint32_t p = 0; p < fs.restIndex.numItems; ++p) {
    const std::uint32_t i = fs.rest[fs.restIndex.indices[p]];
    const double* b = fs.restIndex.boxes.data() + 4 * static_cast<std::size_t>(p);
    const BoundingBox query{b[0] - wide, b[1] - wide, b[2] + wide, b[3] + wide};
    visitBoxFrom(fs.restIndex, query, p + 1, stack, [&](std::uint32_t k) {
      candidate(i, fs.rest[k]);
      return true;
    });
  }
  for (std::size_t f = 0; f < fs.families.size(); ++f) {
    const LevelFamily& fam = fs.families[f];
    const std::size_t size = fam.members.size();
    if (fam.radial) {
      // Within the family: each member with those whose bands begin no
      // farther than the margin beyond its own end.
      for (std::size_t k = 0; k < size; ++k) {
        for (std::size_t k2 = k + 1; k2 < size && !(fam.lo[k2] > fam.hi[k] + fam.margin); ++k2) {
          candidate(fam.members[k], fam.members[k2]);
        }
      }
    } else {
      for (std::uint32_t p = 0; p < fam.frame.numItems; ++p) {
        const std::uint32_t i = fam.members[fam.frame.indices[p]];
        const double* fb = fam.frame.boxes.data() + 4 * static_cast<std::size_t>(p);
        visitBoxFrom(fam.frame, BoundingBox{fb[0], fb[1], fb[2], fb[3]}, p + 1, stack, [&](std::uint32_t k) {
          candidate(i, fam.members[k]);
          return true;
        });
      }
    }
    // The rest ask the family.
    for (std::uint32_t s : fs.rest) {
      visitFamilyNear(fam, fs.shapes[s], fs.boxOf(s), eps, stack, [&](std::uint32_t m) { candidate(s, m); });
    }
    // Of two families, the one whose levels meet fewer of the other's
    // members asks (arcs asking a run of collinear steps would each find
    // every step inside their boxes).
    auto boxOf = [&](std::uint32_t i) { return fs.boxOf(i); };
    for (std::size_t g = f + 1; g < fs.families.size(); ++g) {
      const LevelFamily& other = fs.families[g];
      const bool otherAsks =
          askCost(fam, other.members, fs.shapes, boxOf) <= askCost(other, fam.members, fs.shapes, boxOf);
      const LevelFamily& asked = otherAsks ? fam : other;
      for (std::uint32_t s : (otherAsks ? other : fam).members) {
        visitFamilyNear(asked, fs.shapes[s], fs.boxOf(s), eps, stack, [&](std::uint32_t m) { candidate(s, m); });
      }
    }
  }
  // The box search's order: by the first segment's item position, then by
  // where the second comes in that segment's query; a pair's own records
  // keep the order they were made in.
  const std::size_t made = order.recs.size() - firstNew;
  chargeMemory(std::uint64_t{made} * (sizeof(std::uint64_t) + sizeof(std::uint32_t) + sizeof(IntersectionRecord) + 2));
  std::vector<std::uint64_t> keys(made);
  std::vector<std::uint32_t> perm(made);
  for (std::size_t k = 0; k < made; ++k) {
    const IntersectionRecord& r = order.recs[firstNew + k];
    keys[k] = (std::uint64_t{rank[r.firstSegment]} << 32) | visitKey(rank[r.secondSegment]);
    perm[k] = static_cast<std::uint32_t>(k);
  }
  std::stable_sort(perm.begin(), perm.end(), [&](std::uint32_t x, std::uint32_t y) { return keys[x] < keys[y]; });
  std::vector<IntersectionRecord> recs(made);
  std::vector<std::uint8_t> flags(made);
  std::vector<std::uint8_t> stretch(made);
  const std::size_t base = firstNew - order.firstNew;
  for (std::size_t k = 0; k < made; ++k) {
    recs[k] = order.recs[firstNew + perm[k]];
    flags[k] = order.atStart[base + perm[k]];
    stretch[k] = order.ofStretch[base + perm[k]];
  }
  std::copy(recs.begin(), recs.end(), order.recs.begin() + static_cast<std::ptrdiff_t>(firstNew));
  std::copy(flags.begin(), flags.end(), order.atStart.begin() + static_cast<std::ptrdiff_t>(base));
  std::copy(stretch.begin(), stretch.end(), order.ofStretch.begin() + static_cast<std::ptrdiff_t>(base));
  return true;
}
}  // namespace

struct FamilyIndexParts {
  Families families;
  // Per family, for a radial one, its members' boxes (item k is members[k]):
  // members on one circle share one level, and a query there asks by box.
  std::vector<SpatialIndex> memberBoxes;
};

FamilyIndex buildFamilyIndex(const Polyline& polyline, const SpatialIndex& index) {
  FamilyIndex out;
  auto parts = std::make_shared<FamilyIndexParts>();
  if (!buildFamilies(polyline, index, zeroTolerance(), parts->families)) return out;
  const Families& fs = parts->families;
  parts->memberBoxes.resize(fs.families.size());
  for (std::size_t f = 0; f < fs.families.size(); ++f) {
    const LevelFamily& fam = fs.families[f];
    if (!fam.radial) continue;
    SpatialIndex& boxes = parts->memberBoxes[f];
    boxes = makeSpatialIndex(static_cast<std::uint32_t>(fam.members.size()));
    for (std::uint32_t m : fam.members) {
      const double* b = fs.boxOf(m);
      addBox(boxes, b[0], b[1], b[2], b[3]);
    }
    finishIndex(boxes);
  }
  const std::uint64_t count = segmentCount(polyline);
  // Shapes, ranks, family numbers, the members' bands, frame and member boxes.
  chargeMemory(count * (sizeof(SegmentShape) + 4 * sizeof(std::uint32_t) + 14 * sizeof(double)));
  out.parts = std::move(parts);
  return out;
}

namespace {

// A segment's members of a linear family are found piece by piece: the
// frame box of a whole arc spans its circle, and that of a line across the
// family spans its whole length in both directions, which holds every member
// inside it (steps between nested arcs, links along a hatch's edge), though
// the segment meets only those near it. A piece that finds more than
// kPieceCandidates members is halved, down to kPieceDepth halvings and at
// most kMostPieces pieces a query; past those, a piece takes all it finds.
constexpr std::size_t kPieceCandidates = 8;
constexpr int kPieceDepth = 40;
constexpr int kMostPieces = 160;

// More members than this at a query's levels are asked by their boxes.
constexpr std::size_t kCrowdedLevels = 64;

// A stretch of the asking segment: of an arc, from an angle about its
// centre through a signed sweep of at most a quarter turn; of a line, the
// parameters from and from + sweep along it.
struct SegmentPiece {
  double from;
  double sweep;
  int depth;
};

// The frame box of the piece, widened by the family's margin and the
// rounding of the angles. An arc piece lies in the hull of its ends and
// where its end tangents meet.
BoundingBox pieceFrameBox(const LevelFamily& fam, const SegmentShape& seg, const SegmentPiece& piece) {
  const Point2 along{-fam.normal.y, fam.normal.x};
  Point2 controls[3];
  int used = 2;
  double size = 0.0;
  if (seg.kind == SegmentShape::kArc) {
    const Point2 c = seg.center;
    const double r = seg.radius;
    const double mid = piece.from + 0.5 * piece.sweep;
    const double apex = r / std::cos(0.5 * piece.sweep);
    controls[0] = c + r * Point2{std::cos(piece.from), std::sin(piece.from)};
    controls[1] = c + r * Point2{std::cos(piece.from + piece.sweep), std::sin(piece.from + piece.sweep)};
    controls[2] = c + apex * Point2{std::cos(mid), std::sin(mid)};
    used = 3;
    size = std::fabs(c.x) + std::fabs(c.y) + 2.0 * r;
  } else {
    controls[0] = pointAtParameter(seg.start, seg.end, piece.from);
    controls[1] = pointAtParameter(seg.start, seg.end, piece.from + piece.sweep);
    size = seg.scale;
  }
  double t0 = std::numeric_limits<double>::infinity();
  double t1 = -t0;
  double l0 = t0;
  double l1 = -t0;
  for (int k = 0; k < used; ++k) {
    const Point2 q = controls[k];
    t0 = std::min(t0, dot(along, q));
    t1 = std::max(t1, dot(along, q));
    l0 = std::min(l0, dot(fam.normal, q));
    l1 = std::max(l1, dot(fam.normal, q));
  }
  const double m = fam.margin + 1e-12 * size;
  return BoundingBox{t0 - m, l0 - m, t1 + m, l1 + m};
}

// Calls consider(member) for the members of linear family fam whose frame
// boxes meet a piece of the segment (an arc of the given bulge, or a line);
// false when consider stopped the query.
template <class Consider>
bool visitLinearNearPieces(const LevelFamily& fam, const SegmentShape& seg, double bulge,
                           std::vector<std::uint32_t>& stack, Consider&& consider) {
  std::vector<SegmentPiece> pieces;
  if (seg.kind == SegmentShape::kArc) {
    const double sweep = 4.0 * std::atan(bulge);
    const double start = std::atan2(seg.start.y - seg.center.y, seg.start.x - seg.center.x);
    const int parts = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (0.5 * kPi))), 1, 4);
    for (int k = 0; k < parts; ++k) pieces.push_back(SegmentPiece{start + sweep * k / parts, sweep / parts, 0});
  } else {
    pieces.push_back(SegmentPiece{0.0, 1.0, 0});
  }
  std::uint32_t found[kPieceCandidates];
  bool going = true;
  int asked = 0;
  while (!pieces.empty() && going) {
    const SegmentPiece piece = pieces.back();
    pieces.pop_back();
    const BoundingBox fb = pieceFrameBox(fam, seg, piece);
    ++asked;
    std::size_t count = 0;
    visitBox(fam.frame, fb, stack, [&](std::uint32_t k) {
      if (count == kPieceCandidates) {
        ++count;
        return false;
      }
      found[count++] = k;
      return true;
    });
    if (count > kPieceCandidates && piece.depth < kPieceDepth &&
        asked + static_cast<int>(pieces.size()) + 2 <= kMostPieces) {
      const double half = 0.5 * piece.sweep;
      pieces.push_back(SegmentPiece{piece.from + half, half, piece.depth + 1});
      pieces.push_back(SegmentPiece{piece.from, half, piece.depth + 1});
      continue;
    }
    if (count > kPieceCandidates) {
      visitBox(fam.frame, fb, stack, [&](std::uint32_t k) { return going = consider(fam.members[k]); });
      continue;
    }
    for (std::size_t q = 0; q < count && going; ++q) going = consider(fam.members[found[q]]);
  }
  return going;
}

}  // namespace

bool visitFamilyIndex(const FamilyIndex& families, const SpatialIndex& index, const FamilyQuery& query,
                      std::vector<std::uint32_t>& stack, const std::function<bool(std::uint32_t)>& visit) {
  const BoundingBox& box = query.box;
  const SegmentShape& shape = query.shape;
  bool going = true;
  if (!families.parts) {
    visitBox(index, box, stack, [&](std::uint32_t i) { return going = visit(i); });
    return going;
  }
  const Families& fs = families.parts->families;
  const double qb[4] = {box.minX, box.minY, box.maxX, box.maxY};
  // A member counts only where its own box overlaps, as in the index.
  auto consider = [&](std::uint32_t m) {
    if (!boxOverlaps(fs.boxOf(m), box.minX, box.minY, box.maxX, box.maxY)) return true;
    return going = visit(m);
  };
  const bool arcPieces = shape.kind == SegmentShape::kArc && query.bulge != 0.0 && std::isfinite(query.bulge) &&
                         std::fabs(query.bulge) <= 1e6;
  for (std::size_t f = 0; f < fs.families.size(); ++f) {
    const LevelFamily& fam = fs.families[f];
    if (!boxOverlaps(qb, fam.box.minX, fam.box.minY, fam.box.maxX, fam.box.maxY)) continue;
    if (!fam.radial) {
      // A line across the family, not along it: along it, its pieces would
      // meet the same members.
      const bool linePieces = shape.kind == SegmentShape::kLine && std::fabs(dot(shape.normal, fam.normal)) < 0.999;
      if (arcPieces || linePieces) {
        if (!visitLinearNearPieces(fam, shape, query.bulge, stack, consider)) return false;
        continue;
      }
      BoundingBox fb;
      if (!frameBox(fam, shape, qb, fb)) {  // NaN: every member
        for (std::uint32_t m : fam.members)
          if (!consider(m)) return false;
        continue;
      }
      visitBox(fam.frame, fb, stack, [&](std::uint32_t k) { return consider(fam.members[k]); });
      if (!going) return false;
      continue;
    }
    const LevelRange r = levelRange(fam, shape, qb);
    const std::size_t size = fam.members.size();
    std::size_t k = 0;
    if (r.lo <= r.hi) {
      const double from = r.lo - fam.width - fam.margin;
      k = static_cast<std::size_t>(std::lower_bound(fam.lo.begin(), fam.lo.end(), from) - fam.lo.begin());
    }
    // Many members at the query's levels (arcs of one circle): their boxes
    // tell them apart.
    const std::size_t end =
        r.lo <= r.hi ? static_cast<std::size_t>(std::upper_bound(fam.lo.begin(), fam.lo.end(), r.hi + fam.margin) -
                                                fam.lo.begin())
                     : size;
    if (end > k + kCrowdedLevels) {
      visitBox(families.parts->memberBoxes[f], box, stack, [&](std::uint32_t q) { return consider(fam.members[q]); });
      if (!going) return false;
      continue;
    }
    for (; k < size; ++k) {
      if (r.lo <= r.hi) {  // NaN: every member
        if (fam.lo[k] > r.hi + fam.margin) break;
        if (fam.hi[k] < r.lo - fam.margin) continue;
      }
      if (!consider(fam.members[k])) return false;
    }
  }
  visitBox(fs.restIndex, box, stack, [&](std::uint32_t k) { return going = visit(fs.rest[k]); });
  return going;
}

namespace {

// Most candidates one group of items gathers before its items go back to
// queries of their own (a long segment's box can meet much of the drawing).
constexpr std::size_t kGroupCandidates = 512;

// The item position of each segment below n in index; empty when a segment
// holds two positions.
std::vector<std::uint32_t> positionsOfSegments(const SpatialIndex& index, std::size_t n) {
  std::vector<std::uint32_t> positions;
  chargeReserve(positions, n);
  positions.assign(n, std::numeric_limits<std::uint32_t>::max());
  for (std::uint32_t p = 0; p < index.numItems; ++p) {
    const std::uint32_t j = index.indices[p];
    if (j >= n) continue;
    if (positions[j] != std::numeric_limits<std::uint32_t>::max()) return {};
    positions[j] = p;
  }
  return positions;
}

// The box search of the self search: each unordered pair once, item i at
// position p in the index's item order taking its partners from the
// positions after p. A later item's query would find i exactly when i's
// query finds it (both boxes enlarged by eps alike), so no pair is lost and
// none is tested twice. The index is asked once for each group of 16 items
// at consecutive positions, with the union of their queries, for the items
// after the group's first; each item then takes from what that found, in the
// order found, the items after its own position whose boxes meet its own
// query: the items its own query would visit, in the order it visits them
// (the order of a traversal is the tree's, whichever subtrees the query
// passes over). Segments below n only are tested.
// searchByGroups over the items at positions [from, to), whose ends are
// whole groups (multiples of kNodeSize, or the last item's end); positions
// are positionsOfSegments(index, n).
template <class TestPair>
void searchGroupsIn(const SpatialIndex& index, std::size_t n, double eps, const std::vector<std::uint32_t>& positions,
                    std::uint32_t from, std::uint32_t to, TestPair&& testPair) {
  const double* boxes = index.boxes.data();
  const std::uint32_t* indices = index.indices.data();
  std::vector<std::uint32_t> stack;
  stack.reserve(64);
  auto single = [&](std::uint32_t p) {
    const std::uint32_t i = indices[p];
    if (i >= n) return;  // an index that does not belong to this polyline
    const double* box = boxes + 4 * static_cast<std::size_t>(p);
    const BoundingBox query{box[0] - eps, box[1] - eps, box[2] + eps, box[3] + eps};
    visitBoxFrom(index, query, p + 1, stack, [&](std::uint32_t j) {
      if (j < n) testPair(i, j);
      return true;
    });
  };
  if (positions.empty()) {
    for (std::uint32_t p = from; p < to; ++p) single(p);
    return;
  }
  // What a group's query found: position, segment and a copy of the box.
  struct Found {
    double box[4];
    std::uint32_t position;
    std::uint32_t segment;
  };
  std::vector<Found> found;
  found.reserve(kGroupCandidates);
  const double inf = std::numeric_limits<double>::infinity();
  for (std::uint32_t g = from; g < to; g += kNodeSize) {
    const std::uint32_t end = std::min(to, g + kNodeSize);
    // The union of the group's queries; a NaN coordinate widens nothing
    // (such a query meets nothing).
    double u[4] = {inf, inf, -inf, -inf};
    for (std::uint32_t p = g; p < end; ++p) {
      if (indices[p] >= n) continue;
      const double* box = boxes + 4 * static_cast<std::size_t>(p);
      if (box[0] - eps < u[0]) u[0] = box[0] - eps;
      if (box[1] - eps < u[1]) u[1] = box[1] - eps;
      if (box[2] + eps > u[2]) u[2] = box[2] + eps;
      if (box[3] + eps > u[3]) u[3] = box[3] + eps;
    }
    found.clear();
    bool many = false;
    visitBoxFrom(index, BoundingBox{u[0], u[1], u[2], u[3]}, g + 1, stack, [&](std::uint32_t j) {
      if (j >= n) return true;
      if (found.size() == kGroupCandidates) {
        many = true;
        return false;
      }
      const std::uint32_t q = positions[j];
      const double* b = boxes + 4 * static_cast<std::size_t>(q);
      found.push_back(Found{{b[0], b[1], b[2], b[3]}, q, j});
      return true;
    });
    if (many) {
      for (std::uint32_t p = g; p < end; ++p) single(p);
      continue;
    }
    for (std::uint32_t p = g; p < end; ++p) {
      const std::uint32_t i = indices[p];
      if (i >= n) continue;
      const double* box = boxes + 4 * static_cast<std::size_t>(p);
      const double minX = box[0] - eps;
      const double minY = box[1] - eps;
      const double maxX = box[2] + eps;
      const double maxY = box[3] + eps;
      for (const Found& f : found) {
        // boxOverlaps, its four comparisons all made: most candidates fail one.
        const bool meets =
            (f.position > p) & (f.box[0] <= maxX) & (f.box[1] <= maxY) & (minX <= f.box[2]) & (minY <= f.box[3]);
        if (meets) testPair(i, f.segment);
      }
    }
  }
}

template <class TestPair>
void searchByGroups(const SpatialIndex& index, std::size_t n, double eps, TestPair&& testPair) {
  searchGroupsIn(index, n, eps, positionsOfSegments(index, n), 0, index.numItems, testPair);
}

// The fewest members of a centre's pencil, and the least share of the
// index's items they must make up, for pairing them by direction.
constexpr std::size_t kPencilMembersLeast = 64;
constexpr std::size_t kPencilMembersShare = 8;

// Two positions of the index, first < second, of a pair the box search
// tests.
struct PositionPair {
  std::uint32_t first;
  std::uint32_t second;
};

// Where the box search tests pair (p, q), p < q: item p's turn comes in the
// order of positions, and within it the partners in the order a traversal
// of the tree visits them, which takes the children of every node last
// first (they are pushed in order and popped) and the items of a leaf in
// order: leaves by descending number, positions ascending within a leaf.
std::uint64_t boxSearchOrder(PositionPair pair) {
  const std::uint32_t leaf = pair.second / kNodeSize;
  const std::uint32_t within = pair.second % kNodeSize;
  const std::uint32_t later = ((~leaf & 0x0FFFFFFFu) << 4) | within;
  return (static_cast<std::uint64_t>(pair.first) << 32) | later;
}

// The pairs searchByGroups would test, less pairs of members of the centre's
// pencil (see findSelfCutsAboutCentre) whose directions differ by more than
// their distances from the centre allow, in the order searchByGroups tests
// them. ok false (and no pairs) when a segment holds two positions.
std::vector<PositionPair> pairsAboutCentre(const Polyline& polyline, const SpatialIndex& index, std::size_t n,
                                           double eps, const CentreHint& hint, bool& ok) {
  std::vector<PositionPair> pairs;
  const std::vector<std::uint32_t> positions = positionsOfSegments(index, n);
  ok = !positions.empty() || index.numItems == 0;
  if (!ok) return pairs;
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::uint32_t items = index.numItems;
  const double* boxes = index.boxes.data();
  const std::uint32_t* indices = index.indices.data();
  const std::size_t segments = segmentCount(polyline);
  const Point2 c = hint.centre;
  double scale = std::max({std::fabs(c.x), std::fabs(c.y), hint.reach});
  for (const BulgeVertex& x : v) scale = std::max({scale, std::fabs(x.x), std::fabs(x.y)});
  if (!std::isfinite(scale) || !(hint.reach >= 0.0) || !(hint.keptSlack >= 0.0)) {
    ok = false;
    return pairs;
  }
  // A record's point lies within the tolerances of both segments (and a
  // computed crossing of lines more than the least window apart within
  // rounding of scale); a record held by another lies within eps of its
  // point. Room for both and more.
  const double near = 8.0 * pointTolerance() + 64.0 * eps + 1e-9 * scale;
  const double onLine = hint.reach * (1.0 + 1e-9) + 1e-12 * scale;
  const double reach = onLine + near;
  const double grow = hint.keptSlack + 4.0 * eps + near;
  constexpr double kWidestWindow = 0.1;
  constexpr double kLeastWindow = 1e-6;
  // Twice the angle about the centre within which the points at distance
  // from it of a member's line lie (of the line's direction, either way).
  auto windowAt = [&](double distance) {
    if (!(distance > reach)) return kPi;
    return std::max(2.0 * std::asin(reach / distance) * (1.0 + 1e-9) + 1e-12, kLeastWindow);
  };
  // How far each segment's grown box lies from the centre. A pair passed
  // over for its boxes may have held a record of a pair of its segments'
  // successors at a shared vertex, which then stays: the successors' boxes
  // count as the segments' own, so that such a record lies outside them too,
  // and with it every record that shares its point and one of its segments
  // (which it may mark as a repeated stretch end).
  // Every record missed for lying nearer the centre than deepFrom, and
  // every one it held, lies nearer than deepWithin, where the caller drops
  // them all.
  const double deepFrom = hint.deepWithin - 4.0 * eps - 2.0 * near;
  std::vector<double> boxFrom;
  if (hint.keptOnly) {
    chargeReserve(boxFrom, n);
    boxFrom.assign(n, std::numeric_limits<double>::infinity());
    for (std::uint32_t p = 0; p < items; ++p) {
      if (indices[p] >= n) continue;
      const double* b = boxes + 4 * static_cast<std::size_t>(p);
      const double dx = std::max({b[0] - grow - c.x, c.x - (b[2] + grow), 0.0});
      const double dy = std::max({b[1] - grow - c.y, c.y - (b[3] + grow), 0.0});
      boxFrom[indices[p]] = std::sqrt(dx * dx + dy * dy);
    }
  }
  // Members: straight segments on lines within onLine of the centre, lying
  // far enough from it that their windows stay narrow. A pair shares a point
  // only where its directions differ by at most both segments' windows
  // (ownWindow: every point near a segment lies at least that far out); with
  // keptOnly, a point in either's grown box also lies at least as far out as
  // the nearer of the two boxes, so the pair matters only where they differ
  // by at most the wider of the boxes' windows.
  struct Member {
    double angle;  // of the direction, in [0, pi)
    double ownWindow;
    double window;  // the least the pair's gap must stay within, seen from this member
    std::uint32_t position;
  };
  std::vector<Member> members;
  chargeReserve(members, items);
  members.reserve(items);
  std::vector<std::uint8_t> isMember(items, 0);
  for (std::uint32_t p = 0; p < items; ++p) {
    const std::uint32_t i = indices[p];
    if (i >= n || i >= segments) continue;
    const BulgeVertex& s = v[i];
    const BulgeVertex& e = v[nextIndex(i, v.size())];
    if (s.bulge != 0.0 || !isStraightSegment(s, e)) continue;
    const Point2 u{e.x - s.x, e.y - s.y};
    const double length = vectorLength(u);
    if (!(length > 1e-6 * scale) || !std::isfinite(length)) continue;
    const Point2 cs{c.x - s.x, c.y - s.y};
    const double off = std::fabs(cross(u, cs)) / length;
    if (!(off <= onLine)) continue;
    const double t = std::clamp(dot(cs, u) / (length * length), 0.0, 1.0);
    const double own = windowAt(pointDistance(c, Point2{s.x + t * u.x, s.y + t * u.y}) - near);
    double window = own;
    if (hint.keptOnly) window = std::min(window, windowAt(std::min(boxFrom[i], boxFrom[nextIndex(i, n)])));
    if (deepFrom > 0.0) window = std::min(window, windowAt(deepFrom));
    if (!(window <= kWidestWindow)) continue;
    double angle = std::atan2(u.y, u.x);
    if (angle < 0.0) angle += kPi;
    if (!(angle < kPi)) angle = 0.0;
    members.push_back(Member{angle, own, window, p});
    isMember[p] = 1;
  }
  // With few members the grouped box search does as well.
  if (members.size() < kPencilMembersLeast || members.size() * kPencilMembersShare < items) {
    ok = false;
    return pairs;
  }
  std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
    return a.angle < b.angle || (a.angle == b.angle && a.position < b.position);
  });
  auto add = [&](std::uint32_t p, std::uint32_t q) {
    chargeGrowth(pairs);
    pairs.push_back(p < q ? PositionPair{p, q} : PositionPair{q, p});
  };
  // Directions are lines' (modulo a half turn): the gap between two, in
  // [0, pi / 2].
  auto gap = [](double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, kPi - d);
  };
  // Each member takes the members within its window on either side (gaps
  // grow away from it up to a quarter turn, far beyond any window) that
  // have it within their own windows; a pair may be found from both.
  const std::size_t count = members.size();
  for (std::size_t k = 0; k < count; ++k) {
    const Member& a = members[k];
    for (int way = 0; way < 2; ++way) {
      for (std::size_t step = 1; step < count; ++step) {
        const Member& b = members[way == 0 ? (k + step) % count : (k + count - step) % count];
        const double d = gap(a.angle, b.angle);
        if (!(d <= a.window)) break;
        if (d <= b.ownWindow) add(a.position, b.position);
      }
    }
  }
  // The rest by boxes: the later partners a rest item's own query would
  // find, and the earlier members whose queries would find it, from one
  // query with its box grown by more than the two queries' enlargements and
  // their rounding (the test below then takes the pairs the box search
  // would).
  std::vector<std::uint32_t> stack;
  const double wide = 2.0 * eps + 1e-14 * scale;
  for (std::uint32_t q = 0; q < items; ++q) {
    if (isMember[q] || indices[q] >= n) continue;
    const double* b = boxes + 4 * static_cast<std::size_t>(q);
    visitBox(index, BoundingBox{b[0] - wide, b[1] - wide, b[2] + wide, b[3] + wide}, stack, [&](std::uint32_t j) {
      if (j >= n) return true;
      const std::uint32_t p = positions[j];
      if (p > q || isMember[p]) add(q, p);
      return true;
    });
  }
  // Only the pairs whose boxes meet as the box search tests them (the
  // earlier one's box enlarged by eps), each once, in its order.
  std::size_t kept = 0;
  for (const PositionPair& pair : pairs) {
    const double* a = boxes + 4 * static_cast<std::size_t>(pair.first);
    const double* b = boxes + 4 * static_cast<std::size_t>(pair.second);
    const bool meets = (b[0] <= a[2] + eps) & (b[1] <= a[3] + eps) & (a[0] - eps <= b[2]) & (a[1] - eps <= b[3]);
    if (meets && pair.first != pair.second) pairs[kept++] = pair;
  }
  pairs.resize(kept);
  std::sort(pairs.begin(), pairs.end(),
            [](PositionPair x, PositionPair y) { return boxSearchOrder(x) < boxSearchOrder(y); });
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](PositionPair x, PositionPair y) { return x.first == y.first && x.second == y.second; }),
              pairs.end());
  return pairs;
}

}  // namespace

SegmentShape segmentShape(const BulgeVertex& s, const BulgeVertex& e) { return shapeOfSegment(s, e); }

bool segmentsProvedApart(const SegmentShape& a, const SegmentShape& b, double eps) {
  return apartBeyondTolerance(a, b, eps);
}

void findLocalSelfIntersections(const Polyline& polyline, std::vector<IntersectionRecord>& out) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (n < 2) return;
  const double pointTol = pointTolerance();

  if (n == 2) {
    // Two segments traversed there and back.
    // Bulges are pure numbers: they cancel up to rounding.
    if (polyline.closed && std::fabs(v[0].bulge + v[1].bulge) <= 1e-12 * (1.0 + std::fabs(v[0].bulge))) {
      out.push_back(IntersectionRecord{0, 1, position(v[1])});
      out.push_back(IntersectionRecord{1, 0, position(v[0])});
    }
    return;
  }

  auto testTripleInto = [&](std::vector<IntersectionRecord>& sink, std::size_t i, std::size_t j, std::size_t k) {
    const auto si = static_cast<std::uint32_t>(i);
    const auto sj = static_cast<std::uint32_t>(j);
    if (nearlyEqual(v[i], v[j], pointTol)) {  // segment i has no length
      sink.push_back(IntersectionRecord{si, sj, position(v[i])});
      return;
    }
    const Point2 shared = position(v[j]);
    // Curves tangent at the shared vertex meet only there; worked out from
    // far centres (a flat arc beside a join), their touching point can land
    // a few tolerances off it and pass for a crossing.
    const Point2 other = otherMeetingPoint(v[i], v[j], v[k]);
    if (std::isfinite(other.x) && std::isfinite(other.y) && nearlyEqual(other, shared, pointTol)) return;
    forEachIntersection(v[i], v[j], v[j], v[k], [&](const SegmentIntersection& r) {
      switch (r.kind) {
        case SegmentIntersectKind::OnePoint:
          // the shared vertex itself is not a crossing
          if (!nearlyEqual(r.point1, shared, pointTol)) sink.push_back(IntersectionRecord{si, sj, r.point1});
          break;
        case SegmentIntersectKind::TwoPoints:
          if (!nearlyEqual(r.point1, shared, pointTol)) sink.push_back(IntersectionRecord{si, sj, r.point1});
          if (!nearlyEqual(r.point2, shared, pointTol)) sink.push_back(IntersectionRecord{si, sj, r.point2});
          break;
        case SegmentIntersectKind::OverlappingLines:
        case SegmentIntersectKind::OverlappingArcs:
          sink.push_back(IntersectionRecord{si, sj, r.point1});
          break;
        case SegmentIntersectKind::NoPoints:
          break;
      }
    });
  };

  auto testTriple = [&](std::size_t i, std::size_t j, std::size_t k) { testTripleInto(out, i, j, k); };
  // The triples in chunks side by side, their records joined in order.
  const std::size_t triples = n - 2;
  std::vector<std::vector<IntersectionRecord>> parts(chunkCount(triples));
  forEachChunk(triples, [&](std::size_t from, std::size_t to, std::size_t c) {
    std::vector<IntersectionRecord>& part = parts.size() == 1 ? out : parts[c];
    for (std::size_t k = from + 2; k < to + 2; ++k) testTripleInto(part, k - 2, k - 1, k);
  });
  if (parts.size() > 1) appendChunks(parts, out);
  if (polyline.closed) {
    testTriple(n - 2, n - 1, 0);
    testTriple(n - 1, 0, 1);
  }
}

namespace {

void globalSelfSearch(const Polyline& polyline, const SpatialIndex& index, std::vector<IntersectionRecord>& out,
                      bool byLevels, bool byKinds, const CentreHint* hint = nullptr) {
  const std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (n < 3 || index.numNodes == 0) return;
  const double eps = zeroTolerance();
  auto next = [n](std::uint32_t i) { return nextIndex(i, n); };

  LazyShapes shapes(polyline);
  const std::size_t firstNew = out.size();
  std::vector<std::uint8_t> atStart;
  std::vector<std::uint8_t> ofStretch;  // 1 for the ends of a shared stretch
  // Where the records of a search go, with their flags.
  struct Sink {
    std::vector<IntersectionRecord>& recs;
    std::vector<std::uint8_t>& atStart;
    std::vector<std::uint8_t>& ofStretch;
  };
  Sink own{out, atStart, ofStretch};
  // Tests segment i (the one earlier in the index's item order) against j.
  auto testPairInto = [&](Sink& sink, LazyShapes& shapesOf, std::uint32_t i, std::uint32_t j) {
    const std::uint32_t ni = next(i);
    const std::uint32_t nj = next(j);
    if (j == i || j == ni || nj == i || nj == ni) return;  // the same or an adjacent segment
    SegmentShape shapeI;
    SegmentShape shapeJ;
    if (shapesOf.get(i, shapeI) && shapesOf.get(j, shapeJ) && apartBeyondTolerance(shapeI, shapeJ, eps)) return;
    const BulgeVertex& si = v[i];
    const BulgeVertex& sj = v[j];
    forEachIntersection(si, v[ni], sj, v[nj], [&](const SegmentIntersection& r) {
      // crossings at a start vertex are left to the pair that ends there
      // when it reports them (settled after the search)
      const bool stretch =
          r.kind == SegmentIntersectKind::OverlappingLines || r.kind == SegmentIntersectKind::OverlappingArcs;
      auto append = [&](Point2 q) {
        const std::uint8_t flags = static_cast<std::uint8_t>((nearlyEqual(q, si, eps) ? kAtFirstStart : 0) |
                                                             (nearlyEqual(q, sj, eps) ? kAtSecondStart : 0));
        chargeGrowth(sink.recs);
        chargeGrowth(sink.atStart);
        chargeGrowth(sink.ofStretch);
        sink.recs.push_back(IntersectionRecord{i, j, q});
        sink.atStart.push_back(flags);
        sink.ofStretch.push_back(stretch ? 1 : 0);
      };
      switch (r.kind) {
        case SegmentIntersectKind::OnePoint:
          append(r.point1);
          break;
        case SegmentIntersectKind::TwoPoints:
        case SegmentIntersectKind::OverlappingLines:
        case SegmentIntersectKind::OverlappingArcs:
          append(r.point1);
          append(r.point2);
          break;
        case SegmentIntersectKind::NoPoints:
          break;
      }
    });
  };
  auto testPair = [&](std::uint32_t i, std::uint32_t j) { testPairInto(own, shapes, i, j); };
  auto appendRecord = [&](std::uint32_t i, std::uint32_t j, Point2 q, bool stretch) {
    const std::uint8_t flags = static_cast<std::uint8_t>((nearlyEqual(q, v[i], eps) ? kAtFirstStart : 0) |
                                                         (nearlyEqual(q, v[j], eps) ? kAtSecondStart : 0));
    chargeGrowth(out);
    chargeGrowth(atStart);
    chargeGrowth(ofStretch);
    out.push_back(IntersectionRecord{i, j, q});
    atStart.push_back(flags);
    ofStretch.push_back(stretch ? 1 : 0);
  };
  // The pairs about the centre, when it gives them, tested in chunks side
  // by side as the groups below.
  auto searchAboutCentre = [&] {
    bool ok = false;
    const std::vector<PositionPair> pairs = pairsAboutCentre(polyline, index, n, eps, *hint, ok);
    if (!ok) return false;
    const std::uint32_t* indices = index.indices.data();
    const std::size_t chunks = chunkCount(pairs.size());
    if (chunks == 1) {
      for (const PositionPair& pair : pairs) testPair(indices[pair.first], indices[pair.second]);
      return true;
    }
    std::vector<std::vector<IntersectionRecord>> recs(chunks);
    std::vector<std::vector<std::uint8_t>> starts(chunks);
    std::vector<std::vector<std::uint8_t>> stretches(chunks);
    forEachChunk(
        pairs.size(),
        [&](std::size_t from, std::size_t to, std::size_t c) {
          LazyShapes chunkShapes(polyline);
          Sink sink{recs[c], starts[c], stretches[c]};
          for (std::size_t k = from; k < to; ++k) {
            testPairInto(sink, chunkShapes, indices[pairs[k].first], indices[pairs[k].second]);
          }
        },
        chunks);
    appendChunks(recs, out);
    appendChunks(starts, atStart);
    appendChunks(stretches, ofStretch);
    return true;
  };
  // Where the caller drops the crossings near the centre, pairing by
  // direction skips them; the families' levels would test them all.
  const bool deep = hint != nullptr && hint->deepWithin > 0.0;
  if (byKinds && searchByKinds(polyline, index, eps, appendRecord)) {
    // each copy has its records
  } else if (deep && searchAboutCentre()) {
    // members paired by direction, those near the centre passed over
  } else if (byLevels &&
             searchByLevels(polyline, index, eps, testPair, NewRecordsOrder{out, firstNew, atStart, ofStretch})) {
    // families paired by levels
  } else if (hint != nullptr && searchAboutCentre()) {
    // members paired by direction
  } else {
    const std::size_t chunks = chunkCount(index.numItems);
    if (chunks == 1) {
      searchByGroups(index, n, eps, testPair);
    } else {
      // Chunks of groups side by side, each with its own shapes and
      // records, joined in group order: the order one thread finds them in.
      const std::vector<std::uint32_t> positions = positionsOfSegments(index, n);
      const std::uint32_t numItems = index.numItems;
      const std::uint32_t groups = (numItems + kNodeSize - 1) / kNodeSize;
      std::vector<std::vector<IntersectionRecord>> recs(chunks);
      std::vector<std::vector<std::uint8_t>> starts(chunks);
      std::vector<std::vector<std::uint8_t>> stretches(chunks);
      forEachChunk(
          groups,
          [&](std::size_t from, std::size_t to, std::size_t c) {
            LazyShapes chunkShapes(polyline);
            Sink sink{recs[c], starts[c], stretches[c]};
            const auto first = static_cast<std::uint32_t>(from * kNodeSize);
            const auto last = static_cast<std::uint32_t>(std::min<std::size_t>(numItems, to * kNodeSize));
            searchGroupsIn(index, n, eps, positions, first, last,
                           [&](std::uint32_t i, std::uint32_t j) { testPairInto(sink, chunkShapes, i, j); });
          },
          chunks);
      appendChunks(recs, out);
      appendChunks(starts, atStart);
      appendChunks(stretches, ofStretch);
    }
  }
  // Pairs are unordered here: a key names the two segments smaller first.
  auto unordered = [](std::uint32_t a, std::uint32_t b) { return a < b ? pairKey(a, b) : pairKey(b, a); };
  // Segments that are the same or neighbours are never a pair of this
  // search; an open polyline's first segment has no previous one.
  auto tested = [&](std::uint32_t a, std::uint32_t b) {
    return a != b && nextIndex(a, n) != b && nextIndex(b, n) != a && a < segmentCount(polyline) &&
           b < segmentCount(polyline);
  };
  dropCrossingsTheEndingPairHolds(
      NewRecords{out, firstNew, atStart, &ofStretch}, {}, eps,
      [&](const IntersectionRecord& r, std::uint8_t flags, std::uint64_t* keys) {
        const std::uint32_t i = r.firstSegment;
        const std::uint32_t j = r.secondSegment;
        const std::uint32_t pi = prevIndex(i, n);
        const std::uint32_t pj = prevIndex(j, n);
        const bool hasPi = polyline.closed || i > 0;
        const bool hasPj = polyline.closed || j > 0;
        int count = 0;
        if (flags & kAtFirstStart) {
          if (!hasPi || !tested(pi, j)) return -1;
          keys[count++] = unordered(pi, j);
        }
        if (flags & kAtSecondStart) {
          if (!hasPj || !tested(i, pj)) return -1;
          keys[count++] = unordered(i, pj);
        }
        if (flags == (kAtFirstStart | kAtSecondStart) && tested(pi, pj)) keys[count++] = unordered(pi, pj);
        return count;
      },
      [&](const IntersectionRecord& r) { return unordered(r.firstSegment, r.secondSegment); });
  dropRepeatedStretchEnds(out, firstNew, ofStretch);
}

void searchBetween(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst,
                   IntersectionResults& out, bool byLevels, bool byKinds, NearSegments* near = nullptr);

}  // namespace

void findGlobalSelfIntersections(const Polyline& polyline, const SpatialIndex& index,
                                 std::vector<IntersectionRecord>& out, bool byLevels) {
  globalSelfSearch(polyline, index, out, byLevels, false);
}

void findSelfIntersections(const Polyline& polyline, const SpatialIndex& index, std::vector<IntersectionRecord>& out) {
  findLocalSelfIntersections(polyline, out);
  findGlobalSelfIntersections(polyline, index, out);
}

void findIntersections(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst,
                       IntersectionResults& out, bool byLevels) {
  searchBetween(first, second, indexOfFirst, out, byLevels, false);
}

std::uint64_t hashOfWords(const double* words, int count) {
  std::uint64_t h = 0x9E3779B97F4A7C15u;
  for (int k = 0; k < count; ++k) {
    h ^= std::bit_cast<std::uint64_t>(words[k]);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9u;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBu;
    h ^= h >> 31;
  }
  return h;
}

bool fewDistinctKeys(std::size_t count, std::size_t perKind, const std::function<std::uint64_t(std::size_t)>& hashOf) {
  if (perKind == 0) return true;
  const std::size_t most = count / perKind;
  std::size_t size = 16;
  while (size < 2 * most + 2) size *= 2;
  chargeMemory(std::uint64_t{size} * sizeof(std::uint64_t));
  std::vector<std::uint64_t> slots(size, 0);  // 0: empty
  std::size_t distinct = 0;
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t h = hashOf(k);
    if (h == 0) h = 1;
    std::size_t s = static_cast<std::size_t>(h) & (size - 1);
    while (slots[s] != 0 && slots[s] != h) s = (s + 1) & (size - 1);
    if (slots[s] == h) continue;
    if (++distinct > most) return false;
    slots[s] = h;
  }
  return true;
}

void findSelfCuts(const Polyline& polyline, const SpatialIndex& index, std::vector<IntersectionRecord>& out) {
  findLocalSelfIntersections(polyline, out);
  globalSelfSearch(polyline, index, out, true, true);
}

void findSelfCutsAboutCentre(const Polyline& polyline, const SpatialIndex& index, const CentreHint& hint,
                             std::vector<IntersectionRecord>& out) {
  findLocalSelfIntersections(polyline, out);
  globalSelfSearch(polyline, index, out, true, true, &hint);
}

void findSelfIntersectionsAboutCentre(const Polyline& polyline, const SpatialIndex& index, const CentreHint& hint,
                                      std::vector<IntersectionRecord>& out) {
  findLocalSelfIntersections(polyline, out);
  globalSelfSearch(polyline, index, out, true, false, hint.deepWithin > 0.0 ? &hint : nullptr);
}

void findCutsBetween(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst,
                     IntersectionResults& out) {
  searchBetween(first, second, indexOfFirst, out, true, true);
}

void findIntersectionsListingNear(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst,
                                  IntersectionResults& out, NearSegments& near) {
  near.start.clear();
  near.items.clear();
  searchBetween(first, second, indexOfFirst, out, true, false, &near);
}

namespace {

// True when s to e is an arc of at most a half turn (of shape arc) whose
// chord lies farther than the arc's sagitta beyond apartBeyondTolerance's
// margin from other: both chord ends on one side of other's line, or the
// whole chord inside or outside other's circle. Every point of such an arc
// lies within its sagitta of its chord, so the two lie apart as that test
// would prove; a short arc of a circle that other crosses elsewhere is told
// apart this way.
bool clearOfShortArc(const SegmentShape& other, const SegmentShape& arc, const BulgeVertex& s, const BulgeVertex& e,
                     double eps) {
  if (other.kind == SegmentShape::kOther || arc.kind != SegmentShape::kArc || !(std::fabs(s.bulge) <= 1.0)) {
    return false;
  }
  const double margin = 16.0 * eps + 1e-12 * std::max(other.scale, arc.scale);
  const double clear = margin + 0.5 * std::fabs(s.bulge) * pointDistance(position(s), position(e));
  if (other.kind == SegmentShape::kArc) {
    SegmentShape chord;
    chord.start = position(s);
    chord.end = position(e);
    return clearOfCircle(other, chord, clear);
  }
  const double d0 = signedDistance(other, position(s));
  const double d1 = signedDistance(other, position(e));
  return (d0 > clear && d1 > clear) || (d0 < -clear && d1 < -clear);
}

// Appends part to out, charging the growth, and frees part.
template <class T>
void appendChunkTo(std::vector<T>& part, std::vector<T>& out) {
  chargeGrowth(out, part.size());
  out.insert(out.end(), part.begin(), part.end());
  std::vector<T>().swap(part);
}

// With near not null (and the search by boxes), also the segments near each
// of second's: see NearSegments.
void searchBetween(const Polyline& first, const Polyline& second, const SpatialIndex& indexOfFirst,
                   IntersectionResults& out, bool byLevels, bool byKinds, NearSegments* near) {
  const std::vector<BulgeVertex>& a = first.vertices;
  const std::vector<BulgeVertex>& b = second.vertices;
  const std::size_t m = a.size();
  const std::size_t n = b.size();
  if (n < 2 || m == 0) return;
  const double eps = zeroTolerance();
  const std::uint32_t lastB = static_cast<std::uint32_t>(n - 1);
  auto nextA = [m](std::uint32_t j) { return nextIndex(j, m); };
  auto prevA = [m](std::uint32_t j) { return prevIndex(j, m); };
  auto prevB = [n](std::uint32_t k) { return prevIndex(k, n); };

  // Skip pairs only answer membership at the end, so they are collected in a
  // flat list and sorted once.
  std::vector<std::uint64_t> skipPairs;
  const std::size_t firstNew = out.intersects.size();
  std::vector<std::uint8_t> atStart;
  auto crossingOfKinds = [&](std::uint32_t j, std::uint32_t k, Point2 q) {
    const std::uint8_t flags = static_cast<std::uint8_t>((nearlyEqual(q, a[j], eps) ? kAtFirstStart : 0) |
                                                         (nearlyEqual(q, b[k], eps) ? kAtSecondStart : 0));
    chargeGrowth(out.intersects);
    chargeGrowth(atStart);
    out.intersects.push_back(IntersectionRecord{j, k, q});
    atStart.push_back(flags);
  };
  auto stretchOfKinds = [&](std::uint32_t j, std::uint32_t k, Point2 p1, Point2 p2) {
    chargeGrowth(out.overlaps);
    chargeGrowth(skipPairs, 2);
    out.overlaps.push_back(OverlapRecord{j, k, p1, p2});
    if (nearlyEqual(a[j], p1, eps) || nearlyEqual(a[j], p2, eps)) skipPairs.push_back(pairKey(prevA(j), k));
    if (nearlyEqual(b[k], p1, eps) || nearlyEqual(b[k], p2, eps)) skipPairs.push_back(pairKey(j, prevB(k)));
  };
  const bool byKindsDone =
      byKinds && searchBetweenByKinds(first, second, indexOfFirst, eps, crossingOfKinds, stretchOfKinds);
  Families families;
  const bool levels = !byKindsDone && byLevels && buildFamilies(first, indexOfFirst, eps, families);
  std::vector<LevelPair> levelPairs;
  if (levels) levelPairs = pairsByLevels(families, second, eps);

  // The box queries of second's segments, in the order they are made
  // (lastB first when second is closed, then 0, 1, ...), asked of the index
  // kQueryRun at a time: one query with the union of their boxes, from whose
  // items, in the order found, each takes those its own box meets: the
  // items its own query would give, in the same order.
  constexpr std::uint32_t kQueryRun = 8;
  const std::uint32_t calls = second.closed ? lastB + 1 : lastB;
  auto segmentOfCall = [&](std::uint32_t t) { return second.closed ? (t == 0 ? lastB : t - 1) : t; };
  std::vector<std::uint32_t> positionsA;
  if (!levels) positionsA = positionsOfSegments(indexOfFirst, m);
  struct Found {
    double box[4];
    std::uint32_t segment;
  };
  // The near lists, while they hold no more than a few entries a segment
  // (none where the search pairs by levels).
  if (levels || byKindsDone) near = nullptr;
  bool listing = near != nullptr;
  const double nearReach = near != nullptr ? near->reach : eps;
  const std::size_t mostNear = 16 * (m + n) + 4096;
  if (listing) {
    chargeReserve(near->start, segmentCount(second) + 1);
    near->start.reserve(segmentCount(second) + 1);
    near->start.push_back(0);
  }
  auto grownBy = [](const BoundingBox& b0, double by) {
    return BoundingBox{b0.minX - by, b0.minY - by, b0.maxX + by, b0.maxY + by};
  };
  auto boundsOfCall = [&](std::uint32_t t) {
    const std::uint32_t k = segmentOfCall(t);
    // Widened by the tolerance: segments closer than it meet although their
    // boxes are apart.
    const BoundingBox b0 = segmentBounds(b[k], b[nextIndex(k, n)]);
    return BoundingBox{b0.minX - eps, b0.minY - eps, b0.maxX + eps, b0.maxY + eps};
  };
  // Where the calls of one chunk write.
  struct CallSink {
    std::vector<IntersectionRecord>* intersects;
    std::vector<std::uint8_t>* atStart;
    std::vector<OverlapRecord>* overlaps;
    std::vector<std::uint64_t>* skipPairs;
    std::vector<std::uint32_t>* nearItems;
    std::vector<std::uint32_t>* nearStart;  // the end of each call's list
    bool listing;
  };
  // The calls from callBegin to callEnd, in order, into sink.
  auto searchCalls = [&](std::uint32_t callBegin, std::uint32_t callEnd, CallSink& sink) {
    std::vector<std::uint32_t> results;
    results.reserve(8);
    std::vector<std::uint32_t> stack;
    stack.reserve(64);
    LazyShapes shapesA(first);
    // The pairs by levels come by turn, which is the number of the call.
    std::size_t nextPair = static_cast<std::size_t>(
        std::lower_bound(levelPairs.begin(), levelPairs.end(), callBegin,
                         [](const LevelPair& x, std::uint32_t turn) { return x.turn < turn; }) -
        levelPairs.begin());
    std::vector<Found> found;
    BoundingBox runBounds[kQueryRun];
    std::vector<std::uint32_t> nearOut;
    BoundingBox runNear[kQueryRun];
    std::uint32_t runStart = callBegin;
    std::uint32_t runEnd = callBegin;
    bool many = false;
    std::uint32_t call = callBegin;
    auto boxQuery = [&]() {
      const std::uint32_t t = call++;
      if (positionsA.empty() || t >= calls) {
        queryBox(indexOfFirst, boundsOfCall(t), results, stack);
        if (near != nullptr) {
          const std::uint32_t k = segmentOfCall(t);
          queryBox(indexOfFirst, grownBy(segmentBounds(b[k], b[nextIndex(k, n)]), nearReach), nearOut, stack);
        }
        return;
      }
      if (t >= runEnd) {
        runStart = t;
        runEnd = std::min(calls, t + kQueryRun);
        const double inf = std::numeric_limits<double>::infinity();
        BoundingBox u{inf, inf, -inf, -inf};
        for (std::uint32_t q = runStart; q < runEnd; ++q) {
          const std::uint32_t k = segmentOfCall(q);
          const BoundingBox b0 = segmentBounds(b[k], b[nextIndex(k, n)]);
          runBounds[q - runStart] = grownBy(b0, eps);
          runNear[q - runStart] = near != nullptr ? grownBy(b0, nearReach) : runBounds[q - runStart];
          // A NaN coordinate widens nothing (such a query meets nothing).
          for (const BoundingBox& bq : {runBounds[q - runStart], runNear[q - runStart]}) {
            if (bq.minX < u.minX) u.minX = bq.minX;
            if (bq.minY < u.minY) u.minY = bq.minY;
            if (bq.maxX > u.maxX) u.maxX = bq.maxX;
            if (bq.maxY > u.maxY) u.maxY = bq.maxY;
          }
        }
        found.clear();
        many = false;
        const double* boxes = indexOfFirst.boxes.data();
        visitBox(indexOfFirst, u, stack, [&](std::uint32_t j) {
          if (j >= m) return true;  // an index that does not belong to first: never tested
          if (found.size() == kGroupCandidates) {
            many = true;
            return false;
          }
          const double* bj = boxes + 4 * static_cast<std::size_t>(positionsA[j]);
          found.push_back(Found{{bj[0], bj[1], bj[2], bj[3]}, j});
          return true;
        });
      }
      const BoundingBox& bounds = runBounds[t - runStart];
      const BoundingBox& w = runNear[t - runStart];
      if (many) {
        queryBox(indexOfFirst, bounds, results, stack);
        if (near != nullptr) queryBox(indexOfFirst, w, nearOut, stack);
        return;
      }
      for (const Found& f : found) {
        const bool meets = (f.box[0] <= bounds.maxX) & (f.box[1] <= bounds.maxY) & (bounds.minX <= f.box[2]) &
                           (bounds.minY <= f.box[3]);
        if (meets) results.push_back(f.segment);
      }
      if (near == nullptr) return;
      for (const Found& f : found) {
        const bool meets = (f.box[0] <= w.maxX) & (f.box[1] <= w.maxY) & (w.minX <= f.box[2]) & (w.minY <= f.box[3]);
        if (meets) nearOut.push_back(f.segment);
      }
    };

    auto testSegment = [&](std::uint32_t k, std::uint32_t kEnd) {
      const BulgeVertex& k0 = b[k];
      const BulgeVertex& k1 = b[kEnd];
      results.clear();
      SegmentShape shapeK;
      if (levels) {
        // The segments of first the box query would give, in its order.
        shapeK = shapeOfSegment(k0, k1);
        const std::uint32_t turn = second.closed ? (k == lastB ? 0 : k + 1) : k;
        for (; nextPair < levelPairs.size() && levelPairs[nextPair].turn == turn; ++nextPair) {
          results.push_back(levelPairs[nextPair].j);
        }
      } else {
        nearOut.clear();
        boxQuery();
        if (!results.empty()) shapeK = shapeOfSegment(k0, k1);
        if (sink.listing) {
          if (sink.nearItems->size() + nearOut.size() > mostNear) {
            // Crowded boxes: the lists would outgrow the inputs, so none are
            // kept (their users ask the index instead).
            sink.listing = false;
            *sink.nearStart = {};
            *sink.nearItems = {};
          } else {
            chargeGrowth(*sink.nearItems, nearOut.size());
            sink.nearItems->insert(sink.nearItems->end(), nearOut.begin(), nearOut.end());
            chargeGrowth(*sink.nearStart);
            sink.nearStart->push_back(static_cast<std::uint32_t>(sink.nearItems->size()));
          }
        }
      }
      for (std::uint32_t j : results) {
        if (j >= m) continue;  // an index that does not belong to first
        SegmentShape shapeJ;
        const bool shaped = shapesA.get(j, shapeJ);
        if (shaped && apartBeyondTolerance(shapeJ, shapeK, eps)) continue;
        const BulgeVertex& j0 = a[j];
        const BulgeVertex& j1 = a[nextA(j)];
        if (shaped && (clearOfShortArc(shapeJ, shapeK, k0, k1, eps) || clearOfShortArc(shapeK, shapeJ, j0, j1, eps))) {
          continue;
        }
        forEachIntersection(j0, j1, k0, k1, [&](const SegmentIntersection& r) {
          // crossings at a start vertex are left to the pair that ends there
          // when it reports them (settled after the search)
          auto append = [&](Point2 q) {
            const std::uint8_t flags = static_cast<std::uint8_t>((nearlyEqual(q, j0, eps) ? kAtFirstStart : 0) |
                                                                 (nearlyEqual(q, k0, eps) ? kAtSecondStart : 0));
            chargeGrowth(*sink.intersects);
            chargeGrowth(*sink.atStart);
            sink.intersects->push_back(IntersectionRecord{j, k, q});
            sink.atStart->push_back(flags);
          };
          switch (r.kind) {
            case SegmentIntersectKind::OnePoint:
              append(r.point1);
              break;
            case SegmentIntersectKind::TwoPoints:
              append(r.point1);
              append(r.point2);
              break;
            case SegmentIntersectKind::OverlappingLines:
            case SegmentIntersectKind::OverlappingArcs:
              chargeGrowth(*sink.overlaps);
              chargeGrowth(*sink.skipPairs, 2);
              sink.overlaps->push_back(OverlapRecord{j, k, r.point1, r.point2});
              // The neighbouring pairs report a crossing where the stretch
              // begins or ends at a vertex; the overlap already accounts for it.
              if (nearlyEqual(j0, r.point1, eps) || nearlyEqual(j0, r.point2, eps)) {
                sink.skipPairs->push_back(pairKey(prevA(j), k));
              }
              if (nearlyEqual(k0, r.point1, eps) || nearlyEqual(k0, r.point2, eps)) {
                sink.skipPairs->push_back(pairKey(j, prevB(k)));
              }
              break;
            case SegmentIntersectKind::NoPoints:
              break;
          }
        });
      }
    };

    for (std::uint32_t t = callBegin; t < callEnd; ++t) {
      const std::uint32_t k = segmentOfCall(t);
      testSegment(k, nextIndex(k, n));
    }
  };
  if (!byKindsDone) {
    const std::size_t chunks = chunkCount(calls);
    if (chunks == 1) {
      CallSink sink{&out.intersects, &atStart, &out.overlaps, &skipPairs, nullptr, nullptr, listing};
      if (listing) {
        sink.nearItems = &near->items;
        sink.nearStart = &near->start;
      }
      searchCalls(0, calls, sink);
      listing = sink.listing;
    } else {
      // Chunks of calls side by side, each starting a run of queries where
      // one thread would, their records and lists joined in chunk order.
      struct CallStore {
        std::vector<IntersectionRecord> intersects;
        std::vector<std::uint8_t> atStart;
        std::vector<OverlapRecord> overlaps;
        std::vector<std::uint64_t> skipPairs;
        std::vector<std::uint32_t> nearItems;
        std::vector<std::uint32_t> nearStart;
        bool listing = false;
      };
      std::vector<CallStore> stores(chunks);
      std::vector<std::uint32_t> callStarts(chunks + 1, calls);
      for (std::size_t c = 0; c < chunks; ++c) {
        callStarts[c] = static_cast<std::uint32_t>(chunkStart(calls, chunks, c) / kQueryRun * kQueryRun);
      }
      parallelFor(chunks, [&](std::size_t c) {
        CallStore& st = stores[c];
        CallSink sink{&st.intersects, &st.atStart, &st.overlaps, &st.skipPairs, &st.nearItems, &st.nearStart, listing};
        searchCalls(callStarts[c], callStarts[c + 1], sink);
        st.listing = sink.listing;
      });
      std::size_t nearTotal = 0;
      for (const CallStore& st : stores) {
        listing = listing && st.listing;
        nearTotal += st.nearItems.size();
      }
      if (listing && nearTotal > mostNear) listing = false;
      if (near != nullptr && !listing) {
        near->start = {};
        near->items = {};
      }
      for (CallStore& st : stores) {
        appendChunkTo(st.intersects, out.intersects);
        appendChunkTo(st.atStart, atStart);
        appendChunkTo(st.overlaps, out.overlaps);
        appendChunkTo(st.skipPairs, skipPairs);
        if (!listing) continue;
        const std::uint32_t before = static_cast<std::uint32_t>(near->items.size());
        appendChunkTo(st.nearItems, near->items);
        chargeReserve(near->start, near->start.size() + st.nearStart.size());
        for (const std::uint32_t e : st.nearStart) near->start.push_back(before + e);
      }
    }
  }
  if (listing && second.closed) {
    // The closing segment was asked first: its list goes to the end.
    std::vector<std::uint32_t>& start = near->start;
    const std::uint32_t closing = start[1];
    std::rotate(near->items.begin(), near->items.begin() + closing, near->items.end());
    for (std::size_t t = 1; t + 1 < start.size(); ++t) start[t] = start[t + 1] - closing;
    start.back() = static_cast<std::uint32_t>(near->items.size());
  }

  // The pair ending at a start vertex: the previous segment of first for a
  // record at first's start, of second (when it has one) at second's start.
  std::vector<HeldPoint> stretchEnds;
  chargeReserve(stretchEnds, 2 * out.overlaps.size());
  for (const OverlapRecord& o : out.overlaps) {
    stretchEnds.push_back(HeldPoint{pairKey(o.firstSegment, o.secondSegment), o.point1});
    stretchEnds.push_back(HeldPoint{pairKey(o.firstSegment, o.secondSegment), o.point2});
  }
  dropCrossingsTheEndingPairHolds(
      NewRecords{out.intersects, firstNew, atStart}, std::move(stretchEnds), eps,
      [&](const IntersectionRecord& r, std::uint8_t flags, std::uint64_t* keys) {
        const bool firstHasPrevious = first.closed || r.firstSegment > 0;
        const bool secondHasPrevious = second.closed || r.secondSegment > 0;
        const std::uint32_t pj = prevA(r.firstSegment);
        const std::uint32_t pk = prevB(r.secondSegment);
        int count = 0;
        if (flags & kAtFirstStart) {
          if (!firstHasPrevious) return -1;
          keys[count++] = pairKey(pj, r.secondSegment);
        }
        if (flags & kAtSecondStart) {
          if (!secondHasPrevious) return -1;
          keys[count++] = pairKey(r.firstSegment, pk);
        }
        if (flags == (kAtFirstStart | kAtSecondStart)) keys[count++] = pairKey(pj, pk);
        return count;
      },
      [](const IntersectionRecord& r) { return pairKey(r.firstSegment, r.secondSegment); });

  if (skipPairs.empty()) return;
  std::sort(skipPairs.begin(), skipPairs.end());
  skipPairs.erase(std::unique(skipPairs.begin(), skipPairs.end()), skipPairs.end());
  std::vector<IntersectionRecord>& recs = out.intersects;
  auto removed = [&](const IntersectionRecord& r) {
    if (!std::binary_search(skipPairs.begin(), skipPairs.end(), pairKey(r.firstSegment, r.secondSegment))) {
      return false;
    }
    const std::uint32_t endA = nextA(r.firstSegment);
    const std::uint32_t endB = nextIndex(r.secondSegment, n);
    return nearlyEqual(r.point, a[endA], eps) || nearlyEqual(r.point, b[endB], eps);
  };
  recs.erase(std::remove_if(recs.begin() + static_cast<std::ptrdiff_t>(firstNew), recs.end(), removed), recs.end());
}

}  // namespace

}  // namespace polyarc
