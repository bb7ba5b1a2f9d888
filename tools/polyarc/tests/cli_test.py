"""End-to-end tests of the polyarc tool: runs the built program on small
fixture files and checks the geometry of what it writes, that ezdxf reads its
DXF and writes DXF it reads, and that rsvg-convert renders its SVG.

Usage: cli_test.py --tool PATH [unittest arguments, e.g. a test class name]
"""

import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import ezdxf

TOOL = None
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")


def data(name):
    return os.path.join(DATA, name)


def run(*args, stdin=None):
    return subprocess.run([TOOL, *args], input=stdin, capture_output=True, text=True, timeout=120)


# --- geometry of bulge polylines, to check results rather than counts ---

def segments(polyline):
    vs = polyline["vertices"]
    n = len(vs)
    count = n if polyline["closed"] else n - 1
    for i in range(count):
        a, b = vs[i], vs[(i + 1) % n]
        yield (a[0], a[1]), (b[0], b[1]), (a[2] if len(a) > 2 else 0.0)


def arc_of(p, q, bulge):
    """Centre, radius, start angle and signed sweep of a bulge segment."""
    cx, cy = q[0] - p[0], q[1] - p[1]
    k = (1 - bulge * bulge) / (4 * bulge)
    centre = ((p[0] + q[0]) / 2 - cy * k, (p[1] + q[1]) / 2 + cx * k)
    radius = math.hypot(cx, cy) * (1 + bulge * bulge) / (4 * abs(bulge))
    start = math.atan2(p[1] - centre[1], p[0] - centre[0])
    return centre, radius, start, 4 * math.atan(bulge)


def area(polyline):
    """Signed area with the circular segments of the arcs."""
    total = 0.0
    for p, q, b in segments(polyline):
        total += (p[0] * q[1] - q[0] * p[1]) / 2
        if abs(b) > 1e-12:
            _, r, _, sweep = arc_of(p, q, b)
            total += r * r / 2 * (sweep - math.sin(sweep))
    return total


def distance_to_segment(point, p, q, b):
    x, y = point
    if abs(b) < 1e-12:
        dx, dy = q[0] - p[0], q[1] - p[1]
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - p[0]) * dx + (y - p[1]) * dy) / length2))
        return math.hypot(x - p[0] - t * dx, y - p[1] - t * dy)
    centre, r, start, sweep = arc_of(p, q, b)
    angle = math.atan2(y - centre[1], x - centre[0])
    turn = (angle - start) if sweep > 0 else (start - angle)
    turn %= 2 * math.pi
    if turn <= abs(sweep):
        return abs(math.hypot(x - centre[0], y - centre[1]) - r)
    return min(math.hypot(x - p[0], y - p[1]), math.hypot(x - q[0], y - q[1]))


def distance_to_polyline(point, polyline):
    return min(distance_to_segment(point, p, q, b) for p, q, b in segments(polyline))


def sample_points(polyline, per_segment=5):
    """Points along every segment, arcs included."""
    for p, q, b in segments(polyline):
        for i in range(per_segment):
            t = i / per_segment
            if abs(b) < 1e-12:
                yield (p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]))
            else:
                centre, r, start, sweep = arc_of(p, q, b)
                a = start + t * sweep
                yield (centre[0] + r * math.cos(a), centre[1] + r * math.sin(a))


def load(path):
    with open(path) as f:
        return json.load(f)


def read(path):
    with open(path) as f:
        return f.read()


class ToolTestCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="polyarc-cli-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def ok(self, *args, stdin=None):
        result = run(*args, stdin=stdin)
        self.assertEqual(result.returncode, 0, f"polyarc {' '.join(args)} failed:\n{result.stderr}")
        return result

    def assert_offset_at(self, results, inputs, distance, tolerance=1e-6):
        """Every sampled point of every result lies at `distance` from the inputs."""
        self.assertTrue(results, "the offset produced nothing")
        for polyline in results:
            for point in sample_points(polyline):
                d = min(distance_to_polyline(point, p) for p in inputs)
                self.assertAlmostEqual(d, distance, delta=tolerance, msg=f"point {point}")


