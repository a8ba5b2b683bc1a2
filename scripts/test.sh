#!/usr/bin/env bash
# Sets up the machine, builds both builds and runs every test: the host unit
# and end-to-end tests (CTest), the same suite built optimised, the tool in
# the UEFI shell under QEMU, the sanitized suite and the fuzz harnesses.
#
# Every step runs even when an earlier one failed (a step that needs a build
# that failed is reported as not run). The closing line counts what each step
# really reported, its failures included:
#   summary: host P passed, F failed; optimised ...; qemu ...; sanitized ...;
#            fuzz H harnesses passed, F failed[; FAILED: <steps>]
# and the exit status is non-zero when any step failed.
#
#   FUZZ_SECONDS   fuzzing time per harness (default 60)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

failed_steps=()
summary=()

# Runs a command with its output shown and kept in $logs/<log>.log; its exit
# status. A failing command adds the step to failed_steps.
run_logged() {
  local step=$1 log=$2
  shift 2
  echo "== $step: $*"
  "$@" 2>&1 | tee "$logs/$log.log"
  local status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "== $step: FAILED (exit status $status)"
    [[ " ${failed_steps[*]-} " == *" $step "* ]] || failed_steps+=("$step")
  fi
  return "$status"
}

# CTest's closing line "N% tests passed, F tests failed out of T" as
# "P passed, F failed"; nothing when CTest did not get that far.
ctest_counts() {
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$1" |
    tail -n 1 | awk '{ printf "%d passed, %d failed", $2 - $1, $1 }'
}

# Lines "<prefix> <name> passed" and "<prefix> <name> FAILED" as
# "P passed, F failed".
scenario_counts() {
  local log=$1 pattern=$2
  printf '%d passed, %d failed' \
    "$(grep -Ec "^($pattern): [^ ]+ passed$" "$log")" \
    "$(grep -Ec "^($pattern): [^ ]+ FAILED$" "$log")"
}

# The summary entry of a step: its counts, or why there are none.
note() {
  local step=$1 counts=$2
  if [ -n "$counts" ]; then
    summary+=("$step $counts")
  else
    summary+=("$step not counted (see $logs)")
  fi
}

print_summary() {
  local line="summary: "
  local i
  for i in "${!summary[@]}"; do
    [ "$i" -eq 0 ] || line+="; "
    line+=${summary[$i]}
  done
  if [ ${#failed_steps[@]} -gt 0 ]; then
    line+="; FAILED: ${failed_steps[*]}"
  fi
  echo "$line"
}

if ! run_logged setup setup bash scripts/setup.sh; then
  summary+=("nothing run: set-up failed")
  print_summary
  exit 1
fi

# The host build (debug) and its whole CTest suite.
if run_logged host-build host-build bash scripts/build.sh; then
  run_logged host host ctest --test-dir build/host --output-on-failure --no-tests=error \
    -j"$(nproc)"
  note host "$(ctest_counts "$logs/host.log")"
  host_built=1
else
  summary+=("host not run: build failed")
  host_built=0
fi

# An optimised build must build warning-free too; its unit and end-to-end
# tests run there as well (the fault sweep, minutes long, runs in the debug
# and sanitized builds).
if run_logged optimised-build optimised-build bash -c \
  'cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null &&
   cmake --build build/release -j"$(nproc)"'; then
  run_logged optimised optimised ctest --test-dir build/release --output-on-failure \
    --no-tests=error -LE sweep -j"$(nproc)"
  note optimised "$(ctest_counts "$logs/optimised.log")"
else
  summary+=("optimised not run: build failed")
fi

# The UEFI image, and the tool in the UEFI shell under QEMU and OVMF: the
# smoke scenarios, then the end-to-end scenarios against the host's goldens.
if run_logged uefi-build uefi-build bash uefi/build.sh build/uefi && [ $host_built -eq 1 ]; then
  run_logged qemu qemu-smoke bash tools/qemu/check_smoke.sh build/uefi/Quillar.efi build/qemu-smoke
  QUILLAR_HOST_BUILD=build/host QUILLAR_UEFI_IMAGE=build/uefi/Quillar.efi \
    run_logged qemu qemu-scenarios bash scripts/qemu_scenarios.sh
  cat "$logs/qemu-smoke.log" "$logs/qemu-scenarios.log" >"$logs/qemu.log"
  note qemu "$(scenario_counts "$logs/qemu.log" 'check_smoke|qemu_scenarios')"
else
  summary+=("qemu not run: a build failed")
fi

# Robustness: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz harnesses for a bounded time. The
# fuzz script reports "fuzz <name>: ..., ok" or "..., FAILED" per harness.
run_logged sanitized sanitized bash scripts/sanitized_tests.sh
note sanitized "$(ctest_counts "$logs/sanitized.log")"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" run_logged fuzz fuzz bash scripts/fuzz.sh
summary+=("fuzz $(grep -Ec '^fuzz [^ ]+: .*, ok$' "$logs/fuzz.log") harnesses passed, \
$(grep -Ec '^fuzz [^ ]+: .*, FAILED$' "$logs/fuzz.log") failed")

print_summary
[ ${#failed_steps[@]} -eq 0 ]
