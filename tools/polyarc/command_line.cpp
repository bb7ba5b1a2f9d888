// The polyarc commands. Each reads its inputs whole, runs the library through
// its public C++ API, renders the whole output in memory and only then writes
// it, so a failure never leaves a partial file.
#include "command_line.h"

#include "chaining.h"
#include "curve_fitting.h"
#include "demo_gallery.h"
#include "drawing.h"
#include "dxf_reader.h"
#include "dxf_writer.h"
#include "file_io.h"
#include "json_format.h"
#include "loop_layers.h"
#include "progress.h"
#include "svg_reader.h"
#include "svg_writer.h"

#include <polyarc/polyarc.hpp>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <optional>

#ifndef POLYARC_TOOL_VERSION
// The build normally passes the version in as a macro. Without it the code still compiles, and
// --version prints "polyarc unknown".
#define POLYARC_TOOL_VERSION "unknown"
#endif

namespace polyarc {

namespace {

// A mistake in the command line rather than in the files: exit status 2.
struct UsageError : ToolError {
  using ToolError::ToolError;
};

// One type serves for reading and writing. The places that choose by it test one or two values and
// leave the last to a plain else: readDrawing and writeDrawing fall through to DXF, runPocket and
// writeRegion to SVG. A fourth value would slip into those branches without an error, so each of
// them has to be extended along with this list.
enum class Format { Json, Dxf, Svg };

// std::tolower is defined only for unsigned char values and EOF, and a plain char may be negative
// for bytes from 0x80 up, as in UTF-8 text; hence the cast before the call.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// An empty name means the option was not given, and the empty result sends the caller on to its
// next rule. A name that is given but unknown throws instead of falling through, so a typing
// mistake is never papered over by a guess from the extension. Case does not matter: "DXF" and
// "dxf" are the same.
std::optional<Format> formatNamed(const std::string& name, const char* option) {
  const std::string key = lower(name);
  if (key.empty()) return std::nullopt;
  if (key == "json") return Format::Json;
  if (key == "dxf") return Format::Dxf;
  if (key == "svg") return Format::Svg;
  throw UsageError(std::string("unknown ") + option + " '" + name + "': use json, dxf or svg");
}

// For messages only. Reading and the checks on the output target go on using the path itself,
// where "-" has its special meaning.
std::string sourceName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

// The chosen format, else the extension, else what the text looks like.
Format inputFormat(const std::string& path, const std::string& text, const std::string& chosen) {
  // The option wins even over an extension that says something else: part.json with --input-format
  // dxf is read as DXF.
  if (auto format = formatNamed(chosen, "--input-format")) return *format;
  // Standard input has no name to judge by, so its empty extension matches none of the three and
  // the text decides. A file with an unfamiliar extension takes the same way.
  const std::string ext = path == "-" ? "" : lowerExtension(path);
  if (ext == "json") return Format::Json;
  if (ext == "dxf") return Format::Dxf;
  if (ext == "svg") return Format::Svg;
  // The DXF test gets the whole text, while JSON and SVG are told by the first character that is
  // not blank. Only an opening brace counts as JSON, so a text that begins with a bracket needs
  // --input-format.
  if (looksLikeDxf(text)) return Format::Dxf;
  // Empty or blank text gives npos. Both tests below check for that before they index the text,
  // and such input ends at the error.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{') return Format::Json;
  if (first != std::string::npos && text[first] == '<' && looksLikeSvg(text)) return Format::Svg;
  throw UsageError("cannot tell the format of input '" + sourceName(path) +
                   "': use a .json, .dxf or .svg file, or say which with --input-format");
}

// There is no text to look at here, so an unknown extension is an error at once. The commands call
// this before they read any input, so a bad output name is reported without waiting for the work.
Format outputFormat(const std::string& path, const std::string& chosen) {
  if (auto format = formatNamed(chosen, "--format")) return *format;
  if (path == "-") return Format::Json;
  const std::string ext = lowerExtension(path);
  if (ext == "json") return Format::Json;
  if (ext == "dxf") return Format::Dxf;
  if (ext == "svg") return Format::Svg;
  throw UsageError("cannot tell the format of output '" + path +
                   "': use a .json, .dxf or .svg file, or say which with --format");
}

// This has to run before the range checks. NaN compares false with everything, so a test such as
// gap < 0 would let it through, and infinity would pass every lower bound.
void checkFinite(double value, const char* option) {
  if (!std::isfinite(value)) throw UsageError(std::string(option) + " must be a finite number");
}

// What every command that reads drawings accepts.
struct InputOptions {
  // In drawing units, like the fit tolerance below. Zero is a valid gap but not a valid fit
  // tolerance; checkInputOptions holds both rules.
  double gap = 1e-4;
  double fitTolerance = kDefaultFitTolerance;
  bool fitArcs = false;
  std::vector<std::string> layers;
  std::vector<std::string> excludeLayers;
  // Empty until the user gives one, which formatNamed takes as "find out yourself".
  std::string inputFormat;
};

// What every command that writes a drawing accepts.
struct OutputOptions {
  std::string path = "-";
  // Empty means that the extension of the path decides, or JSON for standard output.
  std::string format;
  // Empty keeps each command's own layers: the source layer for offset, pocket and convert,
  // "boundaries" and "holes" for combine and weld.
  std::string layerOut;
  bool keepInput = false;
  bool quiet = false;
  // Either "preview" or "cut"; addOutputOptions lets nothing else through. The commands compare
  // with "cut" only and treat any other value as the preview.
  std::string svgStyle = "preview";
};

// --svg cut asks for SVG, so standard output gets SVG unless --format says otherwise.
Format outputFormatOf(const OutputOptions& out) {
  // All three conditions are needed. With -o part.dxf the extension still decides and the style
  // has no effect, and an explicit --format json on standard output stays JSON.
  if (out.format.empty() && out.path == "-" && out.svgStyle == "cut") return Format::Svg;
  return outputFormat(out.path, out.format);
}

void checkInputOptions(const InputOptions& in) {
  checkFinite(in.gap, "--gap");
  // Zero is allowed: the chaining compares distances with <=, so ends with equal coordinates still
  // touch at a gap of 0.
  if (in.gap < 0.0) throw UsageError("--gap must not be negative");
  checkFinite(in.fitTolerance, "--fit-tolerance");
  if (!(in.fitTolerance > 0.0)) throw UsageError("--fit-tolerance must be greater than 0");
}

// The library's tolerance argument: when given, all four tolerances take it.
Tolerances tolerancesFor(std::optional<double> tolerance) {
  // Without the option the library's own defaults go back untouched, so the commands need not know
  // their values.
  Tolerances t;
  if (tolerance) {
    checkFinite(*tolerance, "--tolerance");
    if (!(*tolerance > 0.0)) throw UsageError("--tolerance must be greater than 0");
    t.zeroTolerance = t.pointTolerance = t.joinTolerance = t.offsetTolerance = *tolerance;
  }
  return t;
}

// Lists at most that many names and then gives the full count, not the number left out: three
// names a, b, c with a limit of 2 give "a, b, ... (3 in all)".
std::string joined(const std::vector<std::string>& names, std::size_t most) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < most; ++i) text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > most) text += ", ... (" + std::to_string(names.size()) + " in all)";
  return text;
}

// Notes go to standard error, because standard output may be carrying the drawing itself. Five
// pairs are spelled out at most; the count in front covers them all.
void noteDuplicates(const std::string& source, const std::vector<Duplicate>& duplicates) {
  if (duplicates.empty()) return;
  std::cerr << "polyarc: note: " << source << ": dropped " << duplicates.size() << " duplicate "
            << (duplicates.size() == 1 ? "entity" : "entities") << " drawn over another:";
  for (std::size_t i = 0; i < duplicates.size() && i < 5; ++i) {
    std::cerr << (i == 0 ? " " : "; ") << duplicates[i].dropped << " repeats " << duplicates[i].kept;
  }
  if (duplicates.size() > 5) std::cerr << "; ...";
  std::cerr << "\n";
}

