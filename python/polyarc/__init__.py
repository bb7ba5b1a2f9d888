"""polyarc: exact 2-D polyline offset and boolean combination.

A polyline is a sequence of vertices ``x, y, bulge``, open or closed; the
bulge makes the segment that leaves a vertex a circular arc (``tan`` of a
quarter of its included angle, positive counter-clockwise, 0 for a straight
segment). Arcs stay exact: nothing is flattened into line segments.

>>> import polyarc
>>> square = polyarc.Polyline([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)], closed=True)
>>> [grown] = polyarc.offset(square, -1.0)   # negative: to the right of travel, outwards here
>>> len(grown), grown.closed, round(grown.area, 6)   # four sides and four quarter arcs
(8, True, 143.141593)
>>> bitten = polyarc.combine(square, polyarc.Polyline.circle((10, 10), 3), "difference")
>>> len(bitten.boundaries), len(bitten.holes)
(1, 0)

The bridges load their third-party package only when used:
``polyarc.shapely`` (to and from shapely geometries) and ``polyarc.dxf``
(reading and writing DXF drawings with ezdxf).

Errors: rejected input raises ``ValueError``; a result that overflowed to a
non-finite value (finite input near 1e300) raises ``OverflowError``, an
``ArithmeticError``; exhausted memory raises ``MemoryError``.
"""

from __future__ import annotations

import importlib
import math
from typing import Iterable, Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union

import numpy as np

from . import _core

__all__ = [
    "Polyline",
    "CombineResult",
    "Region",
    "RegionPart",
    "offset",
    "combine",
    "combine_regions",
    "union_all",
    "offset_region",
    "pocket",
    "PocketRing",
    "library_version",
    "__version__",
]

__version__ = "%d.%d.%d" % _core.library_version()


def _arc_point(start: np.ndarray, chord: np.ndarray, bulge: np.ndarray, phi: np.ndarray) -> np.ndarray:
    """The points at the signed angles phi along the arcs that leave start with
    the chord vectors and bulges given (rows of numpy arrays; a bulge of 0 is
    a straight segment, where phi must be 0).

    Measured from the start point, not from the centre, which flies off to
    infinity as the bulge goes to 0: the point lies 2 r |sin(phi / 2)| away, at
    the chord's direction turned by (phi - sweep) / 2.
    """
    b = np.abs(bulge)
    sweep = 4 * np.arctan(bulge)
    length = np.hypot(chord[:, 0], chord[:, 1])
    # 2 r = chord (1 + b^2) / (2 b); at b = 0 the factor is 0 for phi = 0.
    reach = np.divide(length * (1 + b * b) * np.abs(np.sin(phi / 2)), 2 * b, out=np.zeros_like(b), where=b > 0)
    angle = np.arctan2(chord[:, 1], chord[:, 0]) + (phi - sweep) / 2
    return start + reach[:, None] * np.column_stack((np.cos(angle), np.sin(angle)))


