// The polyarc commands. Each reads its inputs whole, runs the library through
// its public C++ API, renders the whole output in memory and only then writes
// it, so a failure never leaves a partial file.
#include "command_line.h"

#include "demo_gallery.h"
#include "drawing.h"
#include "dxf_reader.h"
#include "dxf_writer.h"
#include "file_io.h"
#include "json_format.h"
#include "svg_writer.h"

#include <polyarc/polyarc.hpp>

#include <CLI/CLI.hpp>

#include <cmath>
#include <iostream>
#include <new>
#include <optional>

#ifndef POLYARC_TOOL_VERSION
#define POLYARC_TOOL_VERSION "unknown"
#endif

namespace polyarc {

namespace {

enum class Format { Json, Dxf, Svg };

Format inputFormat(const std::string& path) {
  if (path == "-") return Format::Json;
  const std::string ext = lowerExtension(path);
  if (ext == "json") return Format::Json;
  if (ext == "dxf") return Format::Dxf;
  throw ToolError("cannot tell the format of input '" + path +
                  "': use a .json or .dxf file (or - for JSON on standard input)");
}

Format outputFormat(const std::string& path) {
  if (path == "-") return Format::Json;
  const std::string ext = lowerExtension(path);
  if (ext == "json") return Format::Json;
  if (ext == "dxf") return Format::Dxf;
  if (ext == "svg") return Format::Svg;
  throw ToolError("cannot tell the format of output '" + path +
                  "': use a .json, .dxf or .svg file (or - for JSON on standard output)");
}

// The library's tolerance argument: when given, all four tolerances take it.
Tolerances tolerancesFor(std::optional<double> tolerance) {
  Tolerances t;
  if (tolerance && *tolerance > 0.0) {
    t.zeroTolerance = t.pointTolerance = t.joinTolerance = t.offsetTolerance = *tolerance;
  }
  return t;
}

Drawing readDrawing(const std::string& path, const Tolerances& tolerances) {
  const Format format = inputFormat(path);
  const std::string source = path == "-" ? "<stdin>" : path;
  const std::string text = readInputFile(path);
  Drawing drawing;
  if (format == Format::Json) {
    drawing = parseJsonDrawing(text, source, tolerances.pointTolerance);
  } else {
    DxfReadResult read = parseDxf(text, source, tolerances.joinTolerance);
    const std::string skipped = describeSkipped(read.skipped);
    if (!skipped.empty()) std::cerr << "polyarc: note: " << source << ": " << skipped << " entities\n";
    drawing = std::move(read.drawing);
  }
  if (drawing.polylines.empty()) throw ToolError(source + ": holds no polylines");
  return drawing;
}

std::vector<Polyline> bare(const std::vector<DrawingPolyline>& list) {
  std::vector<Polyline> out;
  for (const DrawingPolyline& p : list) out.push_back(p.polyline);
  return out;
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct OffsetArgs {
  std::string input;
  std::string output = "-";
  double distance = 0.0;
  bool sharp = false;
  bool selfIntersecting = false;
  std::optional<double> tolerance;
  bool inward = false;
  bool outward = false;
  int repeat = 1;
  std::optional<double> step;
};

void checkFinite(double value, const char* option) {
  if (!std::isfinite(value)) throw ToolError(std::string(option) + " must be a finite number");
}

void runOffset(const OffsetArgs& args) {
  checkFinite(args.distance, "--distance");
  if (args.tolerance) {
    checkFinite(*args.tolerance, "--tolerance");
    if (!(*args.tolerance > 0.0)) throw ToolError("--tolerance must be greater than 0");
  }
  if ((args.inward || args.outward) && !(args.distance > 0.0)) {
    throw ToolError("--inward and --outward take a positive --distance");
  }
  if (args.repeat < 1) throw ToolError("--repeat must be at least 1");
  if (args.repeat > 1 && !args.step) throw ToolError("--repeat " + std::to_string(args.repeat) + " needs --step");
  if (args.step) {
    checkFinite(*args.step, "--step");
    if (*args.step == 0.0 || (*args.step > 0.0) != (args.distance > 0.0)) {
      throw ToolError("--step must be non-zero and have the same sign as --distance");
    }
  }
  const Format format = outputFormat(args.output);

  OffsetOptions options;
  options.roundCorners = !args.sharp;
  options.selfIntersecting = args.selfIntersecting;
  options.tolerances = tolerancesFor(args.tolerance);
  const Drawing input = readDrawing(args.input, options.tolerances);

  // The side of each polyline: +1 keeps the distance's sign, -1 flips it.
  std::vector<double> side(input.polylines.size(), 1.0);
  if (args.inward || args.outward) {
    for (std::size_t i = 0; i < input.polylines.size(); ++i) {
      const Polyline& p = input.polylines[i].polyline;
      if (!p.closed) {
        throw ToolError("polyline " + std::to_string(i) + " of " + args.input +
                        " is open: --inward and --outward need closed polylines");
      }
      // Positive distances move left of travel, which is inside a counter-clockwise loop.
      const bool counterClockwise = signedArea(p) > 0.0;
      side[i] = (counterClockwise == args.inward) ? 1.0 : -1.0;
    }
  }

  Drawing output;
  std::vector<int> colours;
  for (int k = 0; k < args.repeat; ++k) {
    const double distance = args.distance + k * args.step.value_or(0.0);
    const std::size_t before = output.polylines.size();
    for (std::size_t i = 0; i < input.polylines.size(); ++i) {
      for (Polyline& p : parallelOffset(input.polylines[i].polyline, side[i] * distance, options)) {
        output.polylines.push_back(DrawingPolyline{std::move(p), "offset_" + formatNumber(distance), distance});
        colours.push_back(k);
      }
    }
    // Once an offset leaves nothing, the larger ones leave nothing either.
    if (output.polylines.size() == before) break;
  }
  if (output.polylines.empty()) std::cerr << "polyarc: note: the offset left nothing\n";

  std::string text;
  if (format == Format::Json) {
    // In JSON the distance field is the tag; the layer name would repeat it.
    Drawing plain = output;
    for (auto& p : plain.polylines) p.layer.clear();
    text = writeJsonDrawing(plain);
  } else if (format == Format::Dxf) {
    text = writeDxf(output.polylines);
  } else {
    SvgPanel panel;
    panel.title = baseName(args.input) + ": offset by " + formatNumber(args.distance) +
                  (args.repeat > 1 ? " step " + formatNumber(*args.step) + " x" + std::to_string(args.repeat) : "");
    panel.inputs = bare(input.polylines);
    panel.results = bare(output.polylines);
    panel.resultColours = colours;
    text = renderSvg({panel}, 1, 800.0, "");
  }
  writeOutputFile(args.output, text);
}

struct CombineArgs {
  std::string op;
  std::string a;
  std::string b;
  std::string output = "-";
  std::optional<double> tolerance;
};

// The first closed polyline of a file, with a note when the file holds more.
Polyline firstClosed(const Drawing& drawing, const std::string& path) {
  const std::string source = path == "-" ? "<stdin>" : path;
  std::size_t index = drawing.polylines.size();
  for (std::size_t i = 0; i < drawing.polylines.size(); ++i) {
    if (drawing.polylines[i].polyline.closed) {
      index = i;
      break;
    }
  }
  if (index == drawing.polylines.size()) {
    throw ToolError("combine needs closed polylines, but " + source + " holds only open ones (" +
                    std::to_string(drawing.polylines.size()) + ")");
  }
  if (drawing.polylines.size() > 1) {
    std::cerr << "polyarc: note: " << source << " holds " << drawing.polylines.size()
              << " polylines; combine uses only the first closed one (polyline " << index << ")\n";
  }
  return drawing.polylines[index].polyline;
}

void runCombine(const CombineArgs& args) {
  if (args.tolerance) {
    checkFinite(*args.tolerance, "--tolerance");
    if (!(*args.tolerance > 0.0)) throw ToolError("--tolerance must be greater than 0");
  }
  CombineMode mode = CombineMode::Union;
  if (args.op == "union")
    mode = CombineMode::Union;
  else if (args.op == "difference")
    mode = CombineMode::Difference;
  else if (args.op == "intersection")
    mode = CombineMode::Intersection;
  else if (args.op == "xor")
    mode = CombineMode::Xor;
  else
    throw ToolError("unknown --op '" + args.op + "': use union, difference, intersection or xor");
  if (args.a == "-" && args.b == "-") throw ToolError("only one of A and B can be read from standard input");
  const Format format = outputFormat(args.output);
  const Tolerances tolerances = tolerancesFor(args.tolerance);
  const Polyline a = firstClosed(readDrawing(args.a, tolerances), args.a);
  const Polyline b = firstClosed(readDrawing(args.b, tolerances), args.b);

  CombineOutput result = combine(a, b, mode, tolerances);
  CombineDrawing drawing;
  for (Polyline& p : result.boundaries)
    drawing.boundaries.push_back(DrawingPolyline{std::move(p), "boundaries", std::nullopt});
  for (Polyline& p : result.holes) drawing.holes.push_back(DrawingPolyline{std::move(p), "holes", std::nullopt});

  std::string text;
  if (format == Format::Json) {
    // Layers say nothing the two lists do not already say.
    CombineDrawing plain = drawing;
    for (auto& p : plain.boundaries) p.layer.clear();
    for (auto& p : plain.holes) p.layer.clear();
    text = writeJsonCombine(plain);
  } else if (format == Format::Dxf) {
    std::vector<DrawingPolyline> all = drawing.boundaries;
    all.insert(all.end(), drawing.holes.begin(), drawing.holes.end());
    text = writeDxf(all);
  } else {
    SvgPanel panel;
    panel.title = args.op + " of " + baseName(args.a) + " and " + baseName(args.b);
    panel.inputs = {a, b};
    panel.boundaries = bare(drawing.boundaries);
    panel.holes = bare(drawing.holes);
    text = renderSvg({panel}, 1, 800.0, "");
  }
  writeOutputFile(args.output, text);
}

// Writes the polylines of INPUT unchanged in the format of OUTPUT, e.g. to see
// as SVG what the tool reads from a DXF.
void runConvert(const std::string& input, const std::string& output, std::optional<double> tolerance) {
  if (tolerance) {
    checkFinite(*tolerance, "--tolerance");
    if (!(*tolerance > 0.0)) throw ToolError("--tolerance must be greater than 0");
  }
  const Format format = outputFormat(output);
  const Drawing drawing = readDrawing(input, tolerancesFor(tolerance));
  std::string text;
  if (format == Format::Json) {
    text = writeJsonDrawing(drawing);
  } else if (format == Format::Dxf) {
    text = writeDxf(drawing.polylines);
  } else {
    SvgPanel panel;
    panel.title = baseName(input);
    panel.inputs = bare(drawing.polylines);
    text = renderSvg({panel}, 1, 800.0, "");
  }
  writeOutputFile(output, text);
}

void runDemo(const std::string& output) {
  if (output != "-" && lowerExtension(output) != "svg") {
    throw ToolError("the demo writes SVG: give an output file ending in .svg (or - for standard output)");
  }
  writeOutputFile(output, renderDemoGallery());
  if (output != "-") std::cerr << "polyarc: wrote the demo gallery to " << output << "\n";
}

}  // namespace

int runCommandLine(int argc, char** argv) {
  CLI::App app{
      "polyarc: exact offsets and boolean combinations of polylines made of lines and arcs.\n"
      "Reads JSON or DXF, writes JSON, DXF or SVG (chosen by the file extension; - is JSON on\n"
      "standard input or output).",
      "polyarc"};
  app.set_version_flag("--version", std::string("polyarc ") + POLYARC_TOOL_VERSION);
  app.require_subcommand(1);
  app.footer("Run 'polyarc COMMAND --help' for the options of a command.");

  OffsetArgs offset;
  CLI::App* offsetCommand = app.add_subcommand("offset", "Offset every polyline of INPUT by a distance.");
  offsetCommand->add_option("INPUT", offset.input, "Input drawing (.json, .dxf, or - for JSON on standard input)")
      ->required();
  offsetCommand
      ->add_option("-o,--output", offset.output, "Output file (.json, .dxf, .svg, or - for JSON on standard output)")
      ->capture_default_str();
  offsetCommand
      ->add_option("-d,--distance", offset.distance, "Offset distance; positive is left of the direction of travel")
      ->required();
  offsetCommand->add_flag("--sharp", offset.sharp, "Sharp corners instead of round ones");
  offsetCommand->add_flag(
      "--self-intersecting", offset.selfIntersecting,
      "Treat the input as possibly self-intersecting (slower, handles loops that cross themselves)");
  offsetCommand->add_option(
      "--tolerance", offset.tolerance,
      "Sets all the library's tolerances to T (default: the library's defaults); also the gap allowed "
      "when chaining DXF LINE and ARC entities");
  CLI::Option* inward = offsetCommand->add_flag(
      "--inward", offset.inward, "Offset closed polylines inwards by the positive distance, whatever their direction");
  CLI::Option* outward =
      offsetCommand->add_flag("--outward", offset.outward,
                              "Offset closed polylines outwards by the positive distance, whatever their direction");
  inward->excludes(outward);
  CLI::Option* repeat = offsetCommand->add_option(
      "--repeat", offset.repeat, "Make N offsets at distances d, d+S, d+2S, ... (stops early when nothing is left)");
  CLI::Option* step = offsetCommand->add_option("--step", offset.step,
                                                "Distance S between repeated offsets (non-zero, same sign as d)");
  step->needs(repeat);
  offsetCommand->footer(
      "A part with islands (holes) needs each loop offset and the results combined; this command offsets\n"
      "each polyline on its own and does not combine them yet.");

  CombineArgs combineArgs;
  CLI::App* combineCommand =
      app.add_subcommand("combine", "Combine the first closed polyline of A with the first closed polyline of B.");
  combineCommand->add_option("--op", combineArgs.op, "union, difference (A minus B), intersection or xor")
      ->required()
      ->check(CLI::IsMember({"union", "difference", "intersection", "xor"}));
  combineCommand->add_option("A", combineArgs.a, "First input drawing (.json or .dxf)")->required();
  combineCommand->add_option("B", combineArgs.b, "Second input drawing (.json or .dxf)")->required();
  combineCommand
      ->add_option("-o,--output", combineArgs.output,
                   "Output file (.json, .dxf, .svg, or - for JSON on standard output)")
      ->capture_default_str();
  combineCommand->add_option("--tolerance", combineArgs.tolerance, "Sets all the library's tolerances to T");

  std::string convertInput, convertOutput = "-";
  std::optional<double> convertTolerance;
  CLI::App* convertCommand = app.add_subcommand(
      "convert",
      "Write the polylines of INPUT unchanged in another format (e.g. a DXF as SVG, to see what polyarc reads).");
  convertCommand->add_option("INPUT", convertInput, "Input drawing (.json, .dxf, or - for JSON on standard input)")
      ->required();
  convertCommand
      ->add_option("-o,--output", convertOutput, "Output file (.json, .dxf, .svg, or - for JSON on standard output)")
      ->capture_default_str();
  convertCommand->add_option("--tolerance", convertTolerance,
                             "Gap allowed when chaining DXF LINE and ARC entities and closing polylines");

  std::string demoOutput = "demo.svg";
  CLI::App* demoCommand =
      app.add_subcommand("demo", "Draw the built-in gallery of offsets and combinations as one SVG.");
  demoCommand->add_option("-o,--output", demoOutput, "Output SVG file")->capture_default_str();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  try {
    if (offsetCommand->parsed())
      runOffset(offset);
    else if (combineCommand->parsed())
      runCombine(combineArgs);
    else if (convertCommand->parsed())
      runConvert(convertInput, convertOutput, convertTolerance);
    else if (demoCommand->parsed())
      runDemo(demoOutput);
    return 0;
  } catch (const ToolError& e) {
    std::cerr << "polyarc: error: " << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    std::cerr << "polyarc: error: out of memory\n";
  } catch (const std::exception& e) {
    // The library's own messages already start with its name.
    std::string message = e.what();
    if (message.rfind("polyarc: ", 0) == 0) message.erase(0, 9);
    std::cerr << "polyarc: error: " << message << "\n";
  }
  return 1;
}

}  // namespace polyarc
