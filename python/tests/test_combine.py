"""combine: every mode against GEOS (through shapely) on finely flattened
input, by area and by shape, over pairs that cross, touch, nest and miss."""

import math

import pytest

import polyarc
from polyarc.shapely import to_shapely
from shapes import rounded_rectangle, slot, star

FINE = 1e-5  # chord error of the flattened inputs given to GEOS

PAIRS = [
    pytest.param(polyarc.Polyline.circle((0, 0), 5), polyarc.Polyline.circle((6, 0), 4), id="two crossing circles"),
    pytest.param(rounded_rectangle(20, 10, 2), polyarc.Polyline.circle((20, 10), 4), id="circle over a round corner"),
    pytest.param(star(6, 4, 9, bulge=0.15), polyarc.Polyline.circle((0, 0), 6), id="bulged star and circle"),
    pytest.param(rounded_rectangle(30, 10, 3), slot(10, 40, 5, 3), id="slot along a rounded rectangle"),
    pytest.param(rounded_rectangle(30, 10, 3), polyarc.Polyline.circle((15, 5), 2), id="circle inside"),
    pytest.param(polyarc.Polyline.circle((0, 0), 1), polyarc.Polyline.circle((5, 0), 1), id="apart"),
    pytest.param(slot(0, 10, 0, 2), slot(0, 10, 0, 2).reversed(), id="same slot run backwards"),
]

SHAPELY_OPS = {
    "union": lambda a, b: a.union(b),
    "difference": lambda a, b: a.difference(b),
    "intersection": lambda a, b: a.intersection(b),
    "xor": lambda a, b: a.symmetric_difference(b),
}


def region_area(result):
    return sum(abs(p.area) for p in result.boundaries) - sum(abs(p.area) for p in result.holes)


@pytest.mark.parametrize("op", sorted(SHAPELY_OPS))
@pytest.mark.parametrize("a, b", PAIRS)
def test_every_mode_matches_geos_on_finely_flattened_input(a, b, op):
    result = polyarc.combine(a, b, op)
    assert isinstance(result, polyarc.CombineResult)
    assert all(p.closed for p in result.boundaries + result.holes)
    reference = SHAPELY_OPS[op](to_shapely(a, FINE), to_shapely(b, FINE))
    slack = (a.length + b.length) * FINE * 4
    assert region_area(result) == pytest.approx(reference.area, abs=slack)
    if result.boundaries:
        got = to_shapely(result, FINE)
        assert got.symmetric_difference(reference).area < slack
    else:
        assert reference.area < slack


def test_a_ring_cut_from_a_disc_is_a_boundary_and_a_hole():
    outer, inner = polyarc.Polyline.circle((0, 0), 3), polyarc.Polyline.circle((0.5, 0), 1)
    boundaries, holes = polyarc.combine(outer, inner, "difference")
    assert len(boundaries) == 1 and len(holes) == 1
    assert abs(boundaries[0].area) == pytest.approx(9 * math.pi, rel=1e-12)
    assert abs(holes[0].area) == pytest.approx(math.pi, rel=1e-12)
    assert holes[0].bounds == pytest.approx((-0.5, -1, 1.5, 1), abs=1e-12)
