"""Bridge to DXF drawings through ezdxf, imported on first use only.

``read`` collects the model space's LWPOLYLINE, POLYLINE (2-D and 3-D, as
seen from above), CIRCLE, and LINE and ARC entities chained end to end into
polylines, each with its layer; arcs stay arcs (bulges). ``write`` adds
LWPOLYLINEs with bulges. Entities in the drawing's object coordinate system
(OCS) with the extrusion (0, 0, -1), as mirrored parts have, are turned into
world coordinates; other tilted entities are left out, as are every other
kind of entity (text, hatches, splines). Block inserts are expanded.

>>> import ezdxf, polyarc
>>> from polyarc import dxf
>>> doc = ezdxf.new()
>>> _ = dxf.write(doc, [polyarc.Polyline.circle((0, 0), 5)], layer="CUT")
>>> [(item.layer, len(item.polyline), round(item.polyline.area, 4)) for item in dxf.read(doc)]
[('CUT', 2, 78.5398)]
"""

from __future__ import annotations

import math
import os
from typing import Dict, Iterable, List, NamedTuple, Optional, Tuple, Union

import numpy as np

from . import CombineResult, Polyline, Region


class DxfPolyline(NamedTuple):
    """A polyline read from a drawing, with the layer of its entity."""

    polyline: Polyline
    layer: str


Point = Tuple[float, float]
# A LINE or ARC as one segment: start, end, bulge.
_Piece = Tuple[Point, Point, float]


def _mirror(extrusion) -> Optional[bool]:
    """False for entities in the world's plane, True for ones seen from below, None for tilted ones."""
    x, y, z = (float(c) for c in extrusion)
    if abs(x) < 1e-12 and abs(y) < 1e-12:
        return z < 0
    return None


def _closed_by_repeat(xyb: np.ndarray, closed: bool, tolerance: float) -> Tuple[np.ndarray, bool]:
    # A drawing often closes a loop by repeating its first point instead of
    # setting the closed flag.
    if len(xyb) >= 3 and math.dist(xyb[0, :2], xyb[-1, :2]) < tolerance:
        return xyb[:-1], True
    return xyb, closed


def _polyline(xyb, closed: bool, mirrored: bool, tolerance: float) -> Optional[Polyline]:
    a = np.array(xyb, dtype=np.float64).reshape(-1, 3)
    if mirrored:
        # Seen from below: x runs the other way and every arc turns the other way.
        a[:, 0] = -a[:, 0]
        a[:, 2] = -a[:, 2]
    a, closed = _closed_by_repeat(a, closed, tolerance)
    return Polyline(a, closed=closed) if len(a) else None


