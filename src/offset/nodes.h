// Nodes of a cut raw offset: cut points that lie within the join tolerance
// of each other are one node, so that pieces know where they start and end
// by id instead of being matched later by a search for nearby ends.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/polyline.h"

namespace polyarc {

struct CutNodes {
  std::vector<std::uint32_t> nodeOfPoint;  // for each point, its node id
  std::vector<Point2> nodePoints;          // for each node, the point that stands for it
};

// Merges points within tolerance of each other (and, through chains of such
// neighbours, further, up to kWideNodeInTolerances) into nodes with a grid
// and union-find. Node ids count the nodes in the order of their first point;
// a node stands at its first point. A point that is not finite is a node of
// its own.
CutNodes mergeIntoNodes(const std::vector<Point2>& points, double tolerance);

// How wide, in merging distances, a node may grow: a set chained wider than
// this (a raw offset crossing itself again and again at points closer than
// the tolerance) is split into nodes of the points within the tolerance of
// each node's first point, so that moving a piece's end onto its node never
// carries it far from where the piece was cut.
inline constexpr double kWideNodeInTolerances = 8.0;

// Whether two nodes standing at a and b may still be merged into one.
inline bool nodesWithinReach(Point2 a, Point2 b, double tolerance) {
  const double reach = kWideNodeInTolerances * tolerance;
  return distanceSquared(a, b) <= reach * reach;
}

}  // namespace polyarc
