#!/bin/bash
# Runs the UEFI image on the smoke scenarios of tests/qemu_smoke/ in one QEMU
# boot and compares each scenario's console output and status with its
# console.txt and status.txt, and every file under its expected/ folder with
# the file of that name that the run left behind.
#
#   tools/qemu/check_smoke.sh [Quillar.efi] [results-dir]
#
# Defaults: <repo>/build-uefi/Quillar.efi and a temporary results folder
# (kept and named on failure).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
EFI=${1:-$ROOT/build-uefi/Quillar.efi}
RESULTS=${2:-}
TEMPORARY=0
if [ -z "$RESULTS" ]; then
  RESULTS=$(mktemp -d)
  TEMPORARY=1
fi

SCENARIOS=()
for dir in "$ROOT"/tests/qemu_smoke/*/; do
  [ -f "$dir/args" ] && SCENARIOS+=("${dir%/}")
done
[ ${#SCENARIOS[@]} -gt 0 ] || { echo "check_smoke: no scenarios" >&2; exit 1; }

"$ROOT/tools/qemu/run_scenarios.sh" "$EFI" "$RESULTS" "${SCENARIOS[@]}"

# One line per scenario, "check_smoke: <name> passed" or "... FAILED", after
# the differences that failed it; scripts/test.sh counts these lines.
failed=0
for dir in "${SCENARIOS[@]}"; do
  name=$(basename "$dir")
  out=$RESULTS/$name
  differs=0
  for file in console.txt status.txt; do
    if ! diff -u "$dir/$file" "$out/$file"; then
      echo "check_smoke: $name: $file differs" >&2
      differs=1
    fi
  done
  if [ -d "$dir/expected" ]; then
    for want in "$dir"/expected/*; do
      file=$(basename "$want")
      if ! cmp "$want" "$out/$file"; then
        echo "check_smoke: $name: $file differs from expected/$file" >&2
        differs=1
      fi
    done
  fi
  if [ $differs -eq 0 ]; then
    echo "check_smoke: $name passed"
  else
    echo "check_smoke: $name FAILED"
    failed=1
  fi
done

if [ $failed -ne 0 ]; then
  echo "check_smoke: FAILED (results in $RESULTS)" >&2
  exit 1
fi
[ $TEMPORARY -eq 0 ] || rm -rf "$RESULTS"
echo "check_smoke: ${#SCENARIOS[@]} scenario(s) passed"