class Polyline:
    """An open or closed polyline of vertices ``x, y, bulge``.

    ``vertices`` is any (n, 3) array-like of x, y, bulge (an (n, 2) one gets
    bulges 0). It is copied once into a read-only float64 array, which
    ``.vertices`` returns without copying. A closed polyline stores its first
    vertex once: the closing segment runs from the last vertex back to vertex
    0 with the last vertex's bulge.

    >>> p = Polyline([(0, 0), (4, 0), (4, 3)], closed=True)
    >>> len(p), p.closed, p.area, p.length, p.bounds
    (3, True, 6.0, 12.0, (0.0, 0.0, 4.0, 3.0))
    >>> half_disc = Polyline([(1, 0, 1), (-1, 0, 0)], closed=True)  # over the top, back along the diameter
    >>> round(half_disc.area, 6), [round(c, 12) for c in half_disc.bounds]
    (1.570796, [-1.0, 0.0, 1.0, 1.0])
    """

    __slots__ = ("_vertices", "_closed")

    def __init__(self, vertices, closed: bool = False) -> None:
        array = np.array(vertices, dtype=np.float64)
        if array.ndim == 2 and array.shape[1] == 2:
            array = np.column_stack((array, np.zeros(len(array))))
        elif array.size == 0 and array.ndim in (1, 2) and array.shape[-1] in (0, 2, 3):
            array = np.zeros((0, 3))
        if array.ndim != 2 or array.shape[1] != 3:
            raise ValueError("vertices must be an (n, 3) array-like of x, y, bulge, got shape %s" % (array.shape,))
        if not np.isfinite(array).all():
            raise ValueError("vertices must be finite")
        self._init(np.ascontiguousarray(array), bool(closed))

    def _init(self, array: np.ndarray, closed: bool) -> None:
        array.flags.writeable = False
        self._vertices = array
        self._closed = closed

    @classmethod
    def _wrap(cls, array: np.ndarray, closed: bool) -> "Polyline":
        # Results of the engine: already float64, (n, 3) and owned here.
        p = cls.__new__(cls)
        p._init(array, closed)
        return p

    @classmethod
    def circle(cls, centre: Tuple[float, float], radius: float) -> "Polyline":
        """A closed counter-clockwise circle of two half arcs.

        >>> Polyline.circle((0, 0), 2).vertices.tolist()
        [[2.0, 0.0, 1.0], [-2.0, 0.0, 1.0]]
        """
        x, y = float(centre[0]), float(centre[1])
        r = float(radius)
        if not (math.isfinite(r) and r > 0):
            raise ValueError("radius must be finite and greater than 0")
        return cls([(x + r, y, 1.0), (x - r, y, 1.0)], closed=True)

    @property
    def vertices(self) -> np.ndarray:
        """The (n, 3) float64 array of x, y, bulge (read-only, not a copy)."""
        return self._vertices

    @property
    def closed(self) -> bool:
        return self._closed

    def __len__(self) -> int:
        return len(self._vertices)

    @property
    def area(self) -> float:
        """Signed enclosed area, arcs exact: positive when counter-clockwise, 0 when open."""
        return _core.signed_area(self._vertices, self._closed)

    def _segments(self) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
        """Start points, end points and bulges of the segments."""
        v = self._vertices
        if len(v) < 2:
            return np.zeros((0, 2)), np.zeros((0, 2)), np.zeros(0)
        if self._closed:
            return v[:, :2], np.roll(v[:, :2], -1, axis=0), v[:, 2]
        return v[:-1, :2], v[1:, :2], v[:-1, 2]

    @property
    def length(self) -> float:
        """Path length, arcs exact (the closing segment included when closed)."""
        start, end, bulge = self._segments()
        chord = np.hypot(*(end - start).T)
        b = np.abs(bulge)
        # An arc is (1 + b^2) atan(b) / b times as long as its chord.
        arc = np.divide(chord * (1 + b * b) * np.arctan(b), b, out=chord.copy(), where=b > 0)
        return float(arc.sum())

    @property
    def bounds(self) -> Tuple[float, float, float, float]:
        """(min x, min y, max x, max y), arcs exact (their outermost points count)."""
        v = self._vertices
        if len(v) == 0:
            raise ValueError("an empty polyline has no bounds")
        xs, ys = [v[:, 0]], [v[:, 1]]
        start, end, bulge = self._segments()
        arc = bulge != 0
        if arc.any():
            p0, d, b = start[arc], (end - start)[arc], bulge[arc]
            sweep = 4 * np.arctan(b)
            # The start point's angle seen from the centre: a quarter turn
            # from the direction of travel there, which is the chord's
            # direction less half the sweep.
            a0 = np.arctan2(d[:, 1], d[:, 0]) - sweep / 2 - np.sign(sweep) * (np.pi / 2)
            for k in range(4):
                # How far along the sweep the point of the arc facing along
                # axis direction k (+x, +y, -x, -y) lies, if it is on the arc.
                ahead = np.mod(np.sign(sweep) * (k * np.pi / 2 - a0), 2 * np.pi)
                hit = ahead < np.abs(sweep)
                p = _arc_point(p0[hit], d[hit], b[hit], (np.sign(sweep) * ahead)[hit])
                xs.append(p[:, 0])
                ys.append(p[:, 1])
        x, y = np.concatenate(xs), np.concatenate(ys)
        return (float(x.min()), float(y.min()), float(x.max()), float(y.max()))

    def flatten(self, tolerance: float) -> np.ndarray:
        """Points along the path, arcs split into chords that stray at most
        ``tolerance`` from them; an (m, 2) array that starts at vertex 0 and,
        for a closed polyline, ends there again. Every vertex is a point.
        For drawing and for other libraries: polyarc itself never flattens.

        >>> Polyline([(0, 0, 1), (2, 0, 0)]).flatten(0.5).round(6).tolist()   # a half circle below the chord
        [[0.0, 0.0], [1.0, -1.0], [2.0, 0.0]]
        """
        t = float(tolerance)
        if not (math.isfinite(t) and t > 0):
            raise ValueError("tolerance must be finite and greater than 0")
        v = self._vertices
        if len(v) < 2:
            return v[:, :2].copy()
        start, end, bulge = self._segments()
        d = end - start
        chord = np.hypot(d[:, 0], d[:, 1])
        b = np.abs(bulge)
        sweep = 4 * np.arctan(b)
        # Only arcs whose middle strays more than t from their chord (b times
        # half the chord) are split; their radius is finite.
        split = b * chord / 2 > t
        radius = chord[split] * (1 + b[split] ** 2) / (4 * b[split])
        # A chord of angle phi strays r (1 - cos(phi / 2)) = 2 r sin^2(phi / 4)
        # from its arc.
        step = 4 * np.arcsin(np.sqrt(np.minimum(t / (2 * radius), 1.0)))
        pieces = np.ones(len(b), dtype=np.int64)
        pieces[split] = np.maximum(np.ceil(sweep[split] / step), 1)
        segment = np.repeat(np.arange(len(start)), pieces)
        k = np.arange(len(segment)) - np.repeat(np.cumsum(pieces) - pieces, pieces)
        phi = 4 * np.arctan(bulge[segment]) * (k / pieces[segment])
        points = _arc_point(start[segment], d[segment], bulge[segment], phi)
        points[k == 0] = start[segment[k == 0]]  # every vertex exactly
        return np.vstack((points, end[-1:]))

    def reversed(self) -> "Polyline":
        """The same path run backwards; a closed polyline keeps vertex 0 first.

        >>> Polyline([(0, 0, 0.5), (1, 0, 0), (1, 1, 0)]).reversed().vertices.tolist()
        [[1.0, 1.0, 0.0], [1.0, 0.0, -0.5], [0.0, 0.0, 0.0]]
        """
        v = self._vertices
        n = len(v)
        if n == 0:
            return self
        if self._closed:
            order = np.r_[0, np.arange(n - 1, 0, -1)]
            # The segment from new vertex k to k + 1 is the old segment that
            # leaves old vertex order[k] - 1, run the other way.
            out = np.column_stack((v[order, :2], 0.0 - v[(order - 1) % n, 2]))
        else:
            out = np.column_stack((v[::-1, :2], np.r_[0.0 - v[-2::-1, 2], 0.0]))
        return Polyline._wrap(np.ascontiguousarray(out), self._closed)

    def __array__(self, dtype=None) -> np.ndarray:
        """``np.asarray(polyline)`` is its vertex array."""
        return self._vertices if dtype is None else self._vertices.astype(dtype)

    def __iter__(self) -> Iterator[Tuple[float, float, float]]:
        """The vertices as (x, y, bulge) tuples."""
        return ((x, y, b) for x, y, b in self._vertices.tolist())

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Polyline):
            return NotImplemented
        return self._closed == other._closed and np.array_equal(self._vertices, other._vertices)

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        n = len(self._vertices)
        if n <= 6:
            return "Polyline(%r, closed=%r)" % (self._vertices.tolist(), self._closed)
        return "<Polyline of %d vertices, closed=%r, bounds=%r>" % (n, self._closed, self.bounds)

    def __reduce__(self):
        return (Polyline, (self._vertices, self._closed))


