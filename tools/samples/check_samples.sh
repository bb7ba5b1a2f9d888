#!/usr/bin/env bash
# The batch check over real drawings: fetches the DXF files that Debian ships
# in librecad-data and openscad-testing-data (with apt-get download, into a
# cache folder; the files are never committed), reads every one with
# `polyarc convert`, and reports the files that could not be read and the
# entities skipped, by kind. Fails on a crash (a signal, or an exit status
# other than 0 and 1) or on a file that takes over 20 seconds.
# Usage: tools/samples/check_samples.sh POLYARC [CACHE_DIR]
set -euo pipefail

tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cache=${2:-build-samples}
packages="librecad-data openscad-testing-data"
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

for package in $packages; do
  if [ ! -d "$cache/$package" ]; then
    # apt-get download writes into the current folder.
    # As root, apt warns that its sandbox user cannot write here; that is harmless.
    (cd "$cache" && rm -f "$package"_*.deb && apt-get download "$package" 2>&1 >/dev/null |
      { grep -v "^W: Download is performed unsandboxed" >&2 || true; })
    mkdir -p "$cache/$package.tmp"
    dpkg-deb -x "$cache/$package"_*.deb "$cache/$package.tmp"
    mv "$cache/$package.tmp" "$cache/$package"
  fi
done

files=$(mktemp)
notes=$(mktemp)
trap 'rm -f "$files" "$notes"' EXIT
for package in $packages; do find "$cache/$package" -type f -iname '*.dxf'; done | LC_ALL=C sort > "$files"
total=$(wc -l < "$files")
if [ "$total" -eq 0 ]; then
  echo "check-samples: no DXF files found under $cache" >&2
  exit 1
fi

read_ok=0
refused=0
crashed=0
while IFS= read -r file; do
  status=0
  timeout 20 "$tool" convert "$file" --format json -o - > /dev/null 2> "$notes.one" || status=$?
  cat "$notes.one" >> "$notes"
  case $status in
    0) read_ok=$((read_ok + 1)) ;;
    1) refused=$((refused + 1))
       reason=$(grep -m1 'error:' "$notes.one" | sed 's/^polyarc: error: //' || true)
       echo "refused: ${file#"$cache"/}: ${reason#"$file": }" | cut -c1-200 ;;
    *) crashed=$((crashed + 1))
       echo "CRASH (status $status): ${file#"$cache"/}" ;;
  esac
done < "$files"
rm -f "$notes.one"

echo
echo "Skipped entities, by kind, over all files:"
# Notes read "polyarc: note: FILE: skipped 2 SPLINE, 1 TEXT (paper space) entities".
sed -n 's/^polyarc: note: .*: skipped \(.*\) entities$/\1/p' "$notes" | tr ',' '\n' | sed 's/^ *//' |
  awk '{ n = $1; $1 = ""; sub(/^ /, ""); count[$0] += n } END { for (k in count) printf "%8d %s\n", count[k], k }' |
  LC_ALL=C sort -k1,1nr -k2
echo
echo "check-samples: $total files: $read_ok read, $refused refused with a message, $crashed crashed"
[ "$crashed" -eq 0 ]