class _Chains:
    """LINE and ARC pieces of one layer, chained end to end within a tolerance."""

    def __init__(self, tolerance: float) -> None:
        self.tolerance = tolerance
        self.pieces: List[_Piece] = []

    def add(self, start: Point, end: Point, bulge: float) -> None:
        if math.dist(start, end) >= self.tolerance or abs(bulge) > 0:
            self.pieces.append((start, end, bulge))

    def _cell(self, p: Point) -> Tuple[int, int]:
        return (math.floor(p[0] / self.tolerance), math.floor(p[1] / self.tolerance))

    def polylines(self) -> List[Polyline]:
        # Ends by grid cell, so a neighbour is found among the 3 x 3 cells
        # around a point; pieces are taken in drawing order, so the output
        # does not depend on hashing.
        grid: Dict[Tuple[int, int], List[int]] = {}
        for i, (start, end, _) in enumerate(self.pieces):
            for p in (start, end):
                grid.setdefault(self._cell(p), []).append(i)
        used = [False] * len(self.pieces)

        def take_next(p: Point) -> Optional[_Piece]:
            cx, cy = self._cell(p)
            best = None
            for key in ((cx + dx, cy + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                for i in grid.get(key, ()):
                    if not used[i] and (best is None or i < best):
                        start, end, _ = self.pieces[i]
                        if math.dist(p, start) < self.tolerance or math.dist(p, end) < self.tolerance:
                            best = i
            if best is None:
                return None
            used[best] = True
            start, end, bulge = self.pieces[best]
            return (start, end, bulge) if math.dist(p, start) < self.tolerance else (end, start, -bulge)

        out = []
        for i, piece in enumerate(self.pieces):
            if used[i]:
                continue
            used[i] = True
            chain = [piece]
            while math.dist(chain[-1][1], chain[0][0]) >= self.tolerance:
                nxt = take_next(chain[-1][1])
                if nxt is None:
                    break
                chain.append(nxt)
            closed = math.dist(chain[-1][1], chain[0][0]) < self.tolerance
            if not closed:
                # Grow backwards from the first piece too: it may sit mid-chain.
                while True:
                    prev = take_next(chain[0][0])
                    if prev is None:
                        break
                    start, end, bulge = prev
                    chain.insert(0, (end, start, -bulge))
            xyb = [(s[0], s[1], b) for s, _, b in chain]
            if not closed:
                xyb.append((chain[-1][1][0], chain[-1][1][1], 0.0))
            out.append(Polyline(xyb, closed=closed))
        return out


def _arc_piece(arc, mirrored: bool) -> _Piece:
    cx, cy = float(arc.dxf.center[0]), float(arc.dxf.center[1])
    r = float(arc.dxf.radius)
    a0, a1 = math.radians(arc.dxf.start_angle), math.radians(arc.dxf.end_angle)
    sweep = (a1 - a0) % (2 * math.pi) or 2 * math.pi  # counter-clockwise from start to end
    start = (cx + r * math.cos(a0), cy + r * math.sin(a0))
    end = (cx + r * math.cos(a1), cy + r * math.sin(a1))
    bulge = math.tan(sweep / 4)
    if mirrored:
        return ((-start[0], start[1]), (-end[0], end[1]), -bulge)
    return (start, end, bulge)


def _layer_filter(layers) -> Optional[set]:
    if layers is None:
        return None
    if isinstance(layers, str):
        layers = [layers]
    return {name.lower() for name in layers}  # DXF layer names ignore case


def _entities(entities, insert_layer: Optional[str], depth: int):
    """The entities with their layers, block inserts (arrays of them too)
    expanded into world coordinates. Inside a block, an entity on layer 0
    takes the layer of its insert, as CAD programs draw it."""
    for e in entities:
        layer = e.dxf.get("layer", "0")
        if insert_layer is not None and layer == "0":
            layer = insert_layer
        if e.dxftype() == "INSERT":
            if depth < 16:  # blocks that insert themselves end here
                for single in e.multi_insert():
                    try:
                        inner = list(single.virtual_entities())
                    except Exception:  # a transformation ezdxf cannot apply (non-uniform scaling of arcs)
                        continue
                    yield from _entities(inner, layer, depth + 1)
        else:
            yield e, layer


def read(path_or_doc, layers: Union[None, str, Iterable[str]] = None, *, tolerance: float = 1e-6) -> List[DxfPolyline]:
    """The polylines of a drawing's model space, each with its layer.

    ``path_or_doc``: a file name or an ezdxf document. ``layers``: a layer
    name or several (case ignored); ``None`` reads all. ``tolerance``: how
    close two ends must be to chain LINEs and ARCs, and to close a polyline
    whose last point repeats its first. LWPOLYLINE, POLYLINE and CIRCLE
    entities come first, in drawing order (those of a block insert where the
    insert is), then the chains of each layer.
    The elevation (z) is dropped.
    """
    import ezdxf

    doc = ezdxf.readfile(os.fspath(path_or_doc)) if isinstance(path_or_doc, (str, os.PathLike)) else path_or_doc
    wanted = _layer_filter(layers)
    out: List[DxfPolyline] = []
    chains: Dict[str, _Chains] = {}
    for e, layer in _entities(doc.modelspace(), None, 0):
        if wanted is not None and layer.lower() not in wanted:
            continue
        kind = e.dxftype()
        mirrored = _mirror(e.dxf.get("extrusion", (0, 0, 1)))
        if kind == "POLYLINE" and e.is_3d_polyline:
            mirrored = False  # 3-D polylines are in world coordinates
        if mirrored is None:
            continue
        p: Optional[Polyline] = None
        if kind == "LWPOLYLINE":
            p = _polyline(list(e.get_points("xyb")), bool(e.closed), mirrored, tolerance)
        elif kind == "POLYLINE" and (e.is_2d_polyline or e.is_3d_polyline):
            # Spline frame control points (flag 16) are not on the curve.
            points = [v for v in e.vertices if not v.dxf.get("flags", 0) & 16]
            xyb = [(v.dxf.location[0], v.dxf.location[1], v.dxf.get("bulge", 0.0) if e.is_2d_polyline else 0.0)
                   for v in points]
            p = _polyline(xyb, bool(e.is_closed), mirrored, tolerance)
        elif kind == "CIRCLE":
            cx, cy, r = float(e.dxf.center[0]), float(e.dxf.center[1]), float(e.dxf.radius)
            if r > 0:
                p = Polyline.circle((-cx if mirrored else cx, cy), r)
        elif kind == "LINE":
            s, t = e.dxf.start, e.dxf.end
            chains.setdefault(layer, _Chains(tolerance)).add((float(s[0]), float(s[1])), (float(t[0]), float(t[1])),
                                                            0.0)
        elif kind == "ARC" and float(e.dxf.radius) > 0:
            chains.setdefault(layer, _Chains(tolerance)).add(*_arc_piece(e, mirrored))
        if p is not None:
            out.append(DxfPolyline(p, layer))
    for layer, c in chains.items():
        out.extend(DxfPolyline(p, layer) for p in c.polylines())
    return out


def _items(items, layer: str) -> Iterable[Tuple[Polyline, str]]:
    if isinstance(items, Polyline):
        yield items, layer
    elif isinstance(items, CombineResult):
        for p in list(items.boundaries) + list(items.holes):
            yield p, layer
    elif isinstance(items, Region):
        for p in items.loops():
            yield p, layer
    elif isinstance(items, tuple) and len(items) == 2 and isinstance(items[0], Polyline) and isinstance(items[1], str):
        yield items[0], items[1]
    else:
        for item in items:
            yield from _items(item, layer)


def write(doc_or_path, items, *, layer: str = "0"):
    """Adds ``items`` to a drawing's model space as LWPOLYLINEs with bulges.

    ``items``: a Polyline, a CombineResult, a Region, a ``(polyline, layer)`` pair (as
    ``read`` returns) or any list of these; ``layer`` is the layer of those
    that bring none. ``doc_or_path``: an ezdxf document, extended in place,
    or a file name, written as a new R2010 drawing. Returns the document.
    Missing layers are created.
    """
    import ezdxf

    path = doc_or_path if isinstance(doc_or_path, (str, os.PathLike)) else None
    doc = ezdxf.new("R2010") if path is not None else doc_or_path
    msp = doc.modelspace()
    for polyline, name in _items(items, layer):
        if name not in doc.layers:
            doc.layers.add(name)
        points = [tuple(v) for v in polyline.vertices.tolist()]
        msp.add_lwpolyline(points, format="xyb", close=polyline.closed, dxfattribs={"layer": name})
    if path is not None:
        doc.saveas(os.fspath(path))
    return doc
