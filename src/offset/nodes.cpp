// Merging cut points into nodes: a grid of cells half the tolerance wide,
// each cell's points one clique, union-find for the groups.
#include "offset/nodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/memory_budget.h"
#include "geometry/parallel.h"

namespace polyarc {

namespace {

std::uint32_t findRoot(std::vector<std::uint32_t>& parent, std::uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];  // path halving
    i = parent[i];
  }
  return i;
}

// The smaller index stays the root, so a group's first point stands for it.
void unite(std::vector<std::uint32_t>& parent, std::uint32_t i, std::uint32_t j) {
  const std::uint32_t a = findRoot(parent, i);
  const std::uint32_t b = findRoot(parent, j);
  if (a < b) parent[b] = a;
  if (b < a) parent[a] = b;
}

struct Cell {
  std::int64_t x;
  std::int64_t y;
  std::uint32_t point;
};

// A run of sorted cells whose points are all within the tolerance of each
// other, with their box.
struct Clique {
  std::int64_t x;
  std::int64_t y;
  std::uint32_t begin;
  std::uint32_t end;
  double minX;
  double minY;
  double maxX;
  double maxY;
};

// The squared distance a box of width w and height h spans. Rounding is
// monotonic, so no two points in the box are computed farther apart.
double spanSquared(double w, double h) { return w * w + h * h; }

// The grid the points were sorted by, for the split of wide nodes.
struct SplitGrid {
  double tolerance;
  double size;  // cell width

  // Clamped far out, which only brings cells closer together.
  std::int64_t cellOf(double c) const {
    return static_cast<std::int64_t>(std::floor(std::clamp(c / size, -0x1.0p62, 0x1.0p62)));
  }
};

// Splits every node wider than kWideNodeInTolerances merging distances (a
// chain of neighbours) into nodes about one point each: in the order of
// the points, the first point not yet taken takes every point of its old node
// within the merging distance of it that is not taken yet. Nodes within the
// bound are left as they are, and the ids are counted again in the order of
// the nodes' first points. cells are the finite points sorted by grid cell.
void splitWideNodes(CutNodes& nodes, const std::vector<Point2>& points, const std::vector<Cell>& cells,
                    SplitGrid grid) {
  const std::size_t nodeCount = nodes.nodePoints.size();
  const std::uint32_t n = static_cast<std::uint32_t>(points.size());
  struct Box {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
  };
  chargeMemory(nodeCount * (sizeof(Box) + 1 + sizeof(std::uint32_t)));
  std::vector<Box> boxes(nodeCount);
  for (const Cell& c : cells) {
    Box& b = boxes[nodes.nodeOfPoint[c.point]];
    const Point2 p = points[c.point];
    b.minX = std::min(b.minX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxX = std::max(b.maxX, p.x);
    b.maxY = std::max(b.maxY, p.y);
  }
  const double bound = kWideNodeInTolerances * std::abs(grid.tolerance);
  std::vector<char> wide(nodeCount, 0);
  bool any = false;
  for (std::size_t k = 0; k < nodeCount; ++k) {
    const Box& b = boxes[k];
    if (b.maxX - b.minX > bound || b.maxY - b.minY > bound) wide[k] = 1;
    any = any || wide[k] != 0;
  }
  if (!any) return;
  const double tol2 = grid.tolerance * grid.tolerance;
  // For each point, the point that stands for its new node.
  chargeMemory(std::uint64_t{n} * 2 * sizeof(std::uint32_t));
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::vector<std::uint32_t> standIn(n, kNone);
  auto cellBefore = [](const Cell& a, const Cell& b) {
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
  };
  for (std::uint32_t i = 0; i < n; ++i) {
    if (standIn[i] != kNone) continue;
    standIn[i] = i;
    const std::uint32_t node = nodes.nodeOfPoint[i];
    if (wide[node] == 0) continue;
    const Point2 p = points[i];
    const std::int64_t cx = grid.cellOf(p.x);
    const std::int64_t cy = grid.cellOf(p.y);
    for (std::int64_t dx = -3; dx <= 3; ++dx) {
      const Cell from{cx + dx, cy - 3, 0};
      auto it = std::lower_bound(cells.begin(), cells.end(), from, cellBefore);
      for (; it != cells.end() && it->x == from.x && it->y <= cy + 3; ++it) {
        const std::uint32_t j = it->point;
        if (standIn[j] != kNone || nodes.nodeOfPoint[j] != node) continue;
        if (distanceSquared(p, points[j]) <= tol2) standIn[j] = i;
      }
    }
  }
  // Points of nodes within the bound keep their node's first point.
  std::vector<std::uint32_t> firstOfNode(nodeCount, kNone);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t node = nodes.nodeOfPoint[i];
    if (wide[node] != 0) continue;
    if (firstOfNode[node] == kNone) firstOfNode[node] = i;
    standIn[i] = firstOfNode[node];
  }
  std::vector<std::uint32_t> idOf(n, kNone);
  nodes.nodePoints.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t s = standIn[i];
    if (idOf[s] == kNone) {
      idOf[s] = static_cast<std::uint32_t>(nodes.nodePoints.size());
      nodes.nodePoints.push_back(points[s]);
    }
    nodes.nodeOfPoint[i] = idOf[s];
  }
}

