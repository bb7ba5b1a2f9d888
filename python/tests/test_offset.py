"""offset: the typical request's exact result, the options, and results
judged independently: Steiner's formula for convex shapes, GEOS (through
shapely) on finely flattened input, and the distance of every result point
from the input."""

import math

import numpy as np
import pytest
import shapely.geometry
from hypothesis import given
from hypothesis import strategies as st

import polyarc
from polyarc.shapely import to_shapely
from shapes import rounded_rectangle, slot, star

K = math.tan(math.pi / 8)  # the bulge of a quarter arc


def test_typical_request_gives_the_rounded_square_exactly(square):
    [grown] = polyarc.offset(square, -1.0, corners="round", tolerance=1e-6)
    assert grown.closed
    expected = [(0, -1, 0), (10, -1, K), (11, 0, 0), (11, 10, K), (10, 11, 0), (0, 11, K), (-1, 10, 0), (-1, 0, K)]
    np.testing.assert_allclose(grown.vertices, expected, rtol=0, atol=1e-12)
    assert grown.area == pytest.approx(100 + 40 + math.pi, rel=1e-12)


def test_sharp_corners_meet_at_the_extended_sides(square):
    [grown] = polyarc.offset(square, -1.0, corners="sharp")
    np.testing.assert_allclose(grown.vertices, [(-1, -1, 0), (11, -1, 0), (11, 11, 0), (-1, 11, 0)], atol=1e-12)


def test_default_tolerances_and_the_self_intersecting_path_agree_on_a_simple_loop(square):
    [default] = polyarc.offset(square, -1.0)
    [dual] = polyarc.offset(square, -1.0, self_intersecting=True)
    assert default.area == pytest.approx(dual.area, rel=1e-12) == pytest.approx(140 + math.pi, rel=1e-12)


@pytest.mark.parametrize(
    "vertices, closed, distance",
    [
        pytest.param([], False, 1.0, id="no vertices"),
        pytest.param([(1, 2, 0)], True, 1.0, id="one vertex"),
        pytest.param([(0, 0), (10, 0), (10, 10), (0, 10)], True, 6.0, id="inwards past the middle"),
    ],
)
def test_nothing_to_offset_gives_an_empty_list(vertices, closed, distance):
    assert polyarc.offset(polyarc.Polyline(vertices, closed=closed), distance) == []


def segment_area(b, chord):
    """Signed area between an arc of bulge b and its chord (positive when the arc runs counter-clockwise)."""
    if b == 0:
        return 0.0
    theta = 4 * math.atan(abs(b))
    r = chord * (1 + b * b) / (4 * abs(b))
    return math.copysign(r * r * (theta - math.sin(theta)) / 2, b)


convex = st.tuples(
    st.integers(3, 9),  # sides
    st.floats(0.5, 50),  # circumradius
    # How much of the allowed bulge the sides take: none, or enough that
    # every bulge stays well above the tolerance (a segment whose |bulge| is
    # below it counts as straight).
    st.one_of(st.just(0.0), st.floats(1e-3, 1)),
    st.floats(0.01, 20),  # distance
    st.floats(-100, 100),
    st.floats(-100, 100),
    st.lists(st.floats(0.2, 1), min_size=9, max_size=9),  # uneven spacing of the corners
)


@given(convex)
def test_outward_round_offset_of_a_convex_shape_obeys_steiners_formula(case):
    # Area A + P d + pi d^2 and perimeter P + 2 pi d, for any convex shape:
    # here a polygon of uneven corners whose sides bulge outwards no more
    # than keeps every corner convex.
    n, radius, fraction, d, cx, cy, spacing = case
    steps = np.cumsum(spacing[:n])
    angles = 2 * math.pi * steps / steps[-1]
    corners = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in angles]
    turns = [(angles[(i + 1) % n] - angles[i - 1]) % (2 * math.pi) / 2 for i in range(n)]
    # A side's sweep may take up to the smaller turn at its two corners.
    sweeps = [fraction * min(turns[i], turns[(i + 1) % n]) for i in range(n)]
    bulges = [math.tan(s / 4) for s in sweeps]
    shape = polyarc.Polyline([(x, y, b) for (x, y), b in zip(corners, bulges)], closed=True)
    chords = [math.dist(corners[i], corners[(i + 1) % n]) for i in range(n)]
    area = 0.5 * sum(
        corners[i][0] * corners[(i + 1) % n][1] - corners[(i + 1) % n][0] * corners[i][1] for i in range(n)
    ) + sum(segment_area(b, c) for b, c in zip(bulges, chords))
    perimeter = sum(c * (1 + b * b) * math.atan(b) / b if b else c for b, c in zip(bulges, chords))

    # Sides whose arcs stray less than the tolerance from their chords may
    # come out straight, which moves the result by up to the tolerance.
    t = 1e-6
    result = polyarc.offset(shape, -d, tolerance=t)
    assert len(result) == 1 and result[0].closed
    grown = perimeter + 2 * math.pi * d
    assert result[0].area == pytest.approx(area + perimeter * d + math.pi * d * d, rel=1e-12, abs=grown * t)
    assert result[0].length == pytest.approx(grown, rel=1e-12, abs=t)