class CombineResult(NamedTuple):
    """What ``combine`` returns: closed region boundaries, and holes to be cut out of them."""

    boundaries: List[Polyline]
    holes: List[Polyline]


class RegionPart(NamedTuple):
    """One part of a region: a boundary (counter-clockwise) and the holes directly inside it (clockwise)."""

    boundary: Polyline
    holes: List[Polyline]


def _loop_arrays(loops: Union[Iterable[Polyline], CombineResult, "Region"]) -> List[np.ndarray]:
    if isinstance(loops, Region):
        loops = loops.loops()
    elif isinstance(loops, CombineResult):
        loops = list(loops.boundaries) + list(loops.holes)
    out = []
    for loop in loops:
        p = _require_polyline(loop, "every loop")
        if not p.closed:
            raise ValueError("a region is made of closed polylines; an open one was given")
        out.append(p._vertices)
    return out


class Region:
    """Closed loops with one meaning: boundaries with the holes cut out of them.

    ``Region(loops)`` reads closed polylines (or a ``CombineResult``) by
    nesting, in any order and direction: a loop inside an odd number of the
    others is a hole. ``Region.from_oriented_loops`` reads them by their
    direction instead, and ``union_all`` welds them. The result is
    normalised: boundaries counter-clockwise, holes clockwise, every loop
    starting at its lowest-leftmost vertex and the parts in a canonical
    order, so equal regions compare equal however their loops were given.

    >>> plate = Region([Polyline([(0, 0), (10, 0), (10, 6), (0, 6)], closed=True), Polyline.circle((5, 3), 1)])
    >>> len(plate.parts), len(plate.holes), round(plate.area, 6)
    (1, 1, 56.858407)
    >>> plate == Region([Polyline.circle((5, 3), 1), Polyline([(0, 6), (10, 6), (10, 0), (0, 0)], closed=True)])
    True
    """

    __slots__ = ("_parts",)

    def __init__(self, loops: Union[Iterable[Polyline], CombineResult] = (), *, tolerance: Optional[float] = None):
        parts = _core.region_of_loops(_loop_arrays(loops), 0, _tolerance(tolerance))
        self._parts: Tuple[RegionPart, ...] = Region._from_core(parts)._parts

    @classmethod
    def _from_core(cls, parts: Sequence[Tuple[np.ndarray, Sequence[np.ndarray]]]) -> "Region":
        r = cls.__new__(cls)
        r._parts = tuple(
            RegionPart(Polyline._wrap(boundary, True), [Polyline._wrap(h, True) for h in holes])
            for boundary, holes in parts
        )
        return r

    def _to_core(self) -> List[Tuple[np.ndarray, List[np.ndarray]]]:
        return [(part.boundary._vertices, [h._vertices for h in part.holes]) for part in self._parts]

    @classmethod
    def from_oriented_loops(cls, loops: Iterable[Polyline], *, tolerance: Optional[float] = None) -> "Region":
        """The region where the winding number of all loops is positive:
        counter-clockwise loops add material, clockwise ones cut it away.

        >>> outer, inner = Polyline.circle((0, 0), 2), Polyline.circle((0, 0), 1)
        >>> len(Region.from_oriented_loops([outer, inner.reversed()]).holes)
        1
        >>> len(Region.from_oriented_loops([outer, inner]).holes)   # both add: the inner one adds nothing
        0
        """
        return cls._from_core(_core.region_of_loops(_loop_arrays(loops), 1, _tolerance(tolerance)))

    @property
    def parts(self) -> List[RegionPart]:
        """Each boundary with its holes, in canonical order."""
        return list(self._parts)

    @property
    def boundaries(self) -> List[Polyline]:
        return [part.boundary for part in self._parts]

    @property
    def holes(self) -> List[Polyline]:
        """Every hole, part by part."""
        return [h for part in self._parts for h in part.holes]

    def loops(self) -> List[Polyline]:
        """Every loop: each part's boundary followed by its holes, part by part."""
        return [loop for part in self._parts for loop in [part.boundary] + part.holes]

    @property
    def area(self) -> float:
        """The covered area, boundaries less holes (arcs exact)."""
        return float(sum(loop.area for loop in self.loops()))

    def __len__(self) -> int:
        return len(self._parts)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Region):
            return NotImplemented
        return self._parts == other._parts

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        return "<Region of %d part%s and %d hole%s, area %r>" % (
            len(self._parts), "" if len(self._parts) == 1 else "s", len(self.holes),
            "" if len(self.holes) == 1 else "s", self.area)

    def __reduce__(self):
        return (Region._from_core, (self._to_core(),))


