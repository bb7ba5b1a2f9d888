// Deterministic shape generators for the scale corpus, all of size about 200
// and, when closed, counter-clockwise: a gear with fillet arcs, a jittered
// star, an open arc spiral, a circle of arcs, a comb, and the moves that make
// their partners (turned, shifted and scaled copies).
#pragma once

#include <cstdint>

#include <polyarc/types.hpp>

namespace polyarc::scale {

// n/8 teeth on radius 100, 8 vertices a tooth: a fillet arc (|bulge| 0.3) at
// each end of each straight flank, a tip arc on the tip circle, and a root
// arc on the root circle for every other tooth (straight on the others).
Polyline gear(int n);
double gearPitch(int n);  // tooth pitch 2 pi 100 / (n / 8)

// n straight segments around radius 75, each vertex's radius jittered by up
// to the vertex spacing s (seeded), so the outline is simple.
Polyline jitteredStar(int n, std::uint64_t seed);
double starSpacing(int n);  // s = 2 pi 75 / n

// An open spiral of 4 turns from radius 20 to 100 with n vertices, 70 % of
// its segments arcs that follow the spiral's local circle (seeded choice).
Polyline arcSpiral(int n, std::uint64_t seed);
double spiralSegmentLength(int n);  // mean segment length

// A circle of radius 100 about (cx, cy) made of n equal arcs, its first
// vertex at angle phase.
Polyline arcCircle(int n, double cx, double cy, double phase);

// A comb of n vertices in [-100, 100]^2: a spine along the left side and
// (n - 4) / 4 teeth along x, half a pitch wide, with semicircular tips. (With
// upright teeth every horizontal line would cross every tooth, which makes a
// winding-number ray test quadratic: an engine speed fault, reported
// separately, that would keep the 100k rows from finishing in CI time.)
Polyline comb(int n);

// Rotation by angle about the origin, then translation.
Polyline turned(const Polyline& p, double angle, double dx, double dy);
// Every coordinate times k (bulges unchanged).
Polyline scaled(const Polyline& p, double k);

}  // namespace polyarc::scale
