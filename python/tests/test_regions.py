"""Regions: loops read by nesting, by orientation and welded, combined in
every mode against GEOS, offset whole (Steiner's formula with shrinking
holes, the miter limit against GEOS), pocketed ring by ring, and through
the bridges."""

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


def test_growing_a_plate_grows_its_outline_and_shrinks_its_holes_exactly():
    outline, hole = rounded_rectangle(60, 40, 5), polyarc.Polyline.circle((20, 20), 6)
    d = 1.5
    grown = polyarc.offset_region(polyarc.Region([outline, hole]), d)
    assert len(grown.parts) == 1 and len(grown.holes) == 1
    expected = abs(outline.area) + outline.length * d + math.pi * d * d - math.pi * (6 - d) ** 2
    assert grown.area == pytest.approx(expected, rel=1e-12)
    shrunk = polyarc.offset_region(polyarc.Region([outline, hole]), -1.0, corners="sharp")
    assert shrunk.area == pytest.approx((60 - 2) * (40 - 2) - (4 - math.pi) * 16 - math.pi * 49, rel=1e-9)


def test_pocket_rings_step_inwards_with_their_nesting():
    rings = polyarc.pocket(polyarc.Region([rounded_rectangle(40, 20, 4)]), 1.0, 2.0)
    distances = sorted({r.distance for r in rings})
    assert distances == pytest.approx([1.0 + 2.0 * k for k in range(len(distances))])
    assert rings[0].parent is None and all(r.parent is not None for r in rings if r.distance > 1.0)
    assert not any(r.hole for r in rings)
    assert all(rings[r.parent].distance == r.distance - 2.0 for r in rings if r.parent is not None)


@pytest.mark.parametrize(
    "call",
    [
        pytest.param(lambda: polyarc.Region([polyarc.Polyline([(0, 0), (1, 0), (1, 1)])]), id="open loop"),
        pytest.param(lambda: polyarc.Region(plate(), tolerance=0.0), id="zero tolerance"),
        pytest.param(lambda: polyarc.offset_region(polyarc.Region(plate()), math.nan), id="NaN distance"),
        pytest.param(lambda: polyarc.pocket(polyarc.Region(plate()), 1.0, 0.0), id="zero step"),
        pytest.param(lambda: polyarc.pocket(polyarc.Region(plate()), 0.5, 1e-9), id="a step too small for the region"),
        pytest.param(lambda: polyarc.offset_region(polyarc.Region(plate()), 1.0, corners="sharp", miter_limit=0.5),
                     id="miter limit below 1"),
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


@pytest.mark.parametrize("distance", [1.0, -0.8])
def test_sharp_region_offsets_with_a_miter_limit_match_geos_mitre_buffers(distance):
    frame = polyarc.Polyline([(0, 0), (20, 0), (20, 12), (10, 18), (0, 12)], closed=True)
    window = polyarc.Polyline([(4, 3), (9, 3), (9, 8), (4, 8)], closed=True)
    region = polyarc.Region([frame, window])
    got = polyarc.offset_region(region, distance, corners="sharp", miter_limit=1.3)
    reference = to_shapely(region, FINE).buffer(distance, join_style=2, mitre_limit=1.3)
    assert got.area == pytest.approx(reference.area, rel=1e-9)
    assert to_shapely(got, FINE).symmetric_difference(reference).area < 1e-6
