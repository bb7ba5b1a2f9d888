// The SVG writer. Each panel is fitted into its cell with y flipped, so a
// counter-clockwise arc of the drawing runs against SVG's y-down angle
// direction (sweep flag 0); strokes are sized from the cell, so they keep their
// proportion to the drawing whatever its units.
#include "svg_writer.h"

#include "drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

namespace polyarc {

namespace {

// A result's colour number picks its entry here, wrapped by the length of the list, so entries can
// be added or removed freely. The legend draws its "offsets" line in entry 0.
const char* const kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#17becf", "#8c564b", "#e377c2", "#bcbd22"};
const char* const kInputColour = "#9a9a9a";
const char* const kBoundaryColour = "#1f5fbf";
const char* const kHoleColour = "#d62728";

// Segments flatter than this are drawn as lines; matches the library's default
// straight-segment test.
constexpr double kStraightBulge = Tolerances{}.pointTolerance;

// Starts inside out (minimum at +infinity, maximum at -infinity), so the first finite point sets
// all four limits at once.
struct Box {
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  void add(double x, double y) {
    // One NaN or infinite coordinate would spoil the scale of the whole picture, so such a point
    // is left out entirely, both x and y.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  // Written as a negation of minX <= maxX: a box with a single point counts as filled, though its
  // width is 0.
  bool empty() const { return !(minX <= maxX); }
};

// Adds the segment from a to b with the given bulge, including the points
// where an arc reaches furthest along the axes.
void addSegment(Box& box, const BulgeVertex& a, const BulgeVertex& b) {
  box.add(a.x, a.y);
  box.add(b.x, b.y);
  // The bulge of a segment is stored on its start vertex and equals the tangent of a quarter of
  // the arc's sweep, positive for counter-clockwise. The bulge of b belongs to the next segment.
  const double bulge = a.bulge;
  const double cx = b.x - a.x, cy = b.y - a.y;
  const double chord = std::hypot(cx, cy);
  // The end points are already in the box, which is all a straight segment needs. Leaving here
  // also keeps a zero bulge out of the divisions below.
  if (std::abs(bulge) < kStraightBulge || chord == 0.0) return;
  const double offset = (1.0 - bulge * bulge) / (4.0 * bulge);  // centre from the chord midpoint, in chords
  const double centreX = (a.x + b.x) / 2 - cy * offset;
  const double centreY = (a.y + b.y) / 2 + cx * offset;
  const double radius = chord * (1.0 + bulge * bulge) / (4.0 * std::abs(bulge));
  const double start = std::atan2(a.y - centreY, a.x - centreX);
  // Example: from (0, 0) to (2, 0) with bulge 1, offset is 0, the centre (1, 0), the radius 1,
  // start is pi and the sweep pi. The loop below finds directions 0, pi and 3pi/2 within the
  // sweep, so (1, -1), the lowest point, enters the box, while the top at pi/2 would need a turn
  // of 3pi/2 and stays out.
  const double sweep = 4.0 * std::atan(bulge);
  for (int k = 0; k < 4; ++k) {
    const double direction = k * std::numbers::pi / 2;
    // The turn is measured from the start in the arc's own direction, so clockwise arcs subtract
    // the other way round and both can be compared with the size of the sweep.
    double turn = sweep > 0 ? direction - start : start - direction;
    turn = std::fmod(turn, 2 * std::numbers::pi);
    // fmod keeps the sign of its first argument, so a negative turn is moved up into 0 to 2pi
    // before the comparison.
    if (turn < 0) turn += 2 * std::numbers::pi;
    if (turn <= std::abs(sweep))
      box.add(centreX + radius * std::cos(direction), centreY + radius * std::sin(direction));
  }
}

void addPolyline(Box& box, const Polyline& p) {
  const auto& vs = p.vertices;
  for (std::size_t i = 0; i + 1 < vs.size(); ++i) addSegment(box, vs[i], vs[i + 1]);
  // The closing segment takes its bulge from the last vertex, so a closed polyline of two vertices
  // can be a full circle made of two arcs.
  if (p.closed && vs.size() > 1) addSegment(box, vs.back(), vs.front());
  // A single vertex has no segment to bring it into the box, so its point is added directly.
  if (vs.size() == 1) box.add(vs[0].x, vs[0].y);
}

// Formats with three decimals and strips what is not needed: 2.500 becomes "2.5" and 3.000 becomes
// "3". The loop that strips zeros stops at the point, so 10.000 gives "10" and not "1". A tiny
// negative such as -0.0001 ends as "-0" and is written as "0".
std::string num(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  std::string text = buffer;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

// Works through the input one character at a time, so the ampersands it writes are not escaped
// again. Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
std::string escapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Maps drawing coordinates into one cell.
struct Mapping {
  // The drawing's corner (minX, maxY) lands on (originX, originY), the upper left of the fitted
  // picture. One scale serves both axes, which keeps circles round and lets an arc's radius be
  // multiplied by it.
  double scale = 1.0, originX = 0.0, originY = 0.0, minX = 0.0, maxY = 0.0;
  double x(double v) const { return originX + (v - minX) * scale; }
  double y(double v) const { return originY + (maxY - v) * scale; }
};

// Joins the parts in one pass (also keeps g++ 12 from a false -Wrestrict
// warning on "literal" + temporary string at -O3).
template <typename... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// Writes the command that goes from a to b; a itself must already be the current point of the
// path. A bulge of size 1 is a half circle, so the large-arc flag is set above 1. With chord 2,
// bulge 1 and scale 10 the radius is 2 * 2 / 4 * 10 = 10, giving " A10 10 0 0 0" and the end
// point.
void appendSegment(std::string& d, const Mapping& m, const BulgeVertex& a, const BulgeVertex& b) {
  const double chord = std::hypot(b.x - a.x, b.y - a.y);
  if (std::abs(a.bulge) < kStraightBulge || chord == 0.0) {
    d += cat(" L", num(m.x(b.x)), " ", num(m.y(b.y)));
    return;
  }
  const std::string radius = num(chord * (1.0 + a.bulge * a.bulge) / (4.0 * std::abs(a.bulge)) * m.scale);
  d += cat(" A", radius, " ", radius, " 0 ", std::abs(a.bulge) > 1.0 ? "1 " : "0 ", a.bulge > 0.0 ? "0 " : "1 ",
           num(m.x(b.x)), " ", num(m.y(b.y)));
}

std::string pathData(const Mapping& m, const Polyline& p) {
  const auto& vs = p.vertices;
  if (vs.empty()) return "";
  std::string d = cat("M", num(m.x(vs[0].x)), " ", num(m.y(vs[0].y)));
  for (std::size_t i = 0; i + 1 < vs.size(); ++i) appendSegment(d, m, vs[i], vs[i + 1]);
  if (p.closed && vs.size() > 1) {
    // The last segment is drawn explicitly because Z alone closes with a straight line and would
    // lose an arc. Z then joins the ends instead of leaving two caps.
    appendSegment(d, m, vs.back(), vs.front());
    d += " Z";
  }
  return d;
}

void appendPath(std::string& out, const std::string& d, const std::string& style) {
  if (d.empty()) return;
  out += cat("    <path d=\"", d, "\" ", style, "/>\n");
}

// The extra text is further attributes, passed in with their own leading space, and it is inserted
// as it stands.
std::string strokeStyle(const char* colour, double width, const std::string& extra = "") {
  return cat("fill=\"none\" stroke=\"", colour, "\" stroke-width=\"", num(width), "\" stroke-linejoin=\"round\"",
             extra);
}

// Millimetres per drawing unit, and the SVG unit that writes the size
// with its factor from drawing units, for each $INSUNITS code.
struct CutUnit {
  const char* name;
  double factor;  // drawing units -> `name`
  // Dividing a length in millimetres by this gives drawing units, which is how renderCutSvg sizes
  // its hairline and its smallest extent.
  double millimetres;
};

// Each name returned is a unit that SVG lengths accept, so units without an SVG name are expressed
// through a factor. With code 2, a width of 3 is written as 36in. A missing code and code 4 both
// reach the default.
CutUnit cutUnit(std::optional<int> units) {
  switch (units.value_or(0)) {
    case 1:
      return CutUnit{"in", 1.0, 25.4};
    case 2:
      return CutUnit{"in", 12.0, 304.8};
    case 3:
      return CutUnit{"in", 63360.0, 1609344.0};
    case 5:
      return CutUnit{"cm", 1.0, 10.0};
    case 6:
      return CutUnit{"cm", 100.0, 1000.0};
    case 7:
      return CutUnit{"cm", 1e5, 1e6};
    case 8:
      return CutUnit{"in", 1e-6, 25.4e-6};
    case 9:
      return CutUnit{"in", 1e-3, 25.4e-3};
    case 10:
      return CutUnit{"in", 36.0, 914.4};
    case 11:
      return CutUnit{"mm", 1e-7, 1e-7};
    case 12:
      return CutUnit{"mm", 1e-6, 1e-6};
    case 13:
      return CutUnit{"mm", 1e-3, 1e-3};
    case 14:
      return CutUnit{"cm", 10.0, 100.0};
    case 15:
      return CutUnit{"mm", 1e4, 1e4};
    case 16:
      return CutUnit{"mm", 1e5, 1e5};
    default:
      return CutUnit{"mm", 1.0, 1.0};  // millimetres, and drawings that name no unit
  }
}

// Path data in drawing coordinates (y up): a counter-clockwise arc turns
// from +x towards +y, which is SVG's positive sweep direction.
std::string cutPathData(const Polyline& p) {
  const auto& vs = p.vertices;
  if (vs.empty()) return "";
  std::string d = cat("M", formatNumber(vs[0].x), " ", formatNumber(vs[0].y));
  const auto segment = [&](const BulgeVertex& a, const BulgeVertex& b) {
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    // The limit is far lower than kStraightBulge, so shallow arcs that the preview draws as lines
    // stay arcs in the cut file. It still keeps the division by the bulge away from zero.
    if (a.bulge == 0.0 || chord == 0.0 || std::abs(a.bulge) < 1e-12) {
      d += cat(" L", formatNumber(b.x), " ", formatNumber(b.y));
      return;
    }
    const std::string radius = formatNumber(chord * (1.0 + a.bulge * a.bulge) / (4.0 * std::abs(a.bulge)));
    d += cat(" A", radius, " ", radius, " 0 ", std::abs(a.bulge) > 1.0 ? "1 " : "0 ", a.bulge > 0.0 ? "1 " : "0 ",
             formatNumber(b.x), " ", formatNumber(b.y));
  };
  for (std::size_t i = 0; i + 1 < vs.size(); ++i) segment(vs[i], vs[i + 1]);
  if (p.closed && vs.size() > 1) {
    segment(vs.back(), vs.front());
    d += " Z";
  }
  return d;
}

}  // namespace

// The viewBox is in drawing units while width and height carry the real unit, so the path data
// needs no scaling and the size stays true. The group's flip maps y to -y, so the viewBox starts
// at -maxY. For x from 0 to 10 and y from 5 to 25 in centimetres the viewBox is "0 -25 10 20" and
// the size 10cm by 20cm.
std::string renderCutSvg(const std::vector<Polyline>& polylines, std::optional<int> units) {
  Box box;
  for (const Polyline& p : polylines) addPolyline(box, p);
  // Without any finite point the limits are still infinite; the origin gives them finite values
  // before they are subtracted.
  if (box.empty()) box.add(0.0, 0.0);
  double w = box.maxX - box.minX, h = box.maxY - box.minY;
  const CutUnit unit = cutUnit(units);
  // A drawing with no extent still needs a picture with one.
  const double tiny = 1e-3 / unit.millimetres;
  // SVG does not render a viewBox with zero width or height. A single horizontal line has h equal
  // to 0 and is given 0.001 mm here, before both values go into the header.
  if (!(w > 0.0)) w = tiny;
  if (!(h > 0.0)) h = tiny;
  const double hairline = 0.01 / unit.millimetres;  // 0.01 mm, thinner than any cutter's beam
  // The frame in 12 digits: the noise of the last bits of 80.2 - (-0.1)
  // says nothing about the picture's size.
  const auto frame = [](double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.12g", value);
    return std::string(buffer);
  };
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += cat("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", frame(w * unit.factor), unit.name, "\" height=\"",
             frame(h * unit.factor), unit.name, "\" viewBox=\"", frame(box.minX), " ", frame(-box.maxY), " ", frame(w),
             " ", frame(h), "\">\n");
  out += cat("  <g transform=\"scale(1, -1)\" fill=\"none\" stroke=\"#000000\" stroke-width=\"", formatNumber(hairline),
             "\">\n");
  for (const Polyline& p : polylines) {
    const std::string d = cutPathData(p);
    if (!d.empty()) out += cat("    <path d=\"", d, "\"/>\n");
  }
  out += "  </g>\n</svg>\n";
  return out;
}

std::string renderSvg(const std::vector<SvgPanel>& panels, int columns, double cellSize, const std::string& heading) {
  // Limits the columns to between 1 and the number of panels, so three panels with five columns
  // asked for leave no blank cells, and the divisions by columns below cannot meet zero.
  columns = std::max(1, std::min(columns, static_cast<int>(std::max<std::size_t>(panels.size(), 1))));
  const int rows =
      static_cast<int>((panels.size() + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns));
  const double headingHeight = heading.empty() ? 0.0 : 40.0;
  const double legendHeight = 30.0;
  const double titleHeight = 22.0;
  const double width = columns * cellSize;
  const double height = headingHeight + std::max(rows, 1) * cellSize + legendHeight;
  // Thin enough for dense drawings, never thinner than a device pixel or so.
  const double stroke = std::clamp(cellSize / 250.0, 0.6, 1.8);

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += cat("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", num(width), "\" height=\"", num(height),
             "\" viewBox=\"0 0 ", num(width), " ", num(height), "\">\n");
  out += "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  if (!heading.empty()) {
    out += cat("  <text x=\"", num(width / 2),
               "\" y=\"27\" font-family=\"sans-serif\" font-size=\"20\" fill=\"#222\" "
               "text-anchor=\"middle\">",
               escapeXml(heading), "</text>\n");
  }

