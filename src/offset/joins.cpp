// Joins between consecutive raw offset segments, in both corner styles.
#include "offset/joins.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geometry/intersect.h"
#include "geometry/segment.h"
#include "geometry/settings.h"

namespace polyarc {

namespace {

// A folded sweep this close to zero (a pure angle) is rounding, not a turn.
constexpr double kFoldSweepSlack = 1e-8;

bool isStraight(const RawOffsetSegment& seg) { return isStraightSegment(seg.start, seg.end); }

void emit(Polyline& polyline, Point2 p, double bulge) {
  addOrReplaceVertex(polyline, makeVertex(p, bulge), pointTolerance());
}
void emit(Polyline& polyline, const BulgeVertex& v) { addOrReplaceVertex(polyline, v, pointTolerance()); }

// Of two candidate points, the one nearer to ref; on a tie the second.
bool firstIsNearer(Point2 first, Point2 second, Point2 ref) {
  return distanceSquared(first, ref) < distanceSquared(second, ref);
}

// The sweep along circle centre c from a to b, folded into (-pi, pi].
double foldedSweep(Point2 c, Point2 a, Point2 b) { return angleDifference(vectorAngle(c, a), vectorAngle(c, b)); }

// seg's arc with its start cut back (or extended) to p, its end kept.
MovedArc arcStartingAt(const RawOffsetSegment& seg, const ArcCircle& circle, Point2 p) {
  return moveArc(seg.start.bulge, foldedSweep(circle.center, p, position(seg.end)));
}

// The arc seg1, which starts at the polyline's last vertex, ending at p; an
// arc that no longer is one there (the last vertex is straight) does not
// fold.
MovedArc arcEndingAt(const RawOffsetSegment& seg1, const ArcCircle& circle1, Point2 p, const Polyline& polyline) {
  const BulgeVertex& last = polyline.vertices.back();
  if (isStraightSegment(last, seg1.end)) return MovedArc{last.bulge, false};
  Point2 c = circleOfArc(last, seg1.end).center;
  return moveArc(last.bulge, angleDifference(vectorAngle(c, position(last)), vectorAngle(circle1.center, p)));
}

// The point at parameter t along seg's line.
Point2 pointOnLine(const RawOffsetSegment& seg, double t) {
  return pointAtParameter(position(seg.start), position(seg.end), t);
}

// Whether ending the straight seg1, which starts at the polyline's last
// vertex, at p puts p before that start.
bool lineEndPassesStart(const RawOffsetSegment& seg1, Point2 p, const Polyline& polyline) {
  Point2 from = position(polyline.vertices.back());
  if (nearlyEqual(from, p, pointTolerance())) return false;
  Point2 dir = position(seg1.end) - position(seg1.start);
  Point2 step = p - from;
  return dir.x * step.x + dir.y * step.y < 0;
}

// Whether starting the straight seg2 at p puts p beyond its end.
bool lineStartPassesEnd(const RawOffsetSegment& seg2, Point2 p) {
  Point2 end = position(seg2.end);
  if (nearlyEqual(end, p, pointTolerance())) return false;
  Point2 dir = end - position(seg2.start);
  Point2 step = end - p;
  return dir.x * step.x + dir.y * step.y < 0;
}

// The bulge of the stretch between an arc's old end and its moved one, from
// the bulges before and after the move (tan of the difference of the quarter
// sweeps).
double movedStretchBulge(double oldBulge, double newBulge) {
  return std::tan(std::atan(newBulge) - std::atan(oldBulge));
}

// The sides of a kite along the extended segments: the bulges from the first
// segment's moved end to the tip and from the tip to the second one's moved
// start (0 where a segment is straight).
struct KiteSides {
  double first = 0.0;
  double second = 0.0;
};

// Records the kite of a sharp corner that met at tip across a gap.
void recordMiter(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, Point2 tip, KiteSides sides,
                 JoinOutput& out) {
  if (out.kites == nullptr) return;
  out.kites->push_back(
      MiterKite{seg1.sourceVertex, position(seg1.end), tip, position(seg2.start), sides.first, sides.second});
}

// Where the moved lines of two straight segments part or cross, as a
// parameter slack along each: the tolerance is a length, so along a segment
// it is tolerance / length.
double parameterSlack(const RawOffsetSegment& seg) {
  double length = std::sqrt(distanceSquared(position(seg.start), position(seg.end)));
  return length > 0 ? pointTolerance() / length : 0.0;
}

// Where two moved segments touch within the point tolerance at an end of
// one of them: seg2's start on seg1 (as it runs from the polyline's last
// vertex) or seg1's end on seg2. Where they meet at a shallow angle the
// crossing of their lines and circles is ill-conditioned (it can miss the
// ends by far more than the tolerance), while the distance of an end from
// the other segment is not.
enum class EndTouch { None, SecondStart, FirstEnd };

// Whether p lies within tol of the segment from s to e; circle is the
// segment's circle when it is an arc, so that most points far from it are
// told by their distance from the circle before the closest point.
bool nearSegment(const BulgeVertex& s, const BulgeVertex& e, const ArcCircle* circle, Point2 p, double tol) {
  if (circle != nullptr && !(std::abs(std::sqrt(distanceSquared(p, circle->center)) - circle->radius) <= tol)) {
    return false;
  }
  return distanceSquared(closestPointOnSegment(s, e, p), p) <= tol * tol;
}

// c1 and c2 are the circles of the segments that are arcs (nullptr for a
// line).
EndTouch touchAtEnds(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, const ArcCircle* c1,
                     const ArcCircle* c2, const Polyline& polyline) {
  if (seg1.arcCollapsed || seg2.arcCollapsed) return EndTouch::None;
  const double tol = pointTolerance();
  const BulgeVertex& last = polyline.vertices.back();
  const Point2 s2 = position(seg2.start);
  const Point2 e1 = position(seg1.end);
  if (!nearlyEqual(s2, last, tol) && nearSegment(last, makeVertex(e1, 0.0), c1, s2, tol)) return EndTouch::SecondStart;
  if (!nearlyEqual(e1, seg2.end, tol) && nearSegment(seg2.start, seg2.end, c2, e1, tol)) return EndTouch::FirstEnd;
  return EndTouch::None;
}

// Joins seg1 and seg2 where they touch at an end (see touchAtEnds), as at
// a crossing: the one that runs past the touching end is cut back there.
// c1 and c2 are the circles of the arcs among them. False when they do not
// touch.
bool meetAtTouch(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, const ArcCircle* c1, const ArcCircle* c2,
                 JoinOutput& out) {
  Polyline& polyline = out.polyline;
  switch (touchAtEnds(seg1, seg2, c1, c2, polyline)) {
    case EndTouch::None:
      return false;
    case EndTouch::SecondStart: {
      const Point2 s2 = position(seg2.start);
      if (c1 != nullptr) {
        const MovedArc moved = arcEndingAt(seg1, *c1, s2, polyline);
        if (moved.foldsBack) return false;
        polyline.vertices.back().bulge = moved.bulge;
      }
      emit(polyline, seg2.start);
      return true;
    }
    case EndTouch::FirstEnd: {
      const Point2 e1 = position(seg1.end);
      double bulge = 0.0;
      if (c2 != nullptr) {
        const MovedArc moved = arcStartingAt(seg2, *c2, e1);
        if (moved.foldsBack) return false;
        bulge = moved.bulge;
      }
      emit(polyline, e1, bulge);
      return true;
    }
  }
  return false;
}

// A sharp corner whose meeting point lies beyond the miter reach of its
// source vertex v is cut square: a straight cap perpendicular to the line
// from v to the meeting point (the corner's bisector where both sides are
// straight), at the reach from v. The cap's ends lie on the stretches by
// which the two sides were extended (or cut) towards the meeting point.
struct CapLine {
  Point2 vertex;
  Point2 direction;  // unit, from the vertex towards the meeting point
  double reach = 0.0;
};

// One side of a corner towards or from its meeting point: the stretch from a
// to b, straight (circle nullptr) or along circle sweeping sweep from a to b.
struct CornerSide {
  Point2 a;
  Point2 b;
  const ArcCircle* circle = nullptr;
  double sweep = 0.0;
};

// Where the cap line crosses the side's stretch. Along a stretch the distance
// from the vertex along the cap direction runs from at most |distance| (a
// moved end) to beyond the reach (the meeting point), so it crosses once.
std::optional<Point2> capOnSide(const CapLine& cap, const CornerSide& side) {
  const Point2 c = cap.vertex + cap.reach * cap.direction;
  const double tol = pointTolerance();
  if (side.circle == nullptr) {
    const Point2 ab = side.b - side.a;
    const double along = dot(ab, cap.direction);
    const double length = vectorLength(ab);
    if (!(along != 0.0) || !(length > 0.0)) return std::nullopt;
    const double t = dot(c - side.a, cap.direction) / along;
    const double slack = tol / length;
    if (!(t >= -slack && t <= 1.0 + slack)) return std::nullopt;
    return pointAtParameter(side.a, side.b, std::clamp(t, 0.0, 1.0));
  }
  const ArcCircle& circle = *side.circle;
  if (!(std::abs(side.sweep) * circle.radius > tol)) return std::nullopt;
  const Point2 w{-cap.direction.y, cap.direction.x};
  const LineCircleIntersect r = intersectLineCircle(c, c + w, circle.radius, circle.center);
  const double start = vectorAngle(circle.center, side.a);
  const double slack = tol / (circle.radius * std::abs(side.sweep));
  std::optional<Point2> best;
  double bestFraction = 0.0;
  for (int i = 0; i < r.count; ++i) {
    const Point2 q = pointAtParameter(c, c + w, i == 0 ? r.t0 : r.t1);
    // The turn from a to q in the stretch's direction, in [0, 2 pi); a turn
    // just short of a full one lies just before a.
    double turn = vectorAngle(circle.center, q) - start;
    if (side.sweep < 0) turn = -turn;
    turn -= std::floor(turn / kTwoPi) * kTwoPi;
    double fraction = turn / std::abs(side.sweep);
    if (kTwoPi - turn < slack * std::abs(side.sweep)) fraction = 0.0;
    if (!(fraction <= 1.0 + slack)) continue;
    if (!best || fraction < bestFraction) {
      best = q;
      bestFraction = fraction;
    }
  }
  return best;
}

// The circles of the two segments of a corner, nullptr where straight.
struct CornerCircles {
  const ArcCircle* first = nullptr;
  const ArcCircle* second = nullptr;
};

enum class CornerCap {
  Within,    // the meeting point lies within the reach: kept
  Cut,       // cut square at the reach
  Unplaced,  // beyond the reach, but the cap's ends do not fit on the sides
};

// Cuts the sharp corner that meets at tip across a gap square at the miter
// reach, when tip lies beyond it: seg1 ends and seg2 starts at the cap's ends,
// and the corner's kite is recorded as two kites over the capped corner that
// overlap along its middle (a convex pentagon split by a diagonal would leave
// the diagonal's neighbourhood inside neither). Nothing is emitted unless it
// is cut.
CornerCap capCorner(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, CornerCircles circles, Point2 tip,
                    JoinOutput& out) {
  const ArcCircle* c1 = circles.first;
  const ArcCircle* c2 = circles.second;
  if (!(out.miterReach > 0.0)) return CornerCap::Within;
  const Point2 v = seg1.sourceVertex;
  const double tipDistance = pointDistance(v, tip);
  if (!(tipDistance > out.miterReach)) return CornerCap::Within;
  Polyline& polyline = out.polyline;
  const CapLine cap{v, (1.0 / tipDistance) * (tip - v), out.miterReach};
  const Point2 e1 = position(seg1.end);
  const Point2 s2 = position(seg2.start);
  const double oldBulge1 = polyline.vertices.back().bulge;

  CornerSide side1{e1, tip, c1, 0.0};
  CornerSide side2{tip, s2, c2, 0.0};
  if (c1 != nullptr) {
    const MovedArc toTip = arcEndingAt(seg1, *c1, tip, polyline);
    side1.sweep = 4.0 * (std::atan(toTip.bulge) - std::atan(oldBulge1));
  }
  if (c2 != nullptr) side2.sweep = 4.0 * (std::atan(arcStartingAt(seg2, *c2, tip).bulge) - std::atan(seg2.start.bulge));
  const std::optional<Point2> first = capOnSide(cap, side1);
  const std::optional<Point2> second = capOnSide(cap, side2);
  if (!first || !second) return CornerCap::Unplaced;

  double bulge1 = oldBulge1;
  double bulge2 = 0.0;
  if (c1 != nullptr) {
    const MovedArc moved = arcEndingAt(seg1, *c1, *first, polyline);
    if (moved.foldsBack) return CornerCap::Unplaced;
    bulge1 = moved.bulge;
  } else if (lineEndPassesStart(seg1, *first, polyline)) {
    return CornerCap::Unplaced;
  }
  if (c2 != nullptr) {
    const MovedArc moved = arcStartingAt(seg2, *c2, *second);
    if (moved.foldsBack) return CornerCap::Unplaced;
    bulge2 = moved.bulge;
  } else if (lineStartPassesEnd(seg2, *second)) {
    return CornerCap::Unplaced;
  }
  if (out.kites != nullptr) {
    const double stretch1 = c1 != nullptr ? movedStretchBulge(oldBulge1, bulge1) : 0.0;
    const double stretch2 = c2 != nullptr ? movedStretchBulge(seg2.start.bulge, bulge2) : 0.0;
    out.kites->push_back(MiterKite{v, e1, *first, *second, stretch1, 0.0});
    out.kites->push_back(MiterKite{v, *first, *second, s2, 0.0, stretch2});
  }
  polyline.vertices.back().bulge = bulge1;
  emit(polyline, *first, 0.0);
  emit(polyline, *second, bulge2);
  return CornerCap::Cut;
}

// A sharp corner across a gap held to the miter reach: cut square there (see
// capCorner), or, where the cap's ends do not fit on the sides, bridged by an
// arc around the source vertex as with round corners, which stays within
// |distance| of it. False when the corner lies within the reach and is to be
// met as it is.
bool limitCorner(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, CornerCircles circles, Point2 tip,
                 bool negativeDistance, JoinOutput& out) {
  switch (capCorner(seg1, seg2, circles, tip, out)) {
    case CornerCap::Within:
      return false;
    case CornerCap::Cut:
      return true;
    case CornerCap::Unplaced:
      // As the round-corner bridge of each join: only between two lines is
      // seg2's start emitted straight.
      connectWithArc(seg1, seg2, negativeDistance, out.polyline, circles.first == nullptr && circles.second == nullptr);
      return true;
  }
  return false;
}

// Whether the second moved line runs back against the first: their
// directions point apart.
bool turnsStraightBack(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2) {
  const double dx1 = seg1.end.x - seg1.start.x;
  const double dy1 = seg1.end.y - seg1.start.y;
  const double dx2 = seg2.end.x - seg2.start.x;
  const double dy2 = seg2.end.y - seg2.start.y;
  return dx1 * dx2 + dy1 * dy2 < 0.0;
}

// Whether the moved lines of two straight segments are parallel within the
// point tolerance: along the longer of them their directions part by less
// than it. Lines of a path that turns exactly back are parallel, but once
// moved their rounded directions may cross far beyond both ends, on either
// side.
bool nearlyParallel(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2) {
  const double dx1 = seg1.end.x - seg1.start.x;
  const double dy1 = seg1.end.y - seg1.start.y;
  const double dx2 = seg2.end.x - seg2.start.x;
  const double dy2 = seg2.end.y - seg2.start.y;
  const double length1 = std::hypot(dx1, dy1);
  const double length2 = std::hypot(dx2, dy2);
  if (!(length1 > 0.0) || !(length2 > 0.0)) return false;
  const double sine = std::abs(dx1 * dy2 - dy1 * dx2) / (length1 * length2);
  return sine * std::max(length1, length2) < pointTolerance();
}

}  // namespace

JoinStyle pickJoinStyle(const CornerTurn& turn) {
  if (turn.crossing) return JoinStyle::Meet;
  if (turn.gap && turn.sharpPossible && !roundCorners()) return JoinStyle::Meet;
  return turn.gap ? JoinStyle::Arc : JoinStyle::Direct;
}

MovedArc moveArc(double oldBulge, double foldedSweep) {
  bool against = (foldedSweep > 0) != (oldBulge > 0);
  if (!against) return MovedArc{std::tan(foldedSweep * 0.25), false};
  if (std::abs(foldedSweep) >= kFoldSweepSlack) {
    double unfolded = foldedSweep + (oldBulge > 0 ? kTwoPi : -kTwoPi);
    double previous = 4.0 * std::atan(oldBulge);
    if (std::abs(unfolded - previous) < std::abs(foldedSweep - previous)) {
      return MovedArc{std::tan(unfolded * 0.25), false};
    }
    return MovedArc{oldBulge, true};
  }
  return MovedArc{oldBulge, false};
}

double movedArcBulge(double oldBulge, double foldedSweep, bool keepOld) {
  if (!keepOld) return std::tan(foldedSweep * 0.25);
  return moveArc(oldBulge, foldedSweep).bulge;
}

namespace {

// The counter-clockwise sweep about c from p to q, in [0, 2 pi]: the one
// angle every bulge of a connecting arc is worked out from.
double sweepAbout(Point2 c, Point2 p, Point2 q) {
  double d = vectorAngle(c, q) - vectorAngle(c, p);
  if (d < 0 || d > kTwoPi) d = d - std::floor(d / kTwoPi) * kTwoPi;
  return d;
}

// connectingArcBulge from the sweep.
double shorterArcBulge(double sweep, bool negativeDistance) {
  double d = sweep;
  if (d > kPi) d = d - kTwoPi;
  double b = std::tan(std::abs(d) * 0.25);
  return negativeDistance ? b : -b;
}

// Whether sweepingArcBulge takes the long way round, not connectingArcBulge's
// shorter one, from the sweep.
bool sweepsPastShorterArc(double d, bool negativeDistance) {
  if (!(d > 0 && d < kTwoPi)) return false;
  return negativeDistance ? d > kPi : d < kPi;
}

// sweepingArcBulge from the sweep.
double longerArcBulge(double d, bool negativeDistance) {
  // Points at one angle (d 0 or 2 pi) need no arc.
  if (d > 0 && d < kTwoPi) {
    if (negativeDistance && d > kPi) return std::tan(d * 0.25);
    if (!negativeDistance && d < kPi) return -std::tan((kTwoPi - d) * 0.25);
  }
  return shorterArcBulge(d, negativeDistance);
}

}  // namespace

double connectingArcBulge(Point2 c, Point2 p, Point2 q, bool negativeDistance) {
  return shorterArcBulge(sweepAbout(c, p, q), negativeDistance);
}

double sweepingArcBulge(Point2 c, Point2 p, Point2 q, bool negativeDistance) {
  return longerArcBulge(sweepAbout(c, p, q), negativeDistance);
}

bool sourcesCrossBesideTheirVertex(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2) {
  Point2 v = seg1.sourceVertex;
  SegmentIntersection r =
      intersectSegments(seg1.sourceStart, makeVertex(v, 0.0), seg2.sourceStart, makeVertex(seg2.sourceVertex, 0.0));
  const double pointTol = pointTolerance();
  switch (r.kind) {
    case SegmentIntersectKind::OnePoint:
      return !nearlyEqual(r.point1, v, pointTol);
    case SegmentIntersectKind::TwoPoints:
      return !nearlyEqual(r.point1, v, pointTol) || !nearlyEqual(r.point2, v, pointTol);
    default:
      return false;
  }
}

void connectWithArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance,
                    Polyline& polyline, bool seg2StartStraight) {
  Point2 p = position(seg1.end);
  Point2 q = position(seg2.start);
  // Where the two source segments cross just before their shared vertex, the
  // corner's sides are swapped: the gap really lies the long way round in the
  // direction the distance sign fixes. Elsewhere a sweep past a half turn
  // marks an overlap, whose bridge slicing drops; the shorter way keeps it
  // near the vertex instead of putting an arc on the other side. The two
  // ways differ only where the shorter one turns against the distance sign
  // (most corners: it does not), and only then does the crossing matter.
  // The sweep is worked out once for the test and the bulge.
  const double sweep = sweepAbout(seg1.sourceVertex, p, q);
  const bool twoWays = sweepsPastShorterArc(sweep, negativeDistance);
  double bulge = twoWays && sourcesCrossBesideTheirVertex(seg1, seg2) ? longerArcBulge(sweep, negativeDistance)
                                                                      : shorterArcBulge(sweep, negativeDistance);
  emit(polyline, p, bulge);
  emit(polyline, q, seg2StartStraight ? 0.0 : seg2.start.bulge);
}

