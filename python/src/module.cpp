// polyarc._core: the compiled half of the Python package, a thin layer over
// the C++ interface of polyarc.hpp (polylines and regions). Vertices cross as (n, 3) float64 numpy
// arrays of x, y, bulge; the Python half (polyarc/__init__.py) wraps them in
// Polyline objects and checks the keywords. Every engine call runs with the
// GIL released, so Python threads offset many parts in parallel; the input is
// copied into C++ vectors before the release and the results are handed out
// after it without a copy.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <polyarc/polyarc.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

using polyarc::BulgeVertex;
using polyarc::Polyline;
using polyarc::PolylineList;
using polyarc::Region;
using polyarc::RegionPart;

// The vertex array of a polyline is read and written as three doubles per
// vertex, so a vertex must be exactly that in memory.
static_assert(sizeof(BulgeVertex) == 3 * sizeof(double), "BulgeVertex must be three packed doubles");

using VertexArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

Polyline toPolyline(const VertexArray& vertices, bool closed) {
  if (vertices.ndim() != 2 || vertices.shape(1) != 3) {
    throw std::invalid_argument("polyarc: vertices must be an (n, 3) array of x, y, bulge");
  }
  Polyline polyline;
  polyline.closed = closed;
  const auto count = static_cast<std::size_t>(vertices.shape(0));
  const double* xyb = vertices.data();
  polyline.vertices.reserve(count);
  for (std::size_t i = 0; i < count; ++i, xyb += 3) polyline.vertices.push_back(BulgeVertex{xyb[0], xyb[1], xyb[2]});
  return polyline;
}

// Hands the vertices to numpy without copying: the array keeps the moved
// vector alive through a capsule and frees it when the array goes.
py::array toArray(std::vector<BulgeVertex>&& vertices) {
  auto kept = std::make_unique<std::vector<BulgeVertex>>(std::move(vertices));
  py::capsule owner(kept.get(), [](void* p) { delete static_cast<std::vector<BulgeVertex>*>(p); });
  std::vector<BulgeVertex>* owned = kept.release();  // the capsule owns it now
  const auto count = static_cast<py::ssize_t>(owned->size());
  // A zero-length array still needs a valid pointer.
  static double empty[3] = {0.0, 0.0, 0.0};
  double* data = owned->empty() ? empty : &owned->front().x;
  return py::array_t<double>({count, py::ssize_t{3}}, {py::ssize_t{3 * sizeof(double)}, py::ssize_t{sizeof(double)}},
                             data, owner);
}

// Each result as a pair (vertices, closed).
py::list toPythonList(PolylineList&& list) {
  py::list out;
  for (Polyline& p : list) out.append(py::make_tuple(toArray(std::move(p.vertices)), p.closed));
  return out;
}

polyarc::Tolerances tolerancesFor(std::optional<double> tolerance) {
  polyarc::Tolerances t;
  if (tolerance) {
    // One given tolerance stands for all four, as the C interface takes it;
    // the C++ call rejects it unless finite and greater than 0.
    t.zeroTolerance = t.pointTolerance = t.joinTolerance = t.offsetTolerance = *tolerance;
  }
  return t;
}

// Corner style and miter limit (0: none) of an offset, one argument.
struct Corners {
  bool round = true;
  double miterLimit = 0.0;
};

py::list offset(const VertexArray& vertices, bool closed, double distance, const Corners& corners,
                bool selfIntersecting, std::optional<double> tolerance) {
  Polyline input = toPolyline(vertices, closed);
  polyarc::OffsetOptions options;
  options.roundCorners = corners.round;
  options.miterLimit = corners.miterLimit;
  options.selfIntersecting = selfIntersecting;
  options.tolerances = tolerancesFor(tolerance);
  PolylineList result;
  {
    py::gil_scoped_release release;
    result = polyarc::parallelOffset(input, distance, options);
  }
  return toPythonList(std::move(result));
}

py::tuple combine(const VertexArray& a, bool aClosed, const VertexArray& b, bool bClosed, int mode,
                  std::optional<double> tolerance) {
  if (mode < 0 || mode > 3) throw std::invalid_argument("polyarc: unknown combine mode");
  Polyline first = toPolyline(a, aClosed);
  Polyline second = toPolyline(b, bClosed);
  const polyarc::Tolerances tolerances = tolerancesFor(tolerance);
  polyarc::CombineOutput result;
  {
    py::gil_scoped_release release;
    result = polyarc::combine(first, second, static_cast<polyarc::CombineMode>(mode), tolerances);
  }
  py::list boundaries = toPythonList(std::move(result.boundaries));
  py::list holes = toPythonList(std::move(result.holes));
  return py::make_tuple(boundaries, holes);
}

