"""The examples in the package's docstrings run as written."""

import doctest
import importlib

import pytest


@pytest.mark.parametrize("name", ["polyarc", "polyarc.shapely", "polyarc.dxf"])
def test_docstring_examples(name):
    module = importlib.import_module(name)
    failed, attempted = doctest.testmod(module, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert attempted > 0 and failed == 0


def test_type_stubs_of_the_compiled_module_name_what_it_has():
    import ast
    import os

    from polyarc import _core

    stub = os.path.join(os.path.dirname(_core.__file__), "_core.pyi")
    tree = ast.parse(open(stub).read())
    declared = {n.name for n in tree.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    declared |= {n.target.id for n in tree.body if isinstance(n, ast.AnnAssign)}
    public = {name for name in dir(_core) if not name.startswith("__")}
    assert declared == public


def python_blocks(path, after):
    text = open(path).read()
    text = text[text.index(after):]
    return [block.split("```", 1)[0] for block in text.split("```python\n")[1:]][:1]


@pytest.mark.parametrize("readme, heading", [("README.md", "## Python example"), ("python/README.md", "## Use")])
def test_readme_examples_run(readme, heading, capsys):
    import os

    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    [code] = python_blocks(os.path.join(root, readme), heading)
    exec(compile(code, readme, "exec"), {})
    assert capsys.readouterr().out.strip()