_CORNERS = {"round": True, "sharp": False}
_COMBINE_MODES = dict(_core.COMBINE_MODES)


def _require_polyline(value: object, name: str) -> Polyline:
    if not isinstance(value, Polyline):
        raise TypeError("%s must be a polyarc.Polyline, not %s" % (name, type(value).__name__))
    return value


def _tolerance(tolerance: Optional[float]) -> Optional[float]:
    if tolerance is None:
        return None
    t = float(tolerance)
    if not (math.isfinite(t) and t > 0):
        raise ValueError("tolerance must be None or finite and greater than 0, got %r" % (tolerance,))
    return t


def _threads(threads: int) -> int:
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)) or not 0 <= threads < 2**32:
        raise ValueError("threads must be an integer of at least 0 (0: one per core), got %r" % (threads,))
    return int(threads)


def _polylines(pairs: Sequence[Tuple[np.ndarray, bool]]) -> List[Polyline]:
    return [Polyline._wrap(vertices, closed) for vertices, closed in pairs]


def _corners(corners: str, miter_limit: Optional[float]) -> "_core.Corners":
    if corners not in _CORNERS:
        raise ValueError("corners must be 'round' or 'sharp', got %r" % (corners,))
    if miter_limit is None:
        return _core.Corners(_CORNERS[corners], 0.0)
    if corners != "sharp":
        raise ValueError("miter_limit applies to sharp corners only")
    m = float(miter_limit)
    if not m >= 1:  # NaN too; the library would also take 0 for no limit, which is None here
        raise ValueError("miter_limit must be None or at least 1, got %r" % (miter_limit,))
    return _core.Corners(False, m)


