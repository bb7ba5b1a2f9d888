"""The examples in the package's docstrings run as written."""

import doctest
import importlib

import pytest


@pytest.mark.parametrize("name", ["polyarc", "polyarc.shapely", "polyarc.dxf"])
def test_docstring_examples(name):
    module = importlib.import_module(name)
    failed, attempted = doctest.testmod(module, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert attempted > 0 and failed == 0
