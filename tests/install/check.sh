#!/usr/bin/env bash
# Installs a built polyarc into a temporary prefix, moves the installed tree
# elsewhere (the package files must not depend on where it was installed),
# and builds and runs consumers against it: a C program through
# find_package(polyarc) and through pkg-config, and a C++ program through
# polyarc::polyarc_cpp.
# Usage: tests/install/check.sh BUILD_DIR
set -euo pipefail

build_dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/staged" > "$work/install.log"
mv "$work/staged" "$work/prefix"
prefix="$work/prefix"

for f in include/polyarc/polyarc.h include/polyarc/polyarc.hpp include/polyarc/region.hpp include/polyarc/types.hpp; do
  test -f "$prefix/$f" || { echo "install-check: $f not installed"; exit 1; }
done
pc=$(find "$prefix" -name polyarc.pc)
test -n "$pc" || { echo "install-check: polyarc.pc not installed"; exit 1; }
libdir=$(dirname "$(dirname "$pc")")

echo "== C consumer via find_package"
cmake -S "$here/c_consumer" -B "$work/c_build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/c_cfg.log" ||
  { cat "$work/c_cfg.log"; exit 1; }
cmake --build "$work/c_build" > "$work/c_build.log" || { cat "$work/c_build.log"; exit 1; }
LD_LIBRARY_PATH="$libdir" "$work/c_build/c_consumer"

echo "== C consumer via pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$work/c_pkgconfig" "$here/c_consumer/main.c" $(pkg-config --cflags --libs polyarc)
LD_LIBRARY_PATH="$libdir" "$work/c_pkgconfig"

echo "== C++ consumer via polyarc::polyarc_cpp"
cmake -S "$here/cpp_consumer" -B "$work/cpp_build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/cpp_cfg.log" ||
  { cat "$work/cpp_cfg.log"; exit 1; }
cmake --build "$work/cpp_build" > "$work/cpp_build.log" || { cat "$work/cpp_build.log"; exit 1; }
"$work/cpp_build/cpp_consumer"

echo "install-check: passed"
