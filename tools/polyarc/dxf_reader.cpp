// ASCII DXF reader: the header's units and code page, the layer table, the
// blocks, and the entities of the ENTITIES section (with the blocks their
// INSERTs place) turned into polylines in world coordinates.
#include "dxf_reader.h"

#include "code_pages.h"
#include "curve_fitting.h"
#include "dxf_groups.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace polyarc {

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

// Where block and object coordinates land in the world's XY plane.
using Affine = AffineMap;

// `second` after `first`.
Affine compose(const Affine& second, const Affine& first) {
  // A map sends (x, y) to (a x + b y + tx, c x + d y + ty). The linear parts multiply as matrices,
  // and the shift of `first` passes through the linear part of `second`: a scale by 2 after a
  // shift of (3, 0) shifts by (6, 0). The order of the arguments therefore matters.
  Affine r;
  r.a = second.a * first.a + second.b * first.c;
  r.b = second.a * first.b + second.b * first.d;
  r.c = second.c * first.a + second.d * first.c;
  r.d = second.c * first.b + second.d * first.d;
  r.tx = second.a * first.tx + second.b * first.ty + second.tx;
  r.ty = second.c * first.tx + second.d * first.ty + second.ty;
  return r;
}

Affine translation(double x, double y) { return Affine{1.0, 0.0, 0.0, 1.0, x, y}; }

// The object coordinate system of an entity, as far as the reader supports
// it: the normal must be +Z or -Z; for -Z the arbitrary axis rule gives the
// OCS x axis as world -x and the y axis as world y.
struct Extrusion {
  double x = 0.0, y = 0.0, z = 1.0;

  // A normal that leans by less than 1/64 of its length in x and in y counts as upright, and its
  // small tilt is then ignored. A zero normal fails the first test, which also keeps the divisions
  // from dividing by zero.
  bool planar() const {
    const double length = std::sqrt(x * x + y * y + z * z);
    return length > 0.0 && std::abs(x) / length < 1.0 / 64.0 && std::abs(y) / length < 1.0 / 64.0;
  }
  // Looks at the sign of z alone, so it means something only after planar() has passed. With the
  // normal down, the object point (5, 2) lands at (-5, 2).
  Affine toWorld() const { return z < 0.0 ? Affine{-1.0, 0.0, 0.0, 1.0, 0.0, 0.0} : Affine{}; }
};

// An arc from `startAngle` through the signed `sweep` (radians) as an open
// polyline; a full turn is two half circles.
Polyline arcPolyline(double cx, double cy, double radius, double startAngle, double sweep) {
  Polyline p;
  const auto at = [&](double angle, double bulge) {
    return BulgeVertex{cx + radius * std::cos(angle), cy + radius * std::sin(angle), bulge};
  };
  // A bulge is the tangent of a quarter of the sweep, positive for counter-clockwise: a quarter
  // turn gives tan(22.5 degrees) = 0.414 and a half circle gives 1. A full turn would need tan(90
  // degrees), which has no finite value, hence the two halves. Their third vertex repeats the
  // first, and callers that want a closed circle pop it.
  if (std::abs(sweep) >= 2.0 * std::numbers::pi - 1e-9) {
    const double turn = sweep > 0.0 ? 1.0 : -1.0;
    p.vertices = {at(startAngle, turn), at(startAngle + turn * std::numbers::pi, turn), at(startAngle, 0.0)};
  } else {
    // The last vertex has bulge 0 because no segment leaves it while the polyline is open.
    p.vertices = {at(startAngle, std::tan(sweep / 4.0)), at(startAngle + sweep, 0.0)};
  }
  return p;
}

// The name keeps the raw bytes of the file, as does the name an INSERT gives, so the two compare
// without decoding. The entities still point into the groups of the file and are read afresh each
// time the block is placed.
struct Block {
  std::string name;
  std::string key;  // the name in upper case: block names ignore case
  double baseX = 0.0, baseY = 0.0;
  bool external = false;
  std::vector<DxfEntity> entities;
};

// Where the entities being read sit: the transform into the world, and for
// those inside a block the layer that stands in for layer "0" and the INSERTs
// that placed them.
struct Context {
  Affine toWorld;
  std::string layerForZero;
  // Suffix for the origin notes, such as " in block A (INSERT 2F)", with the innermost INSERT
  // first; empty outside blocks.
  std::string via;
  std::vector<std::string> blocks;  // being expanded, innermost last
};

// Changes ASCII letters alone, so the keys do not depend on the locale and the bytes of other
// characters stay as they are.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The state of one parse. readHeader sets the code page and readBlocks fills the block list;
// readEntities then dispatches on the kind of each entity and calls itself through readInsert for
// blocks. What is accepted ends up in `shapes` by way of add and addWorld, and what is not is
// counted by skip. The source name and the options are held by reference and must outlive the
// reader.
struct Reader {
  Reader(const std::string& sourceName, const DxfReadOptions& readOptions) : source(sourceName), options(readOptions) {}

  const std::string& source;
  const DxfReadOptions& options;
  const CodePage* page = nullptr;
  // Contexts and findBlock rely on this list staying as it is once readEntities has started, since
  // readInsert holds a pointer into it while it recurses.
  std::vector<Block> blocks;  // sorted by key
  DxfReadResult result;
  std::vector<Shape> shapes;
  // Numbers the accepted shapes in reading order, so that the drawing order can be restored after
  // closed and open shapes have been handled apart.
  std::size_t order = 0;
  std::set<std::string> layersKnown;

  // An entity that cannot be used does not fail the file: it is counted under its kind and reason.
  // Inside a block the count grows once for each placement.
  void skip(const std::string& kind) { ++result.skipped[kind]; }

