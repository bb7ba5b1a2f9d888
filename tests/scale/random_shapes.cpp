// Random small shapes and artefacts (see random_shapes.h). Draws that come
// out self-crossing are drawn again; after a few tries the arcs are dropped,
// which always leaves a simple outline for the star-shaped kinds. Each draw
// is sequenced (a statement or a braced list of its own), never two in one
// call's arguments, whose order the compiler chooses.
#include "random_shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "exact_arcs.h"
#include "geos_reference.h"
#include "shapes_scale.h"

namespace polyarc::scale {
namespace {

// Draws small outlines and pairs of outlines from the caller's generator, whose state runs through
// every draw. An added, dropped or reordered draw therefore changes the shapes that follow for the
// same seed. Basic outlines are built vertex by vertex, and most are tried against isSimpleShape.
// The pair and artefact functions then start from such outlines and shift, turn, restart or
// reverse them. Throughout, a vertex's bulge belongs to the segment leaving it: 0 is straight,
// positive turns counter-clockwise.
constexpr double pi = 3.14159265358979323846;
constexpr int tries = 30;

double randomBulge(SplitMix64& rng, double maxBulge, double chance) {
  // Uses one draw when the segment stays straight and two when it becomes an arc, so the choice
  // also shifts the draws after it.
  return rng.chance(chance) ? rng.uniform(-maxBulge, maxBulge) : 0.0;
}

Polyline straightened(Polyline p) {
  for (BulgeVertex& v : p.vertices) v.bulge = 0.0;
  return p;
}

}  // namespace

bool hasArcs(const Polyline& p) {
  // Negative zero compares equal to 0.0, so straight segments stay straight here after reversed()
  // has negated their bulges.
  return std::any_of(p.vertices.begin(), p.vertices.end(), [](const BulgeVertex& v) { return v.bulge != 0.0; });
}

bool isSimpleShape(const Polyline& p) {
  // Written as a negated comparison so that a NaN area is refused along with zero and negative
  // ones.
  if (p.closed && !(exactArea(p) > 0.0)) return false;
  const std::vector<Seg> segs = segmentsOf(p);
  // Checks each segment with its successor; only a closed outline also pairs the last with the
  // first. Four segments give three pairs when open and four when closed, the last being 3 and 0.
  // Adding to i rather than subtracting from size() keeps an empty list from wrapping round.
  for (std::size_t i = 0; i + 1 < segs.size() || (p.closed && i < segs.size()); ++i)
    if (adjacentSegmentsMeetAgain(segs[i], segs[(i + 1) % segs.size()])) return false;
  return loopsFreeOfCrossings({p}, 1e-5, false, nullptr);
}

Polyline reversed(const Polyline& p) {
  Polyline out;
  out.closed = p.closed;
  const std::size_t n = p.vertices.size();
  // Segment i (vertex i to i + 1) becomes the segment from i + 1 to i, so the
  // bulge of vertex i moves to vertex i + 1, negated.
  for (std::size_t k = 0; k < n; ++k) {
    const BulgeVertex& v = p.vertices[n - 1 - k];
    double bulge = 0.0;
    if (p.closed) {
      // With n = 4, k = 0 emits vertex 3 with the bulge of vertex 2, and k = 3 emits vertex 0 with
      // that of vertex 3, the closing segment. Starting from 2n keeps the unsigned index from
      // going below zero at k = n - 1.
      bulge = -p.vertices[(2 * n - 2 - k) % n].bulge;
    } else if (k + 1 < n) {
      // The last vertex written has no segment leaving it and keeps bulge 0; the test on k also
      // stops n - 2 - k from wrapping.
      bulge = -p.vertices[n - 2 - k].bulge;
    }
    out.vertices.push_back(BulgeVertex{v.x, v.y, bulge});
  }
  return out;
}

Polyline restarted(const Polyline& p, int k) {
  Polyline out = p;
  const auto n = static_cast<int>(p.vertices.size());
  if (n == 0) return out;
  // The double modulo accepts any sign of k: with n = 4, k = -1 starts at vertex 3. Bulges travel
  // with their vertices, which is right for a closed outline only. An empty one has returned
  // already, as the modulo would divide by zero.
  std::rotate(out.vertices.begin(), out.vertices.begin() + ((k % n) + n) % n, out.vertices.end());
  return out;
}

Polyline randomArcStar(SplitMix64& rng, double maxBulge) {
  Polyline p;
  p.closed = true;
  const int n = 3 + rng.below(8);
  const double cx = rng.uniform(-1.0, 1.0);
  const double cy = rng.uniform(-1.0, 1.0);
  for (int attempt = 0; attempt < tries; ++attempt) {
    p.vertices.clear();
    for (int i = 0; i < n; ++i) {
      // A jitter of 0.3 steps either way leaves at least 0.4 of a step between neighbours, so the
      // vertices keep their angular order. For n = 4 the gaps run from 36 to 144 degrees.
      const double angle = (i + rng.uniform(-0.3, 0.3)) * 2.0 * pi / n;
      const double r = rng.uniform(3.0, 6.0);
      p.vertices.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle), randomBulge(rng, maxBulge, 0.6)});
    }
    if (isSimpleShape(p)) return p;
  }
  // Keeps the vertices of the last failed attempt and clears only their bulges.
  return straightened(p);
}

