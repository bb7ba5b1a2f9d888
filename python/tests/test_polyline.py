"""Polyline: vertex arrays in and out (through the engine too), and the
measures (area, length, bounds, reversal) against a fine flattening."""

import math

import numpy as np
import pytest
from hypothesis import given
from hypothesis import strategies as st
from hypothesis.extra.numpy import arrays

import polyarc
from shapes import rounded_rectangle, star

finite = st.floats(-1e6, 1e6, allow_nan=False, allow_infinity=False)


@given(arrays(np.float64, st.tuples(st.integers(0, 40), st.just(3)), elements=finite), st.booleans())
def test_vertices_come_back_bit_for_bit_as_given(a, closed):
    p = polyarc.Polyline(a, closed=closed)
    assert p.vertices.dtype == np.float64 and p.vertices.shape == a.shape
    assert np.array_equal(p.vertices, a) and p.closed is closed and len(p) == len(a)
    assert polyarc.Polyline(p.vertices.tolist(), closed=closed) == p
    assert np.asarray(p) is p.vertices and polyarc.Polyline(p, closed=closed) == p


@pytest.mark.parametrize(
    "source",
    [
        pytest.param([[0, 0, 0], [3, 0, 0.5], [3, 4, 0]], id="nested int lists"),
        pytest.param(np.array([[0, 0, 0], [3, 0, 0.5], [3, 4, 0]], dtype=np.float32), id="float32"),
        pytest.param(np.asfortranarray([[0, 0, 0], [3, 0, 0.5], [3, 4, 0]]), id="fortran order"),
        pytest.param(np.array([[0, 9, 0, 9, 0], [3, 9, 0, 9, 0.5], [3, 9, 4, 9, 0]])[:, ::2], id="strided view"),
        pytest.param([(0, 0), (3, 0), (3, 4)], id="x, y pairs get bulge 0"),
        pytest.param(iter([(0, 0, 0), (3, 0, 0.5), (3, 4, 0)]), id="tuples from a generator"),
    ],
)
def test_any_array_like_is_taken_as_x_y_bulge_rows(source):
    if isinstance(source, type(iter([]))):
        source = list(source)
    p = polyarc.Polyline(source, closed=True)
    expected = np.array([[0, 0, 0], [3, 0, 0.5], [3, 4, 0]])
    if np.asarray(source).shape[1] == 2:
        expected[:, 2] = 0
    assert np.array_equal(p.vertices, expected)
    assert p.vertices.flags.c_contiguous


def test_vertices_are_a_read_only_copy_of_the_input_and_returned_without_copying():
    source = np.array([[0.0, 0, 0], [1, 0, 0], [1, 1, 0]])
    p = polyarc.Polyline(source, closed=True)
    source[0, 0] = 99.0  # the caller's array is not the polyline's
    assert p.vertices[0, 0] == 0.0
    assert p.vertices is p.vertices
    with pytest.raises(ValueError):
        p.vertices[0, 0] = 5.0


def convex_polygon(draw_points):
    """Counter-clockwise convex hull (monotone chain) of the points, without collinear points."""
    pts = sorted(set(draw_points))

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


points = st.lists(st.tuples(st.integers(-50, 50), st.integers(-50, 50)), min_size=3, max_size=12)


@given(points)
def test_results_of_the_engine_come_back_as_numpy_without_a_copy(pts):
    hull = convex_polygon(pts)
    if len(hull) < 3:
        return
    p = polyarc.Polyline([(x, y, 0.0) for x, y in hull], closed=True)
    # Coinciding boundaries: the union is a copy of the input, through both
    # conversions (in and out), so every double comes back as it went in.
    [same] = polyarc.combine(p, p, "union").boundaries
    assert same == p
    assert not same.vertices.flags.owndata  # a view of the engine's own result vector
    assert not same.vertices.flags.writeable


def flush_tiny(bulges):
    # The engine's area squares the radius, chord / (4 bulge), which
    # overflows below about 1e-154 (see the known failure below).
    return np.where(np.abs(bulges) < 1e-100, 0.0, bulges)


bulged = arrays(
    np.float64,
    st.tuples(st.integers(2, 12), st.just(3)),
    elements=st.floats(-100, 100, allow_nan=False, allow_infinity=False),
).map(lambda a: np.column_stack((a[:, :2], flush_tiny(np.clip(a[:, 2] / 50, -2, 2)))))


def shoelace(xy):
    x, y = xy[:, 0], xy[:, 1]
    return 0.5 * float(np.sum(x[:-1] * y[1:] - x[1:] * y[:-1]))


