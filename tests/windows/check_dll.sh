#!/bin/sh
# Checks that a cross-built polyarc.dll is what a Windows host expects: the
# export table holds exactly offset, COMBINE and FREE_offset_data by their
# plain names (no leading underscore, no @n suffix), the DLL imports only
# Windows system DLLs (no libstdc++, libgcc or winpthread DLL to ship beside
# it), it is built for the expected machine, and it carries the version
# resource with the library's version.
# Usage: tests/windows/check_dll.sh DLL OBJDUMP MACHINE VERSION
#   MACHINE is the objdump file format, pei-i386 or pei-x86-64.
set -eu
dll="$1"
objdump="$2"
machine="$3"
version="$4"
fail() {
  echo "check_dll: $dll: $*"
  exit 1
}

headers=$("$objdump" -p "$dll")
format=$(echo "$headers" | sed -n 's/.*file format \([^ ]*\).*/\1/p' | head -n 1)
[ "$format" = "$machine" ] || fail "file format $format, expected $machine"

# The name pointer table lists one "[ n] name" line per exported name.
exports=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
expected=$(printf '%s\n' COMBINE FREE_offset_data offset | sort)
[ "$exports" = "$expected" ] || fail "exports are [$(echo $exports)], expected [$(echo $expected)]"

imports=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
for name in $imports; do
  case "$name" in
  KERNEL32.dll | msvcrt.dll) ;;
  *) fail "imports $name (only KERNEL32.dll and msvcrt.dll are allowed)" ;;
  esac
done

# Version resource strings are UTF-16.
strings -e l "$dll" | grep -qx "$version" || fail "no version resource with version $version"

echo "check_dll: $dll ($format): exports $(echo $exports), imports $(echo $imports), version $version"
