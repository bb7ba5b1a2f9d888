// SVG reader: a small XML scanner (elements and attributes; text, comments,
// declarations and the contents of defs-like elements are passed over), the
// transform lists of nested elements, and the geometry of the shape elements
// and of path data, mapped into millimetres with y up.
#include "svg_reader.h"

#include "chaining.h"
#include "curve_fitting.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

namespace polyarc {

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;
// CSS defines 96 pixels to the inch, and an inch is 25.4 mm.
constexpr double kMillimetresPerPixel = 25.4 / 96.0;

// One tag, not a whole element: `<g>` and `</g>` give two of these, and a self-closing tag gives
// one with no closing partner. `line` is where the tag's '<' stands.
struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  bool selfClosing = false;
  bool closing = false;
  int line = 1;

  // An absent attribute and an empty one both give "", so code that must tell them apart asks
  // has(). The result is a copy; a string_view made of it needs a named string to refer to.
  std::string get(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return v;
    }
    return "";
  }
  bool has(std::string_view key) const {
    for (const auto& a : attributes) {
      if (a.first == key) return true;
    }
    return false;
  }
};

// Works in a single pass, so text produced by an entity is not decoded again: "&amp;lt;" becomes
// "&lt;" and stays so.
std::string decodeEntities(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find(';', i);
    // An ampersand with no semicolon after it is kept, along with the rest of the text.
    if (end == std::string_view::npos) {
      out += text.substr(i);
      break;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    if (name == "amp")
      out += '&';
    else if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else if (!name.empty() && name[0] == '#') {
      // "&#65;" and "&#x41;" both give 65, the letter A. Digits that cannot be parsed give 0,
      // which the test below drops.
      const long code = name.size() > 1 && (name[1] == 'x' || name[1] == 'X')
                            ? std::strtol(std::string(name.substr(2)).c_str(), nullptr, 16)
                            : std::strtol(std::string(name.substr(1)).c_str(), nullptr, 10);
      if (code > 0 && code < 128) out += static_cast<char>(code);  // only ASCII matters in geometry
    } else {
      // An unknown entity stays as written, with its ampersand and semicolon.
      out += text.substr(i, end - i + 1);
    }
    i = end;
  }
  return out;
}

// The elements of the document in order, opening and closing tags apart.
std::vector<Element> scanElements(const std::string& text, const std::string& source) {
  std::vector<Element> elements;
  std::size_t i = 0;
  int line = 1;
  // The scan position moves only through this function, which keeps `line` in step with it. Inside
  // a tag `j` runs ahead alone, so `line` still names the line of the tag's '<' in the messages
  // below.
  const auto advance = [&](std::size_t to) {
    for (; i < to && i < text.size(); ++i) line += text[i] == '\n';
  };
  while (true) {
    const std::size_t open = text.find('<', i);
    if (open == std::string::npos) break;
    advance(open);
    if (text.compare(i, 4, "<!--") == 0) {
      // A comment that is not terminated swallows the rest of the text without an error; the same
      // goes for CDATA below.
      const std::size_t end = text.find("-->", i);
      advance(end == std::string::npos ? text.size() : end + 3);
      continue;
    }
    if (text.compare(i, 9, "<![CDATA[") == 0) {
      const std::size_t end = text.find("]]>", i);
      advance(end == std::string::npos ? text.size() : end + 3);
      continue;
    }
    // Has to come after the comment and CDATA tests, because both of those also start with "<!".
    if (text.compare(i, 2, "<?") == 0 || text.compare(i, 2, "<!") == 0) {
      // Declarations; a DOCTYPE's internal subset holds '>' inside brackets.
      int depth = 0;
      std::size_t j = i + 2;
      for (; j < text.size(); ++j) {
        if (text[j] == '[') ++depth;
        if (text[j] == ']') --depth;
        if (text[j] == '>' && depth <= 0) break;
      }
      advance(j + 1);
      continue;
    }
    Element element;
    element.line = line;
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '/') {
      element.closing = true;
      ++j;
    }
    // The colon keeps prefixed names such as inkscape:label in one piece, which parseSvg compares
    // literally.
    const auto isName = [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '-' || c == '_' || c == '.';
    };
    while (j < text.size() && isName(text[j])) element.name += text[j++];
    while (true) {
      while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      if (j >= text.size())
        throw ToolError(source + ": malformed SVG: an element that never ends (line " + std::to_string(element.line) +
                        ")");
      if (text[j] == '>') break;
      // Steps onto the '>' so that both ways out of this loop leave `j` there, and the advance
      // below ends just past the tag.
      if (text[j] == '/' && j + 1 < text.size() && text[j + 1] == '>') {
        element.selfClosing = true;
        ++j;
        break;
      }
      std::string key;
      while (j < text.size() && isName(text[j])) key += text[j++];
      while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      // The key is empty when the next character cannot start a name. Attributes without a value
      // are refused as well.
      if (key.empty() || j >= text.size() || text[j] != '=') {
        throw ToolError(source + ": malformed SVG: a bad attribute at line " + std::to_string(line));
      }
      ++j;
      while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
      if (j >= text.size() || (text[j] != '"' && text[j] != '\'')) {
        throw ToolError(source + ": malformed SVG: an attribute without quotes at line " + std::to_string(line));
      }
      const char quote = text[j++];
      // Searching for the same quote that opened the value lets it contain '>' and the other kind
      // of quote.
      const std::size_t end = text.find(quote, j);
      if (end == std::string::npos) throw ToolError(source + ": malformed SVG: an unterminated attribute");
      element.attributes.emplace_back(key, decodeEntities(std::string_view(text).substr(j, end - j)));
      j = end + 1;
    }
    advance(j + 1);
    elements.push_back(std::move(element));
  }
  return elements;
}

