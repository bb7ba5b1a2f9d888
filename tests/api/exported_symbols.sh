#!/bin/sh
# The shared library defines exactly the three exports in its dynamic symbol
# table: nothing of the C++ implementation (nor of the standard library
# templates it instantiates) leaks out.
set -eu
library="$1"
actual=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort)
expected=$(printf '%s\n' COMBINE FREE_offset_data offset | sort)
if [ "$actual" != "$expected" ]; then
  echo "unexpected dynamic symbols in $library:"
  echo "$actual"
  exit 1
fi
echo "exports of $library: $(echo $actual)"
