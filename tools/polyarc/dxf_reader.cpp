// ASCII DXF reader: splits the file into (group code, value) pairs, reads the
// entities of the ENTITIES section it understands, and chains loose LINE and
// ARC entities of one layer into polylines.
#include "dxf_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string_view>
#include <vector>

namespace polyarc {

namespace {

struct Group {
  int code = 0;
  std::string_view value;
  std::size_t line = 0;  // 1-based line of the group code
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::vector<Group> splitGroups(const std::string& text, const std::string& source) {
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    lines.push_back(trim(rest.substr(0, end)));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::vector<Group> groups;
  groups.reserve(lines.size() / 2);
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    // A trailing empty line after the final EOF is not a group.
    if (i + 1 == lines.size() && lines[i].empty()) break;
    Group group;
    group.line = i + 1;
    const std::string_view code = lines[i];
    const auto parsed = std::from_chars(code.data(), code.data() + code.size(), group.code);
    if (code.empty() || parsed.ec != std::errc() || parsed.ptr != code.data() + code.size()) {
      throw ToolError(source + ": malformed DXF at line " + std::to_string(i + 1) + ": expected a group code, found '" +
                      std::string(code.substr(0, 40)) + "'");
    }
    if (i + 1 >= lines.size()) {
      throw ToolError(source + ": malformed DXF at line " + std::to_string(i + 1) +
                      ": the file ends after group code " + std::to_string(group.code) + " without its value");
    }
    group.value = lines[i + 1];
    groups.push_back(group);
  }
  return groups;
}

double toNumber(const Group& group, const std::string& source) {
  std::string_view text = group.value;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  const bool whole = parsed.ptr == text.data() + text.size();
  if (parsed.ec == std::errc::result_out_of_range && whole) {
    // Too small underflows to a denormal or zero, which is fine; too large is not finite.
    value = std::strtod(std::string(text).c_str(), nullptr);
  } else if (parsed.ec != std::errc() || !whole || text.empty()) {
    throw ToolError(source + ": malformed DXF at line " + std::to_string(group.line + 1) + ": group code " +
                    std::to_string(group.code) + " needs a number, found '" + std::string(group.value.substr(0, 40)) +
                    "'");
  }
  if (!std::isfinite(value)) {
    throw ToolError(source + ": line " + std::to_string(group.line + 1) + ": non-finite number '" +
                    std::string(group.value.substr(0, 40)) + "'");
  }
  return value;
}

int toInteger(const Group& group, const std::string& source) {
  const double value = toNumber(group, source);
  if (value < -2147483648.0 || value > 2147483647.0) return 0;
  return static_cast<int>(value);
}

// One entity: its kind, the line where it starts and its groups after the 0 group.
struct Entity {
  std::string_view kind;
  std::size_t line = 0;
  const Group* begin = nullptr;
  const Group* end = nullptr;
};

// The entity's object coordinate system, as far as the reader supports it:
// the normal must be +Z or -Z; -Z mirrors x (the arbitrary axis rule gives the
// OCS x axis as world -x and the y axis as world y).
struct Extrusion {
  double x = 0.0, y = 0.0, z = 1.0;
  bool planar() const {
    const double length = std::sqrt(x * x + y * y + z * z);
    return length > 0.0 && std::abs(x) / length < 1.0 / 64.0 && std::abs(y) / length < 1.0 / 64.0;
  }
  bool mirrored() const { return z < 0.0; }
};

void readExtrusion(const Group& group, Extrusion& extrusion, const std::string& source) {
  if (group.code == 210) extrusion.x = toNumber(group, source);
  if (group.code == 220) extrusion.y = toNumber(group, source);
  if (group.code == 230) extrusion.z = toNumber(group, source);
}

void mirrorIfNeeded(Polyline& polyline, const Extrusion& extrusion) {
  if (!extrusion.mirrored()) return;
  for (BulgeVertex& v : polyline.vertices) {
    v.x = -v.x;
    v.bulge = -v.bulge;
  }
}

// A loose LINE or ARC waiting to be chained, in world coordinates.
struct Piece {
  BulgeVertex start;  // its bulge shapes the piece
  Point2 end;
  std::string layer;
};

Piece reversed(const Piece& piece) {
  Piece r;
  r.start = BulgeVertex{piece.end.x, piece.end.y, -piece.start.bulge};
  r.end = Point2{piece.start.x, piece.start.y};
  r.layer = piece.layer;
  return r;
}

bool near(double ax, double ay, double bx, double by, double tolerance) {
  return std::abs(ax - bx) <= tolerance && std::abs(ay - by) <= tolerance;
}

// Chains the pieces of one layer end to end, in file order: each chain starts
// at the first unused piece, grows forwards, then backwards, and is closed when
// its ends meet. An index of piece ends sorted by x keeps each search local.
void chainPieces(const std::vector<Piece>& pieces, double tolerance, Drawing& drawing) {
  struct End {
    double x, y;
    std::size_t piece;
    bool atStart;
  };
  std::vector<End> ends;
  ends.reserve(pieces.size() * 2);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    ends.push_back(End{pieces[i].start.x, pieces[i].start.y, i, true});
    ends.push_back(End{pieces[i].end.x, pieces[i].end.y, i, false});
  }
  std::stable_sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.x < b.x; });
  std::vector<bool> used(pieces.size(), false);

  // The first unused piece (in file order) with an end at (x, y).
  auto findTouching = [&](double x, double y, bool& atStart) -> std::size_t {
    auto it = std::lower_bound(ends.begin(), ends.end(), x - tolerance,
                               [](const End& e, double value) { return e.x < value; });
    std::size_t best = pieces.size();
    for (; it != ends.end() && it->x <= x + tolerance; ++it) {
      if (!used[it->piece] && it->piece < best && near(it->x, it->y, x, y, tolerance)) {
        best = it->piece;
        atStart = it->atStart;
      }
    }
    return best;
  };

  for (std::size_t first = 0; first < pieces.size(); ++first) {
    if (used[first]) continue;
    used[first] = true;
    std::vector<Piece> chain{pieces[first]};
    bool closed = false;
    for (int direction = 0; direction < 2 && !closed; ++direction) {
      while (true) {
        const Point2 tip = direction == 0 ? chain.back().end : Point2{chain.front().start.x, chain.front().start.y};
        if (chain.size() > 1 &&
            near(chain.back().end.x, chain.back().end.y, chain.front().start.x, chain.front().start.y, tolerance)) {
          closed = true;
          break;
        }
        bool atStart = false;
        const std::size_t next = findTouching(tip.x, tip.y, atStart);
        if (next == pieces.size()) break;
        used[next] = true;
        if (direction == 0) {
          chain.push_back(atStart ? pieces[next] : reversed(pieces[next]));
        } else {
          chain.insert(chain.begin(), atStart ? reversed(pieces[next]) : pieces[next]);
        }
      }
    }
    DrawingPolyline entry;
    entry.layer = chain.front().layer;
    entry.polyline.closed = closed;
    for (const Piece& piece : chain) entry.polyline.vertices.push_back(piece.start);
    if (!closed) entry.polyline.vertices.push_back(BulgeVertex{chain.back().end.x, chain.back().end.y, 0.0});
    drawing.polylines.push_back(std::move(entry));
  }
}