def _distance(value: float, name: str = "distance") -> float:
    d = float(value)
    if not math.isfinite(d):
        raise ValueError("%s must be finite, got %r" % (name, value))
    return d


def offset(
    polyline: Polyline,
    distance: float,
    *,
    corners: str = "round",
    miter_limit: Optional[float] = None,
    self_intersecting: bool = False,
    tolerance: Optional[float] = None,
) -> List[Polyline]:
    """The parallel offset of ``polyline`` at the signed ``distance``.

    A positive distance moves to the left of the direction of travel
    (inwards for a counter-clockwise closed polyline). Returns zero or more
    polylines, closed when the input is; fewer than 2 vertices give none.

    ``corners``: ``"round"`` bridges a convex corner with an arc, ``"sharp"``
    extends the moved sides until they meet. ``miter_limit`` (sharp corners
    only): a corner point is kept while it lies within ``miter_limit`` times
    ``|distance|`` of its vertex, beyond that the corner is cut square at that
    distance; a ratio of at least 1, ``None`` or ``math.inf`` for no limit.
    ``self_intersecting``: the input may cross itself (slower; open input
    always takes that path). ``tolerance``: one value for all four of the
    library's tolerances, as the C interface takes it; ``None`` keeps the
    defaults. The GIL is released while the engine runs.

    >>> square = Polyline([(0, 0), (10, 0), (10, 10), (0, 10)], closed=True)
    >>> [inner] = offset(square, 2.0, corners="sharp")
    >>> inner.vertices[:, :2].tolist()
    [[2.0, 2.0], [8.0, 2.0], [8.0, 8.0], [2.0, 8.0]]
    >>> offset(square, 6.0)   # inwards by more than half the width: nothing is left
    []
    >>> [cut] = offset(square, -1.0, corners="sharp", miter_limit=1.2)   # corners cut square
    >>> len(cut)
    8
    """
    p = _require_polyline(polyline, "polyline")
    c = _corners(corners, miter_limit)
    d = _distance(distance)
    return _polylines(_core.offset(p._vertices, p._closed, d, c, bool(self_intersecting), _tolerance(tolerance)))