// Numbers as SVG writes them: "1.5.5" is 1.5 and .5, "1-2" is 1 and -2.
struct NumberScanner {
  // Only a view: the string scanned must outlive the scanner.
  std::string_view text;
  std::size_t at = 0;

  void skipSeparators() {
    while (at < text.size() && (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == ',')) ++at;
  }
  // Looks at one character only, so a lone sign or dot passes here and is refused by number().
  bool atNumber() {
    skipSeparators();
    if (at >= text.size()) return false;
    const char c = text[at];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  // Returns false instead of throwing, and callers use that to end a list. When no number is
  // found, `at` stays in front of the offending text, past any separators, so an error can point
  // there.
  bool number(double& value) {
    if (!atNumber()) return false;
    std::size_t j = at;
    if (text[j] == '+' || text[j] == '-') ++j;
    bool digits = false, dot = false;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || (text[j] == '.' && !dot))) {
      if (text[j] == '.')
        dot = true;
      else
        digits = true;
      ++j;
    }
    if (!digits) return false;
    if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
      // An 'e' belongs to the number only if digits follow, perhaps after a sign. In "2em" the
      // number is 2 and "em" is left over.
      if (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) {
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
        j = k;
      }
    }
    value = std::strtod(std::string(text.substr(at, j - at)).c_str(), nullptr);
    at = j;
    // A value too large for a double becomes infinite and is reported as no number, although `at`
    // has already moved past it.
    return std::isfinite(value);
  }
  // An arc flag: one digit, 0 or 1, perhaps run together with what follows.
  bool flag(bool& value) {
    // Taking exactly one character is what separates run-together flags: "01.5.5" reads as flags 0
    // and 1, then the numbers .5 and .5, where number() would have taken "01.5" whole.
    skipSeparators();
    if (at >= text.size() || (text[at] != '0' && text[at] != '1')) return false;
    value = text[at++] == '1';
    return true;
  }
};

// A length in user units (px): a number with an optional unit.
double userLength(const std::string& text, double fallback) {
  // The fallback is used only when no number can be read. "10mm" gives 10 / (25.4 / 96), about
  // 37.8 px; a unit not listed below, px included, leaves the number as it is.
  NumberScanner scan{text};
  double value = 0.0;
  if (!scan.number(value)) return fallback;
  const std::string_view unit = std::string_view(text).substr(scan.at);
  if (unit.rfind("mm", 0) == 0) return value / kMillimetresPerPixel;
  if (unit.rfind("cm", 0) == 0) return value * 10.0 / kMillimetresPerPixel;
  if (unit.rfind("in", 0) == 0) return value * 96.0;
  if (unit.rfind("pt", 0) == 0) return value * 96.0 / 72.0;
  if (unit.rfind("pc", 0) == 0) return value * 16.0;
  return value;
}