  double number(const DxfGroup& g) const { return dxfNumber(g, source); }
  int integer(const DxfGroup& g) const { return dxfInteger(g, source); }

  // Besides resolving the name, this records each new layer in layersSeen in order of first use.
  // It runs before add applies the layer filter, so layers that the filter refuses are recorded
  // too. An entity without group 8 is on layer "0".
  std::string layerOf(const DxfEntity& entity, const Context& context) {
    const std::string_view raw = entity.value(8);
    std::string layer = raw.empty() ? std::string("0") : decodeDxfString(raw, page);
    if (layer == "0" && !context.layerForZero.empty()) layer = context.layerForZero;
    if (layersKnown.insert(layer).second) result.layersSeen.push_back(layer);
    return layer;
  }

  std::string originOf(const DxfEntity& entity, const Context& context) const {
    const std::string handle = entity.handle();
    return std::string(entity.kind) + (handle.empty() ? " at line " + std::to_string(entity.line) : " " + handle) +
           context.via;
  }

  static void readExtrusion(const DxfGroup& g, Extrusion& e, double value) {
    if (g.code == 210) e.x = value;
    if (g.code == 220) e.y = value;
    if (g.code == 230) e.z = value;
  }

  // Adds a polyline given in the entity's own coordinates; `local` maps those
  // into the block (or world) coordinates of the context.
  void add(Polyline polyline, const Affine& local, const DxfEntity& entity, const std::string& layer,
           const Context& context) {
    // The filter comes first, so an entity on a refused layer is not counted as skipped.
    if (!options.layers.accepts(layer)) return;
    if (polyline.vertices.empty()) return skip(std::string(entity.kind) + " (fewer than 2 vertices)");
    for (const BulgeVertex& v : polyline.vertices) {
      // dxfNumber has already refused non-finite input, but sums such as centre plus radius can
      // still overflow. addWorld repeats the test because the map into the world can overflow as
      // well.
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge)) {
        return skip(std::string(entity.kind) + " (non-finite coordinates)");
      }
    }
    // A mirror turns arcs the other way; a non-uniform scale makes them
    // ellipse arcs, which are fitted with arcs.
    addWorld(mapPolyline(polyline, compose(context.toWorld, local), options.fitTolerance), entity, layer, context);
  }

  // Adds a polyline already in world coordinates.
  void addWorld(Polyline polyline, const DxfEntity& entity, const std::string& layer, const Context& context) {
    // Repeated from add because fitted curves come here directly.
    if (!options.layers.accepts(layer)) return;
    for (const BulgeVertex& v : polyline.vertices) {
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge)) {
        return skip(std::string(entity.kind) + " (non-finite coordinates)");
      }
    }
    auto& vs = polyline.vertices;
    // Two vertices are left alone even when they coincide, since dropping one would leave no
    // segment. Otherwise a closed square written as five vertices, the fifth within the gap of the
    // first, is kept as four.
    if (polyline.closed && vs.size() > 2 && std::abs(vs.back().x - vs.front().x) <= options.gap &&
        std::abs(vs.back().y - vs.front().y) <= options.gap) {
      vs.pop_back();  // the closing segment already returns to vertex 0
    }
    if (vs.size() < 2) return skip(std::string(entity.kind) + " (fewer than 2 vertices)");
    Shape shape;
    shape.entry.polyline = std::move(polyline);
    shape.entry.layer = layer;
    shape.entry.origin = originOf(entity, context);
    shape.order = order++;
    shapes.push_back(std::move(shape));
  }

  // Group 10 starts a vertex and groups 20 and 42 complete the latest one, so the order of the
  // groups carries meaning; a 20 or 42 before the first 10 is ignored. A vertex without group 42
  // keeps bulge 0 and starts a straight segment.
  void readLwPolyline(const DxfEntity& entity, const Context& context) {
    Polyline polyline;
    Extrusion extrusion;
    for (const DxfGroup* g = entity.begin; g != entity.end; ++g) {
      switch (g->code) {
        case 70:
          polyline.closed = (integer(*g) & 1) != 0;
          break;
        case 10:
          polyline.vertices.push_back(BulgeVertex{number(*g), 0.0, 0.0});
          break;
        case 20:
          if (!polyline.vertices.empty()) polyline.vertices.back().y = number(*g);
          break;
        case 42:
          if (!polyline.vertices.empty()) polyline.vertices.back().bulge = number(*g);
          break;
        case 210:
        case 220:
        case 230:
          readExtrusion(*g, extrusion, number(*g));
          break;
        default:
          break;
      }
    }
    if (!extrusion.planar()) return skip("LWPOLYLINE (tilted out of the XY plane)");
    add(std::move(polyline), extrusion.toWorld(), entity, layerOf(entity, context), context);
  }

  // A POLYLINE header followed by VERTEX entities up to SEQEND; returns the
  // index of the last entity consumed.
  std::size_t readPolyline(const std::vector<DxfEntity>& entities, std::size_t index, const Context& context) {
    const DxfEntity& header = entities[index];
    Extrusion extrusion;
    int flags = 0;
    for (const DxfGroup* g = header.begin; g != header.end; ++g) {
      if (g->code == 70) flags = integer(*g);
      if (g->code >= 210 && g->code <= 230) readExtrusion(*g, extrusion, number(*g));
    }
    Polyline polyline;
    polyline.closed = (flags & 1) != 0;
    // Kept in step with the vertices for the flatness test of 3-D polylines below.
    std::vector<double> heights;
    std::size_t i = index + 1;
    for (; i < entities.size() && entities[i].kind == "VERTEX"; ++i) {
      BulgeVertex vertex;
      double z = 0.0;
      int vertexFlags = 0;
      for (const DxfGroup* g = entities[i].begin; g != entities[i].end; ++g) {
        if (g->code == 10) vertex.x = number(*g);
        if (g->code == 20) vertex.y = number(*g);
        if (g->code == 30) z = number(*g);
        if (g->code == 42) vertex.bulge = number(*g);
        if (g->code == 70) vertexFlags = integer(*g);
      }
      // Spline frame control points are not on the drawn curve.
      if ((vertexFlags & 16) != 0) continue;
      polyline.vertices.push_back(vertex);
      heights.push_back(z);
    }
    // SEQEND belongs to the polyline and is consumed with it; any other entity must be left for
    // the caller, whose loop adds one to the returned index. With the header at 4 and vertices at
    // 5 to 7, a SEQEND at 8 returns 8, but a LINE at 8 returns 7.
    if (i >= entities.size() || entities[i].kind != "SEQEND") --i;
    // Vertices of meshes have been consumed above all the same, so they are not met again as stray
    // ones.
    if ((flags & (16 | 64)) != 0) {
      skip("POLYLINE (mesh)");
    } else if ((flags & 8) != 0) {
      // A 3-D polyline in world coordinates is a plane curve when every
      // vertex has the same height.
      bool flat = true;
      // The allowance grows with the height, since rounding does too: at height 1000 a difference
      // of about 1e-6 still counts as flat. With no vertices the loop does not run, so heights[0]
      // is not touched.
      for (const double z : heights) flat = flat && std::abs(z - heights[0]) <= 1e-9 * (1.0 + std::abs(heights[0]));
      if (!flat) {
        skip("POLYLINE (3-D, not flat)");
        return i;
      }
      // A 3-D polyline has straight segments only. Its coordinates are not in an object system, so
      // the map is the identity and the extrusion is not consulted.
      for (BulgeVertex& v : polyline.vertices) v.bulge = 0.0;
      add(std::move(polyline), Affine{}, header, layerOf(header, context), context);
    } else if (!extrusion.planar()) {
      skip("POLYLINE (tilted out of the XY plane)");
    } else {
      add(std::move(polyline), extrusion.toWorld(), header, layerOf(header, context), context);
    }
    return i;
  }

  void readLine(const DxfEntity& entity, const Context& context) {
    // LINE coordinates are world (or block) coordinates: its extrusion only
    // sets the direction of its thickness, so it never mirrors the line.
    Polyline polyline;
    // Both ends exist before the groups are read, so the groups may come in any order and a
    // missing coordinate is 0.
    polyline.vertices.resize(2);
    double z0 = 0.0, z1 = 0.0;
    for (const DxfGroup* g = entity.begin; g != entity.end; ++g) {
      switch (g->code) {
        case 10:
          polyline.vertices[0].x = number(*g);
          break;
        case 20:
          polyline.vertices[0].y = number(*g);
          break;
        case 30:
          z0 = number(*g);
          break;
        case 11:
          polyline.vertices[1].x = number(*g);
          break;
        case 21:
          polyline.vertices[1].y = number(*g);
          break;
        case 31:
          z1 = number(*g);
          break;
        default:
          break;
      }
    }
    const BulgeVertex &p = polyline.vertices[0], &q = polyline.vertices[1];
    // One plus the largest coordinate makes the two tolerances relative for large drawings without
    // letting them vanish near the origin. With coordinates around 1000, ends closer than about
    // 1e-9 count as the same point.
    const double size = 1.0 + std::max({std::abs(p.x), std::abs(p.y), std::abs(q.x), std::abs(q.y)});
    if (std::abs(z1 - z0) > 1e-9 * (size + std::abs(z0))) return skip("LINE (tilted out of the XY plane)");
    if (std::hypot(q.x - p.x, q.y - p.y) <= 1e-12 * size) return skip("LINE (no length)");
    add(std::move(polyline), Affine{}, entity, layerOf(entity, context), context);
  }

  // Shared by CIRCLE and ARC; the defaults describe a full turn.
  struct Circle {
    double cx = 0.0, cy = 0.0, radius = 0.0, startDegrees = 0.0, endDegrees = 360.0;
    Extrusion extrusion;
  };

  Circle readCircle(const DxfEntity& entity) const {
    Circle c;
    for (const DxfGroup* g = entity.begin; g != entity.end; ++g) {
      switch (g->code) {
        case 10:
          c.cx = number(*g);
          break;
        case 20:
          c.cy = number(*g);
          break;
        case 40:
          c.radius = number(*g);
          break;
        case 50:
          c.startDegrees = number(*g);
          break;
        case 51:
          c.endDegrees = number(*g);
          break;
        case 210:
        case 220:
        case 230:
          readExtrusion(*g, c.extrusion, number(*g));
          break;
        default:
          break;
      }
    }
    return c;
  }

  void readCircleEntity(const DxfEntity& entity, const Context& context) {
    const Circle c = readCircle(entity);
    if (!c.extrusion.planar()) return skip("CIRCLE (tilted out of the XY plane)");
    // Written as a negation so that negative radii are refused together with zero.
    if (!(c.radius > 0.0)) return skip("CIRCLE (zero radius)");
    Polyline polyline = arcPolyline(c.cx, c.cy, c.radius, 0.0, 2.0 * std::numbers::pi);
    // The third vertex only repeats the first. Without it, and closed, the second half circle
    // returns to vertex 0 by the closing segment: radius 5 about the origin becomes (5, 0) and
    // (-5, 0), both with bulge 1.
    polyline.vertices.pop_back();
    polyline.closed = true;
    add(std::move(polyline), c.extrusion.toWorld(), entity, layerOf(entity, context), context);
  }

  void readArc(const DxfEntity& entity, const Context& context) {
    const Circle c = readCircle(entity);
    if (!c.extrusion.planar()) return skip("ARC (tilted out of the XY plane)");
    if (!(c.radius > 0.0)) return skip("ARC (zero radius)");
    // The arc runs counter-clockwise (in its own coordinates) from the start
    // angle to the end angle.
    double sweep = std::fmod(c.endDegrees - c.startDegrees, 360.0);
    // fmod keeps the sign of the difference, so an arc from 350 to 10 degrees first gives -340 and
    // then 20. Equal angles give 0 and so a full circle.
    if (sweep <= 0.0) sweep += 360.0;
    // Snapping to exactly 360 lets the equality test below recognise a full turn despite rounding.
    if (360.0 - sweep < 1e-9) sweep = 360.0;
    Polyline polyline = arcPolyline(c.cx, c.cy, c.radius, c.startDegrees * kDegrees, sweep * kDegrees);
    if (sweep == 360.0) {
      polyline.vertices.pop_back();
      polyline.closed = true;
    }
    add(std::move(polyline), c.extrusion.toWorld(), entity, layerOf(entity, context), context);
  }

  // Adds a curve given in the coordinates of its context (world or block),
  // fitted with arcs in world coordinates so that the tolerance holds there.
  void addFitted(Polyline fitted, bool closed, const DxfEntity& entity, const Context& context) {
    fitted.closed = closed;  // the repeated end vertex goes in addWorld
    addWorld(std::move(fitted), entity, layerOf(entity, context), context);
  }

  void readEllipse(const DxfEntity& entity, const Context& context) {
    Point2 centre, major;
    double ratio = 1.0, start = 0.0, end = 2.0 * std::numbers::pi;
    Extrusion extrusion;
    for (const DxfGroup* g = entity.begin; g != entity.end; ++g) {
      switch (g->code) {
        case 10:
          centre.x = number(*g);
          break;
        case 20:
          centre.y = number(*g);
          break;
        case 11:
          major.x = number(*g);
          break;
        case 21:
          major.y = number(*g);
          break;
        case 40:
          ratio = number(*g);
          break;
        case 41:
          start = number(*g);
          break;
        case 42:
          end = number(*g);
          break;
        case 210:
        case 220:
        case 230:
          readExtrusion(*g, extrusion, number(*g));
          break;
        default:
          break;
      }
    }
    if (!extrusion.planar()) return skip("ELLIPSE (tilted out of the XY plane)");
    if (!(std::hypot(major.x, major.y) > 0.0) || !(ratio > 0.0)) return skip("ELLIPSE (no size)");
    // The centre and axis are world coordinates; the parameter runs counter-
    // clockwise about the extrusion, so from below (normal -Z) clockwise.
    const double side = extrusion.z < 0.0 ? -1.0 : 1.0;
    // The second axis is the major axis turned by 90 degrees and scaled by the ratio: major (4, 0)
    // with ratio 0.5 gives (0, 2). For a normal of -Z it is (0, -2), which reverses the direction
    // of travel. The extrusion's own map must not be applied on top, as the centre and the major
    // axis are not in object coordinates.
    EllipseArc e{centre, major, Point2{-side * ratio * major.y, side * ratio * major.x}, start, end};
    // Brings the end after the start: from 5 to 1 the difference is -4, which becomes about 2.283.
    // The usual full ellipse from 0 to 2 pi gives a remainder of 0 and is turned back into a whole
    // turn.
    double sweep = std::fmod(end - start, 2.0 * std::numbers::pi);
    if (sweep <= 1e-12) sweep += 2.0 * std::numbers::pi;
    const bool full = 2.0 * std::numbers::pi - sweep < 1e-9;
    e.t1 = start + (full ? 2.0 * std::numbers::pi : sweep);
    if (!std::isfinite(e.t0) || !std::isfinite(e.t1)) return skip("ELLIPSE (non-finite coordinates)");
    addFitted(fitEllipseArc(mapEllipse(e, context.toWorld), options.fitTolerance), full, entity, context);
  }

  void readSplineEntity(const DxfEntity& entity, const Context& context) {
    Spline spline;
    std::vector<Point2> fit;
    std::vector<double> heights;
    Point2 startTangent, endTangent;
    int flags = 0;
    Extrusion extrusion;
    for (const DxfGroup* g = entity.begin; g != entity.end; ++g) {
      switch (g->code) {
        case 70:
          flags = integer(*g);
          break;
        case 71:
          spline.degree = integer(*g);
          break;
        case 40:
          spline.knots.push_back(number(*g));
          break;
        case 41:
          spline.weights.push_back(number(*g));
          break;
        // As in a LWPOLYLINE, the x group starts a point and the y group completes the latest one.
        // Control points use 10 and 20, fit points 11 and 21, and the heights of both go into one
        // list for the flatness test.
        case 10:
          spline.points.push_back(Point2{number(*g), 0.0});
          break;
        case 20:
          if (!spline.points.empty()) spline.points.back().y = number(*g);
          break;
        case 30:
          heights.push_back(number(*g));
          break;
        case 11:
          fit.push_back(Point2{number(*g), 0.0});
          break;
        case 21:
          if (!fit.empty()) fit.back().y = number(*g);
          break;
        case 31:
          heights.push_back(number(*g));
          break;
        case 12:
          startTangent.x = number(*g);
          break;
        case 22:
          startTangent.y = number(*g);
          break;
        case 13:
          endTangent.x = number(*g);
          break;
        case 23:
          endTangent.y = number(*g);
          break;
        case 210:
        case 220:
        case 230:
          readExtrusion(*g, extrusion, number(*g));
          break;
        default:
          break;
      }
    }
    for (const double z : heights) {
      if (std::abs(z - heights[0]) > 1e-9 * (1.0 + std::abs(heights[0]))) return skip("SPLINE (3-D, not flat)");
    }
    if (!extrusion.planar()) return skip("SPLINE (tilted out of the XY plane)");
    // Weights that are all 1 say nothing; fit points stand in when there are no control points.
    if (std::all_of(spline.weights.begin(), spline.weights.end(), [](double w) { return w == 1.0; })) {
      spline.weights.clear();
    }
    // The interpolated curve replaces the whole spline, including any degree and knots read from
    // the entity, so the validity test must come after it. A tangent that the entity does not give
    // stays (0, 0).
    if (spline.points.empty() && fit.size() >= 2) spline = interpolatingSpline(fit, startTangent, endTangent);
    if (!validSpline(spline)) return skip("SPLINE (malformed knots, weights or control points)");
    const Polyline fitted = fitSpline(mapSpline(spline, context.toWorld), options.fitTolerance);
    const auto& vs = fitted.vertices;
    // Besides the closed flag, a curve whose fitted ends meet within the gap counts as closed. The
    // test on the size keeps a curve of a single segment from being closed onto itself this way.
    const bool closed = (flags & 1) != 0 || (vs.size() > 2 && std::hypot(vs.back().x - vs.front().x,
                                                                         vs.back().y - vs.front().y) <= options.gap);
    addFitted(fitted, closed, entity, context);
  }

  // A HATCH's boundary paths, each a loop: a polyline path, or a path of line
  // and arc edges chained end to end.
  void readHatch(const DxfEntity& entity, const Context& context) {
    Extrusion extrusion;
    // Group codes mean different things in different parts of an entity, so reading starts at the
    // hatch's own subclass marker. The extrusion is taken from the groups between it and the path
    // count in group 91.
    const DxfGroup* g = entity.begin;
    while (g != entity.end && !(g->code == 100 && g->value == "AcDbHatch")) ++g;
    for (; g != entity.end && g->code != 91; ++g) {
      if (g->code >= 210 && g->code <= 230) readExtrusion(*g, extrusion, number(*g));
    }
    if (g == entity.end) return skip("HATCH (no boundary paths)");
    if (!extrusion.planar()) return skip("HATCH (tilted out of the XY plane)");
    const std::string layer = layerOf(entity, context);
    // The count itself is not used: paths are recognised by the group 92 that starts each of them.
    ++g;
    while (g != entity.end && g->code == 92) {
      // The groups of one path run to the next path or to the hatch style.
      const DxfGroup* end = g + 1;
      while (end != entity.end && end->code != 92 && end->code != 75 && end->code != 76 && end->code != 98) ++end;
      // The path reader gets the bounds of its own groups and g moves to `end` however far it
      // read, so a malformed path does not upset the ones after it.
      readHatchPath(g, end, extrusion.toWorld(), entity, layer, context);
      g = end;
    }
  }

  void readHatchPath(const DxfGroup* g, const DxfGroup* end, const Affine& local, const DxfEntity& entity,
                     const std::string& layer, const Context& context) {
    const int flags = integer(*g++);
    // Reads the next group, which must have one of the codes.
    bool broken = false;
    // The first mismatch sets `broken` for good: from then on each call returns 0 and does not
    // advance. That lets a caller read a whole record and test once afterwards, and it stops the
    // counted loops as soon as the groups run out, whatever count the file claims.
    const auto next = [&](int code) -> double {
      if (broken || g == end || g->code != code) {
        broken = true;
        return 0.0;
      }
      return number(*g++);
    };
    if ((flags & 8) != 0) return skip("HATCH boundary (around text)");
    if ((flags & 2) != 0) {
      const bool bulges = next(72) != 0.0;
      // Read to step past the closed flag; the loop is closed whatever it says.
      next(73);
      const double count = next(93);
      Polyline polyline;
      polyline.closed = true;
      for (int i = 0; i < count && !broken; ++i) {
        BulgeVertex v;
        v.x = next(10);
        v.y = next(20);
        // The bulge may be left out for a vertex even when the path says it has bulges, so it is
        // taken only if it comes next.
        if (bulges && g != end && g->code == 42) v.bulge = next(42);
        polyline.vertices.push_back(v);
      }
      if (broken) return skip("HATCH boundary (malformed)");
      return add(std::move(polyline), local, entity, layer, context);
    }
    const double count = next(93);
    std::vector<Shape> edges;
    for (int i = 0; i < count && !broken; ++i) {
      // 1 is a line, 2 a circular arc, 3 an elliptic arc and 4 a spline. Each branch must ask for
      // its groups in exactly the order of the file, because `next` does not search ahead.
      const double type = next(72);
      Polyline piece;
      if (type == 1.0) {
        const double x0 = next(10), y0 = next(20), x1 = next(11), y1 = next(21);
        piece.vertices = {BulgeVertex{x0, y0, 0.0}, BulgeVertex{x1, y1, 0.0}};
      } else if (type == 2.0) {
        const double cx = next(10), cy = next(20), r = next(40), start = next(50), stop = next(51);
        const bool counterClockwise = next(73) != 0.0;
        // The sweep is first computed as if counter-clockwise and then negated if needed. Angles
        // 30 to 90 give a sweep of 60, so a clockwise edge runs from -30 to -90 degrees.
        double sweep = std::fmod(stop - start, 360.0);
        if (sweep <= 0.0) sweep += 360.0;
        // A clockwise edge stores its angles mirrored: it runs clockwise from
        // -start to -end.
        piece = counterClockwise ? arcPolyline(cx, cy, r, start * kDegrees, sweep * kDegrees)
                                 : arcPolyline(cx, cy, r, -start * kDegrees, -sweep * kDegrees);
      } else if (type == 3.0) {
        const double cx = next(10), cy = next(20), mx = next(11), my = next(21), ratio = next(40);
        const double start = next(50) * kDegrees, stop = next(51) * kDegrees;
        const bool counterClockwise = next(73) != 0.0;
        // The angles are true angles in the ellipse's frame; a clockwise edge
        // stores them mirrored, as arcs do.
        const auto param = [&](double angle) { return std::atan2(std::sin(angle) / ratio, std::cos(angle)); };
        const double p0 = param(counterClockwise ? start : -start), p1 = param(counterClockwise ? stop : -stop);
        // Measured in the direction of travel, so it is positive for both directions; the sign
        // goes back on when the end parameter is formed.
        double sweep = std::fmod(counterClockwise ? p1 - p0 : p0 - p1, 2.0 * std::numbers::pi);
        if (sweep <= 1e-12) sweep += 2.0 * std::numbers::pi;
        if (!(ratio > 0.0) || !(std::hypot(mx, my) > 0.0)) return skip("HATCH boundary (malformed)");
        const EllipseArc e{Point2{cx, cy}, Point2{mx, my}, Point2{-ratio * my, ratio * mx}, p0,
                           p0 + (counterClockwise ? sweep : -sweep)};
        piece = fitEllipseArc(e, localTolerance(local, context));
      } else if (type == 4.0) {
        Spline spline;
        const double degree = next(94);
        spline.degree = degree >= 1.0 && degree <= 30.0 ? static_cast<int>(degree) : 0;  // 0: not a spline
        const bool rational = next(73) != 0.0;
        // Read only to step past it.
        next(74);
        const double knots = next(95), points = next(96);
        for (int k = 0; k < knots && !broken; ++k) spline.knots.push_back(next(40));
        for (int k = 0; k < points && !broken; ++k) {
          const double x = next(10), y = next(20);
          spline.points.push_back(Point2{x, y});
          if (rational && g != end && g->code == 42) spline.weights.push_back(next(42));
        }
        std::vector<Point2> fit;
        Point2 startTangent, endTangent;
        if (g != end && g->code == 97) {
          const double fitCount = next(97);
          for (int k = 0; k < fitCount && !broken; ++k) {
            const double x = next(11), y = next(21);
            fit.push_back(Point2{x, y});
          }
          // The braces matter: a braced list is evaluated from left to right, so 12 is read before
          // 22. Function arguments give no such promise.
          if (g != end && g->code == 12) startTangent = Point2{next(12), next(22)};
          if (g != end && g->code == 13) endTangent = Point2{next(13), next(23)};
        }
        if (spline.points.empty() && fit.size() >= 2) spline = interpolatingSpline(fit, startTangent, endTangent);
        if (broken || !validSpline(spline)) return skip("HATCH boundary (malformed)");
        piece = fitSpline(spline, localTolerance(local, context));
      } else {
        return skip("HATCH boundary (an edge of unknown type)");
      }
      Shape edge;
      edge.entry.polyline = std::move(piece);
      // The position in the path serves as the order, since these edges are chained among
      // themselves and not with the drawing's shapes.
      edge.order = static_cast<std::size_t>(i);
      edges.push_back(std::move(edge));
    }
    if (broken) return skip("HATCH boundary (malformed)");
    // One path may hold several loops (some programs write every island in one).
    for (Shape& loop : chainOpenShapes(edges, options.gap)) {
      if (loop.entry.polyline.closed)
        add(std::move(loop.entry.polyline), local, entity, layer, context);
      else
        skip("HATCH boundary (does not close)");
    }
  }

  // The fitting tolerance for a curve fitted in coordinates that `local` and
  // the context then map into the world: the map may stretch by up to its
  // Frobenius norm.
  double localTolerance(const Affine& local, const Context& context) const {
    // For a uniform scale of 10 the norm is sqrt(200) = 14.14, so a tolerance of 0.01 becomes
    // about 0.0007 here. The true stretch is 10, which keeps the error in the world near 0.007,
    // within the tolerance. A norm of zero or infinity would give a useless tolerance, so the
    // plain one is used.
    const Affine m = compose(context.toWorld, local);
    const double stretch = std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d);
    return stretch > 0.0 && std::isfinite(stretch) ? options.fitTolerance / stretch : options.fitTolerance;
  }

  // The binary search needs the order that readBlocks sets up. Among blocks with the same key it
  // finds the one defined first, because that sort is stable. The result is null when the name is
  // unknown.
  const Block* findBlock(std::string_view name) const {
    const std::string key = upper(name);
    const auto it = std::lower_bound(blocks.begin(), blocks.end(), key,
                                     [](const Block& b, const std::string& k) { return b.key < k; });
    return it != blocks.end() && it->key == key ? &*it : nullptr;
  }

  // p' = insert point + R(rotation) (S(scale) (p - base point) + (column spacing, row spacing) cell),
  // in the INSERT's own coordinate system; the array offsets turn with the
  // rotation but do not scale.
  void readInsert(const DxfEntity& entity, const Context& context) {
    // Groups that the INSERT leaves out keep these values: scale 1, no rotation and a single cell.
    double x = 0.0, y = 0.0, sx = 1.0, sy = 1.0, rotation = 0.0, columnSpacing = 0.0, rowSpacing = 0.0;
    int columns = 1, rows = 1;
    Extrusion extrusion;
    for (const DxfGroup* g = entity.begin; g != entity.end; ++g) {
      switch (g->code) {
        case 10:
          x = number(*g);
          break;
        case 20:
          y = number(*g);
          break;
        case 41:
          sx = number(*g);
          break;
        case 42:
          sy = number(*g);
          break;
        case 50:
          rotation = number(*g) * kDegrees;
          break;
        case 70:
          // A count of zero or less still places the block once.
          columns = std::max(1, integer(*g));
          break;
        case 71:
          rows = std::max(1, integer(*g));
          break;
        case 44:
          columnSpacing = number(*g);
          break;
        case 45:
          rowSpacing = number(*g);
          break;
        case 210:
        case 220:
        case 230:
          readExtrusion(*g, extrusion, number(*g));
          break;
        default:
          break;
      }
    }
    const std::string_view name = entity.value(2);
    const Block* block = findBlock(name);
    if (!extrusion.planar()) return skip("INSERT (tilted out of the XY plane)");
    if (block == nullptr) return skip("INSERT (of a block the file does not hold)");
    if (block->external) return skip("INSERT (of an external reference)");
    // The context lists the blocks being expanded at this moment. If A holds B and B holds A, the
    // second A is refused here; without the test the recursion would not end by itself. Placing
    // the same block twice side by side is fine, as it is no longer open then.
    for (const std::string& open : context.blocks) {
      if (sameLetters(open, block->name)) return skip("INSERT (of a block that holds itself)");
    }
    if (context.blocks.size() >= 32) return skip("INSERT (nested more than 32 deep)");
    // Multiplied as double because the product of two ints could overflow: 100000 by 100000 is
    // 10000000000.
    if (static_cast<double>(columns) * rows > 100000.0) return skip("INSERT (an array of more than 100000)");
    if (sx == 0.0 || sy == 0.0) return skip("INSERT (zero scale)");

    Context inner;
    // This is the INSERT's layer after its own "0" has been replaced, so layer "0" several blocks
    // deep takes the layer of the nearest INSERT that names another one.
    inner.layerForZero = layerOf(entity, context);
    const std::string handle = entity.handle();
    inner.via = " in block " + block->name + " (INSERT " +
                (handle.empty() ? "at line " + std::to_string(entity.line) : handle) + ")" + context.via;
    inner.blocks = context.blocks;
    inner.blocks.push_back(block->name);
    const double cosine = std::cos(rotation), sine = std::sin(rotation);
    // Base (1, 0), scale 2, rotation 90 degrees and insert point (10, 0) take the block point (3,
    // 0) to (2, 0), then (4, 0), then (0, 4) and finally (10, 4). Moving the base point to the
    // origin must come first, or the scale would shift it.
    const Affine scaled = compose(Affine{sx, 0.0, 0.0, sy, 0.0, 0.0}, translation(-block->baseX, -block->baseY));
    // The extrusion is applied last because the insert point and the rotation are given in the
    // INSERT's own system too.
    const Affine placed = compose(extrusion.toWorld(), Affine{cosine, -sine, sine, cosine, x, y});
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        // The cell offset sits between scale and rotation: with column spacing 5 and scale 2, the
        // next column is 5 away, not 10, along the rotated axis.
        const Affine cell = compose(translation(column * columnSpacing, row * rowSpacing), scaled);
        inner.toWorld = compose(context.toWorld, compose(placed, cell));
        readEntities(block->entities, inner);
      }
    }
  }

  // Used for the ENTITIES section and, through readInsert, for the contents of blocks; the context
  // tells the two apart.
  void readEntities(const std::vector<DxfEntity>& entities, const Context& context) {
    for (std::size_t i = 0; i < entities.size(); ++i) {
      const DxfEntity& entity = entities[i];
      // Paper space holds the sheet (frames, title blocks), not the part.
      if (entity.value(67) == "1") {
        skip(std::string(entity.kind) + " (paper space)");
        if (entity.kind == "POLYLINE" || entity.kind == "INSERT") {
          // The followers of a skipped polyline or INSERT are passed over with it, up to and
          // including SEQEND. Otherwise the loop would meet the vertices again and count them as
          // stray.
          while (i + 1 < entities.size() && (entities[i + 1].kind == "VERTEX" || entities[i + 1].kind == "ATTRIB" ||
                                             entities[i + 1].kind == "SEQEND")) {
            if (entities[++i].kind == "SEQEND") break;
          }
        }
        continue;
      }
      // readPolyline moves the index past the vertices it consumed; the other readers use just the
      // one entity.
      const std::string_view kind = entity.kind;
      if (kind == "LWPOLYLINE")
        readLwPolyline(entity, context);
      else if (kind == "POLYLINE")
        i = readPolyline(entities, i, context);
      else if (kind == "LINE")
        readLine(entity, context);
      else if (kind == "ARC")
        readArc(entity, context);
      else if (kind == "CIRCLE")
        readCircleEntity(entity, context);
      else if (kind == "HATCH")
        readHatch(entity, context);
      else if (kind == "ELLIPSE")
        readEllipse(entity, context);
      else if (kind == "SPLINE")
        readSplineEntity(entity, context);
      else if (kind == "INSERT")
        readInsert(entity, context);
      else if (kind == "SEQEND")
        continue;  // ends the attributes of an INSERT
      else if (kind == "VERTEX")
        skip("VERTEX (stray)");
      else
        skip(std::string(kind));
    }
  }

  void readHeader(const DxfSection& section) {
    // Compared as text below, which works because the length and the prefix are checked first:
    // "AC1015" sorts before "AC1021" and "AC1032" after it.
    std::string version;
    for (const DxfGroup* g = section.begin; g != section.end; ++g) {
      // A header variable is a group 9 with its name, followed by its value; a name at the very
      // end of the section has none and is passed over.
      if (g->code != 9 || g + 1 == section.end) continue;
      const DxfGroup& value = *(g + 1);
      if (g->value == "$ACADVER") version = std::string(value.value);
      if (g->value == "$DWGCODEPAGE") result.drawing.codePage = std::string(value.value);
      if (g->value == "$INSUNITS" && value.code == 70) result.drawing.units = integer(value);
    }
    // R2007 (AC1021) and later hold UTF-8 whatever their code page says.
    result.drawing.unicode = version.size() == 6 && version.rfind("AC", 0) == 0 && version >= "AC1021";
    if (result.drawing.unicode) result.drawing.codePage.clear();
    page = result.drawing.unicode ? nullptr : findCodePage(result.drawing.codePage);
  }

  void readLayerTable(const DxfSection& section) {
    for (const DxfEntity& record : section.entities) {
      // The section holds the records of other tables too.
      if (record.kind != "LAYER") continue;
      LayerStyle style;
      style.name = decodeDxfString(record.value(2), page);
      for (const DxfGroup* g = record.begin; g != record.end; ++g) {
        // A layer that is switched off stores its colour as a negative number, so -3 still means
        // colour 3.
        if (g->code == 62) style.colour = std::abs(integer(*g));
      }
      if (style.colour < 1 || style.colour > 255) style.colour = 7;
      if (!style.name.empty()) result.drawing.layers.push_back(std::move(style));
    }
  }

  void readBlocks(const DxfSection& section) {
    // Points at the block being filled and is null between ENDBLK and the next BLOCK, where
    // entities are ignored. Growing the vector may move its blocks, which is harmless because the
    // pointer is set again right after each addition.
    Block* current = nullptr;
    for (const DxfEntity& entity : section.entities) {
      if (entity.kind == "BLOCK") {
        blocks.emplace_back();
        current = &blocks.back();
        current->name = std::string(entity.value(2));
        current->key = upper(current->name);
        for (const DxfGroup* g = entity.begin; g != entity.end; ++g) {
          if (g->code == 10) current->baseX = number(*g);
          if (g->code == 20) current->baseY = number(*g);
          if (g->code == 70) current->external = (integer(*g) & 4) != 0;
        }
      } else if (entity.kind == "ENDBLK") {
        current = nullptr;
      } else if (current != nullptr) {
        // The copy is small: the entity only points at its groups.
        current->entities.push_back(entity);
      }
    }
    // Sorting has to wait until the last block is filled, since it moves the blocks that `current`
    // points at.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.key < b.key; });
  }
};

}  // namespace

