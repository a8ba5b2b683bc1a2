#!/usr/bin/env bash
# Builds the host program and its tests into build/host.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Debug > /dev/null
cmake --build "$root/build/host" -j"$(nproc)"