def combine(a: Polyline, b: Polyline, op: str, *, tolerance: Optional[float] = None) -> CombineResult:
    """One boolean combination of the closed polylines ``a`` and ``b``.

    ``op`` is ``"union"``, ``"difference"`` (a minus b), ``"intersection"``
    or ``"xor"``. Returns a ``CombineResult``: region boundaries and holes to
    be cut out of them, all closed. ``tolerance`` is as for ``offset``. The
    GIL is released while the engine runs.

    >>> a = Polyline([(0, 0), (2, 0), (2, 2), (0, 2)], closed=True)
    >>> b = Polyline([(1, 1), (3, 1), (3, 3), (1, 3)], closed=True)
    >>> [round(abs(p.area), 9) for p in combine(a, b, "union").boundaries]
    [7.0]
    >>> outer, holes = combine(Polyline.circle((0, 0), 3), Polyline.circle((0, 0), 1), "xor")
    >>> len(outer), len(holes)
    (1, 1)
    """
    pa = _require_polyline(a, "a")
    pb = _require_polyline(b, "b")
    mode = _combine_mode(op)
    if not (pa.closed and pb.closed):
        raise ValueError("combine needs two closed polylines")
    boundaries, holes = _core.combine(pa._vertices, True, pb._vertices, True, mode, _tolerance(tolerance))
    return CombineResult(_polylines(boundaries), _polylines(holes))


def _require_region(value: object, name: str) -> Region:
    if not isinstance(value, Region):
        raise TypeError("%s must be a polyarc.Region, not %s" % (name, type(value).__name__))
    return value


def _combine_mode(op: str) -> int:
    if op not in _COMBINE_MODES:
        raise ValueError("op must be one of %s, got %r" % (", ".join(sorted(_COMBINE_MODES)), op))
    return _COMBINE_MODES[op]


def combine_regions(a: Region, b: Region, op: str, *, tolerance: Optional[float] = None) -> Region:
    """One boolean combination of two regions with any number of boundaries
    and holes, in one pass; ``op`` as for ``combine``. Unlike ``combine``,
    the result is a point set: parts that share an edge are one part.
    The GIL is released while the engine runs.

    >>> a = Region([Polyline([(0, 0), (4, 0), (4, 4), (0, 4)], closed=True), Polyline.circle((2, 2), 1)])
    >>> b = Region([Polyline([(2, 0), (6, 0), (6, 4), (2, 4)], closed=True)])
    >>> round(combine_regions(a, b, "union").area, 6), round(combine_regions(a, b, "intersection").area, 6)
    (22.429204, 6.429204)
    """
    mode = _combine_mode(op)
    ra, rb = _require_region(a, "a"), _require_region(b, "b")
    return Region._from_core(_core.combine_regions(ra._to_core(), rb._to_core(), mode, _tolerance(tolerance)))


