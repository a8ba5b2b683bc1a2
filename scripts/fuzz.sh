#!/usr/bin/env bash
# Builds the fuzz harnesses (clang++, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them: first once over its seed
# corpus as a regression pass, then fuzzing for a bounded time. Any crash,
# sanitizer report or failed property makes the script fail; the input that
# caused it is kept in the build folder's artifacts/.
#
#   FUZZ_SECONDS     fuzzing time per harness (default 60; 0 runs the corpus only)
#   FUZZ_BUILD_DIR   build folder (default build/fuzz)
#   FUZZ_HARNESSES   harnesses to run (default: config import dump module_walk)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
harnesses="${FUZZ_HARNESSES:-config import dump module_walk}"

cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$build" -j"$(nproc)"

mkdir -p "$build/artifacts"
status=0
for harness in $harnesses; do
  program="$build/${harness}_fuzzer"
  seeds="$root/tests/fuzz/corpus/$harness"
  echo "== $harness: seed corpus"
  if ! "$program" -runs=0 "$seeds" 2> "$build/artifacts/$harness-replay.log"; then
    tail -n 30 "$build/artifacts/$harness-replay.log"
    echo "FAILED: $harness on its seed corpus"
    status=1
    continue
  fi
  if [ "$seconds" -gt 0 ]; then
    # New inputs go to a working corpus in the build folder; the seed corpus
    # in the repository changes only by hand (a fixed crash joins it).
    work="$build/corpus/$harness"
    mkdir -p "$work"
    echo "== $harness: fuzzing for ${seconds}s"
    if ! "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
        -artifact_prefix="$build/artifacts/$harness-" "$work" "$seeds" \
        2> "$build/artifacts/$harness-fuzz.log"; then
      tail -n 40 "$build/artifacts/$harness-fuzz.log"
      echo "FAILED: $harness (crashing input in $build/artifacts/)"
      status=1
      continue
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/artifacts/$harness-fuzz.log" \
      | sed "s/^/   $harness /"
  fi
done
exit "$status"