  for (std::size_t index = 0; index < panels.size(); ++index) {
    const SvgPanel& panel = panels[index];
    // Cells fill row by row: with three columns, index 4 is in column 1 of row 1.
    const double cellX = static_cast<double>(static_cast<int>(index) % columns) * cellSize;
    const double cellY = headingHeight + static_cast<double>(static_cast<int>(index) / columns) * cellSize;
    const double margin = cellSize * 0.06;
    const double top = panel.title.empty() ? 0.0 : titleHeight;

    // All four lists share one box and so one mapping, which keeps results and regions in register
    // with the inputs they came from.
    Box box;
    for (const Polyline& p : panel.inputs) addPolyline(box, p);
    for (const Polyline& p : panel.results) addPolyline(box, p);
    for (const Polyline& p : panel.boundaries) addPolyline(box, p);
    for (const Polyline& p : panel.holes) addPolyline(box, p);
    if (box.empty()) box.add(0.0, 0.0);
    const double spanX = box.maxX - box.minX, spanY = box.maxY - box.minY;
    const double availableX = cellSize - 2 * margin, availableY = cellSize - 2 * margin - top;
    Mapping m;
    // The tighter axis decides. In a cell of 400 without a title the margin is 24 and 352 is
    // available; a drawing of 704 by 100 gives a span of 2, so the scale is 0.5. A lone point has
    // span 0 and falls back to scale 1.
    const double span = std::max(spanX / availableX, spanY / availableY);
    m.scale = span > 0.0 && std::isfinite(span) ? 1.0 / span : 1.0;
    m.minX = box.minX;
    m.maxY = box.maxY;
    // Half of the space left over goes on each side, so the drawing is centred. In the example
    // above the height takes 50 of 352, which leaves 151 above and below.
    m.originX = cellX + margin + (availableX - spanX * m.scale) / 2;
    m.originY = cellY + top + margin + (availableY - spanY * m.scale) / 2;

    out += "  <g>\n";
    if (!panel.title.empty()) {
      out += cat("    <text x=\"", num(cellX + cellSize / 2), "\" y=\"", num(cellY + 18),
                 "\" font-family=\"sans-serif\" font-size=\"14\" text-anchor=\"middle\" fill=\"#222\">",
                 escapeXml(panel.title), "</text>\n");
    }
    // Combined regions: one even-odd path so every hole is cut out of its boundary.
    std::string region;
    for (const Polyline& p : panel.boundaries) region += cat(region.empty() ? "" : " ", pathData(m, p));
    for (const Polyline& p : panel.holes) region += cat(region.empty() ? "" : " ", pathData(m, p));
    // Painted before every outline of the panel, so the fill lies underneath. It has no stroke
    // because boundaries and holes get their own outlines further down.
    appendPath(out, region,
               cat("fill=\"", kBoundaryColour, "\" fill-opacity=\"0.22\" fill-rule=\"evenodd\" stroke=\"none\""));
    // Open polylines are dashed, with a dot at each end, so that a loop left
    // open by a gap stands out.
    const auto dashed = [&](const Polyline& p) {
      return p.closed ? std::string() : cat(" stroke-dasharray=\"", num(stroke * 5), " ", num(stroke * 3), "\"");
    };
    const auto ends = [&](const Polyline& p, const char* colour) {
      if (p.closed || p.vertices.empty()) return;
      for (const BulgeVertex* v : {&p.vertices.front(), &p.vertices.back()}) {
        out += cat("    <circle cx=\"", num(m.x(v->x)), "\" cy=\"", num(m.y(v->y)), "\" r=\"", num(stroke * 2.2),
                   "\" fill=\"", colour, "\"/>\n");
      }
    };
    for (const Polyline& p : panel.inputs) {
      // Inputs are wider than results and drawn first, so a result that runs exactly over an input
      // still shows a grey edge on both sides.
      appendPath(out, pathData(m, p), strokeStyle(kInputColour, stroke * 1.6, dashed(p)));
      ends(p, kInputColour);
    }
    for (std::size_t i = 0; i < panel.results.size(); ++i) {
      // A result without a colour of its own uses 0. The number may be negative or larger than the
      // palette: 9 takes slot 1 and -3 takes slot 3.
      const int colour = i < panel.resultColours.size() ? panel.resultColours[i] : 0;
      const std::size_t slot = static_cast<std::size_t>(std::abs(colour)) % (sizeof kPalette / sizeof kPalette[0]);
      appendPath(out, pathData(m, panel.results[i]), strokeStyle(kPalette[slot], stroke, dashed(panel.results[i])));
      ends(panel.results[i], kPalette[slot]);
    }
    // Each input is numbered at its first vertex, in the order of the file
    // (the numbers the tool's notes and JSON lists count in, from 0).
    if (panel.numbered) {
      for (std::size_t i = 0; i < panel.inputs.size(); ++i) {
        const Polyline& p = panel.inputs[i];
        // An empty polyline has no vertex to hold a label, but it still uses up its number, so
        // later labels keep matching their place in the list.
        if (p.vertices.empty()) continue;
        out += cat("    <text class=\"loop-number\" x=\"", num(m.x(p.vertices[0].x) + stroke * 2), "\" y=\"",
                   num(m.y(p.vertices[0].y) - stroke * 2),
                   "\" font-family=\"sans-serif\" font-size=\"11\" fill=\"#555\">", std::to_string(i), "</text>\n");
      }
    }
    for (const Polyline& p : panel.boundaries) appendPath(out, pathData(m, p), strokeStyle(kBoundaryColour, stroke));
    for (const Polyline& p : panel.holes) {
      appendPath(
          out, pathData(m, p),
          strokeStyle(kHoleColour, stroke, cat(" stroke-dasharray=\"", num(stroke * 4), " ", num(stroke * 2.5), "\"")));
    }
    out += "  </g>\n";
  }

