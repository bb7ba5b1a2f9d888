"""Writes the sample drawings of this folder with ezdxf (Debian's
python3-ezdxf), the way CAD programs draw such parts. Run it again after a
change: /usr/bin/python3 examples/drawings/make_drawings.py

- plate.dxf: a 120 x 80 mm mounting plate. Its outline is loose LINE and ARC
  entities (rounded corners of radius 8), four bolt holes are CIRCLEs on
  layer holes, a slot is a closed LWPOLYLINE, and the drawing also holds a
  centre line (layer CENTER), a title TEXT and a dimension-like leader LINE
  pair, as real drawings do.
- bracket.dxf: a bracket in mm whose six mounting holes are one block
  inserted as a 3 x 2 array, and whose pocket is a HATCH boundary.
- plate.json: the plate's outline and slot in the tool's JSON format.
- plate_holes.dxf: a 100 x 60 mm part on one layer (part): a rounded outline
  (LWPOLYLINE, corners of radius 6), four holes of radius 3 (CIRCLEs) and a
  slot 6 wide, for offsetting the part as a whole.
- pocket_island.dxf: a rounded 80 x 50 mm pocket (layer pocket) with a round
  island of radius 8 and a square one of side 10 standing in it, for the
  pocket command.
"""

import json
import math
import os

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def plate():
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4  # millimetres
    doc.layers.add("outline", color=7)
    doc.layers.add("holes", color=3)
    doc.layers.add("CENTER", color=1, linetype="CENTER")
    doc.layers.add("text", color=2)
    msp = doc.modelspace()
    w, h, r = 120.0, 80.0, 8.0
    out = {"layer": "outline"}
    # The outline as a CAD user draws it: sides and corner arcs, in no particular order.
    msp.add_line((r, 0), (w - r, 0), dxfattribs=out)
    msp.add_line((w, h - r), (w, r), dxfattribs=out)  # drawn downwards
    msp.add_arc((w - r, r), r, 270, 0, dxfattribs=out)
    msp.add_line((w - r, h), (r, h), dxfattribs=out)
    msp.add_arc((r, r), r, 180, 270, dxfattribs=out)
    msp.add_arc((w - r, h - r), r, 0, 90, dxfattribs=out)
    msp.add_line((0, r), (0, h - r), dxfattribs=out)
    msp.add_arc((r, h - r), r, 90, 180, dxfattribs=out)
    for x, y in [(15, 15), (105, 15), (105, 65), (15, 65)]:
        msp.add_circle((x, y), 4.5, dxfattribs={"layer": "holes"})
    msp.add_lwpolyline([(45, 35, 0), (75, 35, 1), (75, 45, 0), (45, 45, 1)], format="xyb", close=True,
                       dxfattribs={"layer": "outline"})
    msp.add_line((-10, h / 2), (w + 10, h / 2), dxfattribs={"layer": "CENTER"})
    msp.add_text("PLATE 120 x 80, 5 mm steel", height=4, dxfattribs={"layer": "text", "insert": (0, -12)})
    doc.saveas(os.path.join(HERE, "plate.dxf"))

    def loop(vertices):
        return {"closed": True, "layer": "outline", "vertices": vertices}

    k = math.tan(math.pi / 8)  # a quarter arc
    outline = [[r, 0, 0], [w - r, 0, k], [w, r, 0], [w, h - r, k], [w - r, h, 0], [r, h, k], [0, h - r, 0],
               [0, r, k]]
    slot = [[45, 35, 0], [75, 35, 1], [75, 45, 0], [45, 45, 1]]
    with open(os.path.join(HERE, "plate.json"), "w") as f:
        json.dump({"units": 4, "polylines": [loop(outline), loop(slot)]}, f, indent=1)
        f.write("\n")


def bracket():
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4
    doc.layers.add("outline", color=7)
    doc.layers.add("pocket", color=4)
    hole = doc.blocks.new("HOLE_M5")
    hole.add_circle((0, 0), 2.75)  # on layer 0: it takes the layer of each insert
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0, 0), (90, 0, 0), (90, 50, 0.4142135623730951), (70, 70, 0), (0, 70, 0)],
                       format="xyb", close=True, dxfattribs={"layer": "outline"})
    msp.add_blockref("HOLE_M5", (10, 10), dxfattribs={"layer": "holes", "column_count": 3, "row_count": 2,
                                                     "column_spacing": 35, "row_spacing": 50})
    pocket = msp.add_hatch(color=4, dxfattribs={"layer": "pocket"})
    edges = pocket.paths.add_edge_path()
    edges.add_line((25, 25), (55, 25))
    edges.add_arc((55, 35), 10, 270, 90)
    edges.add_line((55, 45), (25, 45))
    edges.add_arc((25, 35), 10, 90, 270)
    doc.saveas(os.path.join(HERE, "bracket.dxf"))


def plate_holes():
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4
    doc.layers.add("part", color=7)
    msp = doc.modelspace()
    k = math.tan(math.pi / 8)
    w, h, r = 100.0, 60.0, 6.0
    part = {"layer": "part"}
    msp.add_lwpolyline([(r, 0, 0), (w - r, 0, k), (w, r, 0), (w, h - r, k), (w - r, h, 0), (r, h, k), (0, h - r, 0),
                        (0, r, k)], format="xyb", close=True, dxfattribs=part)
    for x, y in [(12, 12), (88, 12), (88, 48), (12, 48)]:
        msp.add_circle((x, y), 3, dxfattribs=part)
    msp.add_lwpolyline([(40, 27, 0), (60, 27, 1), (60, 33, 0), (40, 33, 1)], format="xyb", close=True,
                       dxfattribs=part)
    doc.saveas(os.path.join(HERE, "plate_holes.dxf"))


def pocket_island():
    doc = ezdxf.new("R2000")
    doc.header["$INSUNITS"] = 4
    doc.layers.add("pocket", color=4)
    msp = doc.modelspace()
    k = math.tan(math.pi / 8)
    w, h, r = 80.0, 50.0, 5.0
    pocket = {"layer": "pocket"}
    msp.add_lwpolyline([(r, 0, 0), (w - r, 0, k), (w, r, 0), (w, h - r, k), (w - r, h, 0), (r, h, k), (0, h - r, 0),
                        (0, r, k)], format="xyb", close=True, dxfattribs=pocket)
    msp.add_circle((25, 25), 8, dxfattribs=pocket)
    msp.add_lwpolyline([(50, 20), (60, 20), (60, 30), (50, 30)], close=True, dxfattribs=pocket)
    doc.saveas(os.path.join(HERE, "pocket_island.dxf"))


if __name__ == "__main__":
    plate()
    bracket()
    plate_holes()
    pocket_island()