// The result applies `inner` first and `outer` second. A map sends x to a * x + b * y + tx and y
// to c * x + d * y + ty, as the last two sums show.
AffineMap compose(const AffineMap& outer, const AffineMap& inner) {
  AffineMap r;
  r.a = outer.a * inner.a + outer.b * inner.c;
  r.b = outer.a * inner.b + outer.b * inner.d;
  r.c = outer.c * inner.a + outer.d * inner.c;
  r.d = outer.c * inner.b + outer.d * inner.d;
  r.tx = outer.a * inner.tx + outer.b * inner.ty + outer.tx;
  r.ty = outer.c * inner.tx + outer.d * inner.ty + outer.ty;
  return r;
}

// A transform attribute: functions applied right to left, as nested groups.
AffineMap parseTransform(const std::string& text, const std::string& where) {
  // Relies on a default AffineMap being the identity, as do the branches below that set only one
  // or two fields.
  AffineMap result;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',')) ++i;
    if (i >= text.size()) break;
    std::string name;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) name += text[i++];
    const std::size_t open = text.find('(', i), close = text.find(')', i);
    if (name.empty() || open == std::string::npos || close == std::string::npos || close < open) {
      throw ToolError(where + ": malformed transform '" + text + "'");
    }
    // The view covers just the text between the brackets, and reading stops at the first thing
    // that is not a number.
    NumberScanner scan{std::string_view(text).substr(open + 1, close - open - 1)};
    std::vector<double> args;
    double value = 0.0;
    while (scan.number(value)) args.push_back(value);
    const auto need = [&](std::size_t least, std::size_t most) {
      if (args.size() < least || args.size() > most) throw ToolError(where + ": malformed transform '" + text + "'");
    };
    AffineMap m;
    if (name == "matrix") {
      need(6, 6);
      // SVG lists a matrix by columns, while AffineMap is filled by rows, hence the second and
      // third arguments change places.
      m = AffineMap{args[0], args[2], args[1], args[3], args[4], args[5]};
    } else if (name == "translate") {
      need(1, 2);
      m.tx = args[0];
      m.ty = args.size() > 1 ? args[1] : 0.0;
    } else if (name == "scale") {
      need(1, 2);
      m.a = args[0];
      m.d = args.size() > 1 ? args[1] : args[0];
    } else if (name == "rotate") {
      // One argument turns about the origin, three about a given point; two or none are refused.
      if (args.size() != 1) need(3, 3);
      const double c = std::cos(args[0] * kDegrees), s = std::sin(args[0] * kDegrees);
      m = AffineMap{c, -s, s, c, 0.0, 0.0};
      if (args.size() == 3) {
        // The shift that leaves the given point in place. For rotate(90 10 0) it is (10, -10): the
        // turn takes (10, 0) to (0, 10), and the shift brings it back.
        m.tx = args[1] - c * args[1] + s * args[2];
        m.ty = args[2] - s * args[1] - c * args[2];
      }
    } else if (name == "skewX") {
      need(1, 1);
      m.b = std::tan(args[0] * kDegrees);
    } else if (name == "skewY") {
      need(1, 1);
      m.c = std::tan(args[0] * kDegrees);
    } else {
      throw ToolError(where + ": unknown transform '" + name + "'");
    }
    // Each new function becomes the inner map, so the last one listed meets the point first:
    // "translate(10) scale(2)" takes x = 1 to 12.
    result = compose(result, m);
    i = close + 1;
  }
  return result;
}

// Builds the polylines of one element in world coordinates, from pieces in
// the element's own coordinates.
struct Builder {
  // A reference, so the map must live until the element's geometry is done. parseSvg fills this
  // struct by position, so the order of the fields matters too.
  const AffineMap& map;
  double tolerance;
  std::vector<Polyline> done;
  Polyline current;
  // Kept unmapped because relative commands, H and V, and reflected control points are computed in
  // the element's own coordinates; only `current` and `done` hold mapped points.
  Point2 local;       // the current point, in the element's coordinates
  Point2 start;       // of the subpath
  bool open = false;  // a subpath is being drawn