// The node ids and points as the one-thread loop gives them, from parent
// holding every point's root: a group's root is its first point, so the
// roots are numbered in point order, each by the count of roots before it.
void numberNodesInChunks(CutNodes& nodes, const std::vector<Point2>& points, std::vector<std::uint32_t>& parent) {
  const std::size_t n = points.size();
  const std::size_t chunks = lightChunkCount(n);
  std::vector<std::uint32_t> rootsBefore(chunks + 1, 0);
  forEachChunk(
      n,
      [&](std::size_t from, std::size_t to, std::size_t c) {
        std::uint32_t roots = 0;
        for (std::size_t i = from; i < to; ++i) roots += parent[i] == i ? 1u : 0u;
        rootsBefore[c + 1] = roots;
      },
      chunks);
  for (std::size_t c = 0; c < chunks; ++c) rootsBefore[c + 1] += rootsBefore[c];
  chargeReserve(nodes.nodePoints, rootsBefore[chunks]);
  nodes.nodePoints.resize(rootsBefore[chunks]);
  // A root's id goes into its own slot of nodeOfPoint first; the other
  // points read it from there after.
  forEachChunk(
      n,
      [&](std::size_t from, std::size_t to, std::size_t c) {
        std::uint32_t id = rootsBefore[c];
        for (std::size_t i = from; i < to; ++i) {
          if (parent[i] != i) continue;
          nodes.nodeOfPoint[i] = id;
          nodes.nodePoints[id] = points[i];
          ++id;
        }
      },
      chunks);
  forEachChunk(
      n,
      [&](std::size_t from, std::size_t to, std::size_t) {
        for (std::size_t i = from; i < to; ++i) {
          if (parent[i] != i) nodes.nodeOfPoint[i] = nodes.nodeOfPoint[parent[i]];
        }
      },
      chunks);
}

}  // namespace