Polyline randomConvex(SplitMix64& rng, double maxBulge) {
  Polyline p;
  p.closed = true;
  const int n = 3 + rng.below(6);
  const double cx = rng.uniform(-1.0, 1.0);
  const double cy = rng.uniform(-1.0, 1.0);
  const double r = rng.uniform(3.0, 6.0);
  for (int i = 0; i < n; ++i) {
    const double angle = (i + rng.uniform(-0.3, 0.3)) * 2.0 * pi / n;
    // The vertices lie on one circle in angular order, so their straight polygon is convex. Bulges
    // are not drawn negative because those would cut into the counter-clockwise outline.
    const double bulge = rng.chance(0.6) ? rng.uniform(0.0, maxBulge) : 0.0;
    p.vertices.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle), bulge});
  }
  return p;
}

Polyline randomOpenPath(SplitMix64& rng) {
  Polyline p;
  p.closed = false;
  const int n = 2 + rng.below(7);
  for (int attempt = 0; attempt < tries; ++attempt) {
    p.vertices.clear();
    double x = rng.uniform(-3.0, 3.0), y = rng.uniform(-3.0, 3.0), heading = rng.uniform(0.0, 2.0 * pi);
    for (int i = 0; i < n; ++i) {
      p.vertices.push_back({x, y, i + 1 < n ? randomBulge(rng, 0.6, 0.5) : 0.0});
      const double step = rng.uniform(1.5, 4.0);
      x += step * std::cos(heading);
      y += step * std::sin(heading);
      // A turn of up to 2.2 rad (about 126 degrees) lets the path double back over itself, hence
      // the retries.
      heading += rng.uniform(-2.2, 2.2);
    }
    if (isSimpleShape(p)) return p;
  }
  // There are at least two vertices, so this only shortens the path, leaving one straight segment
  // that cannot cross itself.
  p.vertices.resize(2);
  p.vertices[0].bulge = 0.0;
  return p;
}

Pair sharedBoundaryPair(SplitMix64& rng) {
  for (int attempt = 0; attempt < tries; ++attempt) {
    const double L = rng.uniform(2.0, 5.0);
    const double shared = rng.chance(0.35) ? 0.0 : rng.uniform(-0.6, 0.6);
    // Height of the shared arc over its chord of length 2L: bulge times half the chord. With L = 3
    // and shared = 0.5 it is 1.5, so A's upper corners start at y = 2.5 and B's lower ones at
    // -2.5, clear of the arc whichever way it bends.
    const double sag = std::fabs(shared) * L;
    // A lies above the shared segment P -> Q (run left to right by A), B
    // below it (run right to left by B), so each is counter-clockwise.
    Pair pr;
    pr.a.closed = pr.b.closed = true;
    pr.a.vertices = {{-L, 0.0, shared},
                     {L, 0.0, randomBulge(rng, 0.3, 0.5)},
                     {rng.uniform(0.3, 1.2) * L, sag + rng.uniform(1.0, 4.0), randomBulge(rng, 0.3, 0.5)},
                     {-rng.uniform(0.3, 1.2) * L, sag + rng.uniform(1.0, 4.0), randomBulge(rng, 0.3, 0.5)}};
    double left = -L, right = L;
    // Only a straight edge can be shortened or extended with its bulge unchanged; an arc with
    // moved ends would no longer follow the same circle. Each end moves by at most L / 2, so B's
    // edge stays at least L long.
    if (shared == 0.0 && rng.chance(0.5)) {
      // A straight edge shared in part only: B's edge sticks out or falls short.
      left -= rng.uniform(-0.5, 0.5) * L;
      right += rng.uniform(-0.5, 0.5) * L;
    }
    pr.b.vertices = {{right, 0.0, -shared},
                     {left, 0.0, randomBulge(rng, 0.3, 0.5)},
                     {-rng.uniform(0.3, 1.2) * L, -sag - rng.uniform(1.0, 4.0), randomBulge(rng, 0.3, 0.5)},
                     {rng.uniform(0.3, 1.2) * L, -sag - rng.uniform(1.0, 4.0), randomBulge(rng, 0.3, 0.5)}};
    if (!isSimpleShape(pr.a) || !isSimpleShape(pr.b)) continue;
    const double angle = rng.uniform(0.0, 2.0 * pi);
    const double dx = rng.uniform(-3.0, 3.0), dy = rng.uniform(-3.0, 3.0);
    // Both outlines get the same angle and shift, otherwise the shared boundary would come apart.
    pr.a = restarted(turned(pr.a, angle, dx, dy), rng.below(4));
    pr.b = restarted(turned(pr.b, angle, dx, dy), rng.below(4));
    // Done after the simplicity test, which asks for a positive area.
    if (rng.chance(0.5)) pr.b = reversed(pr.b);
    return pr;
  }
  // Fallback without further draws: two unit squares sharing the edge x = 1, which a runs upwards
  // and b downwards.
  Pair square;
  square.a = Polyline{true, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  square.b = Polyline{true, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}};
  return square;
}