  void finish() {
    // A subpath with only its starting point, such as a move followed by another move, is dropped
    // here. The state is reset either way, so calling finish() again does nothing.
    if (open && current.vertices.size() >= 2) done.push_back(std::move(current));
    current = Polyline{};
    open = false;
  }
  void moveTo(Point2 p) {
    // Ends the previous subpath first, so a path with several moves yields several polylines.
    finish();
    const Point2 w = map.apply(p);
    current.vertices.push_back(BulgeVertex{w.x, w.y, 0.0});
    local = start = p;
    open = true;
  }
  void begin() {
    // After a close the current point is the old start, and a drawing command without a new move
    // begins a fresh subpath there.
    if (!open) moveTo(local);
  }
  // Appends a fitted (or mapped) piece that starts at the current point.
  void append(const Polyline& piece, Point2 end) {
    if (piece.vertices.size() >= 2) {
      // The piece's first vertex is the point already at the end of `current`, so only its bulge
      // is taken over and the copy starts at the second vertex. This needs begin() to have run, or
      // there would be no last vertex to write to.
      current.vertices.back().bulge = piece.vertices.front().bulge;
      current.vertices.insert(current.vertices.end(), piece.vertices.begin() + 1, piece.vertices.end());
    }
    // The exact end point from the input is kept, so errors of fitting do not add up from piece to
    // piece.
    local = end;
  }
  void lineTo(Point2 p) { arcTo(p, 0.0); }
  void arcTo(Point2 p, double bulge) {
    begin();
    // A segment of no length would only repeat a vertex.
    if (p.x == local.x && p.y == local.y) return;
    Polyline piece;
    piece.vertices = {BulgeVertex{local.x, local.y, bulge}, BulgeVertex{p.x, p.y, 0.0}};
    append(mapPolyline(piece, map, tolerance), p);
  }
  void ellipse(const EllipseArc& e, Point2 end) {
    begin();
    // The ellipse is mapped before it is fitted, so the tolerance holds in world units whatever
    // the scale of the element; curve() does the same.
    append(fitEllipseArc(mapEllipse(e, map), tolerance), end);
  }
  void curve(const Spline& s) {
    begin();
    append(fitSpline(mapSpline(s, map), tolerance), s.points.back());
  }
  void close() {
    if (!open) return;
    // Adds the closing segment only if the subpath is not already back at its start.
    lineTo(start);
    auto& vs = current.vertices;
    // By now the last vertex repeats the first. For M0,0 L10,0 L10,10 Z there are four vertices;
    // dropping the last leaves three, and the third one's bulge describes the closing side. With
    // two or fewer there is no such loop and the polyline stays open.
    if (vs.size() > 2) {
      vs.pop_back();  // the closing segment returns to vertex 0
      current.closed = true;
    }
    const Point2 back = start;
    finish();
    local = back;
  }

  // The SVG arc from the current point: given by its end points, radii and
  // flags, converted to its centre, start angle and sweep before fitting.
  void svgArc(double rx, double ry, double rotation, bool large, bool sweep, Point2 p) {
    begin();
    const Point2 p1 = local;
    if (p.x == p1.x && p.y == p1.y) return;
    rx = std::abs(rx), ry = std::abs(ry);
    // The SVG standard turns an arc with a zero radius into a straight line.
    if (rx == 0.0 || ry == 0.0) return lineTo(p);
    const double c = std::cos(rotation * kDegrees), s = std::sin(rotation * kDegrees);
    // Half the chord, turned into the ellipse's own axes on the next line, with the chord's middle
    // as origin. There the start is (x1, y1) and the end is (-x1, -y1).
    const double hx = (p1.x - p.x) / 2, hy = (p1.y - p.y) / 2;
    const double x1 = c * hx + s * hy, y1 = -s * hx + c * hy;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii too small to span the chord are enlarged together until they just do. With a chord of
    // 10 and radii of 4, lambda is 25 / 16 and both radii grow by 1.25 to 5.
    if (lambda > 1.0) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);
    // With equal radii the rotation has no effect, and one bulge describes the arc, so the general
    // solution and its fitting are not needed.
    if (std::abs(rx - ry) <= 1e-12 * std::max(rx, ry)) {
      // A circular arc: its sweep from the chord and the radius.
      const double chord = std::hypot(p.x - p1.x, p.y - p1.y);
      // Half the angle of the shorter arc. min() guards asin against a ratio just above 1 from
      // rounding, which is likely after the radii were enlarged.
      const double half = std::asin(std::min(1.0, chord / (2.0 * rx)));
      double angle = large ? 2.0 * std::numbers::pi - 2.0 * half : 2.0 * half;
      if (!sweep) angle = -angle;
      // A bulge is the tangent of a quarter of the swept angle, negative for the other direction.
      // A chord of 10 with radius 5 sweeps pi, giving a bulge of 1.
      return arcTo(p, std::tan(angle / 4.0));
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can make the numerator slightly negative when the radii just span the chord; the
    // centre is then the chord's middle.
    double coef = std::sqrt(std::max(0.0, num / den));
    // Two ellipses pass through both points, one with its centre on each side of the chord. The
    // flags choose the side.
    if (large == sweep) coef = -coef;
    const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
    // Turns the centre back out of the ellipse's axes and adds the chord's middle again.
    const Point2 centre{c * cx1 - s * cy1 + (p1.x + p.x) / 2, s * cx1 + c * cy1 + (p1.y + p.y) / 2};
    // These are angles on the unit circle the ellipse is stretched from, not directions seen from
    // its centre.
    const double t1 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double t2 = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
    double delta = t2 - t1;
    // Brings the sweep to the sign that the flag asks for. From 170 to -170 degrees the difference
    // is -340, which becomes 20 for a positive sweep.
    if (sweep && delta < 0.0) delta += 2.0 * std::numbers::pi;
    if (!sweep && delta > 0.0) delta -= 2.0 * std::numbers::pi;
    ellipse(EllipseArc{centre, Point2{rx * c, rx * s}, Point2{-ry * s, ry * c}, t1, t1 + delta}, p);
  }
};