// The single way into a drawing for every command that reads one. It settles the format, parses,
// filters by layer and, if asked, fits arcs. It throws when no polyline is left, so callers can
// count on at least one, though not on a closed one.
Drawing readDrawing(const std::string& path, const InputOptions& in) {
  const std::string source = sourceName(path);
  const std::string text = readInputFile(path);
  // The DXF and SVG readers get this filter in their options and report the layers they saw. JSON
  // polylines are filtered in the branch below, which has to collect the layer names itself.
  LayerFilter filter{in.layers, in.excludeLayers};
  Drawing drawing;
  std::vector<std::string> layersSeen;
  std::string skipped;
  const Format format = inputFormat(path, text, in.inputFormat);
  if (format == Format::Json) {
    drawing = parseJsonDrawing(text, source, in.gap);
    std::vector<DrawingPolyline> kept;
    for (DrawingPolyline& p : drawing.polylines) {
      // A polyline without a layer is filtered and listed as "0", so --layer 0 selects it. Only
      // this copy gets the name; the entry itself keeps its empty layer.
      const std::string layer = p.layer.empty() ? "0" : p.layer;
      // Recorded before the filter is asked, so that the error about an empty selection can list
      // the very layers the user passed over. The linear search keeps the names in file order.
      if (std::find(layersSeen.begin(), layersSeen.end(), layer) == layersSeen.end()) layersSeen.push_back(layer);
      if (filter.accepts(layer)) kept.push_back(std::move(p));
    }
    drawing.polylines = std::move(kept);
  } else if (format == Format::Svg) {
    SvgReadOptions options;
    options.gap = in.gap;
    options.fitTolerance = in.fitTolerance;
    options.layers = filter;
    SvgReadResult read = parseSvg(text, source, options);
    // Kept beyond the note because the error for a drawing without polylines quotes it again: it
    // may be the whole reason why nothing was read.
    skipped = describeSkipped(read.skipped);
    if (!skipped.empty()) std::cerr << "polyarc: note: " << source << ": " << skipped << " elements\n";
    layersSeen = std::move(read.layersSeen);
    drawing = std::move(read.drawing);
  } else {
    DxfReadOptions options;
    options.gap = in.gap;
    options.fitTolerance = in.fitTolerance;
    options.layers = filter;
    DxfReadResult read = parseDxf(text, source, options);
    skipped = describeSkipped(read.skipped);
    if (!skipped.empty()) std::cerr << "polyarc: note: " << source << ": " << skipped << " entities\n";
    noteDuplicates(source, read.duplicates);
    layersSeen = std::move(read.layersSeen);
    drawing = std::move(read.drawing);
  }
  // The two errors separate a choice of layers that matched nothing from a drawing that had
  // nothing to offer. With a filter set, the first one names up to 30 of the layers there are, so
  // that the user can correct the option.
  if (drawing.polylines.empty()) {
    if (!in.layers.empty() || !in.excludeLayers.empty()) {
      throw ToolError(source + ": no polylines on the layers chosen; the drawing's layers are: " +
                      (layersSeen.empty() ? std::string("(none)") : joined(layersSeen, 30)));
    }
    throw ToolError(source + ": holds no polylines" + (skipped.empty() ? "" : " (" + skipped + " entities)"));
  }
  // Done after the formats have come together again, so it works alike on JSON, DXF and SVG. The
  // tolerance is the one the DXF and SVG readers use for their curves.
  if (in.fitArcs) {
    std::size_t before = 0, after = 0;
    for (DrawingPolyline& p : drawing.polylines) {
      before += p.polyline.vertices.size();
      p.polyline = fitArcsToLines(p.polyline, in.fitTolerance);
      after += p.polyline.vertices.size();
    }
    // The note appears only when the total fell. A drawing whose runs of lines fit no arc passes
    // silently.
    if (after < before) {
      std::cerr << "polyarc: note: " << source << ": --fit-arcs turned runs of short lines into arcs (" << before
                << " vertices, now " << after << ")\n";
    }
  }
  return drawing;
}

// The SVG drawing code takes geometry alone. The order is kept, which matters for callers that
// pass a list of colours running parallel to the result.
std::vector<Polyline> bare(const std::vector<DrawingPolyline>& list) {
  std::vector<Polyline> out;
  for (const DrawingPolyline& p : list) out.push_back(p.polyline);
  return out;
}

// Used for titles in the preview. A path without a slash comes back whole, so standard input
// appears as "-".
std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A distance as its decimal digits say, without the noise of adding steps in
// binary: 0.1 + 2 * 0.1 is 0.3, not 0.30000000000000004.
double cleanDistance(double value) {
  // Fifteen significant digits are as many as a double is sure to hold, so a decimal number of
  // that length survives the round trip while the error in the last binary places is rounded off.
  // The longest text, with sign, point and a three-digit exponent, stays well below 40 characters.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return std::strtod(buffer, nullptr);
}

