"""The shapely and DXF bridges: flattening within its chord error, shapely
geometries in and out, an ezdxf round trip, and drawings the way CAD
programs write them (LINE and ARC chains, CIRCLEs, mirrored entities)."""

import math
import subprocess
import sys

import ezdxf
import numpy as np
import pytest
import shapely.geometry

import polyarc
from polyarc import dxf
from polyarc.shapely import from_shapely, to_shapely
from shapes import rounded_rectangle, slot, star


def test_importing_polyarc_loads_neither_shapely_nor_ezdxf():
    code = "import sys, polyarc; print('shapely' in sys.modules, 'ezdxf' in sys.modules)"
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout
    assert out.split() == ["False", "False"]


@pytest.mark.parametrize("tolerance", [0.5, 1e-2, 1e-4])
@pytest.mark.parametrize(
    "shape",
    [
        pytest.param(polyarc.Polyline.circle((3, -2), 5), id="circle"),
        pytest.param(star(5, 3, 8, bulge=-0.4), id="star of hollow arcs"),
        pytest.param(polyarc.Polyline([(0, 0, 0.8), (10, 0, -2.0), (12, 3, 0)]), id="open path of a major arc"),
    ],
)
def test_flattening_stays_within_its_chord_error(shape, tolerance):
    flat = to_shapely(shape, tolerance)
    coords = np.array(flat.exterior.coords if shape.closed else flat.coords)
    path = shapely.geometry.LineString(shape.flatten(tolerance / 100))  # the path itself, nearly
    # Every point lies on the path, and every chord within the tolerance of
    # it (the middle of a chord strays farthest); no finer than needed.
    assert max(path.distance(shapely.geometry.Point(p)) for p in coords) < tolerance / 100
    middles = [path.distance(shapely.geometry.Point(p)) for p in (coords[1:] + coords[:-1]) / 2]
    assert tolerance / 8 < max(middles) <= tolerance * 1.01
    if shape.closed:
        # Chords cut inside convex arcs and outside hollow ones, by less than tolerance x length.
        assert flat.area == pytest.approx(abs(shape.area), abs=tolerance * shape.length)


def test_lists_and_combine_results_become_polygons_with_their_holes():
    frame = rounded_rectangle(40, 20, 4)
    holes = [polyarc.Polyline.circle((10, 10), 3), slot(20, 32, 10, 2)]
    cut = polyarc.combine(frame, holes[0], "difference")  # a boundary and a hole
    shape = to_shapely(cut, 1e-4)
    assert shape.geom_type == "Polygon" and len(shape.interiors) == 1
    assert shape.area == pytest.approx(abs(frame.area) - abs(holes[0].area), abs=1e-2)
    # Each hole goes into the boundary that holds it.
    far = polyarc.Polyline.circle((100, 0), 5)
    two = to_shapely(polyarc.CombineResult([far, frame], [holes[0].reversed()]), 1e-4)
    assert two.geom_type == "MultiPolygon" and [len(p.interiors) for p in two.geoms] == [0, 1]
    expected = abs(frame.area) - sum(abs(h.area) for h in holes)
    # The same from a plain list: clockwise loops are holes of the loop around them.
    listed = to_shapely([frame] + [h.reversed() for h in holes] + [polyarc.Polyline.circle((60, 0), 1)], 1e-4)
    assert listed.geom_type == "MultiPolygon"
    assert sorted(len(p.interiors) for p in listed.geoms) == [0, 2]
    assert listed.area == pytest.approx(expected + math.pi, abs=1e-2)


def test_from_shapely_gives_counter_clockwise_shells_clockwise_holes_and_open_lines():
    square = shapely.geometry.box(0, 0, 10, 10).difference(shapely.geometry.box(2, 2, 4, 4))
    shell, hole = from_shapely(square)
    assert shell.closed and hole.closed and len(shell) == 4 and len(hole) == 4
    assert shell.area == pytest.approx(100) and hole.area == pytest.approx(-4)
    assert to_shapely([shell, hole], 1e-3).equals(square)
    line, = from_shapely(shapely.geometry.LineString([(0, 0, 7), (3, 4, 7)]))  # z is dropped
    assert not line.closed and line.vertices.tolist() == [[0, 0, 0], [3, 4, 0]]
    parts = from_shapely(shapely.geometry.MultiPolygon([shapely.geometry.box(0, 0, 1, 1), shapely.geometry.box(2, 0, 3, 1)]))
    assert [p.area for p in parts] == [1.0, 1.0]
    assert from_shapely(shapely.geometry.Polygon()) == []