// Path data: M L H V C S Q T A Z, absolute and relative.
void readPathData(const std::string& d, Builder& b, const std::string& where) {
  NumberScanner scan{d};
  // Stays set between rounds, so further numbers without a letter repeat the last command.
  char command = 0;
  Point2 lastControl;
  char lastCommand = 0;
  const auto fail = [&]() {
    throw ToolError(where + ": malformed path data near character " + std::to_string(scan.at + 1));
  };
  while (true) {
    scan.skipSeparators();
    if (scan.at >= d.size()) break;
    const char c = d[scan.at];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      command = c;
      ++scan.at;
      if (command == 'Z' || command == 'z') {
        b.close();
        // Stored as a capital like the others, and it keeps a following S or T from reflecting an
        // old control point.
        lastCommand = 'Z';
        continue;
      }
    } else if (command == 0 || command == 'Z' || command == 'z') {
      // Numbers with no command to belong to: at the start of the data, or straight after a close.
      fail();
    }
    const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
    // Taken once per segment, so all the points of a relative curve are measured from where that
    // segment began and not from each other.
    const Point2 o = relative ? b.local : Point2{0.0, 0.0};
    const auto point = [&](Point2& p) {
      if (!scan.number(p.x) || !scan.number(p.y)) fail();
      p = Point2{p.x + o.x, p.y + o.y};
    };
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    Point2 p, c1, c2;
    double value = 0.0;
    switch (upper) {
      case 'M':
        point(p);
        b.moveTo(p);
        command = relative ? 'l' : 'L';  // further pairs are lines
        break;
      case 'L':
        point(p);
        b.lineTo(p);
        break;
      case 'H':
        if (!scan.number(value)) fail();
        b.lineTo(Point2{value + o.x, b.local.y});
        break;
      case 'V':
        if (!scan.number(value)) fail();
        b.lineTo(Point2{b.local.x, value + o.y});
        break;
      case 'C':
      case 'S': {
        const Point2 p0 = b.local;
        if (upper == 'C') {
          point(c1);
        } else {
          // The previous control point is mirrored in the current point only after another cubic:
          // at (10, 0) with the last control at (8, 3), the new one is (12, -3). Otherwise it
          // coincides with the current point.
          const bool follows = lastCommand == 'C' || lastCommand == 'S';
          c1 = follows ? Point2{2 * p0.x - lastControl.x, 2 * p0.y - lastControl.y} : p0;
        }
        point(c2);
        point(p);
        b.curve(cubicBezier(p0, c1, c2, p));
        // Remembers the second control point, the one a following S mirrors.
        lastControl = c2;
        break;
      }
      case 'Q':
      case 'T': {
        const Point2 p0 = b.local;
        if (upper == 'Q') {
          point(c1);
        } else {
          const bool follows = lastCommand == 'Q' || lastCommand == 'T';
          c1 = follows ? Point2{2 * p0.x - lastControl.x, 2 * p0.y - lastControl.y} : p0;
        }
        point(p);
        b.curve(quadraticBezier(p0, c1, p));
        // For T this is the mirrored point itself, so a run of T commands keeps mirroring from one
        // to the next.
        lastControl = c1;
        break;
      }
      case 'A': {
        double rx = 0.0, ry = 0.0, rotation = 0.0;
        bool large = false, sweep = false;
        if (!scan.number(rx) || !scan.number(ry) || !scan.number(rotation) || !scan.flag(large) || !scan.flag(sweep)) {
          fail();
        }
        point(p);
        b.svgArc(rx, ry, rotation, large, sweep, p);
        break;
      }
      default:
        fail();
    }
    // Records the letter that was carried out, since `command` may already have changed from a
    // move to a line.
    lastCommand = upper;
  }
  // Stores a last subpath that no Z has closed.
  b.finish();
}