void joinLineLine(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out) {
  if (seg1.arcCollapsed || seg2.arcCollapsed) {
    connectWithArc(seg1, seg2, negativeDistance, out.polyline, true);
    return;
  }
  LineLineIntersect r =
      intersectLineLine(position(seg1.start), position(seg1.end), position(seg2.start), position(seg2.end));
  if (r.kind == LineLineKind::CollinearOverlap) {
    emit(out.polyline, position(seg1.end), 0.0);
    return;
  }
  const bool parallel =
      r.kind == LineLineKind::NoPoints || (r.kind == LineLineKind::CrossingOutside && nearlyParallel(seg1, seg2));
  if (parallel && turnsStraightBack(seg1, seg2)) {
    // The path turns straight back: the moved sides run parallel on either
    // side of the vertex and never meet, so the gap round the vertex's far
    // side takes a half circle, with sharp corners too (as a corner whose
    // sides cannot meet does).
    connectWithArc(seg1, seg2, negativeDistance, out.polyline, true);
    return;
  }
  CornerTurn turn;
  if (r.kind == LineLineKind::CrossingWithin || r.kind == LineLineKind::CrossingOutside) {
    // Classified here with slacks that are lengths along each segment.
    const double s1 = parameterSlack(seg1);
    const double s2 = parameterSlack(seg2);
    bool within1 = r.t0 >= -s1 && r.t0 <= 1 + s1;
    bool within2 = r.t1 >= -s2 && r.t1 <= 1 + s2;
    turn.crossing = within1 && within2;
    // A gap beyond seg1's end.
    turn.gap = !turn.crossing && r.t0 > 1 + s1 && (r.t1 < -s2 || r.t1 > 1 + s2);
    turn.sharpPossible = turn.gap;
  }
  switch (pickJoinStyle(turn)) {
    case JoinStyle::Meet:
      if (!turn.crossing && limitCorner(seg1, seg2, CornerCircles{}, r.point, negativeDistance, out)) return;
      if (!turn.crossing) recordMiter(seg1, seg2, r.point, KiteSides{}, out);
      emit(out.polyline, r.point, 0.0);
      return;
    case JoinStyle::Arc:
      connectWithArc(seg1, seg2, negativeDistance, out.polyline, true);
      return;
    case JoinStyle::Direct:
      emit(out.polyline, position(seg1.end), 0.0);
      emit(out.polyline, seg2.start);
      return;
  }
}

void joinLineArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out) {
  Polyline& polyline = out.polyline;
  ArcCircle c2 = circleOfArc(seg2.start, seg2.end);
  LineCircleIntersect r = intersectLineCircle(position(seg1.start), position(seg1.end), c2.radius, c2.center);
  if (r.count == 0) {
    if (meetAtTouch(seg1, seg2, nullptr, &c2, out)) return;
    connectWithArc(seg1, seg2, negativeDistance, polyline, false);
    return;
  }
  double t = r.t0;
  Point2 p = pointOnLine(seg1, r.t0);
  if (r.count == 2) {
    Point2 p1 = pointOnLine(seg1, r.t1);
    if (!firstIsNearer(p, p1, seg1.sourceVertex)) {
      p = p1;
      t = r.t1;
    }
  }
  bool onArc = pointIsWithinArcSweep(c2, seg2.start, seg2.end, p);
  CornerTurn turn;
  turn.crossing = 0 <= t && t <= 1 && onArc;
  if (!turn.crossing && meetAtTouch(seg1, seg2, nullptr, &c2, out)) return;
  // A collapsed arc is no side of a corner to extend, and a sharp corner that
  // would fold a segment back along itself leaves no crossing for slicing to
  // cut at: both are joined as with round corners.
  // Whether a sharp corner is possible matters only with sharp corners.
  turn.sharpPossible = !roundCorners() && !seg1.arcCollapsed && !lineEndPassesStart(seg1, p, polyline) &&
                       !arcStartingAt(seg2, c2, p).foldsBack;
  // Sharp corners extend whatever does not cross; round ones bridge only a
  // point beyond seg1's end and off the arc.
  turn.gap = (t > 1 && !onArc) || seg1.arcCollapsed || (turn.sharpPossible && !roundCorners());
  switch (pickJoinStyle(turn)) {
    case JoinStyle::Meet: {
      if (!turn.crossing && limitCorner(seg1, seg2, CornerCircles{nullptr, &c2}, p, negativeDistance, out)) return;
      const double bulge2 = arcStartingAt(seg2, c2, p).bulge;
      if (!turn.crossing) recordMiter(seg1, seg2, p, KiteSides{0.0, movedStretchBulge(seg2.start.bulge, bulge2)}, out);
      emit(polyline, p, bulge2);
      return;
    }
    case JoinStyle::Arc:
      connectWithArc(seg1, seg2, negativeDistance, polyline, false);
      return;
    case JoinStyle::Direct:
      emit(polyline, position(seg1.end), 0.0);
      emit(polyline, seg2.start);
      return;
  }
}