// Regions cross as lists of parts, each a pair (boundary, [holes]) of vertex
// arrays; loops cross as lists of vertex arrays, all closed.
PolylineList toLoops(const py::list& arrays) {
  PolylineList loops;
  loops.reserve(arrays.size());
  for (const py::handle& a : arrays) loops.push_back(toPolyline(a.cast<VertexArray>(), true));
  return loops;
}

Region toRegion(const py::list& parts) {
  Region region;
  region.parts.reserve(parts.size());
  for (const py::handle& item : parts) {
    const auto part = item.cast<py::tuple>();
    RegionPart p;
    p.boundary = toPolyline(part[0].cast<VertexArray>(), true);
    p.holes = toLoops(part[1].cast<py::list>());
    region.parts.push_back(std::move(p));
  }
  return region;
}

py::list toPythonParts(Region&& region) {
  py::list out;
  for (RegionPart& part : region.parts) {
    py::list holes;
    for (Polyline& h : part.holes) holes.append(toArray(std::move(h.vertices)));
    out.append(py::make_tuple(toArray(std::move(part.boundary.vertices)), holes));
  }
  return out;
}

// How regionOfLoops reads its loops: by nesting (makeRegion), by their
// orientation (regionFromOrientedLoops) or all as filled (unionAll).
enum class LoopReading : int { Nesting = 0, Oriented = 1, Welded = 2 };

py::list regionOfLoops(const py::list& loops, int reading, std::optional<double> tolerance) {
  PolylineList input = toLoops(loops);
  const polyarc::Tolerances t = tolerancesFor(tolerance);
  Region result;
  {
    py::gil_scoped_release release;
    switch (static_cast<LoopReading>(reading)) {
      case LoopReading::Nesting:
        result = polyarc::makeRegion(input, t);
        break;
      case LoopReading::Oriented:
        result = polyarc::regionFromOrientedLoops(input, t);
        break;
      case LoopReading::Welded:
        result = polyarc::unionAll(input, t);
        break;
      default:
        throw std::invalid_argument("polyarc: unknown loop reading");
    }
  }
  return toPythonParts(std::move(result));
}

py::list combineRegions(const py::list& a, const py::list& b, int mode, std::optional<double> tolerance) {
  if (mode < 0 || mode > 3) throw std::invalid_argument("polyarc: unknown combine mode");
  Region first = toRegion(a);
  Region second = toRegion(b);
  const polyarc::Tolerances t = tolerancesFor(tolerance);
  Region result;
  {
    py::gil_scoped_release release;
    result = polyarc::combineRegions(first, second, static_cast<polyarc::CombineMode>(mode), t);
  }
  return toPythonParts(std::move(result));
}

// The options of a region offset; a miter limit of 0 sets none, 0 threads
// one per hardware thread.
polyarc::OffsetOptions regionOptions(const Corners& corners, std::optional<double> tolerance, unsigned threads) {
  polyarc::OffsetOptions options;
  options.threads = threads;
  options.roundCorners = corners.round;
  options.miterLimit = corners.miterLimit;
  options.tolerances = tolerancesFor(tolerance);
  return options;
}

py::list offsetRegion(const py::list& region, double distance, const Corners& corners, std::optional<double> tolerance,
                      unsigned threads) {
  Region input = toRegion(region);
  const polyarc::OffsetOptions options = regionOptions(corners, tolerance, threads);
  Region result;
  {
    py::gil_scoped_release release;
    result = polyarc::offsetRegion(input, distance, options);
  }
  return toPythonParts(std::move(result));
}

// Each ring as (vertices, distance, parent or None, hole).
py::list pocket(const py::list& region, double firstDistance, double step, const Corners& corners,
                std::optional<double> tolerance, unsigned threads) {
  Region input = toRegion(region);
  const polyarc::OffsetOptions options = regionOptions(corners, tolerance, threads);
  std::vector<polyarc::PocketRing> rings;
  {
    py::gil_scoped_release release;
    rings = polyarc::pocket(input, firstDistance, step, options);
  }
  py::list out;
  for (polyarc::PocketRing& r : rings) {
    py::object parent = r.parent ? py::object(py::int_(*r.parent)) : py::object(py::none());
    out.append(py::make_tuple(toArray(std::move(r.loop.vertices)), r.distance, parent, r.hole));
  }
  return out;
}