// Reading ends at the first thing that is not a number, and what follows is ignored. An x without
// its y is an error.
std::vector<Point2> pointList(const std::string& text, const std::string& where) {
  NumberScanner scan{text};
  std::vector<Point2> points;
  Point2 p;
  while (scan.number(p.x)) {
    if (!scan.number(p.y)) throw ToolError(where + ": an odd number of coordinates in 'points'");
    points.push_back(p);
  }
  return points;
}

// The polylines of one shape element, in world coordinates.
std::vector<Polyline> shapeOf(const Element& e, Builder& b, const std::string& where) {
  // A missing attribute counts as 0, as SVG has it for these positions and sizes.
  const auto length = [&](const char* key) { return userLength(e.get(key), 0.0); };
  if (e.name == "path") {
    readPathData(e.get("d"), b, where);
  } else if (e.name == "line") {
    b.moveTo(Point2{length("x1"), length("y1")});
    b.lineTo(Point2{length("x2"), length("y2")});
    b.finish();
  } else if (e.name == "polyline" || e.name == "polygon") {
    const std::vector<Point2> points = pointList(e.get("points"), where);
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i == 0)
        b.moveTo(points[i]);
      else
        b.lineTo(points[i]);
    }
    // With an empty list no subpath was opened, and close() returns at once.
    if (e.name == "polygon") b.close();
    b.finish();
  } else if (e.name == "circle" || e.name == "ellipse") {
    const double cx = length("cx"), cy = length("cy");
    const double rx = e.name == "circle" ? length("r") : length("rx");
    const double ry = e.name == "circle" ? rx : length("ry");
    // A missing, zero or negative radius draws nothing.
    if (rx > 0.0 && ry > 0.0) {
      b.moveTo(Point2{cx + rx, cy});
      if (rx == ry) {
        // Two half turns with a bulge of 1 make the circle without any fitting. The second ends at
        // the start, so close() drops the repeated vertex and two remain.
        b.arcTo(Point2{cx - rx, cy}, 1.0);
        b.arcTo(Point2{cx + rx, cy}, 1.0);
      } else {
        // The full turn ends where it started, so close() has no segment to add.
        b.ellipse(EllipseArc{Point2{cx, cy}, Point2{rx, 0.0}, Point2{0.0, ry}, 0.0, 2.0 * std::numbers::pi},
                  Point2{cx + rx, cy});
      }
      b.close();
    }
  } else if (e.name == "rect") {
    const double x = length("x"), y = length("y"), w = length("width"), h = length("height");
    // -1 marks a missing radius, which then takes the value of the other one. With only ry = 5
    // both are 5; with neither both are 0.
    double rx = e.has("rx") ? length("rx") : -1.0, ry = e.has("ry") ? length("ry") : -1.0;
    if (rx < 0.0) rx = std::max(ry, 0.0);
    if (ry < 0.0) ry = rx;
    // Limits each radius to half its side, so that the corners at the two ends of a side cannot
    // overlap.
    rx = std::min(rx, w / 2), ry = std::min(ry, h / 2);
    if (w > 0.0 && h > 0.0) {
      b.moveTo(Point2{x + rx, y});
      // Corners clockwise on the page (y down), as a rectangle's path runs.
      const auto corner = [&](Point2 centre, double from, Point2 end) {
        if (rx <= 0.0 || ry <= 0.0) return;
        // A quarter turn: its bulge is tan(90 / 4 degrees), about 0.414.
        if (rx == ry) return b.arcTo(end, std::tan(std::numbers::pi / 8));
        b.ellipse(EllipseArc{centre, Point2{rx, 0.0}, Point2{0.0, ry}, from, from + std::numbers::pi / 2}, end);
      };
      b.lineTo(Point2{x + w - rx, y});
      corner(Point2{x + w - rx, y + ry}, -std::numbers::pi / 2, Point2{x + w, y + ry});
      b.lineTo(Point2{x + w, y + h - ry});
      corner(Point2{x + w - rx, y + h - ry}, 0.0, Point2{x + w - rx, y + h});
      b.lineTo(Point2{x + rx, y + h});
      corner(Point2{x + rx, y + h - ry}, std::numbers::pi / 2, Point2{x, y + h - ry});
      b.lineTo(Point2{x, y + ry});
      corner(Point2{x + rx, y + ry}, std::numbers::pi, Point2{x + rx, y});
      b.close();
    }
  }
  b.finish();
  // Empties the builder's list, so each element needs a builder of its own.
  return std::move(b.done);
}

