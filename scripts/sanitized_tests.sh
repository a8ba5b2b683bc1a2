#!/usr/bin/env bash
# Builds the host program and all its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (no recovery: the first report fails the test
# that caused it) and runs the whole CTest suite there.
#
#   ASAN_BUILD_DIR   build folder (default build/asan)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ASAN_BUILD_DIR:-$root/build/asan}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQUILLAR_SANITIZE=ON > /dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"
