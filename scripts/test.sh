#!/usr/bin/env bash
# Sets up the machine, builds both builds and runs every test: the host unit
# and end-to-end tests (CTest) and the scenarios in the UEFI shell under QEMU.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh
ctest --test-dir build/host --output-on-failure -j"$(nproc)"

# The UEFI image, and the tool in the UEFI shell under QEMU and OVMF.
bash uefi/build.sh build/uefi
bash tools/qemu/check_smoke.sh build/uefi/Quillar.efi build/qemu-smoke
QUILLAR_HOST_BUILD=build/host QUILLAR_UEFI_IMAGE=build/uefi/Quillar.efi bash scripts/qemu_scenarios.sh

# Robustness: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz harnesses for a bounded time.
bash scripts/sanitized_tests.sh
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash scripts/fuzz.sh
