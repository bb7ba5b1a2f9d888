// Cutting each boundary of a combination at the nodes on it into pieces that
// know their start and end node, and telling where every piece lies with
// respect to the other input: inside, outside, or along it as one shared
// stretch with a piece of the other input.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "combine/nodes.h"
#include "combine/piece_path.h"
#include "geometry/spatial_index.h"

namespace polyarc {

// One stretch of a boundary between two consecutive nodes on it.
struct BoundaryPiece {
  std::uint32_t startNode = 0;
  std::uint32_t endNode = 0;
  std::uint32_t segment = 0;   // the segment of its own input it starts on
  std::uint32_t position = 0;  // where its start lies among the cut points along its input
  std::uint32_t loop = 0;      // its input: 0 for A and 1 for B, or its loop among many
  PiecePath path;              // open, from its cut point at startNode to the one at endNode
  // The path length where the ends lie within a few tolerances of each other;
  // elsewhere the distance between the ends, which is all it is needed for:
  // telling pieces of a few tolerances from longer ones.
  double length = 0.0;
};

// An input with its segment index; index is null when the index cannot bound
// every segment (a non-finite coordinate), and then every segment is visited.
struct IndexedInput {
  const Polyline& polyline;
  const SpatialIndex* index;
};

inline constexpr std::uint32_t kNoPosition = ~std::uint32_t{0};

// The pieces view vertices, so a cut is moved, never copied.
struct BoundaryCut {
  std::vector<BoundaryPiece> pieces;         // in order along the input
  std::vector<BulgeVertex> vertices;         // the pieces' paths, one after the other
  std::vector<std::uint32_t> cutAtPosition;  // the cut points in order along the input
  // The pieces left out for being their node, in order along the input,
  // kept for a cut again once nodes are joined.
  std::vector<BoundaryPiece> leftOut;
};

// The pieces of loop `loop`, in order along it from the first node after its
// vertex 0; its cut points are cutsOnLoop, cut point k lying on it by
// segmentA where cuts[k].loopA is loop and by segmentB where cuts[k].loopB
// is (both for a crossing of the loop with itself). A piece that
// leaves a node and comes back to it within the node's spread is the node
// itself and is left out.
BoundaryCut cutLoopAtNodes(const Polyline& p, std::uint32_t loop, const std::vector<std::uint32_t>& cutsOnLoop,
                           const std::vector<ContactPoint>& cuts, const ContactNodes& nodes, double tolerance);

// The same cut after nodes were joined (nodes as they are now): every piece
// of it, left out or not, takes its nodes and length afresh and is left out
// or kept again, which gives what cutting the loop anew would, since a
// piece's path does not depend on the nodes.
void recutAtJoinedNodes(BoundaryCut& cut, const ContactNodes& nodes, double tolerance);

// The index range [first, second) of the pieces (in position order) that run
// between the cut points at positions p1 and p2 along their input (either
// order); empty when either is kNoPosition.
std::pair<std::size_t, std::size_t> piecesBetween(const std::vector<BoundaryPiece>& pieces, std::uint32_t p1,
                                                  std::uint32_t p2);

// The nodes of the cut points strictly between positions p1 and p2 (either
// order) along an input, sorted.
void nodesBetween(const std::vector<std::uint32_t>& cutAtPosition, std::uint32_t p1, std::uint32_t p2,
                  const ContactNodes& nodes, std::vector<std::uint32_t>& out);

// Node pairs to join so that both loops of a shared span see the same nodes
// inside it, from the nodes strictly inside it along each (sorted): a node
// lying inside the span on one loop only, within reach of the span's nearer
// end (a crossing beside the end of a span, placed off it at the tip of a
// thin corner), joins that end.
void addSpanConflicts(const SharedSpan& span, const std::vector<std::uint32_t>& insideA,
                      const std::vector<std::uint32_t>& insideB, const ContactNodes& nodes, double reach,
                      std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);

// Two pieces between the same nodes follow one path within reach: a few
// points well inside each lie within reach of the other.
bool sameStretch(const BoundaryPiece& x, const BoundaryPiece& y, double reach);

// The unordered pair of a piece's nodes as one key.
std::uint64_t nodePairKey(const BoundaryPiece& piece);

// The signed area of a piece that leaves a node and comes back to it, closed
// by the short step between its ends.
double closedArea(PiecePath path);

// Runs the piece the other way: nodes swapped, every arc's sweep flipped.
void reversePiece(BoundaryPiece& piece);

enum class PieceLocation : int {
  Outside = 0,
  Inside = 1,
  SharedSame = 2,      // along a piece of the other input that runs the same way
  SharedOpposite = 3,  // along a piece of the other input that runs the other way
};

struct PieceLocations {
  std::vector<PieceLocation> ofA;  // of each piece of A, with respect to B
  std::vector<PieceLocation> ofB;  // of each piece of B, with respect to A
};

// The pieces of one input, with where its cut points lie along it (and
// which cut point lies at each position) and the input itself; reversed when
// the pieces were turned to run the other way (B's pieces, to turn like A).
struct PieceSet {
  const std::vector<BoundaryPiece>& pieces;
  const std::vector<std::uint32_t>& positionOfCut;
  const std::vector<std::uint32_t>& cutAtPosition;
  IndexedInput input;
  bool reversed;
  // The other input's segments near each of this input's (null or empty:
  // none listed), whose growth is at least twice the tolerance.
  const NearSegments* nearOther = nullptr;
};

// Where the pieces lie. Pieces between the two cut points of a shared span,
// on both inputs, are shared, the same way or the other way as the span's
// segments run. Every other piece is inside or outside by the winding number
// of the other input at a point of the piece farther than twice the
// tolerance from the other boundary (its middle when that is clear, else the
// clearest of a few points well inside the piece). Along a run of clear
// pieces that number is tested once and then stepped at each certain
// crossing between them (nodes gives the nodes of contacts' cut points).
PieceLocations locatePieces(const PieceSet& a, const PieceSet& b, const ContactSet& contacts, const ContactNodes& nodes,
                            double tolerance);

// The point a fraction f of the way along the segment from s to e, by length.
Point2 pointOnSegment(const BulgeVertex& s, const BulgeVertex& e, double f);

// The point a fraction f through the path's segments (f times the segment
// count, clamped to the ends): the middle of a one-segment piece at 0.5.
Point2 pointAtFraction(PiecePath path, double f);

// The distance from p to the nearest segment of the input, or reach when none
// lies closer than reach.
double clearance(IndexedInput input, Point2 p, double reach, std::vector<std::uint32_t>& scratch);

}  // namespace polyarc