def test_dxf_round_trip_keeps_vertices_bulges_closure_and_layers(tmp_path):
    items = [
        (star(5, 3, 8, bulge=0.25), "PARTS"),
        (polyarc.Polyline([(0, 0, 0.5), (10, 0, -1.0), (12, 3, 0.0)]), "PATHS"),
        (polyarc.Polyline.circle((-5, 5), 2), "PARTS"),
    ]
    path = tmp_path / "round_trip.dxf"
    dxf.write(path, items)
    back = dxf.read(path)
    assert [(item.layer, item.polyline.closed) for item in back] == [(layer, p.closed) for p, layer in items]
    for (p, _), item in zip(items, back):
        np.testing.assert_array_equal(item.polyline.vertices, p.vertices)
    assert [item.polyline for item in dxf.read(path, layers="parts")] == [items[0][0], items[2][0]]


def test_dxf_chains_lines_and_arcs_and_reads_circles_and_mirrored_polylines():
    doc = ezdxf.new()
    msp = doc.modelspace()
    w, h, r = 40.0, 20.0, 5.0
    # A rounded rectangle as loose LINEs and ARCs, in no order, some drawn backwards.
    msp.add_line((w, h - r), (w, r))
    msp.add_arc((r, r), r, 180, 270)
    msp.add_line((r, 0), (w - r, 0))
    msp.add_arc((w - r, h - r), r, 0, 90)
    msp.add_line((r, h), (w - r, h))
    msp.add_arc((w - r, r), r, 270, 0)
    msp.add_line((0, r), (0, h - r))
    msp.add_arc((r, h - r), r, 90, 180)
    msp.add_line((50, 0), (60, 0))  # an open chain of one line
    msp.add_circle((10, 10), 2, dxfattribs={"layer": "HOLES"})
    # Seen from below (extrusion -z): the slot lies at x from -30 to -20 in the world.
    msp.add_lwpolyline([(20, 0, 0), (30, 0, 1), (30, 4, 0), (20, 4, 1)], format="xyb", close=True,
                       dxfattribs={"extrusion": (0, 0, -1), "layer": "HOLES"})
    items = dxf.read(doc)
    by_layer = {}
    for item in items:
        by_layer.setdefault(item.layer, []).append(item.polyline)
    circle, mirrored = by_layer["HOLES"]
    assert circle.area == pytest.approx(4 * math.pi) and circle.bounds == pytest.approx((8, 8, 12, 12))
    assert abs(mirrored.area) == pytest.approx(abs(slot(20, 30, 2, 2).area))
    assert mirrored.bounds == pytest.approx((-32, 0, -18, 4))
    outline, line = by_layer["0"]
    assert outline.closed and len(outline) == 8
    assert abs(outline.area) == pytest.approx(abs(rounded_rectangle(w, h, r).area), rel=1e-12)
    assert outline.length == pytest.approx(rounded_rectangle(w, h, r).length, rel=1e-12)
    assert not line.closed and line.length == pytest.approx(10)


def test_dxf_write_adds_to_an_open_document_and_takes_combine_results():
    doc = ezdxf.new()
    ring = polyarc.combine(polyarc.Polyline.circle((0, 0), 3), polyarc.Polyline.circle((0, 0), 1), "xor")
    assert dxf.write(doc, ring, layer="CUT") is doc
    back = dxf.read(doc, layers=["CUT"])
    assert sorted(round(abs(item.polyline.area), 9) for item in back) == [round(math.pi, 9), round(9 * math.pi, 9)]
    assert "CUT" in doc.layers


def test_dxf_expands_block_inserts_arrays_and_mirrors_into_world_coordinates():
    doc = ezdxf.new()
    hole = doc.blocks.new("HOLE")
    hole.add_circle((0, 0), 2)  # layer 0: takes the insert's layer
    hole.add_lwpolyline([(3, -1, 0), (5, -1, 1), (5, 1, 0), (3, 1, 1)], format="xyb", close=True,
                        dxfattribs={"layer": "SLOTS"})
    msp = doc.modelspace()
    msp.add_blockref("HOLE", (10, 10), dxfattribs={"layer": "HOLES", "column_count": 2, "column_spacing": 20})
    msp.add_blockref("HOLE", (0, -30), dxfattribs={"layer": "HOLES", "xscale": -1})  # mirrored
    items = dxf.read(doc)
    circles = [i.polyline.bounds for i in items if i.layer == "HOLES"]
    assert circles == [pytest.approx(b) for b in [(8, 8, 12, 12), (28, 8, 32, 12), (-2, -32, 2, -28)]]
    slots = [i.polyline for i in items if i.layer == "SLOTS"]
    assert [s.bounds for s in slots] == [pytest.approx(b) for b in [(12, 9, 16, 11), (32, 9, 36, 11), (-6, -31, -2, -29)]]
    assert all(abs(s.area) == pytest.approx(abs(slot(3, 5, 0, 1).area)) for s in slots)
