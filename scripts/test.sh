#!/usr/bin/env bash
# Sets up the machine, builds both builds and runs every test: the host unit
# and end-to-end tests (CTest), the tool in the UEFI shell under QEMU, the
# sanitized suite and the fuzz harnesses. Ends with one summary line.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
logs=build/test-logs
mkdir -p "$logs"

# Counts what a step's log says passed: CTest's "out of N", or the QEMU
# scripts' "N scenario(s) passed" / "all N scenarios passed".
count_passed() {
  awk '/tests failed out of [0-9]+$/ { total += $NF }
       /[0-9]+ scenario\(s\) passed/ { for (i = 1; i < NF; i++) if ($(i + 1) == "scenario(s)") total += $i }
       /all [0-9]+ scenarios passed/ { for (i = 1; i < NF; i++) if ($i == "all") total += $(i + 1) }
       END { print total + 0 }' "$@"
}

bash scripts/setup.sh
bash scripts/build.sh
ctest --test-dir build/host --output-on-failure -j"$(nproc)" | tee "$logs/host.log"

# The UEFI image, and the tool in the UEFI shell under QEMU and OVMF.
bash uefi/build.sh build/uefi
bash tools/qemu/check_smoke.sh build/uefi/Quillar.efi build/qemu-smoke | tee "$logs/smoke.log"
QUILLAR_HOST_BUILD=build/host QUILLAR_UEFI_IMAGE=build/uefi/Quillar.efi \
  bash scripts/qemu_scenarios.sh | tee "$logs/qemu.log"

# Robustness: the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz harnesses for a bounded time.
bash scripts/sanitized_tests.sh | tee "$logs/sanitized.log"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" bash scripts/fuzz.sh

echo "summary: $(count_passed "$logs"/*.log) passed, 0 failed"