@given(bulged, st.booleans())
def test_area_length_and_bounds_match_a_fine_flattening(a, closed):
    p = polyarc.Polyline(a, closed=closed)
    t = 1e-7
    xy = p.flatten(t)
    assert np.array_equal(xy[0], a[0, :2]) and np.array_equal(xy[-1], a[0 if closed else -1, :2])
    length = p.length
    # Chords are shorter than their arcs. A chord of angle phi within t of an
    # arc of radius r loses phi^2 / 24 = t / (3 r) of its length; an arc left
    # whole (its middle within t of its chord) is at most pi t longer.
    flat_length = float(np.sum(np.hypot(*np.diff(xy, axis=0).T)))
    assert flat_length <= length * (1 + 1e-12) + 1e-9
    ends = np.vstack((a[1:, :2], a[:1, :2])) if closed else a[1:, :2]
    chords = np.hypot(*(ends - a[: len(ends), :2]).T)
    b = np.abs(a[: len(ends), 2])
    split = b * chords / 2 > t
    r_min = float(np.min(chords[split] * (1 + b[split] ** 2) / (4 * b[split]), initial=np.inf))
    assert flat_length == pytest.approx(length, rel=t / (3 * r_min) * 1.01 + 1e-12, abs=len(ends) * math.pi * t)
    if closed:
        # Each chord cuts off less than t times its arc's length.
        assert p.area == pytest.approx(shoelace(xy), abs=2 * t * length + 1e-7)
    else:
        assert p.area == 0.0
    # The flattened points lie on the path, and the path's outermost points
    # within t of a chord, so of the flattened points' extremes.
    lo_x, lo_y, hi_x, hi_y = p.bounds
    gaps = [xy[:, 0].min() - lo_x, xy[:, 1].min() - lo_y, hi_x - xy[:, 0].max(), hi_y - xy[:, 1].max()]
    assert all(-1e-9 <= g <= t + 1e-9 for g in gaps), gaps


def test_area_of_a_nearly_straight_arc_is_its_chords():
    p = polyarc.Polyline([(0, 1, 1e-155), (0, 0, 1e-155)], closed=True)
    assert p.area == 0.0


@given(bulged, st.booleans())
def test_reversal_runs_the_same_path_backwards(a, closed):
    p = polyarc.Polyline(a, closed=closed)
    r = p.reversed()
    # An open polyline's last bulge shapes no segment and is not kept.
    unused = a.copy()
    if not closed:
        unused[-1, 2] = 0.0
    assert r.reversed() == polyarc.Polyline(unused, closed=closed)
    assert r.closed == p.closed and r.vertices[0, :2].tolist() == p.vertices[0 if closed else -1, :2].tolist()
    assert r.area == pytest.approx(-p.area, abs=1e-9 * (1 + abs(p.area)))
    assert r.length == pytest.approx(p.length, rel=1e-12)
    assert r.bounds == pytest.approx(p.bounds, abs=1e-9)
    # Point for point the same path, in the opposite order.
    assert np.allclose(r.flatten(1e-3)[::-1], p.flatten(1e-3), atol=1e-6)


@pytest.mark.parametrize(
    "shape, area, length, bounds",
    [
        pytest.param(polyarc.Polyline.circle((1, 2), 3), 9 * math.pi, 6 * math.pi, (-2, -1, 4, 5), id="circle"),
        pytest.param(rounded_rectangle(10, 4, 1), 40 - (4 - math.pi), 28 - 8 + 2 * math.pi, (0, 0, 10, 4),
                     id="rounded rectangle"),
        pytest.param(polyarc.Polyline([(0, 0, -1), (2, 0, 0)], closed=True), -math.pi / 2, 2 + math.pi,
                     (0, 0, 2, 1), id="clockwise half disc above its diameter"),
    ],
)
def test_measures_of_known_shapes(shape, area, length, bounds):
    assert shape.area == pytest.approx(area, rel=1e-12)
    assert shape.length == pytest.approx(length, rel=1e-12)
    assert shape.bounds == pytest.approx(bounds, abs=1e-12)


def test_polylines_pickle_for_process_pools():
    import pickle

    p = star(5, 1, 2, bulge=0.1)
    q = pickle.loads(pickle.dumps(p))
    assert q == p and not q.vertices.flags.writeable


def test_repr_shows_small_polylines_whole_and_large_ones_summarised():
    p = polyarc.Polyline([(0, 0, 0), (1, 0, 0.5)], closed=False)
    assert repr(p) == "Polyline([[0.0, 0.0, 0.0], [1.0, 0.0, 0.5]], closed=False)"
    assert eval(repr(p), {"Polyline": polyarc.Polyline}) == p
    assert repr(star(50, 1, 2)).startswith("<Polyline of 100 vertices, closed=True, bounds=")