struct Reader {
  const std::string& source;
  double tolerance;
  DxfReadResult result;
  std::vector<std::string> pieceLayers;  // layers in order of first piece
  std::vector<std::vector<Piece>> piecesByLayer;

  std::string at(const Entity& entity) const {
    return source + ": " + std::string(entity.kind) + " at line " + std::to_string(entity.line);
  }

  void skip(std::string kind) { ++result.skipped[kind]; }

  void addPiece(Piece piece) {
    auto it = std::find(pieceLayers.begin(), pieceLayers.end(), piece.layer);
    if (it == pieceLayers.end()) {
      pieceLayers.push_back(piece.layer);
      piecesByLayer.emplace_back();
      it = pieceLayers.end() - 1;
    }
    piecesByLayer[static_cast<std::size_t>(it - pieceLayers.begin())].push_back(std::move(piece));
  }

  // A polyline that comes back to its start within the tolerance is closed,
  // as the library's own vertex arrays are.
  void addPolyline(const Entity& entity, Polyline polyline, std::string layer) {
    auto& vs = polyline.vertices;
    if (!polyline.closed && vs.size() > 2 && near(vs.back().x, vs.back().y, vs.front().x, vs.front().y, tolerance)) {
      polyline.closed = true;
    }
    normalizeInputPolyline(polyline, tolerance, at(entity));
    result.drawing.polylines.push_back(DrawingPolyline{std::move(polyline), std::move(layer), std::nullopt});
  }

