#!/bin/sh
# Builds the C# binding and its tests with Mono's C# compiler and runs the
# tests under mono against the Linux shared library of a build.
# Usage: bindings/dotnet/run_tests.sh BUILD_DIR OUT_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

[ -e "$build_dir/libpolyarc.so" ] || { echo "run_tests: no libpolyarc.so in $build_dir"; exit 1; }
# The assembly is PolyarcDotNet.dll: on Windows a managed Polyarc.dll would
# share its (case-blind) name with the native polyarc.dll.
mcs -target:library -warnaserror -out:"$out/PolyarcDotNet.dll" "$here/Polyarc.cs"
mcs -target:exe -warnaserror -out:"$out/PolyarcDotNetTests.exe" -r:"$out/PolyarcDotNet.dll" "$here/tests/PolyarcTests.cs"
LD_LIBRARY_PATH="$build_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" mono --debug "$out/PolyarcDotNetTests.exe"
