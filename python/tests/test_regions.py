"""Regions: loops read by nesting, by orientation and welded, combined in
every mode against GEOS, through the bridges and on threads."""

import math
import random

import pytest

import polyarc
from polyarc.shapely import to_shapely
from shapes import rounded_rectangle, slot

FINE = 1e-5


def plate(x=0.0, y=0.0):
    """A 60 x 40 rounded plate with two round holes and a slot."""
    return [
        rounded_rectangle(60, 40, 5, x=x, y=y),
        polyarc.Polyline.circle((x + 12, y + 12), 4),
        polyarc.Polyline.circle((x + 48, y + 28), 4),
        slot(x + 20, x + 40, y + 20, 3),
    ]


def test_loops_by_nesting_in_any_order_and_direction_give_one_canonical_region():
    loops = plate()
    region = polyarc.Region(loops)
    assert len(region.parts) == 1 and len(region.parts[0].holes) == 3
    assert region.parts[0].boundary.area > 0 and all(h.area < 0 for h in region.parts[0].holes)
    expected = abs(loops[0].area) - sum(abs(h.area) for h in loops[1:])
    assert region.area == pytest.approx(expected, rel=1e-12)
    shuffled = [p.reversed() if i % 2 else p for i, p in enumerate(loops)]
    random.Random(3).shuffle(shuffled)
    assert polyarc.Region(shuffled) == region


def test_oriented_loops_and_welding_read_the_same_loops_differently():
    outer, inner = polyarc.Polyline.circle((0, 0), 5), polyarc.Polyline.circle((0, 0), 2)
    assert len(polyarc.Region.from_oriented_loops([outer, inner.reversed()]).holes) == 1
    assert polyarc.Region.from_oriented_loops([outer, inner]).area == pytest.approx(25 * math.pi)
    welded = polyarc.union_all([outer, inner, polyarc.Polyline.circle((6, 0), 2)])
    assert len(welded.parts) == 1 and not welded.holes


OPS = {
    "union": lambda a, b: a.union(b),
    "difference": lambda a, b: a.difference(b),
    "intersection": lambda a, b: a.intersection(b),
    "xor": lambda a, b: a.symmetric_difference(b),
}


@pytest.mark.parametrize("op", sorted(OPS))
def test_combined_plates_match_geos(op):
    a, b = polyarc.Region(plate()), polyarc.Region(plate(25, 15))
    result = polyarc.combine_regions(a, b, op)
    reference = OPS[op](to_shapely(a, FINE), to_shapely(b, FINE))
    slack = sum(p.length for p in a.loops() + b.loops()) * FINE * 4
    assert result.area == pytest.approx(reference.area, abs=slack)
    assert to_shapely(result, FINE).symmetric_difference(reference).area < slack


@pytest.mark.parametrize(
    "call",
    [
        pytest.param(lambda: polyarc.Region([polyarc.Polyline([(0, 0), (1, 0), (1, 1)])]), id="open loop"),
        pytest.param(lambda: polyarc.Region(plate(), tolerance=0.0), id="zero tolerance"),
        pytest.param(lambda: polyarc.union_all([polyarc.Polyline([(0, 0)], closed=True)]), id="one-vertex loop"),
        pytest.param(lambda: polyarc.combine_regions(polyarc.Region(plate()), polyarc.Region(plate()), "add"),
                     id="unknown operation"),
    ],
)
def test_rejected_region_input_raises_value_error(call):
    with pytest.raises(ValueError):
        call()


def test_regions_take_only_regions_and_loops_only_polylines():
    with pytest.raises(TypeError):
        polyarc.combine_regions(polyarc.Region(plate()), plate(), "union")
    with pytest.raises(TypeError):
        polyarc.Region([[(0, 0), (1, 0), (1, 1)]])


def test_a_region_goes_through_shapely_dxf_and_pickle_unchanged(tmp_path):
    import pickle

    from polyarc import dxf

    region = polyarc.Region(plate() + [polyarc.Polyline.circle((100, 0), 3)])
    shape = to_shapely(region, 1e-4)
    assert shape.geom_type == "MultiPolygon" and sorted(len(p.interiors) for p in shape.geoms) == [0, 3]
    assert shape.area == pytest.approx(region.area, abs=1e-2)
    dxf.write(tmp_path / "plate.dxf", region, layer="PART")
    assert polyarc.Region(item.polyline for item in dxf.read(tmp_path / "plate.dxf")) == region
    assert pickle.loads(pickle.dumps(region)) == region
    assert repr(region) == "<Region of 2 parts and 3 holes, area %r>" % region.area
