// The demo gallery: fixed shapes, fixed distances, so the picture is the same
// on every machine.
#include "demo_gallery.h"

#include <polyarc/polyarc.hpp>

#include <cmath>
#include <numbers>

namespace polyarc {

namespace {

// Bulge of a counter-clockwise quarter turn.
const double kQuarter = std::tan(std::numbers::pi / 8);

Polyline closedPolyline(std::vector<BulgeVertex> vertices) { return Polyline{true, std::move(vertices)}; }

// Counter-clockwise rectangle with rounded corners of the given radius.
Polyline roundedRectangle(double x0, double y0, double x1, double y1, double r) {
  return closedPolyline({{x0 + r, y0, 0},
                         {x1 - r, y0, kQuarter},
                         {x1, y0 + r, 0},
                         {x1, y1 - r, kQuarter},
                         {x1 - r, y1, 0},
                         {x0 + r, y1, kQuarter},
                         {x0, y1 - r, 0},
                         {x0, y0 + r, kQuarter}});
}

// A plate with a sharp V notch in its bottom edge and a round notch in its top.
Polyline notchedPlate() {
  return closedPolyline(
      {{0, 0, 0}, {4, 0, 0}, {5, 2.2, 0}, {6, 0, 0}, {10, 0, 0}, {10, 8, 0}, {6.5, 8, -1}, {3.5, 8, 0}, {0, 8, 0}});
}

// An open path of lines and arcs turning both ways.
Polyline openPath() {
  return Polyline{false, {{0, 0, 0}, {4, 0, 0.5}, {7, 3, 0}, {7, 5, -0.7}, {10, 8, 0}, {13, 8, 0}}};
}

// An arch whose legs stand on the rounded bar, so their union encloses a hole.
Polyline arch() {
  return closedPolyline({{2, 2, 0}, {4, 2, 0}, {4, 6, -1}, {6, 6, 0}, {6, 2, 0}, {8, 2, 0}, {8, 6, 1}, {2, 6, 0}});
}

Tolerances defaultTolerances() { return Tolerances{}; }

// Offsets of `shape` inwards (colour 0) and outwards (colour 1) by each
// distance; for an open shape, "inwards" is the left side.
SvgPanel offsetPanel(const std::string& title, const Polyline& shape, const std::vector<double>& inward,
                     const std::vector<double>& outward, bool roundCorners) {
  SvgPanel panel;
  panel.title = title;
  panel.inputs.push_back(shape);
  const double side = shape.closed && signedArea(shape) < 0.0 ? -1.0 : 1.0;
  OffsetOptions options;
  options.roundCorners = roundCorners;
  options.tolerances = defaultTolerances();
  for (int pass = 0; pass < 2; ++pass) {
    for (double d : pass == 0 ? inward : outward) {
      for (Polyline& p : parallelOffset(shape, pass == 0 ? side * d : -side * d, options)) {
        panel.results.push_back(std::move(p));
        panel.resultColours.push_back(pass);
      }
    }
  }
  return panel;
}

SvgPanel combinePanel(const std::string& title, const Polyline& a, const Polyline& b, CombineMode mode) {
  SvgPanel panel;
  panel.title = title;
  panel.inputs = {a, b};
  CombineOutput result = combine(a, b, mode, defaultTolerances());
  panel.boundaries = std::move(result.boundaries);
  panel.holes = std::move(result.holes);
  return panel;
}

}  // namespace

std::vector<SvgPanel> buildDemoGallery() {
  const Polyline rounded = roundedRectangle(0, 0, 10, 6, 1.5);
  const Polyline plate = notchedPlate();
  const Polyline bar = roundedRectangle(0, 0, 10, 4, 1);
  const Polyline legs = arch();
  std::vector<SvgPanel> panels;
  panels.push_back(
      offsetPanel("Rounded rectangle: in 0.5-2.5, out 0.5-1", rounded, {0.5, 1, 1.5, 2, 2.5}, {0.5, 1}, true));
  panels.push_back(offsetPanel("Concave plate, round corners", plate, {0.5, 1, 1.5, 2.5}, {0.5, 1}, true));
  panels.push_back(offsetPanel("Concave plate, sharp corners", plate, {0.5, 1, 1.5, 2.5}, {0.5, 1}, false));
  panels.push_back(
      offsetPanel("Open path: left 0.5-1.5, right 0.5-1.5", openPath(), {0.5, 1, 1.5}, {0.5, 1, 1.5}, true));
  panels.push_back(combinePanel("Union of bar A and arch B", bar, legs, CombineMode::Union));
  panels.push_back(combinePanel("Difference A - B", bar, legs, CombineMode::Difference));
  panels.push_back(combinePanel("Intersection of A and B", bar, legs, CombineMode::Intersection));
  panels.push_back(combinePanel("Xor of A and B", bar, legs, CombineMode::Xor));
  return panels;
}

std::string renderDemoGallery() {
  return renderSvg(buildDemoGallery(), 4, 330.0,
                   "polyarc demo: offsets inwards (blue) and outwards (orange); combinations of two shapes");
}

}  // namespace polyarc
