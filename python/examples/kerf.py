"""Kerf compensation for a laser cutter: reads a DXF part, moves every cut
half the kerf away from the material (the outline outwards, the holes
inwards), and writes the cutting paths as a DXF (layer CUT beside the part's
own loops on layer PART) and a PNG plot.

    /usr/bin/python3 python/examples/kerf.py examples/drawings/plate.dxf --kerf 0.3 -o plate-cut.dxf

Arcs stay arcs: the cut DXF holds LWPOLYLINEs with bulges, as the part's own
arcs were. Only closed loops are cut; open entities (centre lines) are left
out. Needs Debian's python3-ezdxf and python3-matplotlib.
"""

import argparse
import os
import sys

import polyarc
from polyarc import dxf

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PART = os.path.join(HERE, "..", "..", "examples", "drawings", "plate.dxf")


def cutting_paths(loops, kerf):
    """The part, read as a region (outlines and their holes by nesting),
    grown by half the kerf: outlines move out, holes in, every cut away from
    the material. Where two cuts would meet they merge, as the laser would
    cut away the sliver between them anyway."""
    return polyarc.offset_region(polyarc.Region(loops), kerf / 2).loops()


def plot(part, paths, filename, tolerance):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(8, 6))
    for loop in part:
        xy = loop.flatten(tolerance)
        ax.plot(xy[:, 0], xy[:, 1], color="0.4", linewidth=0.8)
    for path in paths:
        xy = path.flatten(tolerance)
        ax.plot(xy[:, 0], xy[:, 1], color="tab:red", linewidth=0.8)
    ax.set_aspect("equal")
    ax.set_title("part (grey) and kerf-compensated cuts (red)")
    fig.savefig(filename, dpi=150, bbox_inches="tight")
    plt.close(fig)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("part", nargs="?", default=DEFAULT_PART, help="DXF drawing of the part (default: the plate)")
    parser.add_argument("--kerf", type=float, default=0.2, help="width of the cut, in drawing units (default 0.2)")
    parser.add_argument("--layer", action="append", help="read only this layer (repeatable; default all)")
    parser.add_argument("-o", "--output", default="kerf.dxf", help="cutting paths DXF (default kerf.dxf)")
    parser.add_argument("--png", help="plot (default: the output name with .png)")
    args = parser.parse_args(argv)
    if not args.kerf > 0:
        parser.error("--kerf must be greater than 0")

    loops = [item.polyline for item in dxf.read(args.part, layers=args.layer) if item.polyline.closed]
    if not loops:
        sys.exit("%s: no closed loops to cut" % args.part)
    paths = cutting_paths(loops, args.kerf)

    dxf.write(args.output, [(loop, "PART") for loop in loops] + [(path, "CUT") for path in paths])
    png = args.png or os.path.splitext(args.output)[0] + ".png"
    plot(loops, paths, png, tolerance=args.kerf / 20)
    print("%d loops, %d cutting paths (kerf %g): %s, %s" % (len(loops), len(paths), args.kerf, args.output, png))


if __name__ == "__main__":
    main()
