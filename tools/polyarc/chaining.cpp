// Chaining open pieces into polylines and finding repeated entities. Both
// look points up in a grid of cells as wide as the gap, so that each search
// stays local however the points line up.
#include "chaining.h"

#include "code_pages.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <utility>

namespace polyarc {

namespace {

bool near(double ax, double ay, double bx, double by, double gap) {
  return std::abs(ax - bx) <= gap && std::abs(ay - by) <= gap;
}

// Ids of points in square cells at least as wide as the gap: every point
// within the gap of (x, y) is in its cell or one of the eight around it.
struct PointGrid {
  double cell = 1.0;
  std::map<std::pair<double, double>, std::vector<std::size_t>> cells;

  std::pair<double, double> key(double x, double y) const { return {std::floor(x / cell), std::floor(y / cell)}; }
};

PointGrid makeGrid(double gap) {
  PointGrid grid;
  // Huge coordinates over a tiny gap share a cell (the key saturates), which
  // costs comparisons but never misses a point.
  if (gap > 0.0) grid.cell = gap;
  return grid;
}

void addPoint(PointGrid& grid, double x, double y, std::size_t id) { grid.cells[grid.key(x, y)].push_back(id); }

// Calls visit(id) for every point in the cells around (x, y).
template <typename Visit>
void visitNear(const PointGrid& grid, double x, double y, Visit visit) {
  const auto [cx, cy] = grid.key(x, y);
  for (const double dx : {-1.0, 0.0, 1.0}) {
    for (const double dy : {-1.0, 0.0, 1.0}) {
      const auto it = grid.cells.find({cx + dx, cy + dy});
      if (it == grid.cells.end()) continue;
      for (const std::size_t id : it->second) visit(id);
    }
  }
}

double distanceBetween(const BulgeVertex& a, const BulgeVertex& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// "LINE 2F", "LINE 2F + ARC 30", "LINE 2F + 4 more".
std::string chainOrigin(const std::vector<std::string>& origins) {
  if (origins.size() <= 2) {
    std::string text = origins[0];
    if (origins.size() == 2) text += " + " + origins[1];
    return text;
  }
  return origins[0] + " + " + std::to_string(origins.size() - 1) + " more";
}

// The shapes of one layer, chained.
void chainLayer(const std::vector<const Shape*>& pieces, double gap, std::vector<Shape>& out) {
  // End 2i is the start of piece i, end 2i + 1 its end.
  const auto endOf = [&](std::size_t end) -> const BulgeVertex& {
    const auto& vs = pieces[end / 2]->entry.polyline.vertices;
    return end % 2 == 0 ? vs.front() : vs.back();
  };
  PointGrid grid = makeGrid(gap);
  for (std::size_t end = 0; end < 2 * pieces.size(); ++end) addPoint(grid, endOf(end).x, endOf(end).y, end);
  std::vector<bool> used(pieces.size(), false);

  // The first unused piece (in file order) with an end at (x, y).
  auto findTouching = [&](const BulgeVertex& at, bool& atStart) -> std::size_t {
    std::size_t best = pieces.size();
    visitNear(grid, at.x, at.y, [&](std::size_t end) {
      const std::size_t piece = end / 2;
      if (!used[piece] && piece < best && near(endOf(end).x, endOf(end).y, at.x, at.y, gap)) {
        best = piece;
        atStart = end % 2 == 0;
      }
    });
    return best;
  };

  // A link of a chain: a piece and whether it runs backwards in the chain.
  using Link = std::pair<std::size_t, bool>;
  const auto startOf = [&](const Link& l) -> const BulgeVertex& {
    const auto& vs = pieces[l.first]->entry.polyline.vertices;
    return l.second ? vs.back() : vs.front();
  };
  const auto finishOf = [&](const Link& l) -> const BulgeVertex& {
    const auto& vs = pieces[l.first]->entry.polyline.vertices;
    return l.second ? vs.front() : vs.back();
  };

  for (std::size_t first = 0; first < pieces.size(); ++first) {
    if (used[first]) continue;
    used[first] = true;
    std::deque<Link> chain{Link{first, false}};
    std::size_t vertexCount = pieces[first]->entry.polyline.vertices.size();
    bool closed = false;
    for (int direction = 0; direction < 2 && !closed; ++direction) {
      while (true) {
        const BulgeVertex& head = startOf(chain.front());
        const BulgeVertex& tail = finishOf(chain.back());
        if (vertexCount > 2 && near(tail.x, tail.y, head.x, head.y, gap)) {
          closed = true;
          break;
        }
        bool atStart = false;
        const std::size_t next = findTouching(direction == 0 ? tail : head, atStart);
        if (next == pieces.size()) break;
        used[next] = true;
        vertexCount += pieces[next]->entry.polyline.vertices.size() - 1;
        // Forwards the piece must start at the tail; backwards end at the head.
        if (direction == 0) {
          chain.push_back(Link{next, !atStart});
        } else {
          chain.push_front(Link{next, atStart});
        }
      }
    }
    Shape shape;
    shape.order = pieces[chain.front().first]->order;
    shape.entry.layer = pieces[first]->entry.layer;
    std::vector<std::string> origins;
    auto& vs = shape.entry.polyline.vertices;
    for (const Link& link : chain) {
      const Shape& piece = *pieces[link.first];
      shape.order = std::min(shape.order, piece.order);
      origins.push_back(piece.entry.origin);
      const Polyline oriented = link.second ? reversedPolyline(piece.entry.polyline) : piece.entry.polyline;
      // Each piece starts where the last one ended (within the gap): its own
      // first vertex replaces that end.
      if (!vs.empty()) vs.pop_back();
      vs.insert(vs.end(), oriented.vertices.begin(), oriented.vertices.end());
    }
    if (closed) vs.pop_back();  // the closing segment returns to vertex 0
    shape.entry.polyline.closed = closed;
    shape.entry.origin = chainOrigin(origins);
    out.push_back(std::move(shape));
  }
}

struct Box {
  double minX, minY, maxX, maxY;
};

Box boxOf(const Polyline& p) {
  Box b{p.vertices[0].x, p.vertices[0].y, p.vertices[0].x, p.vertices[0].y};
  for (const BulgeVertex& v : p.vertices) {
    b.minX = std::min(b.minX, v.x), b.minY = std::min(b.minY, v.y);
    b.maxX = std::max(b.maxX, v.x), b.maxY = std::max(b.maxY, v.y);
  }
  return b;
}

// a and b have the same vertices and bulges, b's vertex k + shift matching
// a's vertex k. The last bulge of an open polyline shapes nothing.
bool matchesFrom(const Polyline& a, const Polyline& b, std::size_t shift, double gap) {
  const std::size_t n = a.vertices.size();
  for (std::size_t k = 0; k < n; ++k) {
    const BulgeVertex& u = a.vertices[k];
    const BulgeVertex& v = b.vertices[(k + shift) % n];
    if (!near(u.x, u.y, v.x, v.y, gap)) return false;
    if ((a.closed || k + 1 < n) && std::abs(u.bulge - v.bulge) > 1e-9 * (1.0 + std::abs(u.bulge))) return false;
  }
  return true;
}

bool sameGeometry(const Polyline& a, const Polyline& b, double gap) {
  if (a.closed != b.closed || a.vertices.size() != b.vertices.size()) return false;
  const Polyline back = reversedPolyline(b);
  const std::size_t shifts = a.closed ? a.vertices.size() : 1;
  for (std::size_t shift = 0; shift < shifts; ++shift) {
    if (matchesFrom(a, b, shift, gap) || matchesFrom(a, back, shift, gap)) return true;
  }
  return false;
}

}  // namespace

Polyline reversedPolyline(const Polyline& polyline) {
  Polyline r;
  r.closed = polyline.closed;
  const auto& vs = polyline.vertices;
  const std::size_t n = vs.size();
  r.vertices.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (polyline.closed) {
      // New segment k runs old segment (n - k - 1) backwards.
      r.vertices[k] = vs[(n - k) % n];
      r.vertices[k].bulge = -vs[(2 * n - k - 1) % n].bulge;
    } else {
      r.vertices[k] = vs[n - 1 - k];
      r.vertices[k].bulge = k + 1 < n ? -vs[n - 2 - k].bulge : 0.0;
    }
  }
  return r;
}

std::vector<Shape> chainOpenShapes(const std::vector<Shape>& open, double gap) {
  // Layers in the order of their first piece.
  std::vector<std::string> layers;
  std::vector<std::vector<const Shape*>> byLayer;
  for (const Shape& shape : open) {
    auto it = std::find(layers.begin(), layers.end(), shape.entry.layer);
    if (it == layers.end()) {
      layers.push_back(shape.entry.layer);
      byLayer.emplace_back();
      it = layers.end() - 1;
    }
    byLayer[static_cast<std::size_t>(it - layers.begin())].push_back(&shape);
  }
  std::vector<Shape> out;
  for (const auto& pieces : byLayer) chainLayer(pieces, gap, out);
  return out;
}

std::vector<Duplicate> dropDuplicates(std::vector<Shape>& shapes, double gap) {
  // Shapes are looked up by the lower left corner of their box.
  PointGrid grid = makeGrid(gap);
  std::vector<Box> boxes;
  std::vector<std::size_t> keeper(shapes.size(), shapes.size());  // the earlier shape each one repeats
  for (std::size_t j = 0; j < shapes.size(); ++j) {
    const Box b = boxOf(shapes[j].entry.polyline);
    visitNear(grid, b.minX, b.minY, [&](std::size_t i) {
      const Box& a = boxes[i];
      if (i >= keeper[j] || !near(a.minX, a.minY, b.minX, b.minY, gap) || !near(a.maxX, a.maxY, b.maxX, b.maxY, gap)) {
        return;
      }
      if (sameGeometry(shapes[i].entry.polyline, shapes[j].entry.polyline, gap)) keeper[j] = i;
    });
    boxes.push_back(b);
    addPoint(grid, b.minX, b.minY, j);
  }
  std::vector<Duplicate> duplicates;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (keeper[i] == shapes.size()) continue;
    std::size_t root = keeper[i];
    while (keeper[root] != shapes.size()) root = keeper[root];
    duplicates.push_back(Duplicate{shapes[root].entry.origin, shapes[i].entry.origin});
  }
  std::vector<Shape> kept;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (keeper[i] == shapes.size()) kept.push_back(std::move(shapes[i]));
  }
  shapes = std::move(kept);
  return duplicates;
}

NearestEnd nearestEnd(const std::vector<DrawingPolyline>& polylines, std::size_t index) {
  const DrawingPolyline& self = polylines[index];
  const auto& vs = self.polyline.vertices;
  NearestEnd nearest;
  nearest.distance = distanceBetween(vs.front(), vs.back());
  for (std::size_t j = 0; j < polylines.size(); ++j) {
    const DrawingPolyline& other = polylines[j];
    if (j == index || other.polyline.closed || other.polyline.vertices.empty() || other.layer != self.layer) continue;
    const auto& ws = other.polyline.vertices;
    for (const BulgeVertex* a : {&vs.front(), &vs.back()}) {
      for (const BulgeVertex* b : {&ws.front(), &ws.back()}) {
        const double d = distanceBetween(*a, *b);
        if (d < nearest.distance) {
          nearest.distance = d;
          nearest.own = false;
          nearest.origin = other.origin;
        }
      }
    }
  }
  return nearest;
}

}  // namespace polyarc
