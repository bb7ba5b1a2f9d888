// Judging a region against the GEOS reference, for the GEOS rows and the
// large rows: the area within the allowance, as many loops, and the same
// boundaries (by area) with the same number of holes each.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <polyarc/region.hpp>

#include "../scale/exact_arcs.h"
#include "../scale/geos_reference.h"
#include "random_regions.h"

namespace polyarc::test {

// Plates are about 10 units a cell: chords within 1e-5 of the arcs move an
// area by at most that times the boundary length.
constexpr double kChordError = 1e-5;
// For plates of a thousand holes and more: GEOS's time grows with the
// flattened vertex count, about three times fewer at this chord error.
constexpr double kCoarseChordError = 1e-4;

// What flattening and the tolerance may move the area by: both, times the
// length of every loop of both inputs (which bounds the result's).
inline double regionAllowance(const PlatePair& pair, double chordError = kChordError) {
  double length = 0.0;
  for (const Polyline& loop : loopsOf(pair.a)) length += scale::exactLength(loop);
  for (const Polyline& loop : loopsOf(pair.b)) length += scale::exactLength(loop);
  return 4.0 * (chordError + 1e-5) * length;
}

inline std::string judgeRegion(const Region& result, const scale::Reference& ref, double allowance,
                               double chordError = kChordError) {
  double area = 0.0;
  std::vector<std::pair<double, int>> mine;
  int loops = 0;
  for (const RegionPart& part : result.parts) {
    double holes = 0.0;
    for (const Polyline& hole : part.holes) holes += scale::exactArea(hole);
    const double boundary = scale::exactArea(part.boundary);
    area += boundary + holes;
    mine.emplace_back(boundary, static_cast<int>(part.holes.size()));
    loops += 1 + static_cast<int>(part.holes.size());
  }
  std::vector<std::pair<double, int>> theirs;
  for (std::size_t k = 0; k < ref.rings.size(); ++k) {
    if (ref.rings[k].shell >= 0) continue;
    int holes = 0;
    for (const scale::RingMeasure& m : ref.rings) holes += m.shell == static_cast<int>(k) ? 1 : 0;
    theirs.emplace_back(ref.rings[k].area, holes);
  }
  if (!(std::fabs(area - ref.area) <= allowance)) {
    return "area " + std::to_string(area) + " against " + std::to_string(ref.area);
  }
  if (loops != ref.loops) return "loops " + std::to_string(loops) + " against " + std::to_string(ref.loops);
  if (mine.size() != theirs.size()) {
    return "boundaries " + std::to_string(mine.size()) + " against " + std::to_string(theirs.size());
  }
  // Each boundary needs a reference shell of its area (within what
  // flattening moves along its own length) with as many holes; shells of
  // nearly equal area may come in either order, so the match looks at every
  // unused shell within reach.
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  std::vector<bool> used(theirs.size(), false);
  std::size_t from = 0;
  for (const auto& [boundaryArea, holes] : mine) {
    const double reach = 4.0 * (chordError + 1e-5) * std::sqrt(4.0 * 3.14159265358979 * std::fabs(boundaryArea)) + 1e-9;
    while (from < theirs.size() && theirs[from].first < boundaryArea - reach) ++from;
    bool found = false;
    for (std::size_t k = from; k < theirs.size() && theirs[k].first <= boundaryArea + reach; ++k) {
      if (used[k] || theirs[k].second != holes) continue;
      used[k] = true;
      found = true;
      break;
    }
    if (!found) {
      return "no reference boundary of area " + std::to_string(boundaryArea) + " with " + std::to_string(holes) +
             " holes";
    }
  }
  return "";
}

}  // namespace polyarc::test
