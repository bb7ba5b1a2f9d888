// The cut points where two closed polylines A and B meet (crossings, touches
// and the ends of shared stretches) and the nodes they merge into: cut points
// within the tolerance of each other are one node with one representative
// point, so that pieces of both boundaries refer to the same node by its id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/intersection_search.h"
#include "geometry/polyline.h"

namespace polyarc {

// A point that lies on segment segmentA of A and on segment segmentB of B.
// Where many loops meet, A and B are the loops loopA and loopB of the set;
// for two inputs they are loops 0 and 1.
struct ContactPoint {
  std::uint32_t segmentA = 0;
  std::uint32_t segmentB = 0;
  Point2 point;
  std::uint32_t loopA = 0;
  std::uint32_t loopB = 1;
};

// A stretch along which a segment of A and one of B coincide within the
// tolerance, between cut points firstCut and secondCut (on both segments).
struct SharedSpan {
  std::uint32_t firstCut = 0;
  std::uint32_t secondCut = 0;
  bool runsWithA = true;  // B runs along it in A's direction
};

struct ContactSet {
  std::vector<ContactPoint> cuts;
  std::vector<SharedSpan> spans;
  // Crossings left out for lying off their segments: where there are any, a
  // piece between two nodes may still cross the other boundary.
  std::size_t offSegment = 0;
};

struct ContactNodes {
  std::vector<std::uint32_t> nodeOfCut;  // entry k: the node of cut point k
  std::vector<Point2> points;            // entry n: node n's representative point
  // Entry n: the largest distance from node n's point to one of its cut
  // points (0 for a node of one cut point).
  std::vector<double> spread;
};

// Every crossing once and both ends of every shared stretch, in the order the
// search reported them, with the shared stretches between them. A crossing
// farther than a few tolerances (or a thousandth of the chord) from either of
// its segments is left out.
ContactSet collectContacts(const IntersectionResults& results, const Polyline& a, const Polyline& b, double tolerance);

// Merges cut points closer than tolerance (transitively) into nodes. Node ids
// follow the first cut point of each node, and a node's point is that cut
// point's, so the outcome does not depend on how the index is visited.
ContactNodes mergeContacts(const std::vector<ContactPoint>& cuts, double tolerance);

// Joins the nodes of each pair into one (transitively), keeping ids in the
// order of each node's first cut point and that cut point's position; false
// when every pair already names one node.
bool joinContactNodes(ContactNodes& nodes, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs,
                      const std::vector<ContactPoint>& cuts);

}  // namespace polyarc
