"""End-to-end tests of the polyarc tool on drawings as CAD programs write them:
selecting layers and skipping open entities, chaining, blocks, hatches and
3-D polylines, code pages and units, the care taken with output files, the
command-line conventions and the progress bar. Drawings are made with ezdxf,
which also reads back what the tool writes and serves as the independent
reference for block transforms and hatch boundaries.

Usage: drawings_test.py --tool PATH [unittest arguments, e.g. a test class name]
"""

import io
import json
import math
import os
import pty
import select
import stat
import subprocess
import sys
import unittest

import ezdxf
from ezdxf import path as ezpath

import cli_test
from cli_test import ToolTestCase, area, data, distance_to_polyline, load, run, sample_points


REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def exact_points(entities):
    """Points exactly on every curve of the given ezdxf entities, in world
    coordinates, as ezdxf places them: blocks and polylines are exploded by
    ezdxf itself, arcs sampled by angle."""
    points = []

    def on_arc(centre, radius, start, end, count=8):
        sweep = (end - start) % 360 or 360
        for k in range(count + 1):
            a = math.radians(start + sweep * k / count)
            points.append((centre[0] + radius * math.cos(a), centre[1] + radius * math.sin(a)))

    def on_line(p, q, count=4):
        points.extend((p[0] + (q[0] - p[0]) * k / count, p[1] + (q[1] - p[1]) * k / count) for k in range(count + 1))

    for e in entities:
        kind = e.dxftype()
        if kind == "INSERT":  # each copy of an array on its own
            for copy in e.multi_insert():
                points += exact_points(copy.virtual_entities())
        elif kind in ("LWPOLYLINE", "POLYLINE"):
            points += exact_points(e.virtual_entities())
        elif kind == "LINE":
            on_line(e.dxf.start, e.dxf.end)
        elif kind in ("ARC", "CIRCLE"):
            angles = [0, 45, 90, 135, 180, 225, 270, 315]
            if kind == "ARC":
                sweep = (e.dxf.end_angle - e.dxf.start_angle) % 360 or 360
                angles = [e.dxf.start_angle + sweep * k / 8 for k in range(9)]
            points += [(v.x, v.y) for v in e.vertices(angles)]
        elif kind == "HATCH":
            for p in e.paths:
                if hasattr(p, "vertices"):
                    vs = list(p.vertices)
                    for a, b in zip(vs, vs[1:] + vs[:1]):
                        if abs(a[2]) > 1e-12:
                            centre, start, end, radius = ezdxf.math.bulge_to_arc(a[:2], b[:2], a[2])
                            on_arc(centre, radius, math.degrees(start), math.degrees(end))
                        else:
                            on_line(a, b)
                for edge in getattr(p, "edges", []):
                    if edge.type == ezdxf.entities.EdgeType.LINE:
                        on_line(edge.start, edge.end)
                    else:  # start and end angle counter-clockwise whatever the edge's direction
                        on_arc(edge.center, edge.radius, edge.start_angle, edge.end_angle)
    return points


def flattened_segments(entities):
    """ezdxf's own flattening of the entities into short line segments."""
    segments = []
    for e in entities:
        if e.dxftype() == "INSERT":
            for copy in e.multi_insert():
                segments += flattened_segments(copy.virtual_entities())
            continue
        paths = ezpath.from_hatch(e) if e.dxftype() == "HATCH" else [ezpath.make_path(e)]
        for p in paths:
            vs = [(v.x, v.y) for v in p.flattening(1e-4)]
            segments += list(zip(vs, vs[1:]))
    return segments


def polylines_of(result):
    return json.loads(result.stdout)["polylines"]