// The layer of an offset result: --layer-out with {layer} and {d} filled in,
// or the source layer.
std::string resultLayer(const std::string& pattern, const std::string& source, double distance) {
  if (pattern.empty()) return source;
  std::string out;
  // One pass from left to right, and text that has been filled in is not scanned again: a source
  // layer that is itself called "{d}" stays as it is. Unknown names in braces are copied
  // literally. A polyline without a layer counts as "0", so "{layer}-off" gives "0-off".
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Near the end of the pattern compare looks only at the characters that remain, so it cannot
    // run past them. Stepping by 6 here, plus the loop's own increment, passes over the seven
    // characters of "{layer}".
    if (pattern.compare(i, 7, "{layer}") == 0) {
      out += source.empty() ? "0" : source;
      i += 6;
    } else if (pattern.compare(i, 3, "{d}") == 0) {
      out += formatNumber(distance);
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// A --gap a little above `distance`, in two significant digits.
std::string gapAbove(double distance) {
  // The margin of 5 percent makes the suggestion hold although the distance is shown rounded. For
  // 0.0123 it gives 0.012915, the unit becomes 0.001, and rounding 12.915 up to 13 prints 0.013.
  // Rounding up keeps the result from falling below the wanted value. The distance must be greater
  // than 0, since its logarithm is taken.
  const double wanted = distance * 1.05;
  const double unit = std::pow(10.0, std::floor(std::log10(wanted)) - 1.0);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.2g", std::ceil(wanted / unit) * unit);
  return buffer;
}

// One line about an open polyline that --inward or --outward cannot offset.
std::string describeOpen(const std::vector<DrawingPolyline>& polylines, std::size_t index) {
  const DrawingPolyline& p = polylines[index];
  // The box starts at vertex 0, so the polyline must have at least one vertex.
  double minX = p.polyline.vertices[0].x, maxX = minX, minY = p.polyline.vertices[0].y, maxY = minY;
  for (const BulgeVertex& v : p.polyline.vertices) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
  }
  // The diagonal of the box around the vertices, as a measure for the 5 percent rule below. Bulges
  // are left out, so the bow of an arc beyond its end points does not count.
  const double size = std::hypot(maxX - minX, maxY - minY);
  // This needs the complete list, not just the open polylines: the index counts in it, and the
  // search covers the other open polylines on the same layer.
  const NearestEnd nearest = nearestEnd(polylines, index);
  std::string line = "  " + p.origin + " on layer " + (p.layer.empty() ? "0" : p.layer) + ": ";
  const BulgeVertex &first = p.polyline.vertices.front(), &last = p.polyline.vertices.back();
  // Only the numbers go through this buffer. Four of them in six digits plus the fixed words fit
  // easily, while origins and layer names can be of any length and are appended as strings.
  char text[160];
  std::snprintf(text, sizeof text, "ends at (%.6g, %.6g) and (%.6g, %.6g); ", first.x, first.y, last.x, last.y);
  line += text;
  std::snprintf(text, sizeof text, "%.6g", nearest.distance);
  line += "the nearest end is " + std::string(text) + " away (" +
          (nearest.own ? std::string("its own other end") : "an end of " + nearest.origin) + ")";
  // A gap counts as an accident only when it is small against the shape. For a diagonal of 10 the
  // limit is 0.5: ends 0.3 apart bring the advice --gap 0.32, ends 0.8 apart the question about a
  // construction line. The test for more than 0 also protects gapAbove, which takes a logarithm.
  if (nearest.distance > 0.0 && nearest.distance <= 0.05 * size) {
    line += nearest.own ? ": --gap " + gapAbove(nearest.distance) + " would close it"
                        : ": --gap " + gapAbove(nearest.distance) + " would join them";
  } else {
    line += ", far for its size: a centre or construction line?";
  }
  return line;
}

// The parser fills the fields through references, and an option that is not given leaves its
// default standing. The optional ones are those where "not given" has to be told apart from every
// number.
struct OffsetArgs {
  std::string input;
  InputOptions in;
  OutputOptions out;
  double distance = 0.0;
  bool sharp = false;
  bool selfIntersecting = false;
  std::optional<double> tolerance;
  bool inward = false;
  bool outward = false;
  // The number of offsets in all, the one at --distance included, so 1 means no repetition and
  // needs no step.
  int repeat = 1;
  std::optional<double> step;
  bool perLoop = false;
  bool mergeLayers = false;
  std::optional<double> miterLimit;
  unsigned threads = 0;
};

// --miter-limit: a ratio of at least 1 (inf for none).
void checkMiterLimit(const std::optional<double>& limit) {
  // Written as "not at least 1" so that NaN is refused too. Infinity passes, and offsetOptionsOf
  // then leaves the limit as the library sets it.
  if (limit && !(*limit >= 1.0)) throw UsageError("--miter-limit must be at least 1");
}

void checkOffsetArgs(const OffsetArgs& args) {
  checkFinite(args.distance, "--distance");
  checkInputOptions(args.in);
  checkMiterLimit(args.miterLimit);
  // With these two flags the flag gives the direction and the number only the size, so a negative
  // distance would say the same thing twice or contradict itself.
  if ((args.inward || args.outward) && !(args.distance > 0.0)) {
    throw UsageError("--inward and --outward take a positive --distance");
  }
  if (args.repeat < 1) throw UsageError("--repeat must be at least 1");
  if (args.repeat > 1 && !args.step) throw UsageError("--repeat " + std::to_string(args.repeat) + " needs --step");
  if (args.step) {
    checkFinite(*args.step, "--step");
    // With equal signs every further offset lies farther out than the one before: -1 with step
    // -0.5 gives -1, -1.5, -2. A step of the other sign would run back through zero, and the early
    // stop in offsetEvery relies on distances that grow.
    if (*args.step == 0.0 || (*args.step > 0.0) != (args.distance > 0.0)) {
      throw UsageError("--step must be non-zero and have the same sign as --distance");
    }
  }
}

// --inward and --outward offset closed polylines only: the open ones are set
// aside with one note that says where each one could be closed.
std::vector<DrawingPolyline> closedOnly(const std::vector<DrawingPolyline>& polylines, const OffsetArgs& args) {
  std::vector<DrawingPolyline> closed;
  // Indexes rather than copies, because describeOpen looks for near ends in the full list.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    if (polylines[i].polyline.closed)
      closed.push_back(polylines[i]);
    else
      open.push_back(i);
  }
  // Called only when one of the two flags is set, and the parser refuses both together, so not
  // inward means outward.
  const char* option = args.inward ? "--inward" : "--outward";
  if (!open.empty()) {
    std::cerr << "polyarc: note: " << sourceName(args.input) << ": skipped " << open.size() << " open "
              << (open.size() == 1 ? "polyline" : "polylines") << " (" << option << " needs closed ones):\n";
    for (std::size_t k = 0; k < open.size() && k < 20; ++k) std::cerr << describeOpen(polylines, open[k]) << "\n";
    if (open.size() > 20) std::cerr << "  ... and " << open.size() - 20 << " more\n";
  }
  // Checked after the note is printed, since the message sends the reader to it for the places
  // where the loops are open.
  if (closed.empty()) {
    throw ToolError(sourceName(args.input) + " holds no closed polylines: " + option +
                    " needs loops (see the note above for where they are open)");
  }
  return closed;
}

// For JSON and DXF only; the callers handle SVG and return before they get here. The drawing that
// was read comes along separately because the DXF options are taken from it rather than from the
// result.
void writeDrawing(const OutputOptions& out, Format format, const Drawing& drawing, const Drawing& source) {
  std::string text;
  if (format == Format::Json)
    text = writeJsonDrawing(drawing);
  else
    text = writeDxf(drawing.polylines, writeOptionsFor(source));
  writeOutputFile(out.path, text);
}

// The offsets at every distance, appended to `output` with the --repeat step
// of each in `colours`; returns how many there are. Each layer's closed loops
// (regionLayers) are offset as one region, grown by the distance times the
// layer's sign; every polyline in `loose` is offset on its own at the distance
// times its side (+1 keeps the distance's sign, -1 flips it).
struct RegionLayer {
  std::string layer;
  Region region;
  // Counted while the loops are collected and used only for the label of the progress bar.
  std::size_t vertices = 0;
  // With --merge-layers, the loops of every layer: each result goes on the
  // layer of the loop nearest to it.
  const SourceLoops* sources = nullptr;
};

// Asked once per result rather than once per region: when the layers are merged, a boundary and
// its own hole can belong to different layers.
std::string layerOf(const RegionLayer& region, const Polyline& result) {
  return region.sources != nullptr ? nearestSourceLayer(*region.sources, result) : region.layer;
}

// For the progress bar.
std::string describe(const RegionLayer& region) {
  const std::string what =
      region.sources != nullptr ? std::string("every layer") : "layer " + (region.layer.empty() ? "0" : region.layer);
  return what + " (" + std::to_string(region.vertices) + " vertices)";
}

// Holds references only, so everything it is built from has to outlive the call to offsetEvery.
// The sides run parallel to the loose polylines, one entry for each.
struct OffsetJob {
  const std::vector<RegionLayer>& regions;
  double regionSign;  // +1 grows the regions by the distance, -1 shrinks them
  const std::vector<DrawingPolyline>& loose;
  const std::vector<double>& side;
  const OffsetArgs& args;
  const OffsetOptions& options;
};