  void readLwPolyline(const Entity& entity) {
    Polyline polyline;
    std::string layer = "0";
    Extrusion extrusion;
    for (const Group* g = entity.begin; g != entity.end; ++g) {
      switch (g->code) {
        case 8:
          layer = std::string(g->value);
          break;
        case 70:
          polyline.closed = (toInteger(*g, source) & 1) != 0;
          break;
        case 10:
          polyline.vertices.push_back(BulgeVertex{toNumber(*g, source), 0.0, 0.0});
          break;
        case 20:
          if (!polyline.vertices.empty()) polyline.vertices.back().y = toNumber(*g, source);
          break;
        case 42:
          if (!polyline.vertices.empty()) polyline.vertices.back().bulge = toNumber(*g, source);
          break;
        default:
          readExtrusion(*g, extrusion, source);
      }
    }
    if (!extrusion.planar()) return skip("LWPOLYLINE (not parallel to the XY plane)");
    mirrorIfNeeded(polyline, extrusion);
    addPolyline(entity, std::move(polyline), std::move(layer));
  }

  // POLYLINE header followed by VERTEX entities up to SEQEND; returns the index
  // of the last entity consumed.
  std::size_t readPolyline(const std::vector<Entity>& entities, std::size_t index) {
    const Entity& header = entities[index];
    Polyline polyline;
    std::string layer = "0";
    Extrusion extrusion;
    int flags = 0;
    for (const Group* g = header.begin; g != header.end; ++g) {
      if (g->code == 8)
        layer = std::string(g->value);
      else if (g->code == 70)
        flags = toInteger(*g, source);
      else
        readExtrusion(*g, extrusion, source);
    }
    polyline.closed = (flags & 1) != 0;
    std::size_t i = index + 1;
    for (; i < entities.size() && entities[i].kind == "VERTEX"; ++i) {
      BulgeVertex vertex;
      int vertexFlags = 0;
      for (const Group* g = entities[i].begin; g != entities[i].end; ++g) {
        if (g->code == 10)
          vertex.x = toNumber(*g, source);
        else if (g->code == 20)
          vertex.y = toNumber(*g, source);
        else if (g->code == 42)
          vertex.bulge = toNumber(*g, source);
        else if (g->code == 70)
          vertexFlags = toInteger(*g, source);
      }
      // Spline frame control points are not on the drawn curve.
      if ((vertexFlags & 16) == 0) polyline.vertices.push_back(vertex);
    }
    if (i < entities.size() && entities[i].kind == "SEQEND") {
      // consumed with the polyline
    } else {
      --i;
    }
    // 3-D polylines, polygon meshes and polyface meshes are not plane curves.
    if ((flags & (8 | 16 | 64)) != 0) {
      skip("POLYLINE (3D or mesh)");
    } else if (!extrusion.planar()) {
      skip("POLYLINE (not parallel to the XY plane)");
    } else {
      mirrorIfNeeded(polyline, extrusion);
      addPolyline(header, std::move(polyline), std::move(layer));
    }
    return i;
  }

