#!/usr/bin/env bash
# The install of python/README.md from a clean tree: copies the sources the
# package builds from (no build artefacts) into a fresh directory, makes a
# venv of Debian's Python with its site packages, pip-installs ./python
# offline, and runs the pytest suite against the installed package.
# Usage: install_check.sh SOURCE_ROOT WORK_DIR
set -euo pipefail
root=$(cd "$1" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work/tree"
tar -C "$root" --exclude=build --exclude='*.egg-info' --exclude=__pycache__ --exclude='*.so' \
  -cf - include src python examples/drawings README.md | tar -C "$work/tree" -xf -
cd "$work/tree"
/usr/bin/python3 -m venv --system-site-packages .venv
POLYARC_BUILD_JOBS=${POLYARC_BUILD_JOBS:-2} .venv/bin/pip install --quiet --no-build-isolation --no-index ./python
# From outside the tree, so that python/polyarc (without the extension) cannot shadow the installed package.
cd "$work"
tree/.venv/bin/python -c "import polyarc, sys; assert polyarc.__file__.startswith('$work/tree/.venv/'), polyarc.__file__"
MPLBACKEND=Agg tree/.venv/bin/python -m pytest -q -p no:cacheprovider tree/python/tests