Pair nearCopyPair(SplitMix64& rng) {
  Pair pr;
  pr.a = randomArcStar(rng, 0.4);
  const double size = rng.uniform(0.5, 2.0) * 1e-7;
  const int kind = rng.below(3);
  if (kind == 0) {
    const double heading = rng.uniform(0.0, 2.0 * pi);
    pr.b = turned(pr.a, 0.0, size * std::cos(heading), size * std::sin(heading));
  } else {
    // Turned or scaled about a point near the shape.
    const double px = rng.uniform(-3.0, 3.0), py = rng.uniform(-3.0, 3.0);
    const double sign = rng.chance(0.5) ? 1.0 : -1.0;
    // turned and scaled work about the origin, so the pivot is moved there first and moved back
    // afterwards.
    Polyline local = turned(pr.a, 0.0, -px, -py);
    local = kind == 1 ? turned(local, sign * size, 0.0, 0.0) : scaled(local, 1.0 + sign * size);
    pr.b = turned(local, 0.0, px, py);
  }
  // The copy starts at a random vertex, so equal indices in a and b need not mean neighbouring
  // vertices.
  pr.b = restarted(pr.b, rng.below(static_cast<int>(pr.b.vertices.size())));
  if (rng.chance(0.25)) pr.b = reversed(pr.b);
  return pr;
}

Pair nestedTouchingPair(SplitMix64& rng) {
  Pair pr;
  const Polyline outer = randomConvex(rng, 0.3);
  const auto n = static_cast<int>(outer.vertices.size());
  const int k = rng.below(n);
  const BulgeVertex& v = outer.vertices[static_cast<std::size_t>(k)];
  const BulgeVertex& next = outer.vertices[static_cast<std::size_t>((k + 1) % n)];
  const BulgeVertex& prev = outer.vertices[static_cast<std::size_t>((k + n - 1) % n)];
  const double toNext = std::atan2(next.y - v.y, next.x - v.x);
  // Raised by full turns until it is not below toNext, so the interior angle at v runs
  // counter-clockwise from next to prev. Directions of 170 and -100 degrees become 170 and 260,
  // giving half = 45 and middle = 215.
  double toPrev = std::atan2(prev.y - v.y, prev.x - v.x);
  while (toPrev < toNext) toPrev += 2.0 * pi;
  const double half = 0.5 * (toPrev - toNext);
  const double middle = toNext + half;
  const double reach = 0.5 * std::min(std::hypot(next.x - v.x, next.y - v.y), std::hypot(prev.x - v.x, prev.y - v.y));
  const double l = rng.uniform(0.3, 1.0) * reach;
  // Staying below half keeps both sides of the inner shape off the outer edges at v, so the two
  // meet there without sharing an edge direction.
  const double open = rng.uniform(0.2, 0.8) * half;
  Polyline inner;
  inner.closed = true;
  // The apex copies v's coordinates exactly, so the touch is not blurred by rounding. Both sides
  // at the apex are straight; only the far side may bulge.
  inner.vertices = {{v.x, v.y, 0.0},
                    {v.x + l * std::cos(middle - open), v.y + l * std::sin(middle - open), rng.uniform(-0.3, 0.3)},
                    {v.x + l * std::cos(middle + open), v.y + l * std::sin(middle + open), 0.0}};
  const bool innerFirst = rng.chance(0.5);
  pr.a = innerFirst ? inner : outer;
  pr.b = innerFirst ? outer : inner;
  return pr;
}

Polyline withNearDuplicates(SplitMix64& rng, const Polyline& p, double spread) {
  Polyline out;
  out.closed = p.closed;
  const std::size_t n = p.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const BulgeVertex& v = p.vertices[i];
    // The end of an open path has no leaving segment to hand to a near copy.
    const bool last = !p.closed && i + 1 == n;
    if (last || !rng.chance(0.35)) {
      out.vertices.push_back(v);
      continue;
    }
    // The near copy takes the segment that leaves v; the step between them
    // is straight or a tiny arc.
    const double heading = rng.uniform(0.0, 2.0 * pi);
    const double r = rng.uniform(0.1, 1.0) * spread;
    out.vertices.push_back({v.x, v.y, rng.chance(0.7) ? 0.0 : rng.uniform(-1.0, 1.0)});
    out.vertices.push_back({v.x + r * std::cos(heading), v.y + r * std::sin(heading), v.bulge});
  }
  return out;
}