void joinArcLine(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out) {
  Polyline& polyline = out.polyline;
  ArcCircle c1 = circleOfArc(seg1.start, seg1.end);
  LineCircleIntersect r = intersectLineCircle(position(seg2.start), position(seg2.end), c1.radius, c1.center);
  if (r.count == 0) {
    if (meetAtTouch(seg1, seg2, &c1, nullptr, out)) return;
    connectWithArc(seg1, seg2, negativeDistance, polyline, false);
    return;
  }
  double t = r.t0;
  Point2 p = pointOnLine(seg2, r.t0);
  if (r.count == 2) {
    Point2 ref = seg2.arcCollapsed ? position(seg2.start) : seg1.sourceVertex;
    Point2 p1 = pointOnLine(seg2, r.t1);
    if (!firstIsNearer(p, p1, ref)) {
      p = p1;
      t = r.t1;
    }
  }
  CornerTurn turn;
  turn.crossing = 0 <= t && t <= 1 && pointIsWithinArcSweep(c1, seg1.start, seg1.end, p);
  if (!turn.crossing && meetAtTouch(seg1, seg2, &c1, nullptr, out)) return;
  turn.sharpPossible = !roundCorners() && !seg2.arcCollapsed && !arcEndingAt(seg1, c1, p, polyline).foldsBack &&
                       !lineStartPassesEnd(seg2, p);
  turn.gap = true;  // whatever does not cross is bridged
  switch (pickJoinStyle(turn)) {
    case JoinStyle::Meet: {
      if (!turn.crossing && limitCorner(seg1, seg2, CornerCircles{&c1, nullptr}, p, negativeDistance, out)) return;
      const double bulge1 = arcEndingAt(seg1, c1, p, polyline).bulge;
      const double oldBulge1 = polyline.vertices.back().bulge;
      if (!turn.crossing) recordMiter(seg1, seg2, p, KiteSides{movedStretchBulge(oldBulge1, bulge1), 0.0}, out);
      polyline.vertices.back().bulge = bulge1;
      emit(polyline, p, 0.0);
      return;
    }
    case JoinStyle::Arc:
    case JoinStyle::Direct:
      connectWithArc(seg1, seg2, negativeDistance, polyline, false);
      return;
  }
}