def union_all(loops: Union[Iterable[Polyline], CombineResult, Region], *, tolerance: Optional[float] = None) -> Region:
    """Welds closed loops into one region: every loop counts as filled,
    whatever its direction and nesting, so a loop inside another adds
    nothing and is never a hole. The GIL is released while the engine runs.

    >>> welded = union_all([Polyline.circle((0, 0), 2), Polyline.circle((3, 0), 2), Polyline.circle((0, 0), 1)])
    >>> len(welded.parts), len(welded.holes)
    (1, 0)
    """
    return Region._from_core(_core.region_of_loops(_loop_arrays(loops), 2, _tolerance(tolerance)))


def offset_region(
    region: Region,
    distance: float,
    *,
    corners: str = "round",
    miter_limit: Optional[float] = None,
    tolerance: Optional[float] = None,
    threads: int = 1,
) -> Region:
    """The offset of a whole region. Unlike ``offset``, a positive distance
    grows the material (boundaries out, holes in) and a negative one shrinks
    it, whatever the loops' directions. The moved loops are united in one
    pass: overlaps merge, vanished loops drop, holes that meet merge, and a
    hole that reaches its boundary opens into it. ``corners``,
    ``miter_limit`` and ``tolerance`` as for ``offset``. ``threads`` loops
    are offset side by side (0: one per core); the result is the same for
    every count. The GIL is released while the engine runs.

    >>> plate = Region([Polyline([(0, 0), (10, 0), (10, 10), (0, 10)], closed=True), Polyline.circle((5, 5), 2)])
    >>> grown = offset_region(plate, 1.0)   # outline out by 1, the hole's radius down to 1
    >>> round(grown.area, 6) == round(100 + 40 + math.pi - math.pi, 6)
    True
    """
    r = _require_region(region, "region")
    c = _corners(corners, miter_limit)
    n = _threads(threads)
    return Region._from_core(_core.offset_region(r._to_core(), _distance(distance), c, _tolerance(tolerance), n))


class PocketRing(NamedTuple):
    """One ring of a pocket: a loop of the region shrunk by ``distance``;
    ``parent`` is the index of the boundary ring one level out that holds
    it (``None`` on the first level), ``hole`` whether it is a hole of its
    level (clockwise) or a boundary (counter-clockwise)."""

    loop: Polyline
    distance: float
    parent: Optional[int]
    hole: bool


def pocket(
    region: Region,
    first_distance: float,
    step: float,
    *,
    corners: str = "round",
    miter_limit: Optional[float] = None,
    tolerance: Optional[float] = None,
    threads: int = 1,
) -> List[PocketRing]:
    """The successive inward offsets of a region at ``first_distance``,
    ``first_distance + step``, ... until nothing is left, as rings: level by
    level, within a level part by part, each part's boundary before its
    holes. The parents order a toolpath. ``threads`` levels are worked out
    side by side (0: one per core); the rings are the same for every count.
    The GIL is released while the engine runs.

    >>> rings = pocket(Region([Polyline([(0, 0), (10, 0), (10, 4), (0, 4)], closed=True)]), 0.5, 1.0)
    >>> [(r.distance, r.parent, r.hole) for r in rings]
    [(0.5, None, False), (1.5, 0, False)]
    """
    r = _require_region(region, "region")
    c = _corners(corners, miter_limit)
    first = _distance(first_distance, "first_distance")
    s = float(step)
    if not (math.isfinite(s) and s > 0):
        raise ValueError("step must be finite and greater than 0, got %r" % (step,))
    rings = _core.pocket(r._to_core(), first, s, c, _tolerance(tolerance), _threads(threads))
    return [PocketRing(Polyline._wrap(v, True), d, parent, hole) for v, d, parent, hole in rings]


def library_version() -> Tuple[int, int, int]:
    """The version of the compiled library, as (major, minor, patch)."""
    return tuple(_core.library_version())  # type: ignore[return-value]


def __getattr__(name: str):
    # The bridges import shapely or ezdxf, so they load on first use only.
    if name in ("shapely", "dxf"):
        return importlib.import_module("." + name, __name__)
    raise AttributeError("module 'polyarc' has no attribute %r" % (name,))
