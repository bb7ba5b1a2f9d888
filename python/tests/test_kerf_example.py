"""The kerf example (python/examples/kerf.py) on the sample plate: the
outline grows and every hole shrinks by half the kerf, exactly, and the plot
is a PNG."""

import math
import os
import subprocess
import sys

import pytest

from polyarc import dxf

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "python", "examples", "kerf.py")
PLATE = os.path.join(ROOT, "examples", "drawings", "plate.dxf")


def test_kerf_example_moves_every_cut_away_from_the_material(tmp_path):
    out = tmp_path / "plate-cut.dxf"
    env = dict(os.environ, MPLCONFIGDIR=str(tmp_path / "mpl"))
    subprocess.run([sys.executable, SCRIPT, PLATE, "--kerf", "0.4", "-o", str(out)], check=True, env=env,
                   capture_output=True)
    assert (tmp_path / "plate-cut.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    items = dxf.read(out)
    part = sorted(abs(i.polyline.area) for i in items if i.layer == "PART")
    cut = sorted(abs(i.polyline.area) for i in items if i.layer == "CUT")
    h = 0.2  # half the kerf
    # Four bolt holes of radius 4.5, the slot (30 x 10 with round ends), and
    # the 120 x 80 outline with corners of radius 8.
    holes = [math.pi * (4.5 - h) ** 2] * 4
    slot = 30 * (10 - 2 * h) + math.pi * (5 - h) ** 2
    outline_perimeter = 2 * (104 + 64) + 2 * math.pi * 8
    outline = 120 * 80 - (4 - math.pi) * 64 + outline_perimeter * h + math.pi * h * h
    assert part == pytest.approx(sorted([math.pi * 4.5**2] * 4 + [30 * 10 + 25 * math.pi, 9600 - (4 - math.pi) * 64]))
    assert cut == pytest.approx(sorted(holes + [slot, outline]), rel=1e-9)