  // The legend names only what the picture holds, one entry after another.
  bool anyResults = false, anyRegions = false, anyHoles = false, anyOpen = false;
  for (const SvgPanel& panel : panels) {
    // Only these two lists are drawn with the dashes and dots for open polylines, so boundaries
    // and holes do not count here.
    for (const auto* list : {&panel.inputs, &panel.results}) {
      for (const Polyline& p : *list) anyOpen = anyOpen || !p.closed;
    }
    anyResults = anyResults || !panel.results.empty();
    anyRegions = anyRegions || !panel.boundaries.empty();
    anyHoles = anyHoles || !panel.holes.empty();
  }
  // Measured up from the bottom edge, within the 30 reserved as legendHeight; text, line marks and
  // the box are placed so that they look level with each other.
  const std::string y = num(height - 10), lineY = num(height - 14), boxY = num(height - 21);
  double x = 10;
  // The mark is built from x before the call, and x moves on only after the label is written, so
  // mark and label share one position. The width is an estimate set by hand for each label, as no
  // text is measured: "input" starts at x = 10, puts its label at 40 and leaves x at 85. A longer
  // label needs a larger width.
  auto entry = [&](const std::string& mark, const char* label, double labelWidth) {
    out += mark;
    out += cat("    <text x=\"", num(x + 30), "\" y=\"", y, "\">", label, "</text>\n");
    x += 30 + labelWidth;
  };
  auto line = [&](const char* colour, const char* extra) {
    return cat("    <line x1=\"", num(x), "\" y1=\"", lineY, "\" x2=\"", num(x + 24), "\" y2=\"", lineY, "\" stroke=\"",
               colour, "\" stroke-width=\"2.5\"", extra, "/>\n");
  };
  out += "  <g font-family=\"sans-serif\" font-size=\"12\" fill=\"#444\">\n";
  entry(line(kInputColour, ""), "input", 45);
  if (anyResults) entry(line(kPalette[0], ""), "offsets", 55);
  if (anyRegions) {
    entry(cat("    <rect x=\"", num(x), "\" y=\"", boxY, "\" width=\"24\" height=\"12\" fill=\"", kBoundaryColour,
              "\" fill-opacity=\"0.22\" stroke=\"", kBoundaryColour, "\"/>\n"),
          "combined region (boundary)", 180);
  }
  if (anyHoles) entry(line(kHoleColour, " stroke-dasharray=\"6 3\""), "hole", 40);
  if (anyOpen) entry(line(kInputColour, " stroke-dasharray=\"5 3\""), "open (not a loop)", 110);
  out += "  </g>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace polyarc
