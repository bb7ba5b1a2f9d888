// The hostile cases as calls of the C exports, shared by the robustness
// tests (at a few hundred vertices) and the worst-case benchmark (up to 100k):
// each case makes its request for a given vertex count, and one check tells
// whether a result is a right answer, cheaply enough to run on every
// benchmark result: well-formed lists, a non-empty result, sampled offset
// vertices at |distance| from the input, open inputs' offsets reaching both
// ends, and combine areas against the ones the shapes fix in advance.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <polyarc/polyarc.h>
#include <polyarc/types.hpp>

#include "calls.h"
#include "hostile_shapes.h"
#include "output_checks.h"
#include "reference_geometry.h"

namespace polyarc::hostile {

// One call: an offset request, or a combine request with the area its
// result must have.
struct HostileCall {
  bool combine = false;
  test::OffsetRequest offset;
  test::CombineRequest pair;
  double expectedArea = 0.0;
  // Every offset polyline must be a closed loop (a closed input's).
  bool loopsMustClose = false;
  // An open input's offset must reach both of its ends: some output vertex
  // lies at |distance| from the first input vertex and some from the last
  // (a result cut short shows here).
  bool reachesEnds = false;
  // Nothing is left of the input at this distance (every part of it is
  // narrower than twice the distance), so an empty result is the answer.
  bool emptyIsRight = false;
};

// One case: its name and the call it makes at about `vertices` input
// vertices (each generator's own size follows from that).
struct HostileCase {
  const char* name;
  HostileCall (*make)(int vertices);
};

inline HostileCall offsetCall(Polyline input, double distance) {
  HostileCall call;
  call.offset.distance = distance;
  call.offset.input = std::move(input);
  call.loopsMustClose = call.offset.input.closed;
  return call;
}

inline HostileCall reachingEnds(HostileCall call) {
  call.reachesEnds = true;
  return call;
}

// Where the strip (1 high) crosses the comb, each tooth is half a pitch wide
// and the pitch is 200 / teeth: the two overlap on teeth x pitch / 2 = 100.
inline constexpr double combStripOverlap = 100.0;

inline HostileCall combCall(int vertices, int operation) {
  HostileCall call;
  call.combine = true;
  call.pair.operation = operation;
  call.pair.a = hostileComb(std::max(1, (vertices - 4) / 4));
  call.pair.b = combStrip();
  const double a = test::testSignedArea(call.pair.a);
  const double b = test::testSignedArea(call.pair.b);
  call.expectedArea = operation == POLYARC_UNION ? a + b - combStripOverlap : a - combStripOverlap;
  return call;
}

// The flower shrunk by its distance: each petal is a wedge of half-angle h
// reaching radius 100, whose widest disc has radius 100 sin h / (1 + sin h);
// once that is below the distance every petal vanishes.
inline HostileCall flowerInwardCall(int vertices) {
  const int petals = std::max(2, vertices / 3);
  HostileCall call = offsetCall(flower(petals), flowerDistance);
  const double s = std::sin(0.5 * kHostilePi / petals);
  call.emptyIsRight = 100.0 * s / (1.0 + s) < flowerDistance;
  return call;
}

// The same call with sharp corners: without joins, the moved sides of the
// petals meet at spikes that reach across the centre, and all of them cross
// each other there, deep inside the distance.
inline HostileCall sharpCorners(HostileCall call) {
  call.offset.options &= ~POLYARC_ROUND_CORNERS;
  return call;
}

// The reference offset every worst case is compared with: the gear outwards
// by a tenth of its pitch.
inline HostileCall plainGearCall(int vertices) {
  const int n = std::max(16, vertices / 8 * 8);
  return offsetCall(hostileGear(n), gearPlainDistance(n));
}

inline const std::vector<HostileCase>& hostileCases() {
  static const std::vector<HostileCase> cases = {
      {"flower_inward", flowerInwardCall},
      {"flower_outward", [](int v) { return offsetCall(flower(std::max(2, v / 3)), -flowerDistance); }},
      {"flower_inward_sharp", [](int v) { return sharpCorners(flowerInwardCall(v)); }},
      {"gear_inward", [](int v) { return offsetCall(hostileGear(std::max(16, v / 8 * 8)), gearInwardDistance()); }},
      {"comb_strip_union", [](int v) { return combCall(v, POLYARC_UNION); }},
      {"comb_strip_difference", [](int v) { return combCall(v, POLYARC_DIFFERENCE); }},
      {"wavy_path_stray_vertex",
       [](int v) { return reachingEnds(offsetCall(wavyPathWithStray(std::max(2, v - 1)), strayDistance)); }},
      {"semicircles_open",
       [](int v) {
         return reachingEnds(offsetCall(nestedSemicircles(std::max(1, v / 2), false), -semicircleDistance));
       }},
      {"semicircles_closed",
       [](int v) { return offsetCall(nestedSemicircles(std::max(1, v / 2 - 1), true), semicircleDistance); }},
      {"semicircles_closed_wide",
       [](int v) {
         HostileCall call = offsetCall(nestedSemicircles(std::max(1, v / 2 - 1), true), semicircleWideDistance);
         call.emptyIsRight = true;
         return call;
       }},
      {"hatch_45_degrees", [](int v) { return reachingEnds(offsetCall(hatch(std::max(1, v / 2)), hatchDistance)); }},
      {"hatch_45_degrees_wide",
       [](int v) { return reachingEnds(offsetCall(hatch(std::max(1, v / 2)), hatchWideDistance)); }},
      {"back_and_forth_open", [](int v) { return offsetCall(backAndForth(v, false), backAndForthDistance); }},
      {"back_and_forth_closed", [](int v) { return offsetCall(backAndForth(v, true), backAndForthDistance); }},
  };
  return cases;
}

inline std::size_t inputVertexCount(const HostileCall& call) {
  if (call.combine) return call.pair.a.vertices.size() + call.pair.b.vertices.size();
  return call.offset.input.vertices.size();
}

// What is wrong with an offset result, or empty when nothing is: it is
// non-empty and well-formed (closed loops where they must be), and up to
// `samples` of its vertices, spread over the whole output, lie at |distance|
// from the input within a slack that allows for the tolerances and for the
// precision of the point's coordinates; and where asked, it reaches the ends.
inline std::string offsetProblem(const HostileCall& call, const test::OffsetCallResult& result, int samples = 128) {
  if (result.returned < 0) return "the call failed";
  if (result.returned == 0) return call.emptyIsRight ? "" : "empty result";
  const test::ArrayList& list = result.list;
  const char* problem =
      test::resultListProblem(list.polylineCount, list.counts.data(), list.coordinates.data(), call.loopsMustClose);
  if (problem != nullptr) return problem;
  const std::vector<test::TestSegment> source = test::segmentsOf(call.offset.input);
  const double d = std::abs(call.offset.distance);
  // The slack at a point: the call's tolerance with room to spare, and 64
  // units in the last place of the point's own coordinates.
  const auto slackAt = [d](Point2 p) {
    const double largest = std::max({d, std::abs(p.x), std::abs(p.y)});
    return 1e-5 + 64.0 * (std::nextafter(largest, std::numeric_limits<double>::infinity()) - largest);
  };
  const std::size_t written = list.coordinates.size() / 3;
  const std::size_t step = std::max<std::size_t>(1, written / static_cast<std::size_t>(samples));
  for (std::size_t i = 0; i < written; i += step) {
    const Point2 p{list.coordinates[3 * i], list.coordinates[3 * i + 1]};
    const double gap = test::distanceToPolyline(source, p);
    if (!(std::abs(gap - d) <= slackAt(p))) {
      return "output vertex " + std::to_string(i) + " lies " + std::to_string(gap) + " from the input";
    }
  }
  if (call.reachesEnds) {
    const BulgeVertex& first = call.offset.input.vertices.front();
    const BulgeVertex& last = call.offset.input.vertices.back();
    for (const BulgeVertex* end : {&first, &last}) {
      const Point2 e{end->x, end->y};
      double nearest = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < written; ++i) {
        nearest =
            std::min(nearest, test::testDistance(Point2{list.coordinates[3 * i], list.coordinates[3 * i + 1]}, e));
      }
      if (!(nearest <= d + slackAt(e))) return "the result stops " + std::to_string(nearest) + " short of an end";
    }
  }
  return "";
}

