// The peer benchmark's workloads: the scale corpus's shapes, pairs and
// distances (in units of the shape's pitch, spacing or segment length), the
// inputs they make at a given vertex count, and the settings shared by every
// backend (polyarc's call tolerance, the peers' flattening chord error).
#pragma once

#include <string>
#include <vector>

#include <polyarc/types.hpp>

namespace polyarc::peers {

constexpr double shapeSize = 200.0;
// polyarc runs at this tolerance (all four of its tolerances).
constexpr double callTolerance = 1e-8;
// Peers get the input flattened with this chord error (1e-5 of the size).
constexpr double peerChordError = 1e-5 * shapeSize;

enum class WorkloadKind { OffsetClosed, OffsetOpen, Combine };

struct Workload {
  const char* name;  // e.g. gear_offset_out_small
  WorkloadKind kind;
  const char* shape;       // gear, star, spiral; or the pair gear_gear, gear_circle, star_star
  double distanceInUnits;  // polyarc's sign: positive to the left, inwards for the counter-clockwise shapes
  bool roundCorners;
  CombineMode mode;
};

// Every workload, in table order.
const std::vector<Workload>& workloads();
// The workload of that name, or nullptr.
const Workload* findWorkload(const std::string& name);

// The inputs of a workload at n vertices a shape: one polyline and the
// offset distance, or the two polylines of a pair.
struct Inputs {
  Polyline a;
  Polyline b;
  double distance = 0.0;
};
Inputs inputsOf(const Workload& w, int n);

}  // namespace polyarc::peers