// The map from the root's user units to millimetres with y up: the viewBox
// fitted into width and height (uniformly, centred, as SVG's default
// preserveAspectRatio does), then the page flipped.
AffineMap rootMap(const Element& svg, const std::string& source) {
  // Decides what a user unit is worth: a CSS pixel when the root gives a width or a height, one
  // millimetre when it gives neither.
  const bool sized = svg.has("width") || svg.has("height");
  std::vector<double> box;
  if (svg.has("viewBox")) {
    const std::string viewBox = svg.get("viewBox");  // outlives the scanner's view of it
    NumberScanner scan{viewBox};
    double v = 0.0;
    while (scan.number(v)) box.push_back(v);
    // Written as negated comparisons so that anything not greater than zero is refused, before the
    // sizes are divided by below.
    if (box.size() != 4 || !(box[2] > 0.0) || !(box[3] > 0.0)) {
      throw ToolError(source + ": malformed SVG: a bad viewBox '" + viewBox + "'");
    }
  }
  // Without a size the user unit is taken as one millimetre; a percentage
  // says nothing about real size either.
  const auto size = [&](const char* key, double fallback) {
    const std::string text = svg.get(key);
    if (text.empty() || text.find('%') != std::string::npos) return fallback;
    return userLength(text, fallback) * kMillimetresPerPixel;
  };
  double scaleX = sized ? kMillimetresPerPixel : 1.0, scaleY = scaleX, originX = 0.0, originY = 0.0;
  double height = 0.0;
  if (box.size() == 4) {
    const double w = size("width", box[2] * (sized ? kMillimetresPerPixel : 1.0));
    const double h = size("height", box[3] * (sized ? kMillimetresPerPixel : 1.0));
    // The smaller ratio makes the whole view box fit. For a box of 100 by 50 on a page of 200 by
    // 200 mm it is min(2, 4) = 2.
    const double scale = std::min(w / box[2], h / box[3]);
    scaleX = scaleY = scale;
    // preserveAspectRatio="none" stretches the view box over the page.
    if (svg.get("preserveAspectRatio") == "none") scaleX = w / box[2], scaleY = h / box[3];
    originX = -box[0] * scaleX + (w - box[2] * scaleX) / 2;
    // Centres what is left over: in that example the content is 100 mm high, so it moves down by
    // 50. With a separate scale for each axis nothing is left over.
    originY = -box[1] * scaleY + (h - box[3] * scaleY) / 2;
    height = h;
  } else {
    // Without a view box or a usable height this is 0, so a point below the top of the page gets a
    // negative y.
    height = size("height", 0.0);
  }
  // y down on the page becomes y up, with the page's bottom edge at y = 0.
  return AffineMap{scaleX, 0.0, 0.0, -scaleY, originX, height - originY};
}

// Looks at the attribute and the inline style text only, and at these two spellings of the
// declaration; rules in a style element have no effect.
bool hidden(const Element& e) {
  const std::string style = e.get("style");
  return e.get("display") == "none" || style.find("display:none") != std::string::npos ||
         style.find("display: none") != std::string::npos;
}

}  // namespace

