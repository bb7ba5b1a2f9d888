"""Shapes shared by the test files, all closed and counter-clockwise."""

import math

import polyarc


def rounded_rectangle(w, h, r, x=0.0, y=0.0):
    """w x h rectangle with its lower left corner at (x, y) and corner arcs of radius r."""
    k = math.tan(math.pi / 8)
    return polyarc.Polyline(
        [(x + r, y, 0), (x + w - r, y, k), (x + w, y + r, 0), (x + w, y + h - r, k), (x + w - r, y + h, 0),
         (x + r, y + h, k), (x, y + h - r, 0), (x, y + r, k)],
        closed=True,
    )


def star(points, inner, outer, bulge=0.0, centre=(0.0, 0.0)):
    """Star of 2 * points vertices around centre; every side bulges by bulge."""
    vs = []
    for i in range(2 * points):
        r = outer if i % 2 == 0 else inner
        a = math.pi * i / points
        vs.append((centre[0] + r * math.cos(a), centre[1] + r * math.sin(a), bulge))
    return polyarc.Polyline(vs, closed=True)


def slot(x0, x1, y, half_width):
    """Stadium from (x0, y) to (x1, y): two sides and two half circles."""
    return polyarc.Polyline(
        [(x0, y - half_width, 0), (x1, y - half_width, 1), (x1, y + half_width, 0), (x0, y + half_width, 1)],
        closed=True,
    )
