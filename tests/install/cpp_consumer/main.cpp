// A C++ program built against the installed static C++ library: offsets and
// combines through polyarc.hpp and checks the documented errors.
#include <cstdio>
#include <polyarc/polyarc.hpp>
#include <stdexcept>

int main() {
  polyarc::Polyline square;
  square.closed = true;
  square.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  // The square runs counter-clockwise, so -1 moves it outwards: four shifted sides joined by four
  // corner arcs give the 8 vertices checked below.
  const polyarc::PolylineList offsets = polyarc::parallelOffset(square, -1.0);
  const polyarc::CombineOutput merged = polyarc::combine(square, square, polyarc::CombineMode::Union);
  bool rejected = false;
  try {
    polyarc::Polyline open = square;
    open.closed = false;
    // Only std::invalid_argument counts as the rejection: a normal return leaves the flag false,
    // and an exception of an unrelated type would leave main uncaught.
    polyarc::combine(open, square, polyarc::CombineMode::Union);
  } catch (const std::invalid_argument&) {
    rejected = true;
  }
  const polyarc::Version v = polyarc::libraryVersion();
  std::printf("polyarc %d.%d.%d C++ consumer: %zu offset polyline(s), %zu boundary loop(s), %s\n", v.major, v.minor,
              v.patch, offsets.size(), merged.boundaries.size(), rejected ? "invalid input rejected" : "FAILED");
  // The verdict printed above covers the rejection alone; a wrong vertex count shows only in the
  // exit code.
  const bool ok = rejected && offsets.size() == 1 && offsets[0].vertices.size() == 8 && merged.boundaries.size() == 1;
  return ok ? 0 : 1;
}