class OffsetCommand(ToolTestCase):
    def test_per_loop_square_outward_by_positive_distance_right_of_travel_is_outside(self):
        # With --per-loop a positive distance is left of travel: inside this
        # counter-clockwise square, so -1 goes outside, with round corners of radius 1.
        out = self.ok("offset", "--per-loop", "-d", "-1", data("square.json")).stdout
        result = json.loads(out)["polylines"]
        self.assertEqual(len(result), 1)
        self.assertTrue(result[0]["closed"])
        self.assertEqual(result[0]["distance"], -1)
        self.assert_offset_at(result, load(data("square.json"))["polylines"], 1.0)
        self.assertAlmostEqual(abs(area(result[0])), 100 + 40 + math.pi, places=6)

    def test_inward_and_outward_ignore_drawing_direction(self):
        for name in ("square.json", "square_cw.json"):
            with self.subTest(name=name):
                inner = json.loads(self.ok("offset", "-d", "2", "--inward", data(name)).stdout)["polylines"]
                outer = json.loads(self.ok("offset", "-d", "2", "--outward", "--sharp", data(name)).stdout)["polylines"]
                self.assertAlmostEqual(abs(area(inner[0])), 36.0, places=6)
                self.assertAlmostEqual(abs(area(outer[0])), 196.0, places=6)

    def test_inward_on_open_polyline_is_an_error(self):
        result = run("offset", "-d", "1", "--inward", data("open_path.json"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("open", result.stderr)

    def test_region_grows_by_a_positive_distance_whatever_the_direction(self):
        for name in ("square.json", "square_cw.json"):
            with self.subTest(name=name):
                result = json.loads(self.ok("offset", "-d", "1", data(name)).stdout)["polylines"]
                self.assertEqual(len(result), 1)
                self.assertEqual(result[0]["distance"], 1)
                self.assertAlmostEqual(area(result[0]), 100 + 40 + math.pi, places=6)
                self.assert_offset_at(result, load(data(name))["polylines"], 1.0)

    def test_sharp_corners_keep_the_square_corner(self):
        result = json.loads(self.ok("offset", "-d", "1", "--sharp", data("square.json")).stdout)["polylines"]
        self.assertAlmostEqual(abs(area(result[0])), 144.0, places=6)
        self.assertTrue(all(abs(v[2]) < 1e-12 for v in result[0]["vertices"]))

    def test_arcs_stay_arcs_and_lie_at_the_distance(self):
        inputs = load(data("rounded_slot.json"))["polylines"]
        self.assertAlmostEqual(area(inputs[0]), 32 + 4 * math.pi, places=9)
        for d in (0.5, -0.75):
            with self.subTest(d=d):
                result = json.loads(self.ok("offset", "-d", str(d), data("rounded_slot.json")).stdout)["polylines"]
                self.assertTrue(any(abs(v[2]) > 0.5 for v in result[0]["vertices"]), "arcs were flattened")
                self.assert_offset_at(result, inputs, abs(d))
                r = 2 + d  # the part grows by a positive distance
                self.assertAlmostEqual(area(result[0]), 8 * 2 * r + math.pi * r * r, places=6)

    def test_open_path_offsets_on_both_sides(self):
        inputs = load(data("open_path.json"))["polylines"]
        for d in (0.5, -0.5):
            with self.subTest(d=d):
                result = json.loads(self.ok("offset", "-d", str(d), data("open_path.json")).stdout)["polylines"]
                self.assertFalse(result[0]["closed"])
                self.assert_offset_at(result, inputs, 0.5)

    def test_repeat_tags_each_distance_and_stops_when_nothing_is_left(self):
        out = self.path("rings.json")
        self.ok("offset", "-d", "1", "--inward", "--repeat", "10", "--step", "1.5", data("square.json"), "-o", out)
        result = load(out)["polylines"]
        # 1, 2.5, 4 fit inside the half width 5; 5.5 leaves nothing and stops the run.
        self.assertEqual([p["distance"] for p in result], [1, 2.5, 4])
        for p in result:
            side = 10 - 2 * p["distance"]
            self.assertAlmostEqual(abs(area(p)), side * side, places=6)

    def test_repeat_step_must_match_the_sign_of_the_distance(self):
        for args in (["--repeat", "3", "--step", "-1"], ["--repeat", "3", "--step", "0"], ["--repeat", "3"], ["--step", "1"]):
            with self.subTest(args=args):
                result = run("offset", "-d", "1", *args, data("square.json"))
                self.assertNotEqual(result.returncode, 0)
                self.assertTrue(result.stderr.strip())

    def test_layer_out_names_each_distance_without_float_noise(self):
        # 0.1 + 2 * 0.1 is 0.30000000000000004 in binary; the ring is at 0.3.
        out = self.path("rings.dxf")
        self.ok("offset", "-d", "0.1", "--inward", "--repeat", "3", "--step", "0.1", "--layer-out", "{layer}_at_{d}",
                data("square.json"), "-o", out)
        layers = sorted(e.dxf.layer for e in ezdxf.readfile(out).modelspace())
        self.assertEqual(layers, ["0_at_0.1", "0_at_0.2", "0_at_0.3"])
        rings = json.loads(self.ok("offset", "-d", "0.1", "--inward", "--repeat", "3", "--step", "0.1",
                                   data("square.json")).stdout)["polylines"]
        self.assertEqual([r["distance"] for r in rings], [0.1, 0.2, 0.3])

    def test_standard_input_and_output(self):
        text = read(data("square.json"))
        result = json.loads(self.ok("offset", "-d", "-1", "-", "-o", "-", stdin=text).stdout)["polylines"]
        self.assertAlmostEqual(area(result[0]), 64.0, places=6)

    def test_same_input_gives_identical_output(self):
        a = self.ok("offset", "-d", "0.3", data("open_path.json")).stdout
        b = self.ok("offset", "-d", "0.3", data("open_path.json")).stdout
        self.assertEqual(a, b)


EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples", "drawings")


def example(name):
    return os.path.join(EXAMPLES, name)


def read_dxf_loops(path):
    """The closed loops of a DXF written by make_drawings.py, as tool JSON."""
    loops = []
    for e in ezdxf.readfile(path).modelspace():
        if e.dxftype() == "CIRCLE":
            c, r = e.dxf.center, e.dxf.radius
            loops.append({"closed": True, "vertices": [[c.x - r, c.y, 1.0], [c.x + r, c.y, 1.0]]})
        elif e.dxftype() == "LWPOLYLINE":
            loops.append({"closed": True, "vertices": [[x, y, b] for x, y, _, _, b in e.get_points()]})
    return loops


def nearest(point, polylines):
    return min(distance_to_polyline(point, p) for p in polylines)


class RegionOffset(ToolTestCase):
    def test_part_with_holes_grows_with_its_holes_shrinking(self):
        # plate_holes.dxf: 100 x 60, corners of radius 6, holes of radius 3 and a slot 6 wide.
        result = json.loads(self.ok("offset", example("plate_holes.dxf"), "-d", "2", "--outward").stdout)["polylines"]
        self.assertEqual(len(result), 6)
        self.assertTrue(all(p["layer"] == "part" for p in result))
        areas = sorted(area(p) for p in result)
        outline = 100 * 60 - (4 - math.pi) * 36 + (320 - 48 + 12 * math.pi) * 2 + math.pi * 4
        self.assertAlmostEqual(areas[-1], outline, places=6)
        # Holes of radius 3 become radius 1, the slot narrows to 2: clockwise.
        self.assertAlmostEqual(areas[0], -(20 * 2 + math.pi), places=6)
        for a in areas[1:5]:
            self.assertAlmostEqual(a, -math.pi, places=6)
        # --per-loop offsets each loop outwards on its own: the holes grow.
        per_loop = json.loads(self.ok("offset", example("plate_holes.dxf"), "-d", "2", "--outward", "--per-loop").stdout)
        self.assertEqual(sorted(round(abs(area(p)), 6) for p in per_loop["polylines"])[:4], [round(25 * math.pi, 6)] * 4)

    def test_plain_distance_grows_and_negative_shrinks(self):
        grown = json.loads(self.ok("offset", example("plate_holes.dxf"), "-d", "2").stdout)["polylines"]
        outward = json.loads(self.ok("offset", example("plate_holes.dxf"), "-d", "2", "--outward").stdout)["polylines"]
        self.assertEqual(grown, outward)
        shrunk = json.loads(self.ok("offset", example("plate_holes.dxf"), "-d", "-1").stdout)["polylines"]
        inward = json.loads(self.ok("offset", example("plate_holes.dxf"), "-d", "1", "--inward").stdout)["polylines"]
        self.assertEqual([p["vertices"] for p in shrunk], [p["vertices"] for p in inward])
        self.assertEqual(sorted(round(area(p), 6) for p in shrunk if area(p) < 0 and len(p["vertices"]) == 2),
                         [round(-16 * math.pi, 6)] * 4)

    def test_outline_of_loose_lines_moves_the_same_way_whatever_order_they_were_drawn_in(self):
        results = []
        for order in (1, -1):
            doc = ezdxf.new("R2000")
            corners = [(0, 0), (12, 0), (12, 8), (0, 8)][::order]
            for i in range(4):
                doc.modelspace().add_line(corners[i], corners[(i + 1) % 4])
            path = self.path(f"lines{order}.dxf")
            doc.saveas(path)
            result = json.loads(self.ok("offset", path, "-d", "1", "--sharp").stdout)["polylines"]
            self.assertEqual(len(result), 1)
            results.append(abs(area(result[0])))
        self.assertAlmostEqual(results[0], 14 * 10, places=6)
        self.assertAlmostEqual(results[1], 14 * 10, places=6)

    def test_repeated_inward_rings_keep_clear_of_the_islands(self):
        out = self.path("rings.json")
        self.ok("offset", example("pocket_island.dxf"), "-d", "3", "--inward", "--repeat", "12", "--step", "3",
                "-o", out)
        rings = load(out)["polylines"]
        loops = read_dxf_loops(example("pocket_island.dxf"))
        self.assertEqual(len(loops), 3)
        self.assertGreater(len(rings), 8)
        for ring in rings:
            for point in sample_points(ring, 3):
                self.assertGreater(nearest(point, loops), ring["distance"] - 1e-6)

    def test_results_land_on_the_layer_of_their_part(self):
        parts = {"polylines": [
            {"closed": True, "layer": "a", "vertices": [[0, 0], [10, 0], [10, 10], [0, 10]]},
            {"closed": True, "layer": "a", "vertices": [[3, 3], [3, 7], [7, 7], [7, 3]]},
            {"closed": True, "layer": "b", "vertices": [[4, 4], [6, 4], [6, 6], [4, 6]]}]}
        result = json.loads(self.ok("offset", "-", "-d", "0.5", "--sharp", stdin=json.dumps(parts)).stdout)["polylines"]
        # Layer a: the square grows to 11 x 11 and its hole shrinks to 3 x 3;
        # layer b is a part of its own, which grows to 3 x 3 over the hole.
        self.assertEqual(sorted((p["layer"], round(area(p), 6)) for p in result),
                         [("a", -9.0), ("a", 121.0), ("b", 9.0)])

    def test_merge_layers_makes_one_part_of_holes_drawn_on_their_own_layer(self):
        # plate.dxf: the bolt holes (radius 4.5) are on layer holes, the outline
        # and the slot (10 wide) on layer outline.
        args = ("offset", example("plate.dxf"), "-d", "2", "--outward")
        apart = json.loads(self.ok(*args).stdout)["polylines"]
        self.assertIn(round(math.pi * 6.5 ** 2, 6), [round(abs(area(p)), 6) for p in apart if p["layer"] == "holes"])
        merged = json.loads(self.ok(*args, "--merge-layers").stdout)["polylines"]
        holes = sorted((p["layer"], round(area(p), 6)) for p in merged if area(p) < 0)
        self.assertEqual(holes, [("holes", round(-math.pi * 2.5 ** 2, 6))] * 4 +
                         [("outline", round(-(30 * 6 + math.pi * 9), 6))])
        self.assertEqual([p["layer"] for p in merged if area(p) > 0], ["outline"])
        self.assertEqual(run(*args, "--merge-layers", "--per-loop").returncode, 2)

    def test_miter_limit_stops_a_thin_corner(self):
        triangle = {"polylines": [{"closed": True, "vertices": [[0, -1], [100, 0], [0, 1]]}]}
        text = json.dumps(triangle)
        unlimited = json.loads(self.ok("offset", "-", "-d", "2", "--sharp", stdin=text).stdout)["polylines"]
        self.assertGreater(max(v[0] for v in unlimited[0]["vertices"]), 290)
        limited = json.loads(self.ok("offset", "-", "-d", "2", "--sharp", "--miter-limit", "4",
                                     stdin=text).stdout)["polylines"]
        self.assertAlmostEqual(max(v[0] for v in limited[0]["vertices"]), 108, places=9)
        for args in (["--miter-limit", "0.5", "--sharp"], ["--miter-limit", "2"]):
            with self.subTest(args=args):
                self.assertEqual(run("offset", "-", "-d", "2", *args, stdin=text).returncode, 2)


class PocketCommand(ToolTestCase):
    def test_rings_record_their_distance_nesting_and_holes(self):
        rings = json.loads(self.ok("pocket", example("pocket_island.dxf"), "--step", "3").stdout)["rings"]
        loops = read_dxf_loops(example("pocket_island.dxf"))
        self.assertEqual([r["index"] for r in rings], list(range(len(rings))))
        self.assertEqual(rings[0]["distance"], 3)
        for ring in rings:
            with self.subTest(index=ring["index"]):
                self.assertEqual(ring["hole"], area(ring) < 0)
                self.assertEqual(ring["layer"], "pocket")
                for point in sample_points(ring, 3):
                    self.assertAlmostEqual(nearest(point, loops), ring["distance"], delta=1e-6)
                if ring["distance"] == 3:
                    self.assertIsNone(ring["parent"])
                else:
                    parent = rings[ring["parent"]]
                    self.assertFalse(parent["hole"])
                    self.assertEqual(parent["distance"], ring["distance"] - 3)

    def test_every_thread_count_writes_the_same_rings(self):
        outputs = {self.ok("pocket", example("pocket_island.dxf"), "--step", "1.5", "--threads", t).stdout
                   for t in ("1", "3", "0")}
        self.assertEqual(len(outputs), 1)

    def test_first_distance_dxf_output_and_errors(self):
        out = self.path("pocket.dxf")
        self.ok("pocket", example("pocket_island.dxf"), "--first", "1", "--step", "4", "--layer-out", "ring_{d}",
                "-o", out)
        layers = {e.dxf.layer for e in ezdxf.readfile(out).modelspace()}
        self.assertIn("ring_1", layers)
        self.assertIn("ring_5", layers)
        for args, status in ((["--step", "0"], 2), (["--step", "-1"], 2), (["--step", "1", "--first", "-1"], 2)):
            with self.subTest(args=args):
                result = run("pocket", example("pocket_island.dxf"), *args)
                self.assertEqual(result.returncode, status)
                self.assertIn("step" if "--first" not in args else "first", result.stderr)
        result = run("pocket", data("open_path.json"), "--step", "1")
        self.assertEqual(result.returncode, 1)
        self.assertIn("closed", result.stderr)


class CombineCommand(ToolTestCase):
    def combine(self, op, a="bar.json", b="arch.json"):
        result = self.ok("combine", "--op", op, data(a), data(b))
        return json.loads(result.stdout), result.stderr

    def region_area(self, result):
        return sum(abs(area(p)) for p in result["boundaries"]) - sum(abs(area(p)) for p in result["holes"])

    def test_areas_of_the_four_modes_are_consistent(self):
        a = abs(area(load(data("bar.json"))["polylines"][0]))
        b = abs(area(load(data("arch.json"))["polylines"][1]))
        union = self.region_area(self.combine("union")[0])
        intersection = self.region_area(self.combine("intersection")[0])
        difference = self.region_area(self.combine("difference")[0])
        xor = self.region_area(self.combine("xor")[0])
        self.assertAlmostEqual(union + intersection, a + b, places=6)
        self.assertAlmostEqual(difference, a - intersection, places=6)
        self.assertAlmostEqual(xor, union - intersection, places=6)
        self.assertAlmostEqual(intersection, 8.0, places=6)  # the two legs, 2 x 2 each

    def test_union_keeps_the_enclosed_hole_apart(self):
        result, _ = self.combine("union")
        self.assertEqual(len(result["boundaries"]), 1)
        self.assertEqual(len(result["holes"]), 1)
        # The hole: 2 wide from y 4 to the inner arch of radius 1 at y 6.
        self.assertAlmostEqual(abs(area(result["holes"][0])), 2 * 2 + math.pi / 2, places=6)
        self.assertTrue(all(p["closed"] for p in result["boundaries"] + result["holes"]))

    def test_open_polylines_are_skipped_with_a_note(self):
        _, stderr = self.combine("intersection")
        self.assertIn("arch.json: skipped 1 open polyline", stderr)

    def write_loops(self, name, loops):
        """A JSON drawing of closed loops given as vertex lists."""
        path = self.path(name)
        with open(path, "w") as f:
            json.dump({"polylines": [{"closed": True, "vertices": v} for v in loops]}, f)
        return path

    @staticmethod
    def rect(x0, y0, x1, y1, clockwise=False):
        corners = [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]
        return corners[::-1] if clockwise else corners

    def test_every_closed_loop_of_a_file_is_read_as_a_region(self):
        # A plate with two holes, the second given counter-clockwise: holes
        # come from nesting, not direction. The strip covers part of each.
        plate = self.write_loops(
            "plate.json", [self.rect(0, 0, 10, 10), self.rect(2, 4, 4, 6, True), self.rect(6, 4, 8, 6)])
        strip = self.write_loops("strip.json", [self.rect(3, -1, 7, 11)])
        for op, area_expected, boundaries, holes in [
            ("union", 104.0, 1, 2),
            ("difference", 56.0, 2, 0),
            ("intersection", 36.0, 1, 0),
            # the strip's ends beyond the plate and its bits in the holes stand alone
            ("xor", 68.0, 6, 0),
        ]:
            with self.subTest(op=op):
                result = json.loads(self.ok("combine", "--op", op, plate, strip).stdout)
                self.assertAlmostEqual(self.region_area(result), area_expected, places=9)
                self.assertEqual((len(result["boundaries"]), len(result["holes"])), (boundaries, holes))
                self.assertTrue(all(area(p) > 0 for p in result["boundaries"]))
                self.assertTrue(all(area(p) < 0 for p in result["holes"]))

    def test_open_input_is_an_error(self):
        result = run("combine", "--op", "union", data("bar.json"), data("open_only.json"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("closed", result.stderr)

    def test_unknown_operation_is_an_error(self):
        result = run("combine", "--op", "merge", data("bar.json"), data("arch.json"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("merge", result.stderr)

    def test_dxf_output_puts_boundaries_and_holes_on_two_layers(self):
        out = self.path("union.dxf")
        self.ok("combine", "--op", "union", data("bar.json"), data("arch.json"), "-o", out)
        doc = ezdxf.readfile(out)
        self.assertEqual(len(doc.audit().errors), 0)
        layers = sorted(e.dxf.layer for e in doc.modelspace())
        self.assertEqual(layers, ["boundaries", "holes"])
        self.assertIn("boundaries", doc.layers)
        self.assertIn("holes", doc.layers)


class Formats(ToolTestCase):
    def test_json_dxf_json_round_trip_is_exact(self):
        source = {"polylines": [
            {"closed": True, "layer": "parts", "vertices": [[0.1, 0.2, 0.3], [1e-7, 12345.678901234567, -0.999],
                                                             [-3.3333333333333335, 2.0, 0.0]]},
            {"closed": False, "layer": "paths", "vertices": [[1.0, 1.0, 1.0], [2.0, 1.0, -2.5], [7.0, -1.25, 0.0]]}]}
        src = self.path("in.json")
        with open(src, "w") as f:
            json.dump(source, f)
        self.ok("convert", src, "-o", self.path("mid.DXF"))
        self.ok("convert", self.path("mid.DXF"), "-o", self.path("out.json"))
        back = load(self.path("out.json"))["polylines"]
        self.assertEqual(len(back), 2)
        for want, got in zip(source["polylines"], back):
            self.assertEqual(got["closed"], want["closed"])
            self.assertEqual(got["layer"], want["layer"])
            self.assertEqual(got["vertices"], want["vertices"])  # exact doubles, bulges included

    def test_json_closed_polyline_with_repeated_first_vertex_is_accepted(self):
        back = json.loads(self.ok("convert", data("square.json")).stdout)["polylines"]
        self.assertEqual(len(back[0]["vertices"]), 4)
        self.assertTrue(back[0]["closed"])

    def test_ezdxf_reads_vertices_bulges_closed_flags_and_layers(self):
        out = self.path("offset.dxf")
        self.ok("offset", "-d", "0.5", data("rounded_slot.json"), "-o", out)
        expected = json.loads(self.ok("offset", "-d", "0.5", data("rounded_slot.json")).stdout)["polylines"]
        doc = ezdxf.readfile(out)
        auditor = doc.audit()
        self.assertEqual(len(auditor.errors), 0, [str(e) for e in auditor.errors])
        self.assertEqual(doc.dxfversion, "AC1015")
        entities = list(doc.modelspace())
        self.assertEqual(len(entities), len(expected))
        for e, want in zip(entities, expected):
            self.assertEqual(e.dxftype(), "LWPOLYLINE")
            self.assertEqual(e.closed, want["closed"])
            self.assertEqual(e.dxf.layer, "0")  # the source layer: the JSON names none
            self.assertEqual([list(p) for p in e.get_points("xyb")], want["vertices"])

    def write_ezdxf_drawing(self, path):
        doc = ezdxf.new("R2000")
        msp = doc.modelspace()
        # A closed LWPOLYLINE with a bulge, on its own layer.
        msp.add_lwpolyline([(0, 0, 0), (4, 0, 1), (4, 2, 0), (0, 2, 0)], format="xyb", close=True,
                           dxfattribs={"layer": "plates"})
        # A rectangle 10 x 6 with round corners of radius 1, drawn as loose
        # lines and arcs in scrambled order and directions with small gaps.
        msp.add_line((19, 10), (11, 10), dxfattribs={"layer": "cut"})
        msp.add_arc((11, 5), 1, 180, 270, dxfattribs={"layer": "cut"})
        msp.add_line((20, 5), (20, 9), dxfattribs={"layer": "cut"})
        msp.add_line((11, 4), (19, 4.00002), dxfattribs={"layer": "cut"})
        msp.add_arc((19, 9), 1, 0, 90, dxfattribs={"layer": "cut"})
        msp.add_line((10, 9), (10, 5), dxfattribs={"layer": "cut"})
        msp.add_arc((19, 5), 1, 270, 0, dxfattribs={"layer": "cut"})
        msp.add_arc((11, 9), 1, 90, 180, dxfattribs={"layer": "cut"})
        # An arc drawn with extrusion (0, 0, -1): its world centre is (-30, 0).
        msp.add_arc((30, 0), 2, 0, 90, dxfattribs={"layer": "mirrored", "extrusion": (0, 0, -1)})
        # Things the tool does not read.
        msp.add_text("label")
        msp.add_text("label 2")
        msp.add_point((1, 1))
        doc.saveas(path)

    def test_reads_dxf_written_by_ezdxf(self):
        path = self.path("drawing.dxf")
        self.write_ezdxf_drawing(path)
        result = self.ok("convert", path, "-o", self.path("drawing.json"))
        self.assertIn("skipped 1 POINT, 2 TEXT entities", result.stderr)
        polylines = load(self.path("drawing.json"))["polylines"]
        by_layer = {p["layer"]: p for p in polylines}
        self.assertEqual(sorted(by_layer), ["cut", "mirrored", "plates"])
        plate = by_layer["plates"]
        self.assertTrue(plate["closed"])
        self.assertEqual(plate["vertices"], [[0, 0, 0], [4, 0, 1], [4, 2, 0], [0, 2, 0]])
        cut = by_layer["cut"]
        self.assertTrue(cut["closed"])
        self.assertEqual(len(cut["vertices"]), 8)
        self.assertAlmostEqual(abs(area(cut)), 60 - 4 + math.pi, places=3)
        mirrored = by_layer["mirrored"]
        self.assertFalse(mirrored["closed"])
        start, end = mirrored["vertices"]
        # OCS (32, 0) -> (0, 2) counter-clockwise becomes world (-32, 0) -> (0, 2) clockwise.
        self.assertAlmostEqual(start[0], -32, places=9)
        self.assertAlmostEqual(start[1], 0, places=9)
        self.assertAlmostEqual(end[0], -30, places=9)
        self.assertAlmostEqual(end[1], 2, places=9)
        self.assertAlmostEqual(start[2], -math.tan(math.pi / 8), places=9)

    def test_chained_lines_and_arcs_can_be_offset(self):
        path = self.path("drawing.dxf")
        self.write_ezdxf_drawing(path)
        # The closed chain is a part, which -1 shrinks whichever way its lines
        # were drawn; the open arc is offset on its own too.
        result = json.loads(self.ok("offset", "-d", "-1", "--tolerance", "1e-4", path).stdout)["polylines"]
        # The cut rectangle shrinks to 8 x 4 with sharp corners where the radius-1 arcs vanish.
        self.assertTrue(any(abs(abs(area(p)) - 32.0) < 1e-3 for p in result), [area(p) for p in result])

    def test_reads_r12_polyline_with_bulges(self):
        doc = ezdxf.new("R12")
        doc.modelspace().add_polyline2d([(0, 0), (6, 0), (6, 3), (0, 3)], close=True, dxfattribs={"layer": "old"})
        poly = list(doc.modelspace())[0]
        poly.vertices[1].dxf.bulge = 0.5
        path = self.path("r12.dxf")
        doc.saveas(path)
        polylines = json.loads(self.ok("convert", path).stdout)["polylines"]
        self.assertEqual(polylines, [{"closed": True, "layer": "old",
                                      "vertices": [[0, 0, 0], [6, 0, 0.5], [6, 3, 0], [0, 3, 0]]}])

    def test_extension_is_case_insensitive_and_unknown_ones_are_refused(self):
        out = self.path("OUT.SVG")
        self.ok("convert", data("bar.json"), "-o", out)
        self.assertTrue(read(out).startswith("<?xml"))
        result = run("convert", data("bar.json"), "-o", self.path("out.txt"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(".svg", result.stderr)


class SvgOutput(ToolTestCase):
    def render(self, svg):
        png = svg + ".png"
        result = subprocess.run(["rsvg-convert", "-o", png, svg], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(png, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertGreater(os.path.getsize(png), 1000)

    def test_offset_svg_draws_arcs_as_arcs_and_renders(self):
        out = self.path("slot.svg")
        self.ok("offset", "-d", "0.5", "--repeat", "3", "--step", "0.5", data("rounded_slot.json"), "-o", out)
        text = read(out)
        # The input and three offsets each have two semicircles: no chords.
        self.assertGreaterEqual(text.count(" A"), 8)
        self.assertIn("#9a9a9a", text)  # the input in grey
        self.render(out)

    def test_combine_svg_marks_holes_and_renders(self):
        out = self.path("union.svg")
        self.ok("combine", "--op", "union", data("bar.json"), data("arch.json"), "-o", out)
        text = read(out)
        self.assertIn("fill-rule=\"evenodd\"", text)
        self.assertIn("stroke-dasharray", text)
        self.render(out)

    def test_y_points_up(self):
        # The top edge of the square (y = 10) is drawn above its bottom edge (y = 0).
        out = self.path("square.svg")
        self.ok("convert", data("square_cw.json"), "-o", out)
        path = [line for line in read(out).splitlines() if "<path" in line][0]
        d = path.split('d="')[1].split('"')[0].split()
        # M x0 y0 (0, 0)  L x1 y1 (0, 10): screen y of (0, 10) is smaller.
        self.assertLess(float(d[3]), float(d[1]))


class DemoCommand(ToolTestCase):
    def test_demo_writes_a_gallery_that_renders(self):
        out = self.path("demo.svg")
        self.ok("demo", "-o", out)
        text = read(out)
        self.assertGreaterEqual(text.count("<text"), 9)  # heading and eight panel titles
        self.assertIn(" A", text)
        self.assertIn("stroke-dasharray", text)  # the union's hole
        png = self.path("demo.png")
        subprocess.run(["rsvg-convert", "-o", png, out], check=True)
        self.assertGreater(os.path.getsize(png), 10000)

    def test_demo_refuses_a_non_svg_output(self):
        result = run("demo", "-o", self.path("demo.json"))
        self.assertNotEqual(result.returncode, 0)

    def test_help_and_version(self):
        self.assertIn("offset", self.ok("--help").stdout)
        for command in ("offset", "combine", "weld", "convert", "demo"):
            with self.subTest(command=command):
                self.assertIn("Usage", self.ok(command, "--help").stdout)
        self.assertIn("islands", self.ok("offset", "--help").stdout)
        self.assertRegex(self.ok("--version").stdout, r"polyarc \d+\.\d+")


class WeldCommand(ToolTestCase):
    def write_loops(self, name, loops):
        path = self.path(name)
        with open(path, "w") as f:
            json.dump({"polylines": [{"closed": True, "vertices": v} for v in loops]}, f)
        return path

    def region_area(self, result):
        return sum(area(p) for p in result["boundaries"]) + sum(area(p) for p in result["holes"])

    def test_every_loop_is_filled_whatever_its_direction_and_nesting(self):
        loops = self.write_loops("shapes.json", [
            [[0, 0], [10, 0], [10, 10], [0, 10]],
            [[2, 2], [2, 8], [8, 8], [8, 2]],  # inside the first, clockwise: no hole
            [[5, 5], [5, 15], [15, 15], [15, 5]],  # overlapping, clockwise
        ])
        result = json.loads(self.ok("weld", loops).stdout)
        self.assertEqual((len(result["boundaries"]), len(result["holes"])), (1, 0))
        self.assertAlmostEqual(self.region_area(result), 175.0, places=9)

    def test_combine_and_weld_take_a_thread_count(self):
        for command in (["combine", "--op", "xor"], ["weld"]):
            outputs = {self.ok(*command, data("bar.json"), data("arch.json"), "--threads", t).stdout
                       for t in ("1", "4", "0")}
            self.assertEqual(len(outputs), 1, command)

    def test_loops_of_several_files_weld_and_enclose_a_hole(self):
        # A ring of four bars from two files: the middle is a hole.
        first = self.write_loops("a.json", [[[0, 0], [3, 0], [3, 1], [0, 1]], [[2, 0], [3, 0], [3, 3], [2, 3]]])
        second = self.write_loops("b.json", [[[0, 2], [3, 2], [3, 3], [0, 3]], [[0, 0], [1, 0], [1, 3], [0, 3]]])
        out = self.path("weld.dxf")
        self.ok("weld", first, second, "-o", out)
        doc = ezdxf.readfile(out)
        layers = sorted(e.dxf.layer for e in doc.modelspace())
        self.assertEqual(layers, ["boundaries", "holes"])
        result = json.loads(self.ok("weld", first, second).stdout)
        self.assertAlmostEqual(self.region_area(result), 8.0, places=9)

    def test_open_only_input_is_an_error(self):
        result = run("weld", data("open_only.json"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("closed", result.stderr)


class Errors(ToolTestCase):
    CASES = [
        # (name, arguments, words the message must hold)
        ("missing file", ["offset", "-d", "1", "no-such-file.json"], ["no-such-file.json", "No such file"]),
        ("malformed JSON", ["offset", "-d", "1", data("malformed.json")], ["malformed.json", "line 2", "byte"]),
        ("malformed DXF number", ["offset", "-d", "1", data("bad_number.dxf")], ["bad_number.dxf", "line 14"]),
        ("malformed DXF code", ["offset", "-d", "1", data("bad_code.dxf")], ["bad_code.dxf", "line 9", "group code"]),
        ("truncated DXF", ["offset", "-d", "1", data("truncated.dxf")], ["truncated.dxf", "ENDSEC"]),
        ("non-finite vertex", ["offset", "-d", "1", data("nonfinite.json")], ["nonfinite.json", "line 1", "non-finite"]),
        ("wrong vertex type", ["offset", "-d", "1", data("bad_vertex.json")], ["vertices[1][1]", "number"]),
        ("fewer than 2 vertices", ["offset", "-d", "1", data("one_vertex.json")], ["at least 2 vertices"]),
        ("unknown option", ["offset", "-d", "1", "--wobble", data("square.json")], ["--wobble"]),
        ("missing distance", ["offset", data("square.json")], ["distance"]),
        ("non-finite distance", ["offset", "-d", "inf", data("square.json")], ["finite"]),
        ("combine on open input", ["combine", "--op", "xor", data("open_only.json"), data("bar.json")], ["closed"]),
        ("no command", [], ["ubcommand"]),
    ]

    def test_each_error_has_a_message_and_a_non_zero_exit(self):
        for name, args, words in self.CASES:
            with self.subTest(name=name):
                result = run(*args)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stdout, "")
                for word in words:
                    self.assertIn(word, result.stderr)
                self.assertNotIn("Traceback", result.stderr)

    def test_failed_run_leaves_existing_output_untouched_and_no_temporaries(self):
        for out in ("result.json", "result.dxf", "result.svg"):
            with self.subTest(out=out):
                target = self.path(out)
                with open(target, "w") as f:
                    f.write("previous contents")
                result = run("offset", "-d", "1", data("malformed.json"), "-o", target)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(read(target), "previous contents")
        self.assertEqual(sorted(os.listdir(self.dir)), ["result.dxf", "result.json", "result.svg"])

    def test_unreadable_input_is_an_error(self):
        folder = self.path("folder.json")
        os.mkdir(folder)
        result = run("offset", "-d", "1", folder)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("cannot read", result.stderr)
        self.assertIn("folder.json", result.stderr)

    def test_output_into_missing_directory_fails_cleanly(self):
        result = run("offset", "-d", "1", data("square.json"), "-o", self.path("missing/out.json"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("missing/out.json", result.stderr)


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) < 2 or args[0] != "--tool":
        sys.exit(__doc__)
    TOOL = os.path.abspath(args[1])
    unittest.main(argv=[sys.argv[0], "-v", *args[2:]])