  void readLine(const Entity& entity) {
    // LINE coordinates are world coordinates: its extrusion only sets the
    // direction of its thickness, so it never mirrors the line.
    Piece piece;
    piece.layer = "0";
    for (const Group* g = entity.begin; g != entity.end; ++g) {
      switch (g->code) {
        case 8:
          piece.layer = std::string(g->value);
          break;
        case 10:
          piece.start.x = toNumber(*g, source);
          break;
        case 20:
          piece.start.y = toNumber(*g, source);
          break;
        case 11:
          piece.end.x = toNumber(*g, source);
          break;
        case 21:
          piece.end.y = toNumber(*g, source);
          break;
        default:
          break;
      }
    }
    // A line of no length adds nothing to a chain.
    if (near(piece.start.x, piece.start.y, piece.end.x, piece.end.y, tolerance)) return;
    addPiece(std::move(piece));
  }

  struct Circle {
    double cx = 0.0, cy = 0.0, radius = 0.0, startDegrees = 0.0, endDegrees = 360.0;
    std::string layer = "0";
    Extrusion extrusion;
  };

  Circle readCircle(const Entity& entity) {
    Circle c;
    for (const Group* g = entity.begin; g != entity.end; ++g) {
      switch (g->code) {
        case 8:
          c.layer = std::string(g->value);
          break;
        case 10:
          c.cx = toNumber(*g, source);
          break;
        case 20:
          c.cy = toNumber(*g, source);
          break;
        case 40:
          c.radius = toNumber(*g, source);
          break;
        case 50:
          c.startDegrees = toNumber(*g, source);
          break;
        case 51:
          c.endDegrees = toNumber(*g, source);
          break;
        default:
          readExtrusion(*g, c.extrusion, source);
      }
    }
    return c;
  }

  Polyline fullCircle(const Circle& c) {
    Polyline polyline;
    polyline.closed = true;
    polyline.vertices.push_back(BulgeVertex{c.cx + c.radius, c.cy, 1.0});
    polyline.vertices.push_back(BulgeVertex{c.cx - c.radius, c.cy, 1.0});
    return polyline;
  }

  void readCircleEntity(const Entity& entity) {
    const Circle c = readCircle(entity);
    if (!c.extrusion.planar()) return skip("CIRCLE (not parallel to the XY plane)");
    if (!(c.radius > tolerance)) return skip("CIRCLE (zero radius)");
    Polyline polyline = fullCircle(c);
    mirrorIfNeeded(polyline, c.extrusion);
    addPolyline(entity, std::move(polyline), c.layer);
  }

  void readArc(const Entity& entity) {
    const Circle c = readCircle(entity);
    if (!c.extrusion.planar()) return skip("ARC (not parallel to the XY plane)");
    if (!(c.radius > tolerance)) return skip("ARC (zero radius)");
    // The arc runs counter-clockwise (in its own coordinates) from the start
    // angle to the end angle.
    double sweep = std::fmod(c.endDegrees - c.startDegrees, 360.0);
    if (sweep <= 0.0) sweep += 360.0;
    if (sweep * std::numbers::pi / 180.0 * c.radius <= tolerance) return;  // no length
    if (360.0 - sweep < 1e-9) {
      Polyline polyline = fullCircle(c);
      mirrorIfNeeded(polyline, c.extrusion);
      addPolyline(entity, std::move(polyline), c.layer);
      return;
    }
    const double a0 = c.startDegrees * std::numbers::pi / 180.0;
    const double a1 = a0 + sweep * std::numbers::pi / 180.0;
    Polyline polyline;
    polyline.vertices.push_back(BulgeVertex{c.cx + c.radius * std::cos(a0), c.cy + c.radius * std::sin(a0),
                                            std::tan(sweep * std::numbers::pi / 180.0 / 4.0)});
    polyline.vertices.push_back(BulgeVertex{c.cx + c.radius * std::cos(a1), c.cy + c.radius * std::sin(a1), 0.0});
    mirrorIfNeeded(polyline, c.extrusion);
    Piece piece;
    piece.start = polyline.vertices[0];
    piece.end = Point2{polyline.vertices[1].x, polyline.vertices[1].y};
    piece.layer = c.layer;
    addPiece(std::move(piece));
  }
};

}  // namespace

