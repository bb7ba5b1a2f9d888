"""Bridge to shapely: flattened copies for GIS and plotting, and polylines
made from shapely geometries. shapely is imported on first use only.

shapely knows no arcs, so ``to_shapely`` splits every arc into chords that
stray at most ``tolerance`` from it; ``from_shapely`` makes straight-sided
polylines.

>>> import polyarc
>>> from polyarc.shapely import to_shapely, from_shapely
>>> disc = to_shapely(polyarc.Polyline.circle((0, 0), 1), 1e-4)
>>> disc.geom_type, round(disc.area, 3)
('Polygon', 3.141)
>>> [p.closed for p in from_shapely(disc.buffer(-0.5))]
[True]
"""

from __future__ import annotations

from typing import Iterable, List, Union

from . import CombineResult, Polyline, Region

Flattenable = Union[Polyline, CombineResult, Region, Iterable[Polyline]]


def _geometry():
    import shapely.geometry

    return shapely.geometry


def _polygons(shells: List[Polyline], holes: List[Polyline], tolerance: float) -> list:
    """Polygons of the shells, each hole placed into the smallest shell that holds it."""
    g = _geometry()
    shell_polygons = [g.Polygon(s.flatten(tolerance)) for s in shells]
    interiors: List[list] = [[] for _ in shells]
    strays = []
    for hole in holes:
        ring = hole.flatten(tolerance)
        inside = g.Polygon(ring).representative_point()
        owners = [i for i, p in enumerate(shell_polygons) if p.contains(inside)]
        if owners:
            interiors[min(owners, key=lambda i: shell_polygons[i].area)].append(ring)
        else:
            strays.append(g.Polygon(ring))
    polygons = [g.Polygon(p.exterior.coords, rings) for p, rings in zip(shell_polygons, interiors)]
    return polygons + strays


def to_shapely(x: Flattenable, tolerance: float):
    """A shapely geometry of ``x``, every arc flattened within ``tolerance``.

    - a closed ``Polyline`` gives a Polygon, an open one a LineString;
    - a ``CombineResult`` gives a Polygon, or a MultiPolygon for several
      boundaries, each hole inside the boundary that holds it;
    - a ``Region`` gives a Polygon per part (a MultiPolygon for several);
    - a list of polylines (as ``offset`` returns): closed counter-clockwise
      ones are shells, closed clockwise ones holes of the smallest shell that
      holds them (or shells of their own), open ones LineStrings. One part
      comes back as it is, several as a MultiPolygon, MultiLineString or
      GeometryCollection.

    >>> import polyarc
    >>> square = polyarc.Polyline([(0, 0), (4, 0), (4, 4), (0, 4)], closed=True)
    >>> to_shapely(square, 0.01).wkt
    'POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))'
    >>> ring = polyarc.combine(square, polyarc.Polyline.circle((2, 2), 1), "difference")
    >>> shape = to_shapely(ring, 0.001)
    >>> len(shape.interiors), round(shape.area, 2)
    (1, 12.86)
    """
    g = _geometry()
    if isinstance(x, Polyline):
        if x.closed:
            return g.Polygon(x.flatten(tolerance))
        return g.LineString(x.flatten(tolerance))
    if isinstance(x, Region):
        polygons = [
            g.Polygon(part.boundary.flatten(tolerance), [h.flatten(tolerance) for h in part.holes]) for part in x.parts
        ]
        return polygons[0] if len(polygons) == 1 else g.MultiPolygon(polygons)
    if isinstance(x, CombineResult):
        polygons = _polygons(list(x.boundaries), list(x.holes), tolerance)
        return polygons[0] if len(polygons) == 1 else g.MultiPolygon(polygons)
    items = list(x)
    for item in items:
        if not isinstance(item, Polyline):
            raise TypeError("to_shapely takes polyarc.Polyline items, not %s" % type(item).__name__)
    closed = [p for p in items if p.closed]
    polygons = _polygons([p for p in closed if p.area > 0], [p for p in closed if p.area <= 0], tolerance)
    lines = [g.LineString(p.flatten(tolerance)) for p in items if not p.closed]
    parts = polygons + lines
    if len(parts) == 1:
        return parts[0]
    if not lines:
        return g.MultiPolygon(polygons)
    if not polygons:
        return g.MultiLineString(lines)
    return g.GeometryCollection(parts)


def _xy(coords):
    """The x, y columns of a coordinate sequence (a z, where present, is dropped)."""
    import numpy as np

    xy = np.asarray(coords, dtype=np.float64)
    return xy.reshape(-1, xy.shape[-1] if xy.ndim == 2 else 2)[:, :2]


def _without_repeat(xy):
    if len(xy) > 1 and (xy[0] == xy[-1]).all():
        return xy[:-1]
    return xy


def _ring(coords, counter_clockwise: bool) -> Polyline:
    loop = Polyline(_without_repeat(_xy(coords)), closed=True)
    return loop if (loop.area > 0) == counter_clockwise else loop.reversed()


def from_shapely(geom) -> List[Polyline]:
    """Polylines of a shapely geometry, all segments straight.

    A Polygon gives its exterior counter-clockwise and its holes clockwise,
    so the list feeds ``to_shapely`` back unchanged; a LineString gives an
    open polyline, a LinearRing a closed one; multi-part geometries and
    collections give the polylines of their parts in order; empty ones none.

    >>> import shapely.geometry
    >>> [(len(p), p.closed, p.area) for p in from_shapely(shapely.geometry.box(0, 0, 2, 1))]
    [(4, True, 2.0)]
    """
    g = _geometry()
    if geom.is_empty:
        return []
    if isinstance(geom, g.Polygon):
        return [_ring(geom.exterior.coords, True)] + [_ring(r.coords, False) for r in geom.interiors]
    if isinstance(geom, g.LinearRing):
        return [Polyline(_without_repeat(_xy(geom.coords)), closed=True)]
    if isinstance(geom, g.LineString):
        return [Polyline(_xy(geom.coords), closed=False)]
    if hasattr(geom, "geoms"):
        out: List[Polyline] = []
        for part in geom.geoms:
            out.extend(from_shapely(part))
        return out
    raise TypeError("from_shapely: no polylines in a %s" % geom.geom_type)
