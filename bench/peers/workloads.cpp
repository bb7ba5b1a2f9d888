// The workload table and its inputs (see workloads.h). The shapes come from
// the scale corpus's generators; the partners of each pair (a gear turned by
// 0.37 of a tooth and shifted, a circle of arcs nearly concentric with the
// gear, the star turned by half a vertex step) and the seeds are the corpus's.
#include "workloads.h"

#include "shapes_scale.h"

namespace polyarc::peers {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr std::uint64_t starSeed = 0x5ca1e57a7ULL;
constexpr std::uint64_t spiralSeed = 0x5b1a1ULL;

constexpr auto offsetClosed = WorkloadKind::OffsetClosed;
constexpr auto offsetOpen = WorkloadKind::OffsetOpen;
constexpr auto combineKind = WorkloadKind::Combine;
constexpr auto none = CombineMode::Union;  // unused by offsets

}  // namespace

const std::vector<Workload>& workloads() {
  // Small distances are 0.1 unit; large ones remove the detail: 1 pitch
  // fills the gear's tooth gaps, 3 spacings the star's jitter, 3 segment
  // lengths the spiral's small turns.
  static const std::vector<Workload> table = {
      {"gear_offset_out_small", offsetClosed, "gear", -0.1, true, none},
      {"gear_offset_in_small", offsetClosed, "gear", 0.1, true, none},
      {"gear_offset_out_large", offsetClosed, "gear", -1.0, true, none},
      {"star_offset_out_small", offsetClosed, "star", -0.1, true, none},
      {"star_offset_in_small", offsetClosed, "star", 0.1, true, none},
      {"star_offset_out_large", offsetClosed, "star", -3.0, true, none},
      {"star_offset_out_small_sharp", offsetClosed, "star", -0.1, false, none},
      {"spiral_offset_left_small", offsetOpen, "spiral", 0.1, true, none},
      {"spiral_offset_right_small", offsetOpen, "spiral", -0.1, true, none},
      {"spiral_offset_left_large", offsetOpen, "spiral", 3.0, true, none},
      {"spiral_offset_right_large", offsetOpen, "spiral", -3.0, true, none},
      {"gear_gear_union", combineKind, "gear_gear", 0.0, true, CombineMode::Union},
      {"gear_gear_intersection", combineKind, "gear_gear", 0.0, true, CombineMode::Intersection},
      {"gear_gear_difference", combineKind, "gear_gear", 0.0, true, CombineMode::Difference},
      {"gear_gear_xor", combineKind, "gear_gear", 0.0, true, CombineMode::Xor},
      {"gear_circle_union", combineKind, "gear_circle", 0.0, true, CombineMode::Union},
      {"gear_circle_intersection", combineKind, "gear_circle", 0.0, true, CombineMode::Intersection},
      {"gear_circle_difference", combineKind, "gear_circle", 0.0, true, CombineMode::Difference},
      {"gear_circle_xor", combineKind, "gear_circle", 0.0, true, CombineMode::Xor},
      {"star_star_union", combineKind, "star_star", 0.0, true, CombineMode::Union},
      {"star_star_intersection", combineKind, "star_star", 0.0, true, CombineMode::Intersection},
      {"star_star_difference", combineKind, "star_star", 0.0, true, CombineMode::Difference},
      {"star_star_xor", combineKind, "star_star", 0.0, true, CombineMode::Xor},
  };
  return table;
}

const Workload* findWorkload(const std::string& name) {
  for (const Workload& w : workloads())
    if (name == w.name) return &w;
  return nullptr;
}

Inputs inputsOf(const Workload& w, int n) {
  using namespace polyarc::scale;
  const std::string shape = w.shape;
  Inputs in;
  if (shape == "gear") {
    in.a = gear(n);
    in.distance = w.distanceInUnits * gearPitch(n);
  } else if (shape == "star") {
    in.a = jitteredStar(n, starSeed);
    in.distance = w.distanceInUnits * starSpacing(n);
  } else if (shape == "spiral") {
    in.a = arcSpiral(n, spiralSeed);
    in.distance = w.distanceInUnits * spiralSegmentLength(n);
  } else if (shape == "gear_gear") {
    const double p = gearPitch(n);
    in.a = gear(n);
    in.b = turned(gear(n), 0.37 * 2.0 * pi / (n / 8), 0.13 * p, -0.07 * p);
  } else if (shape == "gear_circle") {
    const double p = gearPitch(n);
    in.a = gear(n);
    in.b = arcCircle(n, 0.011 * p, 0.007 * p, 0.21 * 2.0 * pi / n);
  } else if (shape == "star_star") {
    in.a = jitteredStar(n, starSeed);
    in.b = turned(in.a, pi / n, 0.0, 0.0);
  }
  return in;
}

}  // namespace polyarc::peers
