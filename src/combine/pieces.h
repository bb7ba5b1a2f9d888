// Cutting each boundary of a combination at the nodes on it into pieces that
// know their start and end node, and telling where every piece lies with
// respect to the other input: inside, outside, or along it as one shared
// stretch with a piece of the other input.
#pragma once

#include <cstdint>
#include <vector>

#include "combine/nodes.h"
#include "geometry/spatial_index.h"

namespace polyarc {

enum class Boundary : int { A = 0, B = 1 };

// One stretch of a boundary between two consecutive nodes on it.
struct Piece {
  std::uint32_t startNode = 0;
  std::uint32_t endNode = 0;
  std::uint32_t segment = 0;  // the segment of its own input it starts on
  Polyline path;              // open, from its cut point at startNode to the one at endNode
  double length = 0.0;
};

// An input with its segment index; index is null when the index cannot bound
// every segment (a non-finite coordinate), and then every segment is visited.
struct IndexedInput {
  const Polyline& polyline;
  const SpatialIndex* index;
};

// The pieces of p, in order along p from the first node after its vertex 0.
// A piece that leaves a node and comes back to it within the node's spread is
// the node itself and is left out.
std::vector<Piece> cutAtNodes(const Polyline& p, Boundary side, const std::vector<CutPoint>& cuts, const NodeSet& nodes,
                              double tolerance);

// Runs the piece the other way: nodes swapped, every arc's sweep flipped.
void reversePiece(Piece& piece);

enum class Location : int {
  Outside = 0,
  Inside = 1,
  SharedSame = 2,      // along a piece of the other input that runs the same way
  SharedOpposite = 3,  // along a piece of the other input that runs the other way
};

struct PieceLocations {
  std::vector<Location> ofA;  // of each piece of A, with respect to B
  std::vector<Location> ofB;  // of each piece of B, with respect to A
};

// Where the pieces lie. A piece is inside or outside by the winding number of
// the other input at a point of the piece farther than twice the tolerance
// from the other boundary (its middle when that is clear). A piece with no
// such point is matched with a piece of the other input between the same two
// nodes along the same path within that distance; matched pieces are shared,
// compared in the direction the pieces run (so B's pieces should already turn
// like A's). Pieces without a match fall back to the clearest point.
PieceLocations locatePieces(const std::vector<Piece>& piecesA, const std::vector<Piece>& piecesB, IndexedInput a,
                            IndexedInput b, double tolerance);

// The point at distance s along the path (clamped to its ends).
Point2 pointAlongPath(const Polyline& path, double s);

// The distance from p to the nearest segment of the input, or reach when none
// lies closer than reach.
double clearance(IndexedInput input, Point2 p, double reach, std::vector<std::uint32_t>& scratch);

}  // namespace polyarc