DxfReadResult parseDxf(const std::string& text, const std::string& source, const DxfReadOptions& options) {
  if (text.rfind("AutoCAD Binary DXF", 0) == 0) {
    throw ToolError(source + ": binary DXF is not supported; save the drawing as ASCII DXF");
  }
  // Sections, blocks and entities point into these groups, and the groups view `text`, so both
  // must stay alive until the entities have been read. The result holds strings of its own.
  const std::vector<DxfGroup> groups = splitDxfGroups(text, source);
  if (groups.empty()) throw ToolError(source + ": empty DXF file");
  const std::vector<DxfSection> sections = splitDxfSections(groups, source);

  Reader reader{source, options};
  const DxfSection* entities = nullptr;
  // Sections are handled in file order, so the code page of the header applies to the layer names
  // that follow it. ENTITIES is only noted here and read after the loop, when the blocks its
  // INSERTs refer to are complete wherever they stood in the file.
  for (const DxfSection& section : sections) {
    if (section.name == "HEADER") reader.readHeader(section);
    if (section.name == "TABLES") reader.readLayerTable(section);
    if (section.name == "BLOCKS") reader.readBlocks(section);
    if (section.name == "ENTITIES") entities = &section;
  }
  if (entities == nullptr) throw ToolError(source + ": malformed DXF: no ENTITIES section");
  reader.readEntities(entities->entities, Context{});

  // Repeats go first, so that a line drawn twice does not chain into a loop of no area.
  std::vector<Shape>& shapes = reader.shapes;
  reader.result.duplicates = dropDuplicates(shapes, options.gap);
  std::vector<Shape> open;
  std::vector<Shape> all;
  // Closed shapes are finished; open ones go on to be joined where their ends meet. Entities on
  // refused layers were dropped in add, so they can neither join a chain nor count as a repeat.
  for (Shape& shape : shapes) (shape.entry.polyline.closed ? all : open).push_back(std::move(shape));
  for (Shape& chain : chainOpenShapes(open, options.gap)) all.push_back(std::move(chain));
  // Closed shapes and chains were appended as two groups; sorting by order puts them back among
  // each other.
  std::stable_sort(all.begin(), all.end(), [](const Shape& a, const Shape& b) { return a.order < b.order; });
  for (Shape& shape : all) reader.result.drawing.polylines.push_back(std::move(shape.entry));
  // Without std::move the result would be copied, as a member of a local object is not moved
  // implicitly.
  return std::move(reader.result);
}