SvgReadResult parseSvg(const std::string& text, const std::string& source, const SvgReadOptions& options) {
  // The whole text is scanned first, so a malformed tag anywhere fails before any geometry is
  // built.
  const std::vector<Element> elements = scanElements(text, source);
  SvgReadResult result;
  // The DXF unit code for millimetres, which rootMap converts to.
  result.drawing.units = 4;
  // What an element hands down to its children. Each level starts as a copy of its parent's, so
  // changes end with the element that made them.
  struct Level {
    std::string name;
    AffineMap map;
    std::string layer;
    bool skip = false;
  };
  std::vector<Level> stack;
  std::vector<Shape> shapes;
  std::size_t order = 0;
  bool root = false;
  for (const Element& e : elements) {
    if (e.closing) {
      // Pops without comparing names, and a closing tag too many is ignored.
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    const Level parent = stack.empty() ? Level{"", AffineMap{}, "0", false} : stack.back();
    Level level{e.name, parent.map, parent.layer, parent.skip};
    const std::string where = source + ": line " + std::to_string(e.line) + " (" + e.name + ")";
    // Definitions, clipping and the like are drawn only where used, if at all.
    static const char* const kNotDrawn[] = {
        "defs", "clipPath", "mask",   "marker",         "pattern",        "symbol", "metadata", "title",
        "desc", "style",    "script", "linearGradient", "radialGradient", "filter", "text",     "foreignObject"};
    // The flag is inherited, so a whole subtree is left out. Its levels are still pushed, which
    // keeps the closing tags matched.
    for (const char* name : kNotDrawn) level.skip = level.skip || e.name == name;
    if (!level.skip && hidden(e)) level.skip = true;
    // Attributes of skipped elements are not read, so a malformed transform among them raises no
    // error.
    if (!level.skip) {
      if (e.name == "svg" && !root) {
        // Only the first svg element that is not skipped sets up the page; nested ones just shift
        // by their x and y.
        level.map = rootMap(e, source);
        root = true;
      } else if (e.name == "svg") {
        level.map =
            compose(level.map, AffineMap{1.0, 0.0, 0.0, 1.0, userLength(e.get("x"), 0.0), userLength(e.get("y"), 0.0)});
      }
      if (e.has("transform")) level.map = compose(level.map, parseTransform(e.get("transform"), where));
      if (e.name == "g" && e.get("inkscape:groupmode") == "layer" && e.has("inkscape:label")) {
        // Shapes take the label of the innermost layer group around them.
        level.layer = e.get("inkscape:label");
      }
    }
    const bool shape = e.name == "path" || e.name == "rect" || e.name == "circle" || e.name == "ellipse" ||
                       e.name == "line" || e.name == "polyline" || e.name == "polygon";
    if (!level.skip && root && shape) {
      // Recorded before the filter, so the list also names layers whose shapes are then refused.
      if (std::find(result.layersSeen.begin(), result.layersSeen.end(), level.layer) == result.layersSeen.end()) {
        result.layersSeen.push_back(level.layer);
      }
      if (options.layers.accepts(level.layer)) {
        // Refers to level.map, so the level may be moved onto the stack only after shapeOf has
        // returned.
        Builder builder{level.map, options.fitTolerance, {}, {}, {}, {}, false};
        const std::string id = e.get("id");
        for (Polyline& p : shapeOf(e, builder, where)) {
          Shape s;
          s.entry.polyline = std::move(p);
          s.entry.layer = level.layer;
          s.entry.origin = e.name + (id.empty() ? " at line " + std::to_string(e.line) : " " + id);
          // Counts polylines and not elements, so the subpaths of one path keep their order as
          // well.
          s.order = order++;
          shapes.push_back(std::move(s));
        }
      }
    } else if (!level.skip && (e.name == "use" || e.name == "image")) {
      ++result.skipped[e.name];
    }
    // A self-closing tag has no closing tag to pop its level again.
    if (!e.selfClosing) stack.push_back(std::move(level));
  }
  if (!root) throw ToolError(source + ": not an SVG document (no <svg> element)");
  std::vector<Shape> open, all;
  for (Shape& s : shapes) {
    auto& p = s.entry.polyline;
    auto& vs = p.vertices;
    bool finite = true;
    for (const BulgeVertex& v : vs)
      finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.bulge);
    if (!finite) {
      // The origin up to its first space is the element's name, so these are counted per kind, as
      // in "path (non-finite coordinates)".
      ++result.skipped[s.entry.origin.substr(0, s.entry.origin.find(' ')) + " (non-finite coordinates)"];
      continue;
    }
    (p.closed ? all : open).push_back(std::move(s));
  }
  // Only open shapes are offered for joining; closed ones went straight to `all`.
  for (Shape& chain : chainOpenShapes(open, options.gap)) all.push_back(std::move(chain));
  // Closed shapes and chains were collected separately, so this puts them back into document
  // order.
  std::stable_sort(all.begin(), all.end(), [](const Shape& a, const Shape& b) { return a.order < b.order; });
  for (Shape& s : all) result.drawing.polylines.push_back(std::move(s.entry));
  return result;
}

bool looksLikeSvg(const std::string& text) {
  const std::size_t svg = text.find("<svg");
  // Expects the root tag near the start, within the first 4096 bytes, which leaves room for a
  // declaration and comments before it.
  return svg != std::string::npos && svg < 4096;
}

}  // namespace polyarc
