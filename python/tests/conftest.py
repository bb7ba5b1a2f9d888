"""Shared set-up of the Python tests: hypothesis runs derandomized (the same
examples on every run and machine), without deadlines (a loaded 2-core CI
machine must not fail a test for being slow) and without its example
database (nothing is written into the tree)."""

import os

import pytest
from hypothesis import settings

import polyarc

settings.register_profile("polyarc", derandomize=True, deadline=None, database=None, max_examples=200)
# POLYARC_HYPOTHESIS=explore: fresh random examples, many more of them, for a
# developer hunting faults (not for CI).
settings.register_profile("explore", deadline=None, database=None, max_examples=3000)
settings.load_profile(os.environ.get("POLYARC_HYPOTHESIS", "polyarc"))


@pytest.fixture
def square():
    """The square of the typical request: 10 x 10, counter-clockwise."""
    return polyarc.Polyline([(0, 0), (10, 0), (10, 10), (0, 10)], closed=True)