std::size_t offsetEvery(const OffsetJob& job, Drawing& output, std::vector<int>& colours) {
  const OffsetArgs& args = job.args;
  const std::vector<DrawingPolyline>& polylines = job.loose;
  // Every region and every loose polyline is one step at every distance: 2 regions and 3 loose
  // polylines with --repeat 4 make 20 steps. The conversion to an unsigned type is sound because
  // checkOffsetArgs has refused counts below 1.
  Progress progress = startProgress((job.regions.size() + polylines.size()) * static_cast<std::size_t>(args.repeat),
                                    args.repeat > 1 ? "rings" : "polylines", args.out.quiet);
  std::size_t made = 0;
  // Every result passes through here, which keeps the colours in step with the polylines added.
  // What the output held before, the kept input, has no colours, so runOffset takes the results
  // from the end of the list by the count that is returned.
  const auto add = [&](Polyline p, const std::string& layer, double distance, int k) {
    DrawingPolyline result;
    result.polyline = std::move(p);
    result.layer = resultLayer(args.out.layerOut, layer, distance);
    result.distance = distance;
    output.polylines.push_back(std::move(result));
    colours.push_back(k);
    ++made;
  };
  try {
    for (int k = 0; k < args.repeat; ++k) {
      // Worked out afresh from k instead of adding step to step, so that rounding errors do not
      // pile up; cleanDistance removes the rest. The step can be missing only when there is a
      // single round, and there k is 0.
      const double distance = cleanDistance(args.distance + k * args.step.value_or(0.0));
      const std::size_t before = made;
      for (const RegionLayer& layer : job.regions) {
        showProgress(progress, "d " + formatNumber(distance) + ", " + describe(layer));
        // The sign is applied in the call only. Layer names, results and the progress label carry
        // the distance as it was asked for, so --inward 2 is recorded as 2 and not as -2.
        const Region result = offsetRegion(layer.region, job.regionSign * distance, job.options);
        for (const RegionPart& part : result.parts) {
          add(part.boundary, layerOf(layer, part.boundary), distance, k);
          for (const Polyline& hole : part.holes) add(hole, layerOf(layer, hole), distance, k);
        }
        advanceProgress(progress);
      }
      for (std::size_t i = 0; i < polylines.size(); ++i) {
        const DrawingPolyline& source = polylines[i];
        showProgress(progress, "d " + formatNumber(distance) + ", " + source.origin + " (" +
                                   std::to_string(source.polyline.vertices.size()) + " vertices)");
        for (Polyline& p : parallelOffset(source.polyline, job.side[i] * distance, job.options)) {
          add(std::move(p), source.layer, distance, k);
        }
        advanceProgress(progress);
      }
      // Once an offset leaves nothing, the larger ones leave nothing either.
      if (made == before) break;
    }
  } catch (...) {
    finishProgress(progress);  // so that the error starts on a clean line
    throw;
  }
  finishProgress(progress);
  return made;
}

// The closed loops of each layer as one region (by nesting: a loop inside an
// odd number of others is a hole), in the order the layers first appear, or
// with sources (--merge-layers) the closed loops of all layers as one region
// whose results take the layer of the loop nearest to them; the open
// polylines are left in `open`.
std::vector<RegionLayer> regionsByLayer(const std::vector<DrawingPolyline>& polylines, const Tolerances& tolerances,
                                        unsigned threads, std::vector<DrawingPolyline>& open,
                                        const SourceLoops* sources) {
  // Four lists that run in parallel, one entry per region: the name it is looked up by, the layer
  // it reports, its loops and their vertex count. A search through the names is enough for the
  // number of layers and keeps the order of first appearance.
  std::vector<std::string> names;
  std::vector<std::string> layers;
  std::vector<PolylineList> loops;
  std::vector<std::size_t> vertices;
  for (const DrawingPolyline& p : polylines) {
    if (!p.polyline.closed) {
      // Copied in drawing order after whatever the list already holds. runOffset offsets these on
      // their own, while runPocket only counts them.
      open.push_back(p);
      continue;
    }
    // With sources, every loop goes to the first region.
    const std::string name = sources != nullptr ? std::string() : p.layer;
    const auto at = std::find(names.begin(), names.end(), name);
    const std::size_t i = static_cast<std::size_t>(at - names.begin());
    if (at == names.end()) {
      names.push_back(name);
      // With sources this is merely the layer of the first loop. It is not used then, because
      // layerOf and describe go by the sources instead.
      layers.push_back(p.layer);
      loops.emplace_back();
      vertices.push_back(0);
    }
    loops[i].push_back(p.polyline);
    vertices[i] += p.polyline.vertices.size();
  }
  std::vector<RegionLayer> regions;
  for (std::size_t i = 0; i < names.size(); ++i) {
    regions.push_back(
        RegionLayer{layers[i], makeRegion(loops[i], tolerances, CallLimits{}, threads), vertices[i], sources});
  }
  return regions;
}

OffsetOptions offsetOptionsOf(bool sharp, std::optional<double> miterLimit, std::optional<double> tolerance) {
  OffsetOptions options;
  options.roundCorners = !sharp;
  // Infinity is how the user asks for no limit, and it leaves the option at the library's default.
  if (miterLimit && std::isfinite(*miterLimit)) options.miterLimit = *miterLimit;
  options.tolerances = tolerancesFor(tolerance);
  return options;
}

void runOffset(const OffsetArgs& args) {
  // Options, output format and target are all checked before the input is opened, so a mistake on
  // the command line shows at once, however large the drawing is.
  checkOffsetArgs(args);
  OffsetOptions options = offsetOptionsOf(args.sharp, args.miterLimit, args.tolerance);
  options.selfIntersecting = args.selfIntersecting;
  options.threads = args.threads;
  const Format format = outputFormatOf(args.out);
  checkOutputTarget(args.out.path, {args.input});

  Drawing input = readDrawing(args.input, args.in);
  // From here on the input holds closed polylines only when one of the flags is set, which also
  // means that --keep-input and the preview leave the open ones out.
  if (args.inward || args.outward) input.polylines = closedOnly(input.polylines, args);
  std::vector<RegionLayer> regions;
  std::vector<DrawingPolyline> loose;
  // Taken after the open polylines have been set aside. The regions keep a pointer to this object
  // when layers are merged, so it has to live as long as they do.
  const SourceLoops sources = closedSourceLoops(input.polylines);
  if (args.perLoop) {
    // Here the loose list takes everything, closed and open alike, and the list of regions stays
    // empty.
    loose = input.polylines;
  } else {
    regions = regionsByLayer(input.polylines, options.tolerances, options.threads, loose,
                             args.mergeLayers ? &sources : nullptr);
    // Worth a note only when both kinds are present, since the same -d then means "grow" for the
    // loops and "move left" for the rest.
    if (!regions.empty() && !loose.empty()) {
      std::cerr << "polyarc: note: " << sourceName(args.input) << ": " << loose.size() << " open "
                << (loose.size() == 1 ? "polyline is" : "polylines are")
                << " offset on their own (positive -d is left of their direction of travel)\n";
    }
  }
  // The side of each polyline offset on its own: +1 keeps the distance's sign, -1 flips it.
  std::vector<double> side(loose.size(), 1.0);
  // This matters for --per-loop. Without it these flags leave no open polylines and all closed
  // ones are in regions, so the list is empty.
  if (args.inward || args.outward) {
    for (std::size_t i = 0; i < loose.size(); ++i) {
      // Positive distances move left of travel, which is inside a counter-clockwise loop.
      const bool counterClockwise = signedArea(loose[i].polyline) > 0.0;
      // A counter-clockwise loop goes inwards with +1 and outwards with -1; for a clockwise loop
      // it is the other way round. The comparison covers all four cases: clockwise and --outward
      // are both false here, hence equal, and give +1.
      side[i] = (counterClockwise == args.inward) ? 1.0 : -1.0;
    }
  }
  // A region grows by a positive distance, and --inward shrinks it.
  const double regionSign = args.inward ? -1.0 : 1.0;

  Drawing output;
  output.units = input.units;
  // The input must come first. The preview below finds the results by counting back from the end.
  if (args.out.keepInput) output.polylines = input.polylines;
  std::vector<int> colours;
  const std::size_t made = offsetEvery(OffsetJob{regions, regionSign, loose, side, args, options}, output, colours);
  // Not an error: an offset may well consume a part completely. The output is still written and
  // the exit status stays 0.
  if (made == 0) std::cerr << "polyarc: note: the offset left nothing\n";

  // The cut style writes everything in the output, so here --keep-input does add the input paths.
  // The preview draws the input in any case.
  if (format == Format::Svg && args.out.svgStyle == "cut") {
    writeOutputFile(args.out.path, renderCutSvg(bare(output.polylines), output.units));
    return;
  }
  if (format == Format::Svg) {
    SvgPanel panel;
    // The step may be read here because checkOffsetArgs has insisted on one for every count above
    // 1.
    panel.title = baseName(args.input) + ": offset by " + formatNumber(args.distance) +
                  (args.repeat > 1 ? " step " + formatNumber(*args.step) + " x" + std::to_string(args.repeat) : "");
    panel.inputs = bare(input.polylines);
    panel.numbered = true;
    // Only the last polylines, as many as were made. They stand in the same order as the colours
    // set below.
    panel.results = bare(std::vector<DrawingPolyline>(output.polylines.end() - static_cast<std::ptrdiff_t>(made),
                                                      output.polylines.end()));
    panel.resultColours = colours;
    writeOutputFile(args.out.path, renderSvg({panel}, 1, 800.0, ""));
    return;
  }
  writeDrawing(args.out, format, output, input);
}