// For the benchmark of the binding's overhead: one offset with the default
// options, timed in its three phases (array in, engine, arrays out), in
// seconds; the result is dropped.
py::tuple offsetPhases(const VertexArray& vertices, bool closed, double distance) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  const Clock::time_point start = Clock::now();
  Polyline input = toPolyline(vertices, closed);
  const Clock::time_point converted = Clock::now();
  PolylineList result;
  {
    py::gil_scoped_release release;
    result = polyarc::parallelOffset(input, distance);
  }
  const Clock::time_point computed = Clock::now();
  py::list out = toPythonList(std::move(result));
  const Clock::time_point handedOut = Clock::now();
  return py::make_tuple(seconds(converted - start), seconds(computed - converted), seconds(handedOut - computed),
                        out.size());
}

double signedArea(const VertexArray& vertices, bool closed) {
  return polyarc::signedArea(toPolyline(vertices, closed));
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The compiled half of polyarc; use the polyarc package, not this module.";

  // A result that overflowed to a non-finite value is arithmetic trouble, not
  // rejected input; an internal array past its largest size is memory
  // trouble. The rest keeps pybind11's mapping: std::invalid_argument is
  // ValueError, std::bad_alloc is MemoryError.
  py::register_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::range_error& e) {
      PyErr_SetString(PyExc_OverflowError, e.what());
    } catch (const std::length_error& e) {
      PyErr_SetString(PyExc_MemoryError, e.what());
    }
  });

  py::class_<Corners>(m, "Corners")
      .def(py::init([](bool round, double miterLimit) {
             return Corners{round, miterLimit};
           }),
           py::arg("round"), py::arg("miter_limit"))
      .def_readonly("round", &Corners::round)
      .def_readonly("miter_limit", &Corners::miterLimit);
  m.def("offset", &offset, py::arg("vertices"), py::arg("closed"), py::arg("distance"), py::arg("corners"),
        py::arg("self_intersecting"), py::arg("tolerance"),
        "Offsets one polyline; returns a list of (vertices, closed) pairs.");
  m.def("combine", &combine, py::arg("a"), py::arg("a_closed"), py::arg("b"), py::arg("b_closed"), py::arg("mode"),
        py::arg("tolerance"),
        "Combines two closed polylines; returns (boundaries, holes), lists of (vertices, closed) pairs.");
  m.def("region_of_loops", &regionOfLoops, py::arg("loops"), py::arg("reading"), py::arg("tolerance"),
        "The region of closed loops read by nesting (0), orientation (1) or welded (2); a list of parts.");
  m.def("combine_regions", &combineRegions, py::arg("a"), py::arg("b"), py::arg("mode"), py::arg("tolerance"),
        "Combines two regions given as lists of (boundary, [holes]) parts; returns the same.");
  m.def("offset_region", &offsetRegion, py::arg("region"), py::arg("distance"), py::arg("corners"),
        py::arg("tolerance"), py::arg("threads"), "Offsets a region (positive grows the material); returns its parts.");
  m.def("pocket", &pocket, py::arg("region"), py::arg("first_distance"), py::arg("step"), py::arg("corners"),
        py::arg("tolerance"), py::arg("threads"),
        "Pocket rings of a region as (vertices, distance, parent or None, hole).");
  m.def("signed_area", &signedArea, py::arg("vertices"), py::arg("closed"),
        "Signed enclosed area, arcs exact; positive counter-clockwise, 0 when open.");
  // For the tests of the error mapping: throws the C++ exception named.
  m.def("_throw", [](const std::string& kind) {
    if (kind == "invalid_argument") throw std::invalid_argument("polyarc: test");
    if (kind == "range_error") throw std::range_error("polyarc: test");
    if (kind == "length_error") throw std::length_error("polyarc: test");
    if (kind == "bad_alloc") throw std::bad_alloc();
    throw std::logic_error("polyarc: unknown kind " + kind);
  });
  m.def("_offset_phases", &offsetPhases, py::arg("vertices"), py::arg("closed"), py::arg("distance"),
        "For the benchmark: seconds of (array in, engine, arrays out) and the result count of one offset.");
  m.def("library_version", []() {
    const polyarc::Version v = polyarc::libraryVersion();
    return py::make_tuple(v.major, v.minor, v.patch);
  });
  // The C++ CombineMode values, for the Python half's mapping of names.
  py::dict modes;
  modes["union"] = static_cast<int>(polyarc::CombineMode::Union);
  modes["difference"] = static_cast<int>(polyarc::CombineMode::Difference);
  modes["intersection"] = static_cast<int>(polyarc::CombineMode::Intersection);
  modes["xor"] = static_cast<int>(polyarc::CombineMode::Xor);
  m.attr("COMBINE_MODES") = modes;
}
