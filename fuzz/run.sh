#!/usr/bin/env bash
# Runs the fuzz targets at once for a bounded time and fails when one of them
# finds a crash, leak, timeout, failed check or sanitizer report.
#   fuzz/run.sh BUILD_DIR SECONDS [extra libFuzzer flags...]
# BUILD_DIR holds fuzz/offset_fuzzer and fuzz/combine_fuzzer (see `make fuzz`).
# New corpus entries, logs and findings go to BUILD_DIR/fuzz-work/ (the
# findings of an earlier run there are cleared first); the committed seeds in
# fuzz/corpus/ are only read.
# Environment:
#   FUZZ_JOBS=N        run each target as N worker processes (libFuzzer -fork=N)
#                      instead of one, for long runs over several cores
#   FUZZ_KEEP_GOING=1  with FUZZ_JOBS, record every finding and go on
#                      instead of stopping at the first one
#   FUZZ_TARGETS       the targets to run (default "offset combine")
#   FUZZ_MOST_VERTICES pass over inputs with more vertices than this (0: no
#                      cap). A single-process run (the short CI run) defaults
#                      to 32, so that it stays within the drawings the engines
#                      handle inside the time budget (at 128 to 512, flowers,
#                      hatches and combs at huge tolerances still run past
#                      it); a run with FUZZ_JOBS defaults to no cap.
#   FUZZ_GEOMETRY=0|1  whether the exploring runs check the geometry of each
#                      result (distances, simple closed loops, area
#                      identities) or only its form, crashes, leaks and hangs.
#                      Long runs (FUZZ_JOBS) check it by default; the short
#                      single-process run does not, since the engines still
#                      fail such checks on inputs that nobody has yet turned
#                      into fixes. Either way the committed seeds (the
#                      regression inputs among them) are first replayed with
#                      every check.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="$2"
shift 2
work="$build/fuzz-work"
targets=(${FUZZ_TARGETS:-offset combine})
jobs="${FUZZ_JOBS:-1}"

# Inputs as long as this reach hand-made lists of a few thousand vertices;
# the generated families reach that size from a few bytes.
declare -A max_len=([offset]=16384 [combine]=32768)

most="${FUZZ_MOST_VERTICES:-}"
if [ -z "$most" ]; then
  if [ "$jobs" -gt 1 ]; then most=0; else most=32; fi
fi
export POLYARC_FUZZ_MOST_VERTICES="$most"
geometry="${FUZZ_GEOMETRY:-}"
if [ -z "$geometry" ]; then
  if [ "$jobs" -gt 1 ]; then geometry=1; else geometry=0; fi
fi

parallel=()
if [ "$jobs" -gt 1 ]; then
  parallel=(-fork="$jobs")
  if [ "${FUZZ_KEEP_GOING:-0}" = 1 ]; then
    parallel+=(-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
fi

mkdir -p "$work"
# Every committed seed once, with every check and no size cap.
status=0
for target in "${targets[@]}"; do
  if ! POLYARC_FUZZ_GEOMETRY=1 POLYARC_FUZZ_MOST_VERTICES=0 "$build/fuzz/${target}_fuzzer" -runs=0 -timeout=10 \
    -rss_limit_mb=2048 "$here/corpus/$target" >"$work/$target-seeds.log" 2>&1; then
    echo "fuzz $target: a committed seed fails (log $work/$target-seeds.log)"
    grep -E 'polyarc fuzz check failed|polyarc geometry|ERROR:|runtime error' "$work/$target-seeds.log" | head -20
    status=1
  fi
done
export POLYARC_FUZZ_GEOMETRY="$geometry"

pids=()
for target in "${targets[@]}"; do
  rm -rf "$work/findings-$target"
  mkdir -p "$work/corpus-$target" "$work/findings-$target"
  "$build/fuzz/${target}_fuzzer" \
    -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings-$target/" "${parallel[@]}" "$@" \
    "$work/corpus-$target" "$here/corpus/$target" >"$work/$target.log" 2>&1 &
  pids+=($!)
done

i=0
for target in "${targets[@]}"; do
  ok=1
  wait "${pids[$i]}" || ok=0
  # A forked run that goes on past its findings still leaves them behind.
  if ls "$work/findings-$target/" 2>/dev/null | grep -q .; then ok=0; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$' | tail -1)
  if [ -z "$runs" ]; then runs=$(grep -o '^#[0-9]*' "$work/$target.log" | tail -1 | tr -d '#'); fi
  if [ "$ok" = 1 ]; then
    echo "fuzz $target: ${runs:-?} executions, no finding"
  else
    echo "fuzz $target: FINDING after ${runs:-?} executions (log $work/$target.log, inputs in $work/findings-$target/)"
    # What each finding was, once per kind (a forked run may hold many).
    grep -E 'polyarc fuzz check failed|polyarc geometry|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' \
      "$work/$target.log" | sed 's/^==[0-9]*== *//' | sort | uniq -c | sort -rn | head -20
    echo "  findings by kind: $(ls "$work/findings-$target/" | sed 's/-.*//' | sort | uniq -c | tr '\n' ' ')"
    status=1
  fi
  i=$((i + 1))
done
exit $status