struct PocketArgs {
  std::string input;
  InputOptions in;
  OutputOptions out;
  double step = 0.0;
  // Missing means one step away from the walls, which is why it is not simply a number with a
  // default.
  std::optional<double> first;
  bool sharp = false;
  bool mergeLayers = false;
  std::optional<double> miterLimit;
  std::optional<double> tolerance;
  unsigned threads = 0;
};

// The pocket of each layer's closed loops (one region per layer), its rings
// on the layer they came from with indexes counted over the whole output.
void runPocket(const PocketArgs& args) {
  checkInputOptions(args.in);
  checkFinite(args.step, "--step");
  if (!(args.step > 0.0)) throw UsageError("--step must be greater than 0");
  const double first = args.first.value_or(args.step);
  checkFinite(first, "--first");
  // Zero is accepted here, unlike for the step: the step is also a divisor below, when the level
  // of a ring is worked out.
  if (first < 0.0) throw UsageError("--first must not be negative");
  checkMiterLimit(args.miterLimit);
  OffsetOptions options = offsetOptionsOf(args.sharp, args.miterLimit, args.tolerance);
  options.threads = args.threads;
  const Format format = outputFormatOf(args.out);
  checkOutputTarget(args.out.path, {args.input});

  Drawing input = readDrawing(args.input, args.in);
  std::vector<DrawingPolyline> open;
  const SourceLoops sources = closedSourceLoops(input.polylines);
  const std::vector<RegionLayer> regions =
      regionsByLayer(input.polylines, options.tolerances, options.threads, open, args.mergeLayers ? &sources : nullptr);
  if (!open.empty()) {
    std::cerr << "polyarc: note: " << sourceName(args.input) << ": skipped " << open.size() << " open "
              << (open.size() == 1 ? "polyline" : "polylines") << " (a pocket needs closed loops)\n";
  }
  // Thrown after the note on skipped polylines, so a drawing of open pieces tells the user both
  // what was found and what is wanted.
  if (regions.empty()) throw ToolError(sourceName(args.input) + " holds no closed polylines: a pocket needs loops");

  std::vector<DrawingRing> rings;
  std::vector<int> levels;
  Progress progress = startProgress(regions.size(), "layers", args.out.quiet);
  try {
    for (const RegionLayer& layer : regions) {
      showProgress(progress, describe(layer));
      // The parent indexes from pocket() count within one region, while the output numbers the
      // rings of all regions together. If the first layer gave 5 rings, parent 1 in the second
      // layer becomes 6.
      const std::size_t base = rings.size();
      for (PocketRing& r : pocket(layer.region, first, args.step, options)) {
        DrawingRing ring;
        ring.ring.distance = cleanDistance(r.distance);
        // The layer is looked up from the geometry of the ring, so this has to come before the
        // loop is moved away in the next line.
        ring.ring.layer = resultLayer(args.out.layerOut, layerOf(layer, r.loop), *ring.ring.distance);
        ring.ring.polyline = std::move(r.loop);
        if (r.parent) ring.parent = base + *r.parent;
        ring.hole = r.hole;
        // The quotient is a whole number but for rounding, which lround takes out: with a first
        // distance of 1 and steps of 0.5, the ring at 2 has level 2. Cutting the fraction off
        // could put 1.9999999 on level 1.
        levels.push_back(static_cast<int>(std::lround((r.distance - first) / args.step)));
        rings.push_back(std::move(ring));
      }
      advanceProgress(progress);
    }
  } catch (...) {
    finishProgress(progress);
    throw;
  }
  finishProgress(progress);
  if (rings.empty()) std::cerr << "polyarc: note: the pocket left nothing (the first distance is too large)\n";

  // Used for DXF and for cut SVG. The preview takes the input and the rings separately so that it
  // can draw them differently.
  std::vector<DrawingPolyline> all;
  if (args.out.keepInput) all = input.polylines;
  for (const DrawingRing& r : rings) all.push_back(r.ring);
  if (format == Format::Json) {
    // The rings only: their indexes are what the parents refer to.
    writeOutputFile(args.out.path, writeJsonPocket(rings, input.units));
  } else if (format == Format::Dxf) {
    writeOutputFile(args.out.path, writeDxf(all, writeOptionsFor(input)));
  } else if (args.out.svgStyle == "cut") {
    writeOutputFile(args.out.path, renderCutSvg(bare(all), input.units));
  } else {
    SvgPanel panel;
    panel.title = baseName(args.input) + ": pocket from " + formatNumber(first) + " by " + formatNumber(args.step);
    panel.inputs = bare(input.polylines);
    for (const DrawingRing& r : rings) panel.results.push_back(r.ring.polyline);
    // One level per ring in the same order, so rings at the same depth share a colour across all
    // layers.
    panel.resultColours = levels;
    writeOutputFile(args.out.path, renderSvg({panel}, 1, 800.0, ""));
  }
}

struct CombineArgs {
  std::string op;
  std::string a;
  std::string b;
  // One set of options for both files: the gap, the layer choice and a forced input format apply
  // to A and B alike.
  InputOptions in;
  OutputOptions out;
  std::optional<double> tolerance;
  unsigned threads = 0;
};

struct WeldArgs {
  // The parser requires at least one, and runWeld relies on that when it takes the first path and
  // the first drawing.
  std::vector<std::string> inputs;
  InputOptions in;
  OutputOptions out;
  std::optional<double> tolerance;
  unsigned threads = 0;
};

// Every closed polyline of a file, the loops of its region; open ones are
// skipped with a note, and a file with no closed polyline is an error.
std::vector<DrawingPolyline> closedLoops(const Drawing& drawing, const std::string& path, const char* command) {
  const std::string source = sourceName(path);
  std::vector<DrawingPolyline> closed;
  // Indexes into the full drawing, as describeOpen needs them to find the nearest end.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < drawing.polylines.size(); ++i) {
    if (drawing.polylines[i].polyline.closed)
      closed.push_back(drawing.polylines[i]);
    else
      open.push_back(i);
  }
  // Unlike in closedOnly, the error comes before the note: it already gives the number of open
  // polylines, so no list is printed. readDrawing has ruled out an empty drawing, so "only open
  // ones" is true here.
  if (closed.empty()) {
    throw ToolError(std::string(command) + " needs closed polylines, but " + source + " holds only open ones (" +
                    std::to_string(drawing.polylines.size()) + ")");
  }
  if (!open.empty()) {
    std::cerr << "polyarc: note: " << source << ": skipped " << open.size() << " open "
              << (open.size() == 1 ? "polyline" : "polylines") << " (" << command << " reads closed loops):\n";
    for (std::size_t k = 0; k < open.size() && k < 20; ++k)
      std::cerr << describeOpen(drawing.polylines, open[k]) << "\n";
    if (open.size() > 20) std::cerr << "  ... and " << open.size() - 20 << " more\n";
  }
  return closed;
}

