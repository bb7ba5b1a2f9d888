# Type stubs of the compiled module polyarc._core (python/src/module.cpp).
# Vertex arrays are (n, 3) float64 arrays of x, y, bulge; results are
# (vertices, closed) pairs whose arrays view the engine's own result memory.
from typing import Dict, List, Optional, Tuple

import numpy as np
import numpy.typing as npt

_Vertices = npt.NDArray[np.float64]
_Result = List[Tuple[_Vertices, bool]]
# A region: its parts, each a boundary and its holes (all closed loops).
_Parts = List[Tuple[_Vertices, List[_Vertices]]]

COMBINE_MODES: Dict[str, int]

class Corners:
    """Corner style and miter limit (0: none) of an offset."""

    round: bool
    miter_limit: float
    def __init__(self, round: bool, miter_limit: float) -> None: ...

def offset(
    vertices: _Vertices,
    closed: bool,
    distance: float,
    corners: Corners,
    self_intersecting: bool,
    tolerance: Optional[float],
) -> _Result: ...
def combine(
    a: _Vertices, a_closed: bool, b: _Vertices, b_closed: bool, mode: int, tolerance: Optional[float]
) -> Tuple[_Result, _Result]: ...
def region_of_loops(loops: List[_Vertices], reading: int, tolerance: Optional[float]) -> _Parts: ...
def combine_regions(a: _Parts, b: _Parts, mode: int, tolerance: Optional[float]) -> _Parts: ...
def offset_region(
    region: _Parts, distance: float, corners: Corners, tolerance: Optional[float], threads: int
) -> _Parts: ...
def pocket(
    region: _Parts, first_distance: float, step: float, corners: Corners, tolerance: Optional[float], threads: int
) -> List[Tuple[_Vertices, float, Optional[int], bool]]: ...
def signed_area(vertices: _Vertices, closed: bool) -> float: ...
def library_version() -> Tuple[int, int, int]: ...
def _throw(kind: str) -> None: ...
def _offset_phases(vertices: _Vertices, closed: bool, distance: float) -> Tuple[float, float, float, int]: ...