CutNodes mergeIntoNodes(const std::vector<Point2>& points, double tolerance) {
  const std::uint32_t n = static_cast<std::uint32_t>(points.size());
  CutNodes nodes;
  // nodeOfPoint, parent, idOfRoot, the cells and at most one node point
  // each; the cliques as they grow.
  chargeMemory(std::uint64_t{n} * (3 * sizeof(std::uint32_t) + sizeof(Cell) + sizeof(Point2)));
  nodes.nodeOfPoint.assign(n, 0);
  std::vector<std::uint32_t> parent(n);
  forEachChunk(
      n,
      [&](std::size_t from, std::size_t to, std::size_t) {
        for (std::size_t i = from; i < to; ++i) parent[i] = static_cast<std::uint32_t>(i);
      },
      lightChunkCount(n));
  const double tol2 = tolerance * tolerance;
  // Two points are neighbours when their squared distance is at most tol2;
  // the groups are the connected sets of neighbours, so they do not depend
  // on the order in which pairs are found. Points in one cell of a grid half
  // the tolerance wide are neighbours of each other (checked on each cell's
  // box), so a pile of coincident points costs no more than one point: only
  // pairs of such cliques are compared. Neighbours lie at most three cells
  // apart whatever the rounding of the cell numbers.
  double size = 0.5 * std::abs(tolerance);
  if (!(size > 0)) size = std::abs(tolerance) > 0 ? std::abs(tolerance) : 1.0;
  const SplitGrid grid{tolerance, size};
  auto cellOf = [&](double c) { return grid.cellOf(c); };
  std::vector<Cell> cells;
  cells.reserve(n);
  if (!std::isnan(tol2)) {
    std::vector<std::vector<Cell>> parts(lightChunkCount(n));
    forEachChunk(
        n,
        [&](std::size_t from, std::size_t to, std::size_t c) {
          std::vector<Cell>& into = parts.size() > 1 ? parts[c] : cells;
          if (parts.size() > 1) into.reserve(to - from);
          for (std::size_t i = from; i < to; ++i) {
            const Point2 p = points[i];
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
              into.push_back(Cell{cellOf(p.x), cellOf(p.y), static_cast<std::uint32_t>(i)});
            }
          }
        },
        parts.size());
    if (parts.size() > 1) appendChunks(parts, cells);
  }
  // By cell, then by position, so that equal points are adjacent.
  // (A total order, so the sort may run on several threads.)
  parallelSort(cells, [&](const Cell& a, const Cell& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    const Point2 p = points[a.point];
    const Point2 q = points[b.point];
    if (p.x != q.x) return p.x < q.x;
    if (p.y != q.y) return p.y < q.y;
    return a.point < b.point;
  });
  std::vector<Clique> cliques;
  auto addClique = [&](std::uint32_t begin, std::uint32_t end, std::vector<Clique>& into) {
    Clique c{cells[begin].x,
             cells[begin].y,
             begin,
             end,
             points[cells[begin].point].x,
             points[cells[begin].point].y,
             points[cells[begin].point].x,
             points[cells[begin].point].y};
    for (std::uint32_t k = begin + 1; k < end; ++k) {
      const Point2 p = points[cells[k].point];
      c.minX = std::min(c.minX, p.x);
      c.minY = std::min(c.minY, p.y);
      c.maxX = std::max(c.maxX, p.x);
      c.maxY = std::max(c.maxY, p.y);
      unite(parent, cells[begin].point, cells[k].point);
    }
    chargeGrowth(into);
    into.push_back(c);
  };
  const std::uint32_t count = static_cast<std::uint32_t>(cells.size());
  // The cliques of the cells from first on to the first cell at or after
  // last, into into.
  auto scanCells = [&](std::uint32_t first, std::uint32_t last, std::vector<Clique>& into) {
    for (std::uint32_t begin = first; begin < last;) {
      std::uint32_t end = begin + 1;
      while (end < count && cells[end].x == cells[begin].x && cells[end].y == cells[begin].y) ++end;
      const Point2 lo = points[cells[begin].point];
      double minY = lo.y;
      double maxY = lo.y;
      for (std::uint32_t k = begin + 1; k < end; ++k) {
        minY = std::min(minY, points[cells[k].point].y);
        maxY = std::max(maxY, points[cells[k].point].y);
      }
      const double w = points[cells[end - 1].point].x - lo.x;
      if (spanSquared(w, maxY - minY) <= tol2) {
        addClique(begin, end, into);
      } else {
        // A cell too wide for its tolerance (coordinates clamped far out, or a
        // tolerance below their spacing): only equal points are one clique.
        for (std::uint32_t from = begin; from < end;) {
          std::uint32_t to = from + 1;
          const Point2 p = points[cells[from].point];
          while (to < end && points[cells[to].point].x == p.x && points[cells[to].point].y == p.y) ++to;
          addClique(from, to, into);
          from = to;
        }
      }
      begin = end;
    }
  };
  const std::size_t cellChunks = chunkCount(count);
  if (cellChunks == 1) {
    scanCells(0, count, cliques);
  } else {
    // Before any pair of cliques is joined, a clique's unions touch only its
    // own points: chunks of whole cells are scanned side by side, their
    // cliques joined in order.
    std::vector<std::uint32_t> starts(cellChunks + 1, count);
    for (std::size_t c = 0; c < cellChunks; ++c) {
      std::uint32_t b = static_cast<std::uint32_t>(chunkStart(count, cellChunks, c));
      while (b > 0 && b < count && cells[b].x == cells[b - 1].x && cells[b].y == cells[b - 1].y) ++b;
      starts[c] = c == 0 ? 0 : std::max(b, starts[c - 1]);
    }
    std::vector<std::vector<Clique>> parts(cellChunks);
    parallelFor(cellChunks, [&](std::size_t c) { scanCells(starts[c], std::max(starts[c], starts[c + 1]), parts[c]); });
    appendChunks(parts, cliques);
  }
  // Each pair of cliques at most three cells apart is looked at once: joined
  // when any of their points are neighbours.
  auto cliqueBefore = [](const Clique& a, const Clique& b) {
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
  };
  // The pairs of clique g with the cliques after it: skip(pa, pb) passes a
  // pair over (already one group), join(pa, pb) joins one whose points are
  // neighbours (pa and pb stand for the two cliques).
  auto pairsOf = [&](std::size_t g, auto&& skip, auto&& join) {
    const Clique& a = cliques[g];
    for (std::int64_t dx = 0; dx <= 3; ++dx) {
      const Clique from{a.x + dx, dx == 0 ? a.y : a.y - 3, 0, 0, 0, 0, 0, 0};
      auto it = std::lower_bound(cliques.begin(), cliques.end(), from, cliqueBefore);
      for (; it != cliques.end() && it->x == from.x && it->y <= a.y + 3; ++it) {
        const Clique& b = *it;
        if (&b <= &a) continue;
        const std::uint32_t pa = cells[a.begin].point;
        const std::uint32_t pb = cells[b.begin].point;
        if (skip(pa, pb)) continue;
        // Apart: every pair is at least the gap between the boxes apart.
        const double gapX = std::max(0.0, std::max(b.minX - a.maxX, a.minX - b.maxX));
        const double gapY = std::max(0.0, std::max(b.minY - a.maxY, a.minY - b.maxY));
        if (!(spanSquared(gapX, gapY) <= tol2)) continue;
        // Together: no pair is farther apart than the box round both.
        const double spanX = std::max(a.maxX, b.maxX) - std::min(a.minX, b.minX);
        const double spanY = std::max(a.maxY, b.maxY) - std::min(a.minY, b.minY);
        if (spanSquared(spanX, spanY) <= tol2) {
          join(pa, pb);
          continue;
        }
        bool joined = false;
        for (std::uint32_t i = a.begin; i < a.end && !joined; ++i) {
          const Point2 p = points[cells[i].point];
          for (std::uint32_t j = b.begin; j < b.end && !joined; ++j) {
            if (distanceSquared(p, points[cells[j].point]) <= tol2) joined = true;
          }
        }
        if (joined) join(pa, pb);
      }
    }
  };
  const std::size_t chunks = chunkCount(cliques.size());
  if (chunks == 1) {
    for (std::size_t g = 0; g < cliques.size(); ++g) {
      pairsOf(
          g, [&](std::uint32_t pa, std::uint32_t pb) { return findRoot(parent, pa) == findRoot(parent, pb); },
          [&](std::uint32_t pa, std::uint32_t pb) { unite(parent, pa, pb); });
    }
  } else {
    // The groups are the connected sets whatever the order of the joins:
    // the pairs are found side by side (none passed over) and joined after.
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> joins(chunks);
    forEachChunk(
        cliques.size(),
        [&](std::size_t from, std::size_t to, std::size_t c) {
          for (std::size_t g = from; g < to; ++g) {
            pairsOf(
                g, [](std::uint32_t, std::uint32_t) { return false; },
                [&](std::uint32_t pa, std::uint32_t pb) {
                  chargeGrowth(joins[c]);
                  joins[c].emplace_back(pa, pb);
                });
          }
        },
        chunks);
    for (const auto& part : joins) {
      for (const auto& [pa, pb] : part) unite(parent, pa, pb);
    }
  }
  if (chunks > 1) {
    // Every point straight to its root, side by side: the walks only read.
    std::vector<std::uint32_t> root(n);
    forEachChunk(n, [&](std::size_t from, std::size_t to, std::size_t) {
      for (std::size_t i = from; i < to; ++i) {
        std::uint32_t r = static_cast<std::uint32_t>(i);
        while (parent[r] != r) r = parent[r];
        root[i] = r;
      }
    });
    parent.swap(root);
    numberNodesInChunks(nodes, points, parent);
  } else {
    std::vector<std::uint32_t> idOfRoot(n, 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t r = findRoot(parent, i);
      if (idOfRoot[r] == 0xFFFFFFFFu) {
        idOfRoot[r] = static_cast<std::uint32_t>(nodes.nodePoints.size());
        nodes.nodePoints.push_back(points[r]);
      }
      nodes.nodeOfPoint[i] = idOfRoot[r];
    }
  }
  splitWideNodes(nodes, points, cells, grid);
  return nodes;
}

}  // namespace polyarc
