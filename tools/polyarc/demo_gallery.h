// The built-in gallery that `polyarc demo` draws: inward and outward offsets of
// a few shapes made of lines and arcs, and the four combinations of two
// overlapping shapes.
#pragma once

#include "svg_writer.h"

#include <string>
#include <vector>

namespace polyarc {

// Runs the library on the built-in shapes and returns one panel per case.
std::vector<SvgPanel> buildDemoGallery();

// The whole gallery as one SVG document.
std::string renderDemoGallery();

}  // namespace polyarc
