"""Errors: rejected input raises ValueError (from the Python checks and from
the C++ interface's std::invalid_argument alike), a wrong type TypeError,
an overflowing result OverflowError; options are keyword-only."""

import math

import numpy as np
import pytest

import polyarc

SQUARE = polyarc.Polyline([(0, 0), (10, 0), (10, 10), (0, 10)], closed=True)
OPEN = polyarc.Polyline([(0, 0), (10, 0), (10, 10)], closed=False)


def bypassing_the_constructor(vertices, closed):
    # Non-finite vertices as only the C++ interface's own check would see them.
    p = polyarc.Polyline([], closed=closed)
    p._init(np.array(vertices, dtype=np.float64), closed)
    return p


CASES = [
    ("vertices of 4 columns", lambda: polyarc.Polyline(np.zeros((3, 4))), ValueError),
    ("a flat list of numbers", lambda: polyarc.Polyline([0, 0, 0, 1, 0, 0]), ValueError),
    ("a NaN coordinate", lambda: polyarc.Polyline([(0, 0, 0), (math.nan, 1, 0)]), ValueError),
    ("an infinite bulge", lambda: polyarc.Polyline([(0, 0, math.inf), (1, 1, 0)]), ValueError),
    ("text for vertices", lambda: polyarc.Polyline([("a", "b", "c")]), ValueError),
    ("a NaN distance", lambda: polyarc.offset(SQUARE, math.nan), ValueError),
    ("an infinite distance", lambda: polyarc.offset(SQUARE, -math.inf), ValueError),
    ("corners of an unknown style", lambda: polyarc.offset(SQUARE, 1.0, corners="bevel"), ValueError),
    ("a tolerance of 0", lambda: polyarc.offset(SQUARE, 1.0, tolerance=0.0), ValueError),
    ("a negative tolerance", lambda: polyarc.combine(SQUARE, SQUARE, "union", tolerance=-1e-6), ValueError),
    ("a NaN tolerance", lambda: polyarc.offset(SQUARE, 1.0, tolerance=math.nan), ValueError),
    ("an unknown operation", lambda: polyarc.combine(SQUARE, SQUARE, "subtract"), ValueError),
    ("an open polyline to combine", lambda: polyarc.combine(SQUARE, OPEN, "union"), ValueError),
    ("a one-vertex loop to combine", lambda: polyarc.combine(polyarc.Polyline([(0, 0)], closed=True), SQUARE,
                                                               "xor"), ValueError),
    ("a NaN the C++ interface rejects in offset",
     lambda: polyarc.offset(bypassing_the_constructor([(0, 0, 0), (1, math.nan, 0)], False), 1.0), ValueError),
    ("a NaN the C++ interface rejects in combine",
     lambda: polyarc.combine(SQUARE, bypassing_the_constructor([(0, 0, 0), (1, 0, 0), (1, math.nan, 0)], True),
                             "union"), ValueError),
    ("a miter limit below 1", lambda: polyarc.offset(SQUARE, 1.0, corners="sharp", miter_limit=0.5), ValueError),
    ("a NaN miter limit", lambda: polyarc.offset(SQUARE, 1.0, corners="sharp", miter_limit=math.nan), ValueError),
    ("a miter limit with round corners", lambda: polyarc.offset(SQUARE, 1.0, miter_limit=2.0), ValueError),
    ("options given by position", lambda: polyarc.offset(SQUARE, 1.0, "sharp"), TypeError),
    ("a tolerance given by position", lambda: polyarc.combine(SQUARE, SQUARE, "union", 1e-6), TypeError),
    ("an array for a polyline", lambda: polyarc.offset(np.zeros((4, 3)), 1.0), TypeError),
]


@pytest.mark.parametrize("call, error", [pytest.param(c, e, id=name) for name, c, e in CASES])
def test_rejected_input_raises(call, error):
    with pytest.raises(error):
        call()


def test_rejections_say_what_is_wrong():
    with pytest.raises(ValueError, match="tolerance must be None or finite and greater than 0"):
        polyarc.combine(SQUARE, SQUARE, "union", tolerance=0.0)
    with pytest.raises(ValueError, match="polyarc: offset input holds a non-finite value"):
        polyarc.offset(bypassing_the_constructor([(0, 0, 0), (1, math.nan, 0)], False), 1.0)


@pytest.mark.parametrize(
    "kind, error",
    [
        ("invalid_argument", ValueError),
        ("range_error", OverflowError),  # a result that overflowed to non-finite values
        ("length_error", MemoryError),  # an internal array past its largest size
        ("bad_alloc", MemoryError),
    ],
)
def test_each_cpp_exception_becomes_its_python_error(kind, error):
    # The real engine hardly ever overflows (see below), so the mapping is
    # checked on exceptions thrown for the purpose.
    with pytest.raises(error, match="polyarc: test|bad allocation|std::bad_alloc"):
        polyarc._core._throw(kind)
    assert issubclass(OverflowError, ArithmeticError)


@pytest.mark.xfail(strict=True, reason="engine: past about 1e154 squared distances overflow and every piece is dropped")
def test_a_huge_square_offsets_or_reports_overflow():
    s = 1e200
    huge = polyarc.Polyline([(0, 0), (s, 0), (s, s), (0, s)], closed=True)
    try:
        result = polyarc.offset(huge, -s / 10)
    except OverflowError:
        return
    assert len(result) == 1