Polyline withTinySegments(SplitMix64& rng, const Polyline& p, double length) {
  Polyline out;
  out.closed = p.closed;
  const std::vector<Seg> segs = segmentsOf(p);
  for (std::size_t i = 0; i < p.vertices.size(); ++i) {
    const BulgeVertex& v = p.vertices[i];
    // Segment i is taken as the one leaving vertex i; an open path has one fewer, so its last
    // vertex is copied as it is.
    if (i >= segs.size() || v.bulge != 0.0 || !rng.chance(0.4)) {
      out.vertices.push_back(v);
      continue;
    }
    // Split a straight segment with a sub-tolerance piece in its middle,
    // straight or an arc of up to a half circle, or a run of collinear steps.
    const Seg& s = segs[i];
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double len = std::hypot(dx, dy);
    // For a positive length this also turns away zero-length segments before the division by len.
    if (len < 10.0 * length) {
      out.vertices.push_back(v);
      continue;
    }
    const double t = rng.uniform(0.2, 0.8);
    // A fraction of the segment, not a distance: with len = 5 and length = 0.01 it lies between
    // 0.0002 and 0.002.
    const double step = rng.uniform(0.1, 1.0) * length / len;
    out.vertices.push_back(v);
    const int pieces = 1 + rng.below(3);
    for (int k = 0; k < pieces; ++k) {
      const double u = t + step * k;
      out.vertices.push_back({s.a.x + u * dx, s.a.y + u * dy, rng.chance(0.5) ? rng.uniform(-1.0, 1.0) : 0.0});
    }
    // Ends the last piece and carries the straight remainder, so a split adds pieces + 1 vertices.
    out.vertices.push_back({s.a.x + (t + step * pieces) * dx, s.a.y + (t + step * pieces) * dy, 0.0});
  }
  return out;
}

Polyline wedgeOrSlot(SplitMix64& rng, double width) {
  const double w = rng.uniform(6.0, 10.0);
  const double h = rng.uniform(4.0, 7.0);
  const double gap = width * rng.uniform(0.3, 3.0);
  // Leaves at least 1 of the top edge on either side of the gap, provided gap is less than w - 2.
  const double x0 = rng.uniform(1.0, w - 1.0 - gap);
  Polyline p;
  p.closed = true;
  if (rng.chance(0.5)) {
    const double depth = rng.uniform(1.0, h - 1.0);
    // The top is run from right to left to stay counter-clockwise: down the slot at x0 + gap,
    // along its floor, and up again at x0.
    p.vertices = {{0, 0, 0},          {w, 0, 0},  {w, h, 0}, {x0 + gap, h, 0}, {x0 + gap, h - depth, 0},
                  {x0, h - depth, 0}, {x0, h, 0}, {0, h, 0}};
  } else {
    const double tall = rng.uniform(2.0, 5.0);
    // The wedge's tip angle is about gap / tall: 0.01 over 4 gives 0.0025 rad.
    p.vertices = {{0, 0, 0},  {w, 0, 0}, {w, h, 0}, {x0 + gap, h, 0}, {x0 + 0.5 * gap, h + tall, 0},
                  {x0, h, 0}, {0, h, 0}};
  }
  const double angle = rng.uniform(0.0, 2.0 * pi);
  const double dx = rng.uniform(-3.0, 3.0);
  const double dy = rng.uniform(-3.0, 3.0);
  return turned(p, angle, dx, dy);
}

Polyline sharpCornersWithArcs(SplitMix64& rng) {
  for (int attempt = 0; attempt < tries; ++attempt) {
    Polyline p = randomArcStar(rng, 0.6);
    for (std::size_t i = 0; i < p.vertices.size(); ++i) {
      // Even vertices start arcs and odd ones straight segments. With an odd vertex count the last
      // and first segments are both arcs.
      if (i % 2 != 0) {
        p.vertices[i].bulge = 0.0;
        continue;
      }
      const double size = rng.uniform(0.1, 0.6);
      p.vertices[i].bulge = rng.chance(0.5) ? size : -size;
    }
    // Tested again because the new bulges replace those randomArcStar had checked.
    if (isSimpleShape(p)) return p;
  }
  // A maximum bulge of 0 makes this fallback a freshly drawn polygon with straight sides only.
  return randomArcStar(rng, 0.0);
}

}  // namespace polyarc::scale
