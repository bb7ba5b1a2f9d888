"""End-to-end tests of curves and SVG in the polyarc tool: DXF ELLIPSE and
SPLINE entities fitted with arcs (checked against ezdxf's own evaluation of
the curves), SVG input (checked against rsvg-convert's rendering of the same
file), true-scale SVG output for cutting, --fit-arcs, and the preview's loop
numbers.

Usage: curves_test.py --tool PATH [unittest arguments, e.g. a test class name]
"""

import math
import os
import struct
import subprocess
import sys
import unittest
import zlib

import ezdxf

import cli_test
from cli_test import ToolTestCase, area, data, distance_to_polyline, load, read, sample_points, segments

import json

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def polylines_of(result):
    return json.loads(result.stdout)["polylines"]


def png_pixels(path):
    """Width, height and rows of grey levels (0 black .. 255 white, alpha
    composed over white) of an 8-bit RGB or RGBA PNG as rsvg-convert writes
    it: the red channel stands for the grey."""
    with open(path, "rb") as f:
        blob = f.read()
    assert blob[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(blob):
        size, kind = struct.unpack(">I4s", blob[at:at + 8])
        body = blob[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    step = 4 if colour == 6 else 3
    raw, stride, rows, previous = zlib.decompress(idat), width * step, [], bytearray(width * step)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        if step == 4:
            rows.append([255 - line[4 * x + 3] * (255 - line[4 * x]) // 255 for x in range(width)])
        else:
            rows.append([line[3 * x] for x in range(width)])
        previous = line
    return width, height, rows


def render(svg, *options):
    png = svg + ".png"
    result = subprocess.run(["rsvg-convert", *options, "-o", png, svg], capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(result.stderr)
    return png_pixels(png)


class CurvesTestCase(ToolTestCase):
    def save(self, doc, name="drawing.dxf"):
        path = self.path(name)
        doc.saveas(path)
        return path

    def write(self, name, text):
        path = self.path(name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def assert_fit(self, polyline, reference, tolerance):
        """Both ways, by dense sampling: every reference point (dense points of
        the true curve) lies within the tolerance of the polyline, and every
        point of the polyline within it of the reference's chords."""
        for point in reference:
            self.assertLessEqual(distance_to_polyline(point, polyline), tolerance * (1 + 1e-6), f"curve point {point}")
        chords = list(zip(reference, reference[1:]))
        for point in sample_points(polyline, 6):
            nearest = min(cli_test.distance_to_segment(point, a, b, 0.0) for a, b in chords)
            self.assertLessEqual(nearest, tolerance * 1.001, f"fit point {point}")


class DxfCurves(CurvesTestCase):
    def test_splines_of_every_kind_follow_ezdxf_within_the_fit_tolerance(self):
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        msp.add_open_spline([(0, 0), (10, 30), (30, 30), (40, 0)], degree=2, dxfattribs={"layer": "degree2"})
        msp.add_open_spline([(0, 0), (10, 30), (30, -30), (40, 0), (50, 20)], degree=3, dxfattribs={"layer": "degree3"})
        msp.add_open_spline([(0, 0), (5, 40), (15, -30), (25, 35), (35, -25), (45, 30), (55, 0)], degree=5,
                            dxfattribs={"layer": "degree5"})
        msp.add_rational_spline([(0, 0), (10, 20), (30, 25), (40, -5), (60, 10)], [1, 5, 0.4, 2, 1], degree=3,
                                dxfattribs={"layer": "rational"})
        cusp = msp.add_open_spline([(0, 0), (40, 40), (0, 40), (40, 0)], degree=3, dxfattribs={"layer": "cusp"})
        path = self.save(doc)
        for tolerance in ("0.05", "0.002"):
            result = self.ok("convert", path, "--fit-tolerance", tolerance)
            self.assertEqual(result.stderr, "")  # nothing skipped
            polylines = {p["layer"]: p for p in polylines_of(result)}
            for e in msp.query("SPLINE"):
                curve = e.construction_tool()
                reference = [(p.x, p.y) for p in curve.points([curve.max_t * k / 3000 for k in range(3001)])]
                with self.subTest(layer=e.dxf.layer, tolerance=tolerance):
                    self.assert_fit(polylines[e.dxf.layer], reference, float(tolerance))
        self.assertTrue(cusp)

    def test_fit_point_splines_pass_through_their_points(self):
        doc = ezdxf.new("R2000")
        fit = [(0, 0), (10, 8), (25, -4), (40, 6)]
        doc.modelspace().add_spline(fit_points=fit)
        polyline = polylines_of(self.ok("convert", self.save(doc), "--fit-tolerance", "0.001"))[0]
        for point in fit:
            self.assertLess(distance_to_polyline(point, polyline), 0.001 + 1e-9)

    def test_ellipses_full_partial_and_seen_from_below(self):
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        msp.add_ellipse((10, 5), major_axis=(30, 10), ratio=0.3, dxfattribs={"layer": "full"})
        msp.add_ellipse((0, 0), major_axis=(0, 20), ratio=0.6, start_param=1, end_param=5, dxfattribs={"layer": "part"})
        msp.add_ellipse((0, 0), major_axis=(20, 0), ratio=0.5, start_param=0.2, end_param=2,
                        dxfattribs={"layer": "below", "extrusion": (0, 0, -1)})
        result = self.ok("convert", self.save(doc), "--fit-tolerance", "0.001")
        self.assertEqual(result.stderr, "")
        polylines = {p["layer"]: p for p in polylines_of(result)}
        self.assertTrue(polylines["full"]["closed"])
        self.assertFalse(polylines["part"]["closed"])
        for e in msp.query("ELLIPSE"):
            tool = e.construction_tool()
            sweep = (tool.end_param - tool.start_param) % math.tau or math.tau
            params = [tool.start_param + sweep * k / 2000 for k in range(2001)]
            reference = [(v.x, v.y) for v in tool.vertices(params)]
            with self.subTest(layer=e.dxf.layer):
                self.assert_fit(polylines[e.dxf.layer], reference, 0.001)
        # The loop's area is the ellipse's, less what the fit cuts off or adds.
        self.assertAlmostEqual(abs(area(polylines["full"])), math.pi * math.hypot(30, 10) ** 2 * 0.3, delta=0.2)

    def test_ellipses_and_splines_in_a_stretched_block_follow_ezdxf_exploding_it(self):
        doc = ezdxf.new("R2000")
        block = doc.blocks.new("CURVES", base_point=(1, 2))
        block.add_ellipse((5, 5), major_axis=(4, 1), ratio=0.5, start_param=0.3, end_param=4)
        block.add_open_spline([(0, 0), (3, 6), (8, -2), (12, 4)], degree=3)
        insert = doc.modelspace().add_blockref("CURVES", (20, 10), dxfattribs={"xscale": 2, "yscale": -0.7,
                                                                               "rotation": 25})
        result = self.ok("convert", self.save(doc), "--fit-tolerance", "0.001")
        self.assertEqual(result.stderr, "")
        polylines = polylines_of(result)
        self.assertEqual(len(polylines), 2)
        for e in insert.virtual_entities():
            tool = e.construction_tool()
            if e.dxftype() == "ELLIPSE":
                sweep = (tool.end_param - tool.start_param) % math.tau
                reference = [(v.x, v.y) for v in tool.vertices(tool.start_param + sweep * k / 2000 for k in range(2001))]
            else:
                reference = [(p.x, p.y) for p in tool.points([tool.max_t * k / 2000 for k in range(2001)])]
            with self.subTest(e.dxftype()):
                nearest = min(polylines, key=lambda p: distance_to_polyline(reference[1000], p))
                self.assert_fit(nearest, reference, 0.001)

    def test_the_fixtures_read_without_a_skipped_entity_into_closed_loops(self):
        result = self.ok("convert", data("curves.dxf"))
        self.assertEqual(result.stderr, "")
        shapes = [(p["layer"], p["closed"]) for p in polylines_of(result)]
        self.assertEqual(shapes, [("outline", True)] + [("holes", True)] * 3 + [("curve", False)])
        outline = polylines_of(result)[0]
        # A 60 x 40 rectangle with a half ellipse of semi-axes 20 and 10 on each end.
        self.assertAlmostEqual(abs(area(outline)), 60 * 40 + math.pi * 20 * 10, delta=0.05)
        offset = self.ok("offset", data("curves.dxf"), "-d", "1", "--outward", "--layer", "outline")
        self.assertEqual(len(polylines_of(offset)), 1)

    def test_the_ellipse_files_of_openscad_testing_data_read_without_a_skipped_entity(self):
        """Where `make check-samples` has fetched Debian's openscad-testing-data
        into build-samples/ (the files are not ours to commit)."""
        folder = os.path.join(REPO, "build-samples", "openscad-testing-data", "usr", "share", "openscad", "testdata",
                              "dxf")
        if not os.path.isdir(folder):
            self.skipTest("run make check-samples first to fetch openscad-testing-data")
        files = sorted(f for f in os.listdir(folder) if f.startswith("ellipse") and f.endswith(".dxf"))
        self.assertGreaterEqual(len(files), 5)
        for name in files:
            with self.subTest(name):
                result = self.ok("convert", os.path.join(folder, name))
                self.assertNotIn("skipped", result.stderr)
                self.assertTrue(all(p["closed"] for p in polylines_of(result)))

    def test_a_hatch_with_an_ellipse_edge_is_read(self):
        doc = ezdxf.new("R2000")
        hatch = doc.modelspace().add_hatch()
        path = hatch.paths.add_edge_path()
        path.add_line((0, 0), (20, 0))
        path.add_ellipse((20, 10), major_axis=(0, -10), ratio=0.5, start_angle=0, end_angle=180)
        path.add_line((20, 20), (0, 20))
        path.add_line((0, 20), (0, 0))
        result = self.ok("convert", self.save(doc), "--fit-tolerance", "0.001")
        self.assertEqual(result.stderr, "")
        self.assertAlmostEqual(abs(area(polylines_of(result)[0])), 400 + math.pi * 10 * 5 / 2, delta=0.01)
        # A spline edge: the curve of ezdxf's own edge, within the tolerance.
        doc = ezdxf.new("R2000")
        hatch = doc.modelspace().add_hatch()
        path = hatch.paths.add_edge_path()
        path.add_line((0, 0), (20, 0))
        edge = path.add_spline(control_points=[(20, 0), (30, 10), (10, 15), (20, 20)], degree=3)
        path.add_line((20, 20), (0, 0))
        result = self.ok("convert", self.save(doc, "spline.dxf"), "--fit-tolerance", "0.001")
        self.assertEqual(result.stderr, "")
        curve = edge.construction_tool()
        reference = [(p.x, p.y) for p in curve.points([curve.max_t * k / 2000 for k in range(2001)])]
        loop = polylines_of(result)[0]
        self.assertTrue(loop["closed"])
        for point in reference:
            self.assertLessEqual(distance_to_polyline(point, loop), 0.001 * (1 + 1e-6))


class SvgInput(CurvesTestCase):
    def test_circular_arcs_stay_exact(self):
        for head in ('<svg xmlns="http://www.w3.org/2000/svg">',
                     '<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">'):
            svg = self.write("arc.svg", head + '<path d="M 10 10 L 60 10 A 25 25 0 0 1 60 60 L 10 60 Z"/></svg>')
            polylines = polylines_of(self.ok("convert", svg))
            self.assertEqual(len(polylines), 1)
            self.assertTrue(polylines[0]["closed"])
            self.assertEqual(len(polylines[0]["vertices"]), 4)
            self.assertAlmostEqual(abs(area(polylines[0])), 2500 + math.pi * 625 / 2, places=9)

    def test_units_and_view_box_give_millimetres(self):
        # Each document draws a 10 x 10 user-unit square; its size in mm.
        cases = [('width="20mm" height="20mm" viewBox="0 0 10 10"', 20),
                 ('width="2cm" height="2cm" viewBox="0 0 10 10"', 20),
                 ('width="1in" height="1in" viewBox="0 0 10 10"', 25.4),
                 ('width="72pt" height="72pt" viewBox="0 0 10 10"', 25.4),
                 ('width="96px" height="96px" viewBox="0 0 10 10"', 25.4),
                 ('width="96" height="96"', 10 * 25.4 / 96),  # no viewBox: user units are pixels
                 ('width="40mm" height="20mm" viewBox="0 0 10 10"', 20),  # fitted uniformly, centred
                 ('width="40mm" height="20mm" viewBox="0 0 10 10" preserveAspectRatio="none"', math.sqrt(800)),
                 ('viewBox="-5 -5 10 10"', 10)]  # no size: a user unit is a millimetre
        for attributes, side in cases:
            svg = self.write("u.svg", f'<svg xmlns="http://www.w3.org/2000/svg" {attributes}>'
                                      '<rect x="0" y="0" width="10" height="10"/></svg>')
            result = self.ok("convert", svg)
            with self.subTest(attributes):
                self.assertEqual(json.loads(result.stdout)["units"], 4)
                self.assertAlmostEqual(abs(area(polylines_of(result)[0])), side * side, places=9)

    def test_y_reads_downwards_so_the_drawing_is_the_right_way_up(self):
        svg = self.write("up.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="50mm" height="50mm" '
                                   'viewBox="0 0 50 50"><line x1="0" y1="5" x2="10" y2="5"/></svg>')
        vertices = polylines_of(self.ok("convert", svg))[0]["vertices"]
        self.assertAlmostEqual(vertices[0][1], 45)  # near the top of the page: high y

    def test_shapes_and_nested_transforms_match_rsvg_rendering(self):
        """Fills the shapes the tool read (through --svg cut) and the original
        file alike and renders both with rsvg-convert: the pictures agree up to
        the antialiased edges."""
        body = '''
          <g transform="translate(12 4) rotate(15) scale(0.8)">
            <rect x="5" y="5" width="60" height="30" rx="6"/>
            <g transform="scale(1.5 0.7) skewX(20)">
              <circle cx="60" cy="60" r="12"/>
              <ellipse cx="20" cy="90" rx="10" ry="5" transform="rotate(30 20 90)"/>
            </g>
            <polygon points="90,10 110,15 100,35"/>
            <path d="M 80 50 C 90 30 110 70 120 50 Q 125 40 130 50 T 140 50 A 10 5 20 0 1 120 70 z"/>
            <path d="m 20 100 h 30 v 10 h -30 z M 60 100 l 10 0 a 5 5 0 1 0 10 0 l 10 0 l 0 10 l -30 0 Z"/>
          </g>'''
        head = '<svg xmlns="http://www.w3.org/2000/svg" width="150mm" height="130mm" viewBox="0 0 150 130">'
        frame = '<rect x="0" y="0" width="150" height="130" fill="none"/>'  # so the cut file spans the page
        original = self.write("in.svg", head + '<g fill="black" fill-rule="evenodd" stroke="none">' + frame + body +
                              '</g></svg>')
        result = self.ok("convert", original, "--svg", "cut", "--fit-tolerance", "0.001", "-o", self.path("cut.svg"))
        self.assertEqual(result.stderr, "")
        cut = read(self.path("cut.svg"))
        self.assertIn('width="150mm" height="130mm"', cut)
        # Fill what was read, each loop on its own (even-odd within one path each).
        paths = [line for line in cut.splitlines() if "<path" in line]
        self.assertEqual(len(paths), 8)
        filled = cut.replace('fill="none" stroke="#000000"', 'fill="black" fill-rule="evenodd" stroke="none"')
        filled = filled.replace(paths[0], "")  # the frame
        both = self.write("filled.svg", filled)
        width, height, mine = render(both)
        w2, h2, theirs = render(original)
        self.assertEqual((width, height), (w2, h2))
        differing = sum(1 for y in range(height) for x in range(width) if abs(mine[y][x] - theirs[y][x]) > 128)
        inked = sum(1 for y in range(height) for x in range(width) if theirs[y][x] < 128)
        self.assertGreater(inked, 5000)
        self.assertLess(differing, inked * 0.01, f"{differing} pixels differ of {inked}")

    def test_circles_under_a_similarity_are_arcs_and_under_a_stretch_fitted(self):
        svg = self.write("c.svg", '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">'
                                  '<circle cx="20" cy="20" r="10" transform="rotate(30) scale(2)"/>'
                                  '<circle cx="20" cy="20" r="10" transform="scale(2 1)"/></svg>')
        similar, stretched = polylines_of(self.ok("convert", svg, "--fit-tolerance", "0.001"))
        self.assertEqual(len(similar["vertices"]), 2)
        self.assertAlmostEqual(abs(area(similar)), math.pi * 400, places=9)
        reference = [(40 + 20 * math.cos(t * math.tau / 2000), 100 - 20 - 10 * math.sin(t * math.tau / 2000))
                     for t in range(2001)]
        self.assert_fit(stretched, reference, 0.001)

    def test_malformed_svg_is_an_error_with_the_place(self):
        svg = self.write("bad.svg", '<svg xmlns="http://www.w3.org/2000/svg">\n<path d="M 0 0 L 10"/></svg>')
        result = cli_test.run("convert", svg)
        self.assertEqual(result.returncode, 1)
        self.assertIn("line 2", result.stderr)
        self.assertIn("path data", result.stderr)


class CutOutput(CurvesTestCase):
    def test_a_100_by_50_mm_part_renders_at_100_by_50_pixels_at_25_4_dpi(self):
        part = self.write("part.json", json.dumps({"units": 4, "polylines": [{"closed": True, "vertices": [
            [0, 0, 0], [100, 0, 0], [100, 50, 0], [0, 50, 0]]}]}))
        out = self.path("part.svg")
        self.ok("convert", part, "--svg", "cut", "-o", out)
        text = read(out)
        self.assertIn('width="100mm" height="50mm"', text)
        self.assertIn('viewBox="0 -50 100 50"', text)
        self.assertIn('transform="scale(1, -1)"', text)
        self.assertNotIn("<text", text)
        width, height, _ = render(out, "--dpi-x", "25.4", "--dpi-y", "25.4")
        self.assertEqual((width, height), (100, 50))
        self.assertEqual(self.ok("convert", part, "--svg", "cut").stdout, text)  # SVG on standard output too

    def test_units_follow_insunits_and_arcs_stay_arcs_the_right_way(self):
        # A 4 x 2 inch slot with round ends, offset outwards by a quarter inch.
        slot = self.write("slot.json", json.dumps({"units": 1, "polylines": [{"closed": True, "vertices": [
            [1, 0, 0], [3, 0, 1], [3, 2, 0], [1, 2, 1]]}]}))
        out = self.path("slot.svg")
        self.ok("offset", slot, "-d", "0.25", "--outward", "--svg", "cut", "-o", out)
        text = read(out)
        self.assertIn('width="4.5in" height="2.5in"', text)
        self.assertEqual(text.count(" A"), 2)
        # Filled and rendered at 10 dpi the slot is 45 x 25 pixels, inked at
        # its ends' middles (so the arcs bulge outwards) and empty at its corners.
        filled = self.write("filled.svg", text.replace('fill="none"', 'fill="black"'))
        width, height, pixels = render(filled, "--dpi-x", "10", "--dpi-y", "10")
        self.assertEqual((width, height), (45, 25))
        self.assertEqual(pixels[1][1], 255)
        self.assertLess(pixels[12][1], 64)
        self.assertLess(pixels[12][43], 64)


    def test_the_gasket_example_reads_and_cuts_as_the_readme_says(self):
        gasket = os.path.join(REPO, "examples", "drawings", "gasket.svg")
        read_back = polylines_of(self.ok("convert", gasket))
        self.assertEqual([(p["layer"], p["closed"]) for p in read_back], [("outline", True)] + [("holes", True)] * 5)
        self.assertEqual([len(p["vertices"]) for p in read_back[1:5]], [2] * 4)  # the bolt holes: exact circles
        out = self.path("outline-cut.svg")
        self.ok("offset", gasket, "-d", "0.1", "--outward", "--layer", "outline", "--svg", "cut", "-o", out)
        self.assertIn('width="80.2mm" height="50.2mm"', read(out))


class FitArcs(CurvesTestCase):
    def test_the_720_gon_offsets_into_a_handful_of_arcs(self):
        plain = polylines_of(self.ok("offset", data("circle720.json"), "-d", "2", "--outward"))
        self.assertGreater(sum(1 for _ in segments(plain[0])), 700)
        result = self.ok("offset", data("circle720.json"), "-d", "2", "--outward", "--fit-arcs")
        self.assertIn("--fit-arcs turned runs of short lines into arcs (720 vertices, now", result.stderr)
        fitted = polylines_of(result)
        self.assertEqual(len(fitted), 1)
        self.assertLessEqual(sum(1 for _ in segments(fitted[0])), 8)
        # Within the fitting tolerance (default 0.01) of the true offset circle of radius 52.
        for x, y in sample_points(fitted[0], 50):
            self.assertAlmostEqual(math.hypot(x, y), 52, delta=0.01)
        circle = load(data("circle720.json"))["polylines"][0]
        for point in sample_points(circle, 2):
            self.assertAlmostEqual(distance_to_polyline(point, fitted[0]), 2, delta=0.01)

    def test_help_states_the_fit_tolerance_default(self):
        text = self.ok("offset", "--help").stdout
        self.assertIn("--fit-tolerance", text)
        self.assertIn("0.01", text)
        self.assertIn("--fit-arcs", text)
        self.assertIn("--svg", text)


class Preview(CurvesTestCase):
    def test_loops_are_numbered_and_open_ones_dashed(self):
        out = self.path("preview.svg")
        self.ok("convert", data("curves.dxf"), "-o", out)
        text = read(out)
        self.assertEqual([line.split(">")[1].split("<")[0] for line in text.splitlines() if "loop-number" in line],
                         ["0", "1", "2", "3", "4"])
        paths = [line for line in text.splitlines() if "<path" in line]
        self.assertEqual(sum("stroke-dasharray" in p for p in paths), 1)  # the open curve only
        self.assertIn("open (not a loop)", text)
        render(out)


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) < 2 or args[0] != "--tool":
        sys.exit(__doc__)
    cli_test.TOOL = os.path.abspath(args[1])
    unittest.main(argv=[sys.argv[0], "-v", *args[2:]])