// The counterpart of bare() in the list type that the library's region functions take.
PolylineList bareLoops(const std::vector<DrawingPolyline>& loops) {
  PolylineList out;
  out.reserve(loops.size());
  for (const DrawingPolyline& p : loops) out.push_back(p.polyline);
  return out;
}

// runCombine calls this before anything else, so an unknown operation ends the run with a usage
// error before a file is opened.
CombineMode combineMode(const std::string& op) {
  const std::string key = lower(op);
  if (key == "union") return CombineMode::Union;
  if (key == "difference") return CombineMode::Difference;
  if (key == "intersection") return CombineMode::Intersection;
  if (key == "xor") return CombineMode::Xor;
  throw UsageError("unknown --op '" + op + "': use union, difference, intersection or xor");
}

// What a region result is written with: the input loops (for --keep-input and
// the preview), the drawing whose units and layers the output keeps, and the
// preview's title.
struct RegionOutput {
  // The fields that are references must stay alive until writeRegion returns; the title is put
  // together in the call itself and is therefore held by value.
  const OutputOptions& out;
  Format format;
  const std::vector<DrawingPolyline>& inputs;
  const Drawing& first;
  std::string title;
};

// A region written as combine writes it: boundaries and holes kept apart
// (two JSON lists, two DXF layers, filled regions with dashed holes in SVG),
// each part's boundary before the next.
void writeRegion(const RegionOutput& job, const Region& region) {
  const OutputOptions& out = job.out;
  CombineDrawing drawing;
  const auto tagged = [&](const Polyline& p, const char* layer) {
    DrawingPolyline entry;
    entry.polyline = p;
    entry.layer = out.layerOut.empty() ? std::string(layer) : out.layerOut;
    return entry;
  };
  for (const RegionPart& part : region.parts) {
    drawing.boundaries.push_back(tagged(part.boundary, "boundaries"));
    for (const Polyline& hole : part.holes) drawing.holes.push_back(tagged(hole, "holes"));
  }

  std::string text;
  if (job.format == Format::Json) {
    // Layers say nothing the two lists do not already say.
    CombineDrawing plain = drawing;
    for (auto& p : plain.boundaries) p.layer.clear();
    for (auto& p : plain.holes) p.layer.clear();
    text = writeJsonCombine(plain);
  } else if (job.format == Format::Dxf) {
    std::vector<DrawingPolyline> all;
    // The input goes in front and keeps its own layers. Of the four kinds of output only DXF and
    // cut SVG look at this option: JSON has no list for the input, and the preview draws it
    // regardless.
    if (out.keepInput) all = job.inputs;
    all.insert(all.end(), drawing.boundaries.begin(), drawing.boundaries.end());
    all.insert(all.end(), drawing.holes.begin(), drawing.holes.end());
    text = writeDxf(all, writeOptionsFor(job.first));
  } else if (out.svgStyle == "cut") {
    std::vector<Polyline> all;
    if (out.keepInput) all = bareLoops(job.inputs);
    // All boundaries and then all holes, the same order as in the DXF branch.
    for (const auto* list : {&drawing.boundaries, &drawing.holes}) {
      for (const DrawingPolyline& p : *list) all.push_back(p.polyline);
    }
    text = renderCutSvg(all, job.first.units);
  } else {
    SvgPanel panel;
    panel.title = job.title;
    panel.inputs = bareLoops(job.inputs);
    panel.boundaries = bare(drawing.boundaries);
    panel.holes = bare(drawing.holes);
    text = renderSvg({panel}, 1, 800.0, "");
  }
  writeOutputFile(out.path, text);
}

void runCombine(const CombineArgs& args) {
  const CombineMode mode = combineMode(args.op);
  checkInputOptions(args.in);
  const Tolerances tolerances = tolerancesFor(args.tolerance);
  // Standard input can be read to its end only once, so a second drawing from it would find
  // nothing left.
  if (args.a == "-" && args.b == "-") throw UsageError("only one of A and B can be read from standard input");
  const Format format = outputFormatOf(args.out);
  checkOutputTarget(args.out.path, {args.a, args.b});
  const Drawing drawingA = readDrawing(args.a, args.in);
  const Drawing drawingB = readDrawing(args.b, args.in);
  const std::vector<DrawingPolyline> loopsA = closedLoops(drawingA, args.a, "combine");
  const std::vector<DrawingPolyline> loopsB = closedLoops(drawingB, args.b, "combine");

  // Each file is one region by nesting: a loop inside an odd number of the
  // others is a hole.
  const Region a = makeRegion(bareLoops(loopsA), tolerances, CallLimits{}, args.threads);
  const Region b = makeRegion(bareLoops(loopsB), tolerances, CallLimits{}, args.threads);
  // The order of the two matters for the difference, which takes B away from A.
  const Region result = combineRegions(a, b, mode, tolerances, CallLimits{}, args.threads);
  // Loops of A come first, then those of B. Units and DXF options are taken from A alone, through
  // the drawing handed over below.
  std::vector<DrawingPolyline> inputs = loopsA;
  inputs.insert(inputs.end(), loopsB.begin(), loopsB.end());
  writeRegion(RegionOutput{args.out, format, inputs, drawingA,
                           lower(args.op) + " of " + baseName(args.a) + " and " + baseName(args.b)},
              result);
}

void runWeld(const WeldArgs& args) {
  checkInputOptions(args.in);
  const Tolerances tolerances = tolerancesFor(args.tolerance);
  if (std::count(args.inputs.begin(), args.inputs.end(), "-") > 1) {
    throw UsageError("only one input can be read from standard input");
  }
  const Format format = outputFormatOf(args.out);
  checkOutputTarget(args.out.path, args.inputs);
  std::vector<Drawing> drawings;
  std::vector<DrawingPolyline> loops;
  for (const std::string& path : args.inputs) {
    drawings.push_back(readDrawing(path, args.in));
    // Asked for each file, so one input without any closed polyline ends the weld even when the
    // others have some. The entries are copied, and the list of drawings may move its elements as
    // it grows.
    const std::vector<DrawingPolyline> closed = closedLoops(drawings.back(), path, "weld");
    loops.insert(loops.end(), closed.begin(), closed.end());
  }
  // Every loop is filled, whatever its direction and nesting.
  const Region result = unionAll(bareLoops(loops), tolerances, CallLimits{}, args.threads);
  std::string title = "weld of " + baseName(args.inputs.front());
  // Counts the inputs after the first: three files give "weld of a.dxf and 2 more".
  if (args.inputs.size() > 1) title += " and " + std::to_string(args.inputs.size() - 1) + " more";
  // The reference to the first drawing is taken only now, when the list no longer grows. An
  // earlier one could have been left dangling by a later push_back.
  writeRegion(RegionOutput{args.out, format, loops, drawings.front(), title}, result);
}

