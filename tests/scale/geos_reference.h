// The independent reference for the scale and random tests: GEOS, through its
// C API, run on inputs flattened by the tests' own code (exact_arcs.h). It
// gives the area, boundary length and loop count of a boolean of two closed
// shapes or of the buffer of one, the length and piece count of an open
// offset curve, and checks that flattened results are free of crossings.
#pragma once

#include <string>
#include <vector>

#include <polyarc/region.hpp>
#include <polyarc/types.hpp>

namespace polyarc::scale {

// One ring of a polygonal reference: its area and length, and for a hole the
// index of its shell in the list.
struct RingMeasure {
  double area = 0.0;
  double length = 0.0;
  int shell = -1;  // -1 for a shell
};

// What the reference says about a result.
struct Reference {
  double area = 0.0;               // region area (closed results)
  double perimeter = 0.0;          // total boundary length, or curve length (open)
  int loops = 0;                   // shells plus holes, or pieces of an open result
  bool ok = true;                  // GEOS ran and returned a usable geometry
  std::vector<RingMeasure> rings;  // every ring of a polygonal result, slivers included
  // With slivers left out, the loop counts a result may have: loops of about
  // the sliver width may go either way, so those within a factor of two of
  // it are counted in loopsHigh but not in loopsLow (-1: just loops).
  int loopsLow = -1;
  int loopsHigh = -1;
};

// The reference without its slivers, loops whose area is at most sliver times
// their length (mean width below twice sliver): where the exact answer has
// loops thinner than the tolerance, the engine's result may leave them out.
// A sliver shell takes its holes with it.
Reference withoutSlivers(const Reference& ref, double sliver);

// A boolean of two closed polylines, each flattened with chordError (xor as
// the two differences, whose loops stay apart even where they share an
// edge). With
// gridSize > 0 the overlay snaps to that grid (GEOS fixed-precision overlay),
// and loops whose area is below sliver times their perimeter are left out.
Reference referenceCombine(const Polyline& a, const Polyline& b, CombineMode mode, double chordError,
                           double gridSize = 0.0, double sliver = 0.0);

// A boolean of two regions given by their parts (each a shell with the holes
// directly inside it; the tests' own construction, not the engine's), each
// flattened with chordError. Xor is one symmetric difference: regions are
// point sets, so parts of A less B and of B less A that share an edge merge.
// The rings list every shell with its holes.
Reference referenceCombineRegions(const std::vector<RegionPart>& a, const std::vector<RegionPart>& b, CombineMode mode,
                                  double chordError);

// The buffer of a closed polyline at the engine's signed distance (positive
// inwards for a counter-clockwise outline): round joins with enough segments
// a quadrant to stay within chordError of the true arcs, or mitre joins with
// no limit for sharp corners.
Reference referenceOffsetClosed(const Polyline& input, double distance, bool roundCorners, double chordError,
                                double sliver = 0.0);

// The same region as referenceOffsetClosed with round joins, built without
// GEOS's buffer: the union of the points within |distance| of each segment
// (a disk at its start, and a rectangle along a line or an annular sector
// along an arc, each flattened within chordError), joined to the input or
// cut from it. GEOS's buffer simplifies densely flattened arcs too eagerly:
// on some concave runs it comes out wrong by far more than its own 1 % of
// the distance, while this construction stays within the chord error.
Reference referenceRoundOffsetBySweep(const Polyline& input, double distance, double chordError, double sliver = 0.0);

// The region of the given parts (each a shell with the holes directly inside
// it) grown by distance (> 0) or shrunk by |distance| (< 0) with round
// corners, built as referenceRoundOffsetBySweep is: the points within
// |distance| of every loop joined to the region or cut from it.
Reference referenceRoundOffsetRegion(const std::vector<RegionPart>& parts, double distance, double chordError,
                                     double sliver = 0.0);

// The same region grown by distance (> 0) or shrunk by |distance| (< 0)
// with sharp corners: GEOS's buffer of it with mitre joins limited to
// mitreLimit times |distance| from each vertex (cut square there).
Reference referenceMitreOffsetRegion(const std::vector<RegionPart>& parts, double distance, double mitreLimit,
                                     double chordError);

// The offset of an open polyline with round joins, built without GEOS's
// offset curve: the boundary of the region within |distance| of the input
// (as for referenceRoundOffsetBySweep), less the end caps (boundary whose
// nearest input point is an end vertex, behind it) and the other side. Its
// length and number of pieces.
Reference referenceOpenOffsetBySweep(const Polyline& input, double distance, double chordError);

// The offset curve of an open polyline (positive distance to the left), with
// round joins (or mitre joins without limit): its length and piece count.
Reference referenceOffsetOpen(const Polyline& input, double distance, double chordError, bool roundCorners = true);

// True when every loop, flattened with chordError, is simple, and (with
// acrossLoops) no two loops cross or touch. Otherwise why says what failed.
bool loopsFreeOfCrossings(const std::vector<Polyline>& loops, double chordError, bool acrossLoops, std::string* why);

}  // namespace polyarc::scale