// The summed unsigned areas of a list of closed loops, walked once.
inline double listArea(const test::ArrayList& list) {
  double area = 0.0;
  std::size_t start = 0;
  for (const int count : list.counts) {
    const std::size_t values = 3 * static_cast<std::size_t>(count);
    const auto first = list.coordinates.begin() + static_cast<std::ptrdiff_t>(start);
    const std::vector<double> written(first, first + static_cast<std::ptrdiff_t>(values));
    area += std::abs(test::testSignedArea(test::writtenPolyline(written, true)));
    start += values;
  }
  return area;
}

// The same for a combine result: both lists well-formed, closed loops, and
// the region's area (boundaries less holes, arcs exact) the expected one.
inline std::string combineProblem(const HostileCall& call, const test::CombineCallResult& result) {
  for (const test::ArrayList* list : {&result.first, &result.second}) {
    const char* problem =
        test::resultListProblem(list->polylineCount, list->counts.data(), list->coordinates.data(), true);
    if (problem != nullptr) return problem;
  }
  if (result.first.polylineCount == 0) return "empty result";
  const double area = listArea(result.first) - listArea(result.second);
  if (!(std::abs(area - call.expectedArea) <= 1e-9 * std::abs(call.expectedArea) + 1e-9)) {
    return "area " + std::to_string(area) + " instead of " + std::to_string(call.expectedArea);
  }
  return "";
}

// The call made through the C exports and its answer checked: empty when
// right, else what is wrong.
inline std::string callAndCheck(const HostileCall& call) {
  if (call.combine) return combineProblem(call, test::callCombine(call.pair));
  return offsetProblem(call, test::callOffset(call.offset));
}

}  // namespace polyarc::hostile