// Writes the polylines of INPUT unchanged in the format of OUTPUT, e.g. to see
// as SVG what the tool reads from a DXF.
void runConvert(const std::string& input, const InputOptions& in, const OutputOptions& out) {
  checkInputOptions(in);
  const Format format = outputFormatOf(out);
  checkOutputTarget(out.path, {input});
  // What comes back is the drawing as the tool understands it: chosen layers only, pieces chained,
  // curves read as arcs and lines. This command adds no geometry of its own.
  Drawing drawing = readDrawing(input, in);
  if (!out.layerOut.empty()) {
    // There is no offset here, so {d} is filled in with the number 0.
    for (DrawingPolyline& p : drawing.polylines) p.layer = resultLayer(out.layerOut, p.layer, 0.0);
  }
  if (format == Format::Svg && out.svgStyle == "cut") {
    writeOutputFile(out.path, renderCutSvg(bare(drawing.polylines), drawing.units));
    return;
  }
  if (format == Format::Svg) {
    SvgPanel panel;
    panel.title = baseName(input);
    panel.inputs = bare(drawing.polylines);
    panel.numbered = true;
    writeOutputFile(out.path, renderSvg({panel}, 1, 800.0, ""));
    return;
  }
  // The same drawing serves as the result and as the source of the DXF options.
  writeDrawing(out, format, drawing, drawing);
}

void runDemo(const std::string& output) {
  // The gallery exists as SVG only, so any other extension is refused rather than filled with
  // content that does not match it.
  if (output != "-" && lowerExtension(output) != "svg") {
    throw UsageError("the demo writes SVG: give an output file ending in .svg (or - for standard output)");
  }
  checkOutputTarget(output, {});
  writeOutputFile(output, renderDemoGallery());
  // Said only for a file, and on standard error.
  if (output != "-") std::cerr << "polyarc: wrote the demo gallery to " << output << "\n";
}

// The options are bound to the fields of this struct, which must therefore outlive the parsing.
// The defaults in the help text are captured from the fields at this moment, so they have to hold
// their initial values when this is called.
void addInputOptions(CLI::App* command, InputOptions& in) {
  command
      ->add_option("--gap", in.gap,
                   "Largest gap, in drawing units, between ends that are chained into one polyline and between the "
                   "ends of a polyline that closes (DXF pieces, a repeated closing vertex)")
      ->capture_default_str();
  command->add_option("--layer", in.layers, "Read only this layer (repeat for more; case is ignored)");
  command->add_option("--exclude-layer", in.excludeLayers, "Do not read this layer (repeatable)");
  command->add_option("--input-format", in.inputFormat,
                      "json, dxf or svg, for standard input or a file without a known extension (default: from the "
                      "extension, else from the first bytes)");
  command
      ->add_option("--fit-tolerance", in.fitTolerance,
                   "Largest distance, in drawing units, between a curve (DXF ELLIPSE and SPLINE, SVG Bezier and "
                   "elliptical arc, a stretched circle) and the arcs and lines it is read as; also for --fit-arcs")
      ->capture_default_str();
  command->add_flag("--fit-arcs", in.fitArcs,
                    "Turn runs of short straight segments (a flattened circle or curve) back into arcs within "
                    "--fit-tolerance before the work");
}

// The flag is false for convert, which makes no results of its own: it gets no --keep-input and a
// different help text for --layer-out. --quiet is left to the two commands with a progress bar.
void addOutputOptions(CLI::App* command, OutputOptions& out, bool results) {
  command
      ->add_option("-o,--output", out.path,
                   "Output file (.json, .dxf, .svg, or - for standard output, JSON unless --format says otherwise)")
      ->capture_default_str();
  command->add_option("--format", out.format, "json, dxf or svg: the output format whatever the file name says");
  command
      ->add_option("--svg", out.svgStyle,
                   "SVG output: preview (fitted to the picture, with the input, a legend and numbered loops) or "
                   "cut (true scale in the drawing's units, y up, hairline paths only, for a laser or plotter)")
      ->check(CLI::IsMember({"preview", "cut"}))
      ->capture_default_str();
  command->add_option("--layer-out", out.layerOut,
                      results ? "Layer of the results (default: the source layer); {layer} and {d} stand for the "
                                "source layer and the distance"
                              : "Put every polyline on this layer; {layer} stands for its own layer");
  if (results) {
    command->add_flag("--keep-input", out.keepInput,
                      "Write the input polylines too (on their layers), before the results (offset: JSON and DXF; "
                      "combine, weld and pocket: DXF)");
  }
}

}  // namespace

