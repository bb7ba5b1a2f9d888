#!/bin/sh
# Runs the C test program of the DLL under Wine for the 32- and the 64-bit
# build and requires identical output from both (every value is printed with
# its bits). The Wine prefix is thrown away and made afresh under PREFIX_DIR;
# no X display is used (console programs need none).
# Usage: tests/windows/run_wine.sh WIN32_BUILD_DIR WIN64_BUILD_DIR PREFIX_DIR
set -eu
win32=$(cd "$1" && pwd)
win64=$(cd "$2" && pwd)
prefix="$3"

rm -rf "$prefix"
mkdir -p "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd)
WINEDEBUG=-all
DISPLAY=
export WINEPREFIX WINEDEBUG DISPLAY

status=0
for dir in "$win32" "$win64"; do
  echo "== $dir/c_exports_dll_test.exe"
  # Run from the build folder: LoadLibrary finds polyarc.dll beside the program.
  if (cd "$dir" && wine c_exports_dll_test.exe > wine_output.txt 2> wine_errors.txt); then
    tail -n 1 "$dir/wine_output.txt"
  else
    cat "$dir/wine_errors.txt"
    echo "run_wine: the test failed for $dir"
    status=1
  fi
done
wineserver -k 2> /dev/null || true
[ "$status" = 0 ] || exit 1

if ! cmp -s "$win32/wine_output.txt" "$win64/wine_output.txt"; then
  diff "$win32/wine_output.txt" "$win64/wine_output.txt" | head -n 40
  echo "run_wine: the 32- and the 64-bit DLL give different results"
  exit 1
fi
echo "run_wine: both DLLs pass and give identical results ($(wc -l < "$win64/wine_output.txt") lines)"
