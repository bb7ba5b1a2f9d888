"""Builds the polyarc Python package: the extension polyarc._core compiled
with pybind11's setup helpers from python/src/module.cpp and the library's
own C++ sources (every folder of src/, without the C exports), so the
package needs no installed libpolyarc.

The library's sources are found beside this directory (a checkout of the
repository: python/.. holds src/ and include/), or where POLYARC_SOURCE_DIR
points. Compilation runs POLYARC_BUILD_JOBS jobs at a time (default 4).
"""

import os
import sys
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

HERE = Path(__file__).resolve().parent


def library_root() -> Path:
    candidates = []
    if os.environ.get("POLYARC_SOURCE_DIR"):
        candidates.append(Path(os.environ["POLYARC_SOURCE_DIR"]))
    candidates.append(HERE.parent)
    for root in candidates:
        if (root / "include" / "polyarc" / "polyarc.hpp").is_file() and (root / "src" / "api").is_dir():
            return root.resolve()
    sys.exit(
        "polyarc: the library's sources (include/ and src/) are not beside %s; build from a checkout of the "
        "repository, or set POLYARC_SOURCE_DIR to one" % HERE
    )


def library_version(root: Path) -> str:
    parts = {}
    for line in (root / "include" / "polyarc" / "polyarc.h").read_text().splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == "#define" and words[1].startswith("POLYARC_VERSION_"):
            parts[words[1][len("POLYARC_VERSION_"):]] = words[2]
    return "%s.%s.%s" % (parts["MAJOR"], parts["MINOR"], parts["PATCH"])


ROOT = library_root()
# Every source of the library's subsystems (each folder of src/) but the C
# exports, which only the shared C library carries.
SOURCES = sorted(str(p) for p in (ROOT / "src").glob("*/*.cpp") if p.relative_to(ROOT / "src").as_posix() != "api/exports.cpp")

ParallelCompile("POLYARC_BUILD_JOBS", default=4).install()

extension = Pybind11Extension(
    "polyarc._core",
    [str(HERE / "src" / "module.cpp")] + SOURCES,
    include_dirs=[str(ROOT / "include"), str(ROOT / "src")],
    cxx_std=20,
    # No fused multiply-adds: strict comparisons in the engines give the same
    # answers as in the CMake builds of the library.
    extra_compile_args=["-ffp-contract=off"],
)

setup(
    name="polyarc",
    version=library_version(ROOT),
    description="Exact 2-D polyline offset and boolean combination (arcs stay exact)",
    license="MIT",
    packages=["polyarc"],
    package_data={"polyarc": ["py.typed", "*.pyi"]},
    ext_modules=[extension],
    cmdclass={"build_ext": build_ext},
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"shapely": ["shapely"], "dxf": ["ezdxf"], "examples": ["ezdxf", "matplotlib"]},
    zip_safe=False,
)
