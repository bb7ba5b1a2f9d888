// The scale corpus: its cases (one shape and offset, or one pair and boolean,
// at one size) and the run of one case at every call tolerance, judged
// against the GEOS reference and, on request, for scale and translation
// invariance. How each kind of case is judged is written in corpus.cpp.
#pragma once

#include <string>
#include <vector>

#include <polyarc/types.hpp>

namespace polyarc::scale {

enum class CaseKind { OffsetClosed, OffsetOpen, Combine };

struct CorpusCase {
  std::string name;  // e.g. gear_10k_offset_out_small_round
  CaseKind kind = CaseKind::OffsetClosed;
  std::string shape;  // gear, star, spiral; or the pair gear_gear, gear_circle, star_star, comb_comb
  int vertices = 1000;
  double distanceInUnits = 0.0;  // times the shape's unit (pitch, spacing, segment length)
  bool roundCorners = true;
  CombineMode mode = CombineMode::Union;
};

// Every case at one size (1000, 10000 or 100000 vertices a shape).
std::vector<CorpusCase> corpusCases(int vertices);

// Runs the case at the call tolerances 1e-4, 1e-6, 1e-8 and 1e-10 and settles
// its rows against the known-failures table; with invariance, also the scaled
// (x 1e-3, x 1e3) and translated runs.
void runCorpusCase(const CorpusCase& c, bool invariance);

}  // namespace polyarc::scale