// Sets up the whole command line first, then parses, then runs one command. Nothing runs during
// parsing, so every failure of a command reaches the handlers at the end. The result is 0 for
// success, 2 for a mistake in the command line and 1 for any other failure.
int runCommandLine(int argc, char** argv) {
  CLI::App app{
      "polyarc: exact offsets and boolean combinations of polylines made of lines and arcs.\n"
      "Reads JSON, DXF or SVG, writes JSON, DXF or SVG (chosen by the file extension or --format; - is\n"
      "standard input or output).",
      "polyarc"};
  app.set_version_flag("--version", std::string("polyarc ") + POLYARC_TOOL_VERSION);
  // Exactly one command must be named, so after a successful parse one branch of the dispatch
  // below applies.
  app.require_subcommand(1);
  app.footer("Run 'polyarc COMMAND --help' for the options of a command.");

  OffsetArgs offset;
  CLI::App* offsetCommand = app.add_subcommand(
      "offset",
      "Offset the parts of INPUT (closed loops with their holes and islands) and its open polylines by a distance.");
  offsetCommand->add_option("INPUT", offset.input, "Input drawing (.json, .dxf, .svg, or - for standard input)")
      ->required();
  offsetCommand
      ->add_option("-d,--distance", offset.distance,
                   "Offset distance; positive grows the part (its closed loops as one region per layer), or with "
                   "--per-loop and for open polylines moves left of the direction of travel")
      ->required();
  CLI::Option* sharp = offsetCommand->add_flag("--sharp", offset.sharp, "Sharp corners instead of round ones");
  offsetCommand
      ->add_option("--miter-limit", offset.miterLimit,
                   "With --sharp: a corner reaches at most R times the distance from its vertex and is cut square "
                   "there (R at least 1; default: no limit)")
      ->needs(sharp);
  CLI::Option* perLoop =
      offsetCommand->add_flag("--per-loop", offset.perLoop,
                              "Offset every polyline on its own, positive -d left of its direction of travel, instead "
                              "of the closed loops of a layer as one part with holes");
  // Excluded by the parser because runOffset asks for --per-loop first and builds no regions then,
  // so merging would have nothing to act on.
  offsetCommand
      ->add_flag("--merge-layers", offset.mergeLayers,
                 "The closed loops of every layer read make one part (holes drawn on a layer of their own); each "
                 "result goes on the layer of the loop nearest to it")
      ->excludes(perLoop);
  offsetCommand->add_flag(
      "--self-intersecting", offset.selfIntersecting,
      "Treat the input as possibly self-intersecting (slower, handles loops that cross themselves)");
  offsetCommand->add_option("--tolerance", offset.tolerance,
                            "Sets all the library's tolerances to T (default: the library's defaults)");
  CLI::Option* inward = offsetCommand->add_flag(
      "--inward", offset.inward,
      "Shrink the part by the positive distance (outlines move in, holes out; with --per-loop every closed "
      "polyline moves inwards), whatever the loops' directions; open ones are skipped with a note");
  CLI::Option* outward = offsetCommand->add_flag(
      "--outward", offset.outward,
      "Grow the part by the positive distance (outlines move out, holes in; with --per-loop every closed "
      "polyline moves outwards), whatever the loops' directions; open ones are skipped with a note");
  inward->excludes(outward);
  CLI::Option* repeat = offsetCommand->add_option(
      "--repeat", offset.repeat, "Make N offsets at distances d, d+S, d+2S, ... (stops early when nothing is left)");
  CLI::Option* step = offsetCommand->add_option("--step", offset.step,
                                                "Distance S between repeated offsets (non-zero, same sign as d)");
  // Only half of the rule can be stated here. That --repeat above 1 needs a step depends on the
  // value, so checkOffsetArgs sees to it.
  step->needs(repeat);
  offsetCommand->add_option("--threads", offset.threads,
                            "Threads for each offset: the loops of a part side by side, and a big loop's own work "
                            "(default 0: one per core; the result is the same for every count)");
  offsetCommand->add_flag("-q,--quiet", offset.out.quiet, "No progress bar (it is drawn only on a terminal anyway)");
  addInputOptions(offsetCommand, offset.in);
  addOutputOptions(offsetCommand, offset.out, true);
  offsetCommand->footer(
      "The closed loops of each layer are one part: a loop inside an odd number of others is a hole (and a\n"
      "loop inside a hole an island). Holes shrink as the part grows, and merge or open into the outline as\n"
      "it shrinks; results land on the layer they came from. Open polylines are offset on their own\n"
      "(--inward and --outward skip them).");

  PocketArgs pocketArgs;
  CLI::App* pocketCommand = app.add_subcommand(
      "pocket", "Clear the closed loops of INPUT (one part with holes per layer) by successive inward offsets.");
  pocketCommand->add_option("INPUT", pocketArgs.input, "Input drawing (.json, .dxf, .svg, or - for standard input)")
      ->required();
  pocketCommand->add_option("--step", pocketArgs.step, "Distance between successive rings (greater than 0)")
      ->required();
  pocketCommand->add_option("--first", pocketArgs.first,
                            "Distance of the first ring from the walls and islands (default: the step)");
  CLI::Option* pocketSharp =
      pocketCommand->add_flag("--sharp", pocketArgs.sharp, "Sharp corners instead of round ones");
  pocketCommand
      ->add_option("--miter-limit", pocketArgs.miterLimit,
                   "With --sharp: a corner reaches at most R times the distance from its vertex (R at least 1)")
      ->needs(pocketSharp);
  pocketCommand->add_flag("--merge-layers", pocketArgs.mergeLayers,
                          "The closed loops of every layer read make one part; each ring goes on the layer of the "
                          "loop nearest to it");
  pocketCommand->add_option("--tolerance", pocketArgs.tolerance, "Sets all the library's tolerances to T");
  pocketCommand->add_option("--threads", pocketArgs.threads,
                            "Threads for the rings, worked out side by side, and a big ring's own work (default "
                            "0: one per core; the result is the same for every count)");
  pocketCommand->add_flag("-q,--quiet", pocketArgs.out.quiet, "No progress bar");
  addInputOptions(pocketCommand, pocketArgs.in);
  addOutputOptions(pocketCommand, pocketArgs.out, true);
  pocketCommand->footer(
      "Rings run from the outside in, one level per step, until nothing is left; islands (holes) are kept\n"
      "clear by each ring's distance. JSON output lists the rings with their distance, whether each is a\n"
      "hole, and the index of the ring one level out that holds it (null on the first level).");

  CombineArgs combineArgs;
  CLI::App* combineCommand = app.add_subcommand(
      "combine", "Combine the region of A with the region of B (every closed polyline of a file, holes by nesting).");
  combineCommand->add_option("--op", combineArgs.op, "union, difference (A minus B), intersection or xor (any case)")
      ->required();
  combineCommand->add_option("A", combineArgs.a, "First input drawing (.json, .dxf or .svg)")->required();
  combineCommand->add_option("B", combineArgs.b, "Second input drawing (.json, .dxf or .svg)")->required();
  combineCommand->add_option("--tolerance", combineArgs.tolerance, "Sets all the library's tolerances to T");
  combineCommand->add_option("--threads", combineArgs.threads,
                             "Threads for the combination of big regions (default 0: one per core; the result is "
                             "the same for every count)");
  addInputOptions(combineCommand, combineArgs.in);
  addOutputOptions(combineCommand, combineArgs.out, true);
  combineCommand->footer(
      "Each file is one region: a loop inside an odd number of the others is a hole, one inside an even\n"
      "number a boundary; loops may come in any order and direction. Open polylines are skipped with a note.");

  WeldArgs weldArgs;
  CLI::App* weldCommand = app.add_subcommand(
      "weld", "Unite every closed polyline of the inputs into one region (each loop filled, whatever its direction).");
  weldCommand->add_option("INPUT", weldArgs.inputs, "Input drawings (.json, .dxf, .svg, or - for standard input)")
      ->required();
  weldCommand->add_option("--tolerance", weldArgs.tolerance, "Sets all the library's tolerances to T");
  weldCommand->add_option("--threads", weldArgs.threads,
                          "Threads for the union of big loops (default 0: one per core; the result is the same "
                          "for every count)");
  addInputOptions(weldCommand, weldArgs.in);
  addOutputOptions(weldCommand, weldArgs.out, true);
  weldCommand->footer(
      "Unlike combine, a loop inside another adds nothing and is never a hole: the result covers what at\n"
      "least one loop covers. Holes appear where loops enclose uncovered ground. Open polylines are skipped.");

  std::string convertInput;
  InputOptions convertIn;
  OutputOptions convertOut;
  CLI::App* convertCommand = app.add_subcommand(
      "convert",
      "Write the polylines of INPUT unchanged in another format (e.g. a DXF as SVG, to see what polyarc reads).");
  convertCommand->add_option("INPUT", convertInput, "Input drawing (.json, .dxf, .svg, or - for standard input)")
      ->required();
  addInputOptions(convertCommand, convertIn);
  addOutputOptions(convertCommand, convertOut, false);

  std::string demoOutput = "demo.svg";
  CLI::App* demoCommand =
      app.add_subcommand("demo", "Draw the built-in gallery of offsets and combinations as one SVG.");
  demoCommand->add_option("-o,--output", demoOutput, "Output SVG file")->capture_default_str();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end the run successfully; anything else is a usage error.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    std::cerr << "polyarc: error: " << e.what()
              << "\nRun 'polyarc --help' or 'polyarc COMMAND --help' for the options.\n";
    return 2;
  }

  try {
    if (offsetCommand->parsed())
      runOffset(offset);
    else if (pocketCommand->parsed())
      runPocket(pocketArgs);
    else if (combineCommand->parsed())
      runCombine(combineArgs);
    else if (weldCommand->parsed())
      runWeld(weldArgs);
    else if (convertCommand->parsed())
      runConvert(convertInput, convertIn, convertOut);
    else if (demoCommand->parsed())
      runDemo(demoOutput);
    // Notes on standard error, such as skipped polylines or an empty result, do not change the
    // success.
    return 0;
  } catch (const UsageError& e) {
    // This handler has to stay ahead of the one for ToolError. UsageError derives from it, so in
    // the other order every usage mistake would end with status 1.
    std::cerr << "polyarc: error: " << e.what() << "\n";
    return 2;
  } catch (const ToolError& e) {
    std::cerr << "polyarc: error: " << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    // Stands before the general handler, which would catch this type too. It prints fixed text and
    // so avoids the string that the handler below builds.
    std::cerr << "polyarc: error: out of memory\n";
  } catch (const std::exception& e) {
    // The library's own messages already start with its name.
    std::string message = e.what();
    // Searching backwards from position 0 finds the prefix only at the very start of the message.
    // The 9 is the length of "polyarc: " with its space, and cutting it avoids printing the name
    // twice.
    if (message.rfind("polyarc: ", 0) == 0) message.erase(0, 9);
    std::cerr << "polyarc: error: " << message << "\n";
  }
  // Reached from every handler that does not return by itself: errors in the files, lack of memory
  // and exceptions out of the library.
  return 1;
}

}  // namespace polyarc