class DrawingTestCase(ToolTestCase):
    def save(self, doc, name="drawing.dxf", **kwargs):
        path = self.path(name)
        doc.saveas(path, **kwargs)
        return path

    def assert_same_curves(self, polylines, entities):
        """The polylines run along exactly the curves ezdxf draws: every point
        ezdxf puts on them lies on a polyline, and every point of a polyline
        lies near ezdxf's flattened curves (within the flattening's sag)."""
        reference = exact_points(entities)
        self.assertTrue(reference)
        for point in reference:
            self.assertLess(min(distance_to_polyline(point, p) for p in polylines), 1e-9, f"ezdxf point {point}")
        # ezdxf flattens its Bezier curves, which stray from true arcs by a few 1e-4.
        segments = flattened_segments(entities)
        for p in polylines:
            for point in sample_points(p, 3):
                nearest = min(cli_test.distance_to_segment(point, a, b, 0.0) for a, b in segments)
                self.assertLess(nearest, 1e-3, f"polyline point {point} is off every ezdxf curve")


def drawing_with_open_entities():
    """A closed square on layer part, a centre line, and a loop left open by
    a gap of 0.00041 (as polygon-riser.dxf is)."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True, dxfattribs={"layer": "part"})
    centre = msp.add_line((-5, 5), (15, 5), dxfattribs={"layer": "CENTER"})
    riser = msp.add_lwpolyline([(20, 0), (30, 0), (30, 10), (20, 10), (20, 0.00041)], dxfattribs={"layer": "part"})
    return doc, centre.dxf.handle, riser.dxf.handle


class Selection(DrawingTestCase):
    def test_inward_skips_open_entities_naming_each_and_the_gap_that_closes_it(self):
        doc, centre, riser = drawing_with_open_entities()
        path = self.save(doc)
        result = self.ok("offset", "-d", "1", "--inward", path)
        self.assertIn("skipped 2 open polylines (--inward needs closed ones)", result.stderr)
        centre_line = [l for l in result.stderr.splitlines() if f"LINE {centre}" in l][0]
        self.assertIn("layer CENTER", centre_line)
        self.assertIn("construction line", centre_line)
        riser_line = [l for l in result.stderr.splitlines() if f"LWPOLYLINE {riser}" in l][0]
        self.assertIn("ends at (20, 0) and (20, 0.00041); the nearest end is 0.00041 away (its own other end)",
                      riser_line)
        self.assertIn("--gap 0.00044 would close it", riser_line)
        self.assertEqual([abs(area(p)) for p in polylines_of(result)], [64.0])
        # The suggested gap does close it, and the centre line is all that is left out.
        result = self.ok("offset", "-d", "1", "--inward", "--gap", "0.00044", path)
        self.assertIn("skipped 1 open polyline ", result.stderr)
        self.assertEqual(sorted(round(abs(area(p)), 2) for p in polylines_of(result)), [64.0, 64.0])

    def test_layer_and_exclude_layer_choose_what_is_read_ignoring_case(self):
        doc, _, _ = drawing_with_open_entities()
        path = self.save(doc)
        cases = [
            (["--layer", "PART"], ["part", "part"]),
            (["--exclude-layer", "part"], ["CENTER"]),
            (["--layer", "part", "--layer", "center", "--exclude-layer", "Part"], ["CENTER"]),
        ]
        for args, layers in cases:
            with self.subTest(args=args):
                got = [p["layer"] for p in polylines_of(self.ok("convert", path, *args))]
                self.assertEqual(got, layers)

    def test_a_layer_that_holds_nothing_is_an_error_that_lists_the_layers(self):
        doc, _, _ = drawing_with_open_entities()
        result = run("convert", self.save(doc), "--layer", "cut")
        self.assertEqual(result.returncode, 1)
        self.assertIn("the drawing's layers are: part, CENTER", result.stderr)

    def test_duplicates_are_dropped_with_a_note(self):
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        first = msp.add_lwpolyline([(0, 0), (4, 0, 0.5), (4, 4), (0, 4)], format="xyb", close=True)
        # The same loop from another vertex and the other way round; a line twice, once reversed.
        again = msp.add_lwpolyline([(4, 4, -0.5), (4, 0, 0), (0, 0, 0), (0, 4, 0)], format="xyb", close=True)
        line = msp.add_line((10, 0), (20, 0))
        copy = msp.add_line((20, 0), (10, 0))
        # A hatch of the loop, on its own layer, as CAD programs draw one.
        hatch = msp.add_hatch(dxfattribs={"layer": "HATCH"})
        hatch.paths.add_polyline_path([(0, 0, 0), (4, 0, 0.5), (4, 4, 0), (0, 4, 0)], is_closed=True)
        result = self.ok("convert", self.save(doc))
        self.assertIn("dropped 3 duplicate entities", result.stderr)
        self.assertIn(f"HATCH {hatch.dxf.handle} repeats LWPOLYLINE {first.dxf.handle}", result.stderr)
        self.assertIn(f"LWPOLYLINE {again.dxf.handle} repeats LWPOLYLINE {first.dxf.handle}", result.stderr)
        self.assertIn(f"LINE {copy.dxf.handle} repeats LINE {line.dxf.handle}", result.stderr)
        polylines = polylines_of(result)
        # The line stays an open line instead of a loop of no area.
        self.assertEqual([(p["closed"], len(p["vertices"])) for p in polylines], [(True, 4), (False, 2)])


class Chaining(DrawingTestCase):
    def test_open_polylines_chain_with_lines_and_arcs_in_any_direction(self):
        # A 10 x 6 slot with half-circle ends: an open LWPOLYLINE for the bottom
        # edge and right end, an R12-style POLYLINE drawn backwards for the top,
        # the left end as an ARC, and a LINE closing a 0.8 step in the bottom
        # edge that a gap below 1 must not swallow.
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        msp.add_lwpolyline([(0.8, 0, 0), (10, 0, 1), (10, 6, 0)], format="xyb")
        msp.add_polyline2d([(10, 6), (0, 6)])  # drawn right to left
        msp.add_arc((0, 3), 3, 90, 270)
        msp.add_line((0, 0), (0.8, 0))
        path = self.save(doc)
        for gap in ("1e-4", "0.5"):
            with self.subTest(gap=gap):
                polylines = polylines_of(self.ok("convert", path, "--gap", gap))
                self.assertEqual(len(polylines), 1)
                self.assertTrue(polylines[0]["closed"])
                self.assertEqual(len(polylines[0]["vertices"]), 5)
                self.assertAlmostEqual(abs(area(polylines[0])), 60 + 9 * math.pi, places=9)
                self.assert_same_curves(polylines, list(msp))

    def test_library_tolerance_does_not_touch_what_is_read(self):
        # A 0.8-long edge survives --tolerance 1: the tolerance goes to the library only.
        doc = ezdxf.new("R2000")
        doc.modelspace().add_lwpolyline([(0, 0), (0.8, 0), (10, 0), (10, 10), (0, 10)], close=True)
        result = self.ok("offset", self.save(doc), "-d", "2", "--inward", "--tolerance", "1", "--keep-input")
        self.assertEqual(polylines_of(result)[0]["vertices"][:2], [[0, 0, 0], [0.8, 0, 0]])

    def test_gap_decides_which_ends_meet(self):
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        for a, b in [((0, 0), (5, 0)), ((5, 0.0005), (5, 5)), ((5, 5), (0, 5)), ((0, 5), (0, 0))]:
            msp.add_line(a, b)
        path = self.save(doc)
        self.assertFalse(any(p["closed"] for p in polylines_of(self.ok("convert", path))))
        closed = polylines_of(self.ok("convert", path, "--gap", "0.001"))
        self.assertEqual([p["closed"] for p in closed], [True])
        # The library's tolerance is no longer the gap.
        result = run("offset", "-d", "1", "--inward", "--tolerance", "0.001", path)
        self.assertEqual(result.returncode, 1)
        self.assertIn("0.0005 away (its own other end): --gap 0.00053 would close it", result.stderr)

    def test_negative_gap_is_a_usage_error(self):
        result = run("convert", data("square.json"), "--gap", "-1")
        self.assertEqual(result.returncode, 2)
        self.assertIn("--gap", result.stderr)


class Entities(DrawingTestCase):
    def block_drawing(self):
        doc = ezdxf.new("R2000")
        part = doc.blocks.new("PART", base_point=(1, 1))
        part.add_lwpolyline([(0, 0, 0), (4, 0, 0.4), (4, 3, 0), (0, 3, 0)], format="xyb", close=True)
        part.add_arc((2, 1.5), 0.5, 30, 200)
        part.add_line((-1, -1), (-1, 4))
        part.add_circle((2, 1.5), 0.25, dxfattribs={"layer": "holes"})
        nest = doc.blocks.new("NEST")
        nest.add_blockref("PART", (10, 0), dxfattribs={"rotation": 15})
        msp = doc.modelspace()
        msp.add_blockref("PART", (0, 0), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2})
        msp.add_blockref("PART", (30, 0), dxfattribs={"xscale": -1.5, "yscale": 1.5, "rotation": -20})  # mirrored
        # The array's spacing turns with the rotation but is not scaled.
        msp.add_blockref("PART", (0, 30), dxfattribs={"column_count": 2, "row_count": 3, "column_spacing": 9,
                                                     "row_spacing": 7.5, "rotation": 10, "xscale": 1.5,
                                                     "yscale": 1.5})
        msp.add_blockref("NEST", (0, -30), dxfattribs={"extrusion": (0, 0, -1), "layer": "nested"})
        return doc

    def test_inserts_match_ezdxf_exploding_them(self):
        doc = self.block_drawing()
        polylines = polylines_of(self.ok("convert", self.save(doc)))
        # 1 + 1 + 6 + 1 copies of the block's four loops and pieces; the array's
        # lines, one row spacing long once scaled, meet end to end and chain into
        # one per column.
        self.assertEqual(len(polylines), 9 * 4 - 2 * 2)
        self.assert_same_curves(polylines, list(doc.modelspace()))
        loops = [abs(area(p)) for p in polylines if p["closed"] and len(p["vertices"]) == 4]
        plate = abs(area({"closed": True, "vertices": [[0, 0, 0], [4, 0, 0.4], [4, 3, 0], [0, 3, 0]]}))
        self.assertEqual(sorted(round(a / plate, 9) for a in loops), sorted([4.0, 2.25] + [2.25] * 6 + [1.0]))

    def test_mirrored_insert_turns_arcs_the_other_way(self):
        doc = self.block_drawing()
        polylines = polylines_of(self.ok("convert", self.save(doc)))
        # The plate runs counter-clockwise in the block; mirrored once it runs
        # clockwise, mirrored twice (the nested insert seen from below, and
        # nothing else) also clockwise. Its arc still bulges outwards.
        plates = [p for p in polylines if p["closed"] and len(p["vertices"]) == 4]
        signs = sorted(math.copysign(1, area(p)) for p in plates)
        self.assertEqual(signs, [-1, -1] + [1] * 7)

    def test_non_uniform_scale_fits_the_ellipses_and_keeps_lines_exact(self):
        doc = ezdxf.new("R2000")
        block = doc.blocks.new("B")
        block.add_line((0, 0), (1, 1))
        block.add_circle((0, 0), 1)
        block.add_arc((0, 0), 2, 0, 90)
        doc.modelspace().add_blockref("B", (5, 5), dxfattribs={"xscale": 2, "yscale": 1, "rotation": 30})
        result = self.ok("convert", self.save(doc), "--fit-tolerance", "0.001")
        self.assertNotIn("skipped", result.stderr)
        polylines = polylines_of(result)
        c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
        place = lambda x, y: (5 + c * 2 * x - s * y, 5 + s * 2 * x + c * y)
        self.assertEqual(len(polylines), 3)
        for vertex, k in zip(polylines[0]["vertices"], range(2)):  # the line, exactly
            self.assertEqual(vertex[2], 0)
            for got, want in zip(vertex[:2], place(k, k)):
                self.assertAlmostEqual(got, want, places=12)
        ellipse = [place(math.cos(t / 100 * math.tau), math.sin(t / 100 * math.tau)) for t in range(100)]
        arc = [place(2 * math.cos(t / 100 * math.pi / 2), 2 * math.sin(t / 100 * math.pi / 2)) for t in range(101)]
        for points, polyline in ((ellipse, polylines[1]), (arc, polylines[2])):
            for point in points:
                self.assertLess(distance_to_polyline(point, polyline), 0.001 + 1e-9)

    def test_block_entities_on_layer_0_take_the_insert_layer(self):
        doc = self.block_drawing()
        polylines = polylines_of(self.ok("convert", self.save(doc), "--layer", "nested"))
        self.assertEqual(len(polylines), 3)  # the circle stays on layer holes

    def test_hatch_boundaries_are_loops(self):
        doc = ezdxf.new("R2000")
        hatch = doc.modelspace().add_hatch(color=2, dxfattribs={"layer": "fill"})
        hatch.paths.add_polyline_path([(0, 0, 0), (6, 0, 0.3), (6, 4, 0), (0, 4, 0)], is_closed=True)
        edges = hatch.paths.add_edge_path()
        edges.add_line((10, 0), (14, 0))
        edges.add_arc((14, 2), 2, 270, 90, ccw=True)
        edges.add_line((14, 4), (10, 4))
        edges.add_arc((10, 2), 2, 90, 270, ccw=True)
        clockwise = hatch.paths.add_edge_path()
        clockwise.add_arc((30, 0), 3, 180, 0, ccw=False)
        clockwise.add_line((33, 0), (27, 0))
        path = self.save(doc)
        polylines = polylines_of(self.ok("convert", path))
        self.assertEqual([p["layer"] for p in polylines], ["fill"] * 3)
        self.assertTrue(all(p["closed"] for p in polylines))
        self.assert_same_curves(polylines, [hatch])
        self.assertAlmostEqual(abs(area(polylines[1])), 16 + 4 * math.pi, places=9)
        self.assertAlmostEqual(abs(area(polylines[2])), 9 * math.pi / 2, places=9)

    def test_flat_3d_polylines_are_read_and_tilted_entities_skipped(self):
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        msp.add_polyline3d([(0, 0, 5), (4, 0, 5), (4, 4, 5)], close=True)
        msp.add_polyline3d([(0, 0, 0), (4, 0, 1), (4, 4, 5)])
        msp.add_line((0, 0, 0), (1, 1, 1))
        msp.add_circle((0, 0), 1, dxfattribs={"extrusion": (0, 1, 1)})
        result = self.ok("convert", self.save(doc))
        self.assertEqual(polylines_of(result), [{"closed": True, "layer": "0", "vertices": [[0, 0, 0], [4, 0, 0], [4, 4, 0]]}])
        self.assertIn("1 CIRCLE (tilted out of the XY plane), 1 LINE (tilted out of the XY plane), "
                      "1 POLYLINE (3-D, not flat)", result.stderr)


class Encoding(DrawingTestCase):
    def assert_reads_back_like(self, written, source):
        """ezdxf reads the written file cleanly, with the source's entities
        (as LWPOLYLINEs), layers, units and code page."""
        out = ezdxf.readfile(written)
        auditor = out.audit()
        self.assertEqual(len(auditor.errors), 0, [str(e) for e in auditor.errors])
        src = ezdxf.readfile(source)
        self.assertEqual(out.header["$INSUNITS"], src.header["$INSUNITS"])
        self.assertEqual(out.encoding, src.encoding)
        self.assertEqual(out.dxfversion >= "AC1021", src.dxfversion >= "AC1021")
        self.assertEqual(sorted(e.dxf.layer for e in out.modelspace()), sorted(e.dxf.layer for e in src.modelspace()))
        self.assertTrue({e.dxf.layer for e in src.modelspace()} <= {l.dxf.name for l in out.layers})
        for a, b in zip(out.modelspace(), src.modelspace()):
            self.assertEqual(a.dxf.layer, b.dxf.layer)
            self.assertEqual([tuple(p) for p in a.get_points("xyb")], [tuple(p) for p in b.get_points("xyb")])

    def test_code_page_layer_names_and_units_survive_a_round_trip(self):
        cases = [
            # (name, DXF version, encoding, layer, $INSUNITS)
            ("ANSI_1252 R2000 in mm", "R2000", "cp1252", "Außenkontur", 4),
            ("ANSI_1251 R2000 in inches", "R2000", "cp1251", "Контур", 1),
            ("UTF-8 R2010 in metres", "R2010", None, "外形", 6),
        ]
        for name, version, encoding, layer, units in cases:
            with self.subTest(name=name):
                doc = ezdxf.new(version)
                doc.header["$INSUNITS"] = units
                if encoding:
                    doc.encoding = encoding  # ezdxf writes $DWGCODEPAGE from it
                doc.layers.add(layer, color=3)
                doc.modelspace().add_lwpolyline([(0, 0, 0), (5, 0, 0.25), (5, 5, 0)], format="xyb",
                                                dxfattribs={"layer": layer})
                source = self.save(doc, "in.dxf")
                converted = json.loads(self.ok("convert", source).stdout)
                self.assertEqual(converted["units"], units)
                self.assertEqual(converted["polylines"][0]["layer"], layer)
                self.ok("convert", source, "-o", self.path("out.dxf"))
                self.assert_reads_back_like(self.path("out.dxf"), source)
                self.assertEqual(ezdxf.readfile(self.path("out.dxf")).layers.get(layer).dxf.color, 3)

    def test_offsets_keep_the_source_layer_and_keep_input_copies_the_source(self):
        doc = ezdxf.new("R2000")
        doc.header["$INSUNITS"] = 4
        doc.modelspace().add_lwpolyline([(0, 0), (8, 0), (8, 8), (0, 8)], close=True, dxfattribs={"layer": "Kontur"})
        source = self.save(doc)
        out = self.path("out.dxf")
        self.ok("offset", source, "-d", "1", "--outward", "--keep-input", "-o", out)
        written = ezdxf.readfile(out)
        self.assertEqual(written.header["$INSUNITS"], 4)
        loops = list(written.modelspace())
        self.assertEqual([e.dxf.layer for e in loops], ["Kontur", "Kontur"])
        self.assertEqual([tuple(p)[:2] for p in loops[0].get_points("xy")], [(0, 0), (8, 0), (8, 8), (0, 8)])
        self.assertAlmostEqual(abs(area({"closed": True, "vertices": [list(p) for p in loops[1].get_points("xyb")]})),
                               64 + 32 + math.pi, places=6)
        self.ok("offset", source, "-d", "1", "--outward", "--layer-out", "cut_{layer}", "-o", out)
        self.assertEqual([e.dxf.layer for e in ezdxf.readfile(out).modelspace()], ["cut_Kontur"])


class Safety(DrawingTestCase):
    def setUp(self):
        super().setUp()
        doc = ezdxf.new("R2000")
        doc.modelspace().add_lwpolyline([(0, 0), (8, 0), (8, 8), (0, 8)], close=True)
        doc.modelspace().add_text("keep me")
        self.input = self.save(doc, "part.dxf")
        with open(self.input, "rb") as f:
            self.original = f.read()

    def unchanged(self):
        with open(self.input, "rb") as f:
            return f.read() == self.original

    def test_an_output_that_is_the_input_is_refused_by_any_path(self):
        os.symlink(self.input, self.path("link.dxf"))
        os.link(self.input, self.path("hard.dxf"))
        os.mkdir(self.path("sub"))
        for output in (self.input, self.path("sub/../part.dxf"), self.path("link.dxf"), self.path("hard.dxf")):
            with self.subTest(output=output):
                result = run("offset", self.input, "-d", "1", "-o", output)
                self.assertEqual(result.returncode, 1)
                self.assertIn("is the input", result.stderr)
                self.assertTrue(self.unchanged())
        result = run("combine", "--op", "union", self.input, data("bar.json"), "-o", self.path("link.dxf"))
        self.assertIn("is the input", result.stderr)

    def test_a_read_only_target_is_an_error_and_stays(self):
        target = self.path("out.dxf")
        with open(target, "w") as f:
            f.write("mine")
        os.chmod(target, 0o444)
        result = run("offset", self.input, "-d", "1", "-o", target)
        self.assertEqual(result.returncode, 1)
        self.assertIn("read-only", result.stderr)
        with open(target) as f:
            self.assertEqual(f.read(), "mine")

    def test_a_link_is_written_through_and_a_replaced_file_keeps_its_mode(self):
        os.mkdir(self.path("real"))
        target = self.path("real/out.dxf")
        with open(target, "w") as f:
            f.write("old")
        os.chmod(target, 0o640)
        os.symlink("real/out.dxf", self.path("out.dxf"))
        self.ok("offset", self.input, "-d", "1", "-o", self.path("out.dxf"))
        self.assertTrue(os.path.islink(self.path("out.dxf")))
        self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        self.assertEqual(len(list(ezdxf.readfile(target).modelspace())), 1)
        # A dangling link creates the file it names.
        os.symlink("real/new.dxf", self.path("new.dxf"))
        self.ok("offset", self.input, "-d", "1", "-o", self.path("new.dxf"))
        self.assertTrue(os.path.isfile(self.path("real/new.dxf")))
        self.assertEqual(sorted(os.listdir(self.path("real"))), ["new.dxf", "out.dxf"])

    def test_a_missing_folder_is_named(self):
        result = run("offset", self.input, "-d", "1", "-o", self.path("missing/out.dxf"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("the folder", result.stderr)
        self.assertIn("does not exist", result.stderr)


class Conventions(DrawingTestCase):
    def test_usage_errors_exit_2_with_the_prefix_and_other_failures_1(self):
        cases = [
            # (name, arguments, exit status, words of the message)
            ("unknown option", ["offset", "-d", "1", "--wobble", data("square.json")], 2, ["--wobble"]),
            ("missing distance", ["offset", data("square.json")], 2, ["distance"]),
            ("no command", [], 2, ["ubcommand"]),
            ("unknown operation", ["combine", "--op", "merge", data("bar.json"), data("arch.json")], 2, ["merge"]),
            ("unknown format", ["convert", data("bar.json"), "--format", "pdf"], 2, ["pdf"]),
            ("step of the wrong sign", ["offset", "-d", "1", "--repeat", "2", "--step", "-1", data("square.json")], 2,
             ["--step"]),
            ("unknown output extension", ["convert", data("bar.json"), "-o", "x.txt"], 2, ["--format"]),
            ("missing file", ["offset", "-d", "1", "no-such.json"], 1, ["no-such.json"]),
            ("malformed file", ["offset", "-d", "1", data("bad_code.dxf")], 1, ["line 9"]),
        ]
        for name, args, status, words in cases:
            with self.subTest(name=name):
                result = run(*args)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertTrue(result.stderr.startswith("polyarc: error: "), result.stderr)
                for word in words:
                    self.assertIn(word, result.stderr)

    def test_dxf_goes_to_standard_output_and_comes_from_standard_input(self):
        result = self.ok("convert", data("rounded_slot.json"), "--format", "dxf")
        doc = ezdxf.read(io.StringIO(result.stdout))
        self.assertEqual(len(doc.audit().errors), 0)
        want = load(data("rounded_slot.json"))["polylines"][0]["vertices"]
        got = [list(p) for p in next(iter(doc.modelspace())).get_points("xyb")]
        self.assertEqual([[v[0], v[1], v[2] if len(v) > 2 else 0] for v in want], got)
        # Back through standard input: recognised as DXF by its first group.
        back = polylines_of(self.ok("convert", "-", stdin=result.stdout))
        self.assertEqual([v[:2] for v in back[0]["vertices"]], [v[:2] for v in want])
        self.ok("convert", "-", "--input-format", "DXF", stdin=result.stdout)
        failed = run("convert", "-", "--input-format", "json", stdin=result.stdout)
        self.assertEqual(failed.returncode, 1)

    def test_operation_names_ignore_case(self):
        a = json.loads(self.ok("combine", "--op", "Union", data("bar.json"), data("arch.json")).stdout)
        b = json.loads(self.ok("combine", "--op", "union", data("bar.json"), data("arch.json")).stdout)
        self.assertEqual(a, b)

    def test_sample_drawings_read_as_the_readme_says(self):
        examples = os.path.join(REPO, "examples", "drawings")
        plate = self.ok("convert", os.path.join(examples, "plate.dxf"))
        self.assertIn("skipped 1 TEXT entities", plate.stderr)
        shapes = sorted((p["layer"], p["closed"], len(p["vertices"])) for p in polylines_of(plate))
        self.assertEqual(shapes, [("CENTER", False, 2)] + [("holes", True, 2)] * 4 + [("outline", True, 4),
                                                                                     ("outline", True, 8)])
        outline = [p for p in polylines_of(plate) if len(p["vertices"]) == 8][0]
        self.assertAlmostEqual(abs(area(outline)), 120 * 80 - (4 - math.pi) * 64, places=9)
        # plate.json is the same outline and slot.
        json_outline, json_slot = load(os.path.join(examples, "plate.json"))["polylines"]
        self.assertAlmostEqual(area(json_outline), abs(area(outline)), places=9)
        self.assertIn(json_slot, polylines_of(plate))
        bracket = polylines_of(self.ok("convert", os.path.join(examples, "bracket.dxf")))
        self.assertEqual(sorted(p["layer"] for p in bracket), ["holes"] * 6 + ["outline", "pocket"])

    def test_make_without_a_target_lists_the_targets(self):
        result = subprocess.run(["make", "-s"], cwd=REPO, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        for target in ("make demo", "make test", "make check-samples"):
            self.assertIn(target, result.stdout)

    def test_help_states_the_gap_default_and_every_option(self):
        text = self.ok("offset", "--help").stdout
        for option in ("--gap", "0.0001", "--layer", "--exclude-layer", "--layer-out", "--keep-input", "--format",
                       "--input-format", "--quiet"):
            self.assertIn(option, text)


class Progress(ToolTestCase):
    def run_on_terminal(self, *args):
        """Runs the tool with standard error on a pseudo-terminal; returns what it drew there."""
        leader, follower = pty.openpty()
        process = subprocess.Popen([cli_test.TOOL, *args], stdout=subprocess.DEVNULL, stderr=follower)
        os.close(follower)
        drawn = b""
        while True:
            ready, _, _ = select.select([leader], [], [], 30)
            if not ready:
                break
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # the terminal closes when the tool ends
                break
            if not chunk:
                break
            drawn += chunk
        process.wait(timeout=60)
        os.close(leader)
        self.assertEqual(process.returncode, 0)
        return drawn.decode()

    def test_bar_on_a_terminal_only_and_not_when_quiet(self):
        args = ("offset", "-d", "0.1", "--inward", "--repeat", "20", "--step", "0.2", data("rounded_slot.json"))
        drawn = self.run_on_terminal(*args)
        self.assertIn("\r", drawn)
        self.assertRegex(drawn, r"\[[#-]+\] \d+/20 rings")
        self.assertTrue(drawn.endswith("\r\033[K"), repr(drawn[-40:]))  # erased at the end
        self.assertEqual(self.run_on_terminal(*args, "--quiet"), "")
        self.assertEqual(self.ok(*args).stderr, "")  # a pipe gets no bar


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) < 2 or args[0] != "--tool":
        sys.exit(__doc__)
    cli_test.TOOL = os.path.abspath(args[1])
    unittest.main(argv=[sys.argv[0], "-v", *args[2:]])
