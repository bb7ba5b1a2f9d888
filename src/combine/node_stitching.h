// Joining kept pieces into closed loops by node id: a chain follows a piece
// to its end node and goes on with a kept piece leaving that node, so joining
// never depends on finding the nearest end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "combine/piece_path.h"
#include "geometry/polyline.h"

namespace polyarc {

// A kept piece, run in the direction the result takes it.
struct KeptPiece {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  PiecePath path;  // open, from a cut point of node `from` to one of node `to`
};

struct NodeLoops {
  PolylineList loops;
  std::vector<double> areas;  // the signed area of each loop
  // Chains that met a node with no unused piece leaving it. Balanced input
  // (as many kept pieces leave every node as reach it) has none.
  std::size_t openChains = 0;
};

// Loops of the pieces, in the order of the pieces they start from; where two
// pieces join, the loop takes the second one's first vertex. Where
// several unused pieces leave a node, the chain takes the one reached by the
// smallest turn towards the material: the leftmost when materialLeft (a
// counter-clockwise result), else the rightmost. A chain that comes back to a
// node it passed closes a loop there, so loops touching at a node come out
// separate. Loops on average no wider than twice the tolerance (twice their
// area at most twice the tolerance times their perimeter) are slivers within
// the tolerance of nothing and are left out, as are the zero-area loops of
// pieces that run out and back along one path.
NodeLoops stitchKeptPieces(const std::vector<KeptPiece>& pieces, std::size_t nodeCount, bool materialLeft,
                           double tolerance);

}  // namespace polyarc
