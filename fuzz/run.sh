#!/usr/bin/env bash
# Runs both fuzz targets at once for a bounded time and fails when either one
# finds a crash, leak, timeout or sanitizer report.
#   fuzz/run.sh BUILD_DIR SECONDS [extra libFuzzer flags...]
# BUILD_DIR holds fuzz/offset_fuzzer and fuzz/combine_fuzzer (see `make fuzz`).
# New corpus entries, logs and findings go to BUILD_DIR/fuzz-work/; the
# committed seeds in fuzz/corpus/ are only read.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="$2"
shift 2
work="$build/fuzz-work"

# The input size caps keep each run exploring many small calls.
declare -A max_len=([offset]=512 [combine]=1024)

pids=()
for target in offset combine; do
  mkdir -p "$work/corpus-$target" "$work/findings-$target"
  "$build/fuzz/${target}_fuzzer" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings-$target/" "$@" \
    "$work/corpus-$target" "$here/corpus/$target" >"$work/$target.log" 2>&1 &
  pids+=($!)
done

status=0
i=0
for target in offset combine; do
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$')
    echo "fuzz $target: ${runs:-?} executions, no finding"
  else
    echo "fuzz $target: FINDING (log $work/$target.log, inputs in $work/findings-$target/)"
    grep -E -A 30 'ERROR|polyarc fuzz check failed|runtime error' "$work/$target.log" | head -60
    status=1
  fi
  i=$((i + 1))
done
exit $status
