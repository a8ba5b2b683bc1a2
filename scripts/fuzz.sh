#!/usr/bin/env bash
# Builds the fuzz harnesses (clang++, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them: first once over its seed
# corpus as a regression pass, then fuzzing for a bounded time. Prints one
# line per harness:
#
#   fuzz <name>: <runs> runs, <N> exec/s, ok        (or ", FAILED")
#
# Any crash, sanitizer report or failed property fails the harness (the input
# that caused it is kept in the build folder's artifacts/, the log's end is
# shown) and makes the script exit non-zero.
#
#   FUZZ_SECONDS     fuzzing time per harness (default 60; 0 runs the seed corpus only)
#   FUZZ_BUILD_DIR   build folder (default build/fuzz of the repository)
#   FUZZ_CORPUS_DIR  working corpora, one folder per harness (default: corpus/ in
#                    the build folder); new inputs go there, the seed corpus in
#                    the repository changes only by hand
#   FUZZ_HARNESSES   harnesses to run (default: config import dump module_walk machine)
# Relative folders are taken from the caller's current folder.
#
# ASan's quarantine of freed memory is cut from 256 MB to 16 MB: an input frees
# far less than that, so a use after free within an input is still caught,
# while a 256 MB quarantine makes every run touch fresh pages for minutes.
# ASAN_OPTIONS given by the caller still take precedence.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
build="$(realpath -m "${FUZZ_BUILD_DIR:-$root/build/fuzz}")"
corpora="$(realpath -m "${FUZZ_CORPUS_DIR:-$build/corpus}")"
harnesses="${FUZZ_HARNESSES:-config import dump module_walk machine}"
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

mkdir -p "$build/artifacts"
if ! { cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ &&
       cmake --build "$build" -j"$(nproc)"; } > "$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log"
  echo "FAILED: building the fuzz harnesses (log: $build/build.log)"
  exit 1
fi

# "<runs> runs, <N> exec/s" from a libFuzzer log: its final statistics, or
# the last progress line when it stopped before printing them.
run_figures() {
  local log="$1" runs speed
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
  if [ -z "$runs" ]; then
    runs="$(sed -n 's/^#\([0-9]*\)\t.*/\1/p' "$log" | tail -n 1)"
    speed="$(sed -n 's/^#[0-9]*\t.* exec\/s: \([0-9]*\) .*/\1/p' "$log" | tail -n 1)"
  fi
  echo "${runs:-0} runs, ${speed:-0} exec/s"
}

status=0
for harness in $harnesses; do
  program="$build/${harness}_fuzzer"
  seeds="$root/tests/fuzz/corpus/$harness"
  log="$build/artifacts/$harness-replay.log"
  verdict=ok
  if ! "$program" -runs=0 -print_final_stats=1 "$seeds" > "$log" 2>&1; then
    verdict=FAILED
  elif [ "$seconds" -gt 0 ]; then
    work="$corpora/$harness"
    mkdir -p "$work"
    log="$build/artifacts/$harness-fuzz.log"
    if ! "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
        -artifact_prefix="$build/artifacts/$harness-" "$work" "$seeds" > "$log" 2>&1; then
      verdict=FAILED
    fi
  fi
  if [ "$verdict" = FAILED ]; then
    tail -n 40 "$log"
    status=1
  fi
  echo "fuzz $harness: $(run_figures "$log"), $verdict"
done
exit "$status"