DxfReadResult parseDxf(const std::string& text, const std::string& source, double joinTolerance) {
  if (text.rfind("AutoCAD Binary DXF", 0) == 0) {
    throw ToolError(source + ": binary DXF is not supported; save the drawing as ASCII DXF");
  }
  const std::vector<Group> groups = splitGroups(text, source);
  if (groups.empty()) throw ToolError(source + ": empty DXF file");

  // Find the entities of the ENTITIES section; other sections are passed over.
  std::vector<Entity> entities;
  bool inEntities = false;
  bool sawEntities = false;
  bool entitiesClosed = false;
  std::size_t sectionLine = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    if (g.code != 0) continue;
    if (g.value == "SECTION") {
      if (i + 1 < groups.size() && groups[i + 1].code == 2 && groups[i + 1].value == "ENTITIES") {
        inEntities = true;
        sawEntities = true;
        sectionLine = g.line;
        ++i;
      }
      continue;
    }
    if (!inEntities) continue;
    if (g.value == "ENDSEC") {
      inEntities = false;
      entitiesClosed = true;
      continue;
    }
    Entity entity;
    entity.kind = g.value;
    entity.line = g.line;
    entity.begin = &groups[i] + 1;
    std::size_t j = i + 1;
    while (j < groups.size() && groups[j].code != 0) ++j;
    entity.end = groups.data() + j;
    entities.push_back(entity);
    i = j - 1;
  }
  if (!sawEntities) throw ToolError(source + ": malformed DXF: no ENTITIES section");
  if (!entitiesClosed) {
    throw ToolError(source + ": malformed DXF: the ENTITIES section that starts at line " +
                    std::to_string(sectionLine) + " is not closed by ENDSEC (truncated file?)");
  }

  Reader reader{source, joinTolerance, {}, {}, {}};
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const Entity& entity = entities[i];
    // Paper space holds the sheet (frames, title blocks), not the part.
    bool paperSpace = false;
    for (const Group* g = entity.begin; g != entity.end; ++g)
      paperSpace = paperSpace || (g->code == 67 && trim(g->value) == "1");
    if (paperSpace) {
      reader.skip(std::string(entity.kind) + " (paper space)");
      if (entity.kind == "POLYLINE") {
        while (i + 1 < entities.size() && (entities[i + 1].kind == "VERTEX" || entities[i + 1].kind == "SEQEND")) {
          const bool end = entities[++i].kind == "SEQEND";
          if (end) break;
        }
      }
      continue;
    }
    if (entity.kind == "LWPOLYLINE")
      reader.readLwPolyline(entity);
    else if (entity.kind == "POLYLINE")
      i = reader.readPolyline(entities, i);
    else if (entity.kind == "LINE")
      reader.readLine(entity);
    else if (entity.kind == "ARC")
      reader.readArc(entity);
    else if (entity.kind == "CIRCLE")
      reader.readCircleEntity(entity);
    else if (entity.kind == "VERTEX" || entity.kind == "SEQEND")
      reader.skip(std::string(entity.kind) + " (stray)");
    else
      reader.skip(std::string(entity.kind));
  }
  for (const auto& pieces : reader.piecesByLayer) chainPieces(pieces, joinTolerance, reader.result.drawing);
  return std::move(reader.result);
}

std::string describeSkipped(const std::map<std::string, int>& skipped) {
  std::string text;
  for (const auto& [kind, count] : skipped) {
    text += text.empty() ? "skipped " : ", ";
    text += std::to_string(count) + " " + kind;
  }
  return text;
}

}  // namespace polyarc