void joinArcArc(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out) {
  Polyline& polyline = out.polyline;
  ArcCircle c1 = circleOfArc(seg1.start, seg1.end);
  ArcCircle c2 = circleOfArc(seg2.start, seg2.end);
  CircleCircleIntersect r = intersectCircleCircle(c1.center, c1.radius, c2.center, c2.radius);
  Point2 p;
  switch (r.kind) {
    case CircleCircleKind::NoPoints:
      if (meetAtTouch(seg1, seg2, &c1, &c2, out)) return;
      connectWithArc(seg1, seg2, negativeDistance, polyline, false);
      return;
    case CircleCircleKind::SameCircle: {
      // One circle within the tolerance, but the moved ends apart (their
      // source arcs' centres differ by a hair, which turns the normals at the
      // shared vertex): seg1 runs on along the circle to seg2's start, its
      // bulge following, instead of keeping a half turn's bulge over a chord
      // whose end has moved (whose arc then strays off the circle).
      const MovedArc moved = arcEndingAt(seg1, c1, position(seg2.start), polyline);
      if (!moved.foldsBack) polyline.vertices.back().bulge = moved.bulge;
      emit(polyline, seg2.start);
      return;
    }
    case CircleCircleKind::OnePoint:
      p = r.point1;
      break;
    case CircleCircleKind::TwoPoints:
      p = firstIsNearer(r.point1, r.point2, seg1.sourceVertex) ? r.point1 : r.point2;
      break;
  }
  CornerTurn turn;
  turn.crossing =
      pointIsWithinArcSweep(c1, seg1.start, seg1.end, p) && pointIsWithinArcSweep(c2, seg2.start, seg2.end, p);
  if (!turn.crossing && meetAtTouch(seg1, seg2, &c1, &c2, out)) return;
  turn.sharpPossible =
      !roundCorners() && !arcEndingAt(seg1, c1, p, polyline).foldsBack && !arcStartingAt(seg2, c2, p).foldsBack;
  turn.gap = true;  // whatever does not cross is bridged
  switch (pickJoinStyle(turn)) {
    case JoinStyle::Meet: {
      if (!turn.crossing && limitCorner(seg1, seg2, CornerCircles{&c1, &c2}, p, negativeDistance, out)) return;
      const double bulge1 = arcEndingAt(seg1, c1, p, polyline).bulge;
      const double oldBulge1 = polyline.vertices.back().bulge;
      const double bulge2 = arcStartingAt(seg2, c2, p).bulge;
      if (!turn.crossing) {
        const KiteSides sides{movedStretchBulge(oldBulge1, bulge1), movedStretchBulge(seg2.start.bulge, bulge2)};
        recordMiter(seg1, seg2, p, sides, out);
      }
      polyline.vertices.back().bulge = bulge1;
      emit(polyline, p, bulge2);
      return;
    }
    case JoinStyle::Arc:
    case JoinStyle::Direct:
      connectWithArc(seg1, seg2, negativeDistance, polyline, false);
      return;
  }
}

void joinSegments(const RawOffsetSegment& seg1, const RawOffsetSegment& seg2, bool negativeDistance, JoinOutput& out) {
  if (!seg1.arcCollapsed && !seg2.arcCollapsed && nearlyEqual(seg1.end, seg2.start, pointTolerance())) {
    // The moved segments already meet (a smooth corner): any crossing of
    // their lines or circles lies within the tolerance, and for nearly
    // tangent circles it is ill-conditioned, so the ends are joined as they
    // are.
    emit(out.polyline, position(seg1.end), 0.0);
    emit(out.polyline, seg2.start);
    return;
  }
  bool straight1 = isStraight(seg1);
  bool straight2 = isStraight(seg2);
  if (straight1 && straight2) {
    joinLineLine(seg1, seg2, negativeDistance, out);
  } else if (straight1) {
    joinLineArc(seg1, seg2, negativeDistance, out);
  } else if (straight2) {
    joinArcLine(seg1, seg2, negativeDistance, out);
  } else {
    joinArcArc(seg1, seg2, negativeDistance, out);
  }
}

}  // namespace polyarc