// The map is sorted, so the kinds come out in a fixed order: two MTEXT and one TEXT give "skipped
// 2 MTEXT, 1 TEXT". An empty map gives an empty string.
std::string describeSkipped(const std::map<std::string, int>& skipped) {
  std::string text;
  for (const auto& [kind, count] : skipped) {
    text += text.empty() ? "skipped " : ", ";
    text += std::to_string(count) + " " + kind;
  }
  return text;
}

bool looksLikeDxf(const std::string& text) {
  std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  const std::string_view rest = std::string_view(text).substr(i);
  // Binary DXF is recognised too, so that it reaches parseDxf and its message about the format.
  // Group 999 is a comment, which may stand before the first section.
  if (rest.rfind("AutoCAD Binary DXF", 0) == 0 || rest.rfind("999", 0) == 0) return true;
  if (rest.empty() || rest[0] != '0') return false;
  std::size_t j = 1;
  while (j < rest.size() && (rest[j] == ' ' || rest[j] == '\t' || rest[j] == '\r')) ++j;
  // The 0 must be alone on its line, so text that starts with "0.5" or "0,1" is not taken for DXF.
  if (j >= rest.size() || rest[j] != '\n') return false;
  ++j;
  while (j < rest.size() && (rest[j] == ' ' || rest[j] == '\t')) ++j;
  return rest.substr(j).rfind("SECTION", 0) == 0;
}

}  // namespace polyarc