def test_outward_offset_of_a_triangle_of_nearly_straight_arcs_at_a_fine_tolerance():
    b = math.tan(1e-8 * math.pi / 6)
    corners = [(math.cos(a), math.sin(a)) for a in (2 * math.pi / 3, 4 * math.pi / 3, 2 * math.pi)]
    triangle = polyarc.Polyline([(x, y, b) for x, y in corners], closed=True)
    [grown] = polyarc.offset(triangle, -1.0, tolerance=1e-9)
    assert grown.area == pytest.approx(triangle.area + triangle.length + math.pi, rel=1e-9)


FINE = 1e-4  # chord error of the flattened input given to GEOS


def buffered(shape, distance, corners):
    """GEOS's buffer of the finely flattened closed shape (positive distance outwards)."""
    polygon = to_shapely(shape, FINE / 10)
    if corners == "round":
        return polygon.buffer(distance, resolution=256)
    return polygon.buffer(distance, join_style=2, mitre_limit=100.0)


@pytest.mark.parametrize(
    "shape, distance, corners",
    [
        pytest.param(star(5, 4, 10), 1.0, "round", id="straight star outwards, round"),
        pytest.param(star(5, 4, 10), 0.5, "sharp", id="straight star outwards, sharp"),
        pytest.param(star(5, 4, 10), -1.2, "round", id="straight star inwards, tips vanish"),
        pytest.param(star(7, 5, 9, bulge=0.2), -0.8, "round", id="bulged star inwards"),
        pytest.param(star(7, 5, 9, bulge=-0.2), 1.5, "round", id="star of hollow arcs outwards"),
        pytest.param(rounded_rectangle(30, 10, 3), -4.5, "round", id="rounded rectangle inwards past its corners"),
        pytest.param(slot(0, 20, 0, 4), 2.0, "round", id="slot outwards"),
    ],
)
def test_area_and_shape_match_geos_on_finely_flattened_input(shape, distance, corners):
    # polyarc's distance is positive to the left, inwards here; GEOS's buffer
    # distance is positive outwards.
    result = polyarc.offset(shape, -distance, corners=corners)
    reference = buffered(shape, distance, corners)
    got = to_shapely(result, FINE / 10)
    slack = reference.length * FINE * 4
    assert sum(p.area for p in result) == pytest.approx(reference.area, abs=slack)
    assert got.symmetric_difference(reference).area < slack


def points_of(polylines, tolerance):
    return np.vstack([p.flatten(tolerance) for p in polylines])


@pytest.mark.parametrize(
    "shape, distance, self_intersecting",
    [
        pytest.param(polyarc.Polyline([(0, 0, 0.4), (10, 0, -0.6), (20, 0, 0), (20, 8, 0)]), 1.5, False,
                     id="open path of arcs, left"),
        pytest.param(polyarc.Polyline([(0, 0, 0.4), (10, 0, -0.6), (20, 0, 0), (20, 8, 0)]), -1.5, False,
                     id="open path of arcs, right"),
        pytest.param(polyarc.Polyline([(0, 0), (10, 10), (10, 0), (0, 10)], closed=True), 1.0, True,
                     id="bow tie crossing itself"),
        pytest.param(star(6, 3, 8, bulge=0.25), 0.7, False, id="bulged star inwards"),
    ],
)
def test_every_result_point_lies_at_the_distance_from_the_input(shape, distance, self_intersecting):
    result = polyarc.offset(shape, distance, self_intersecting=self_intersecting)
    assert result
    source = shapely.geometry.LineString(points_of([shape], FINE / 100))
    if shape.closed:
        source = shapely.geometry.LinearRing(source.coords)
    for x, y in points_of(result, FINE):
        assert source.distance(shapely.geometry.Point(x, y)) == pytest.approx(abs(distance), abs=2 * FINE)


@pytest.mark.parametrize(
    "limit, corner_reach",
    [
        pytest.param(None, math.sqrt(2), id="no limit: the corner where the sides meet"),
        pytest.param(math.inf, math.sqrt(2), id="infinite limit: the same"),
        pytest.param(2.0, math.sqrt(2), id="limit above the corner's reach"),
        pytest.param(1.2, 1.2, id="limit below it: cut square at 1.2 d"),
    ],
)
def test_miter_limit_cuts_sharp_corners_square_at_its_distance(square, limit, corner_reach):
    d = 1.0
    [grown] = polyarc.offset(square, -d, corners="sharp", miter_limit=limit)
    # Each corner of the square reaches sqrt(2) d along its bisector; a cap at
    # reach r cuts off a triangle of area (sqrt(2) d - r)^2 at each corner.
    cut = (math.sqrt(2) * d - corner_reach) ** 2
    assert grown.area == pytest.approx(144 - 4 * cut, rel=1e-12)
    assert len(grown) == (4 if corner_reach == math.sqrt(2) else 8)
    reference = buffered(square, d, "sharp") if limit is None else to_shapely(square, FINE).buffer(
        d, join_style=2, mitre_limit=corner_reach)
    assert to_shapely(grown, FINE).symmetric_difference(reference).area < 1e-9
