// Judging engine results against the reference, shared by the corpus and the
// random tests. Each check returns an empty string when it holds, otherwise a
// short reason for the failure message and the record log.
#pragma once

#include <string>
#include <vector>

#include <polyarc/types.hpp>

#include "geos_reference.h"

namespace polyarc::scale {

// The region area of a boolean's result: loops of the first list count with
// their signed area (a counter-clockwise A), except for xor, whose first-list
// loops are all boundaries; loops of the second list are holes.
double combineArea(const CombineOutput& out, CombineMode mode);
// The region area of an offset of a counter-clockwise outline.
double offsetArea(const PolylineList& out);
// Total exact boundary length.
double totalLength(const PolylineList& loops);

// Which crossings of the flattened result a check rules out.
enum class Crossings { None, WithinLoops, AnyLoops };

// Closed result against the reference: every loop closed, the same number of
// loops, the area within allowance, and no crossings of the kind given.
std::string judgeClosed(const std::vector<Polyline>& loops, double area, const Reference& ref, double allowance,
                        Crossings crossings, double chordError);

// Open result against the reference: the same number of pieces, every piece
// open, the length within allowance.
std::string judgeOpen(const PolylineList& pieces, const Reference& ref, double allowance);

// Every point of the result (vertices and points along its arcs) lies at
// |distance| from the input within slack (with atLeast, no nearer than
// |distance| - slack, as sharp corners reach farther); distances are exact.
std::string judgeDistance(const Polyline& input, const PolylineList& result, double distance, double slack,
                          double chordError, bool atLeast = false);

// A result computed on input moved by x -> k x + (dx, dy) against the base
// result moved alike: the same loop count, the same area within areaSlack
// (in the base's units), and every vertex of each within radius of the other.
struct Move {
  double k = 1.0;
  double dx = 0.0;
  double dy = 0.0;
};
std::string judgeMoved(const std::vector<Polyline>& base, const std::vector<Polyline>& moved, const Move& m,
                       double radius, double areaSlack);

// No closed loop of (nearly) zero area, at most thinness times its length,
// and none of fewer than 2 vertices.
std::string judgeNoEmptyLoops(const std::vector<Polyline>& loops, double thinness);

std::vector<Polyline> allLoops(const CombineOutput& out);
std::string formatDouble(double v);

}  // namespace polyarc::scale
