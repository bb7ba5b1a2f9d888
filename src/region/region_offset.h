// Offsets and pockets of whole regions. Material lies to the left of every
// loop of a normalised region (boundaries counter-clockwise, holes
// clockwise), so growing the material moves every loop to its right and
// shrinking it moves every loop to its left; each loop is offset on its own
// (which removes its own overlaps) and all moved loops are united by their
// winding number, which merges what overlaps, drops what vanished, merges
// holes that meet and opens a hole that reaches its boundary into it.
#pragma once

#include <polyarc/region.hpp>

#include <cstddef>
#include <vector>

#include "geometry/polyline.h"

namespace polyarc::regions {

// The region grown by distance (> 0: boundaries move out, holes in) or shrunk
// by |distance| (< 0). Corner style and tolerances come from the settings;
// miterLimit bounds sharp corners as in the offset engine (0: no limit).
// Each loop is taken in the direction its role asks (a boundary
// counter-clockwise, a hole clockwise) whatever it holds.
Region offsetRegion(const Region& region, double distance, double miterLimit);

// The most levels a pocket of region from firstDistance by step can have:
// past half the smaller side of the region's bounding box nothing is left.
double pocketLevelBound(const Region& region, double firstDistance, double step);

// The successive inward offsets of region at firstDistance, firstDistance +
// step, ... (step > 0) until nothing is left or maxLevels levels are made, as
// rings: level by level, within a level part by part, each part's boundary
// before its holes. Every ring records the index of the boundary ring one
// level out whose part holds its own part (none on the first level).
std::vector<PocketRing> pocketRings(const Region& region, double firstDistance, double step, double miterLimit,
                                    std::size_t maxLevels);

}  // namespace polyarc::regions
