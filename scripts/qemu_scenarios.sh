#!/usr/bin/env bash
# Runs end-to-end scenarios with the UEFI image in the UEFI shell under QEMU
# and OVMF, and judges each with the same checker and the same goldens as the
# host's end-to-end tests.
#
#   scripts/qemu_scenarios.sh [name...]
#
# Without names it runs every scenario that can run in the UEFI shell (all
# but the host-only ones), in one boot; that takes well under a minute.
#
# Builds what it needs (scripts/build.sh for the scenario generator and
# checker, uefi/build.sh for Quillar.efi), works in build/qemu-scenarios and
# exits non-zero when anything fails. QUILLAR_HOST_BUILD names an already
# built host build folder instead, QUILLAR_UEFI_IMAGE an already built
# Quillar.efi, QUILLAR_QEMU_WORK another work folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ -n "${QUILLAR_HOST_BUILD:-}" ]; then
  host=$QUILLAR_HOST_BUILD
else
  bash scripts/build.sh >/dev/null
  host=build/host
fi
work=${QUILLAR_QEMU_WORK:-build/qemu-scenarios}
if [ -n "${QUILLAR_UEFI_IMAGE:-}" ]; then
  efi=$QUILLAR_UEFI_IMAGE
else
  sh uefi/build.sh "$work/uefi" >/dev/null
  efi=$work/uefi/Quillar.efi
fi

if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names < <("$host/make_scenarios" --list --uefi)
fi

rm -rf "$work/generated" "$work/stage" "$work/results"
mkdir -p "$work/generated" "$work/stage"
"$host/make_scenarios" "$work/generated" "${names[@]}"

# The firmware gets the scenario folders without the checker's expectations.
staged=()
for name in "${names[@]}"; do
  cp -r "$work/generated/$name" "$work/stage/$name"
  rm -rf "$work/stage/$name/expect"
  staged+=("$work/stage/$name")
done

bash tools/qemu/run_scenarios.sh "$efi" "$work/results" "${staged[@]}"

# One line per scenario, "qemu_scenarios: <name> passed" or "... FAILED",
# after the checker's differences; scripts/test.sh counts these lines.
# A scenario whose files were given dates is judged on the dates their
# directory entries hold after the run, too.
dates_hold() {
  local name=$1
  [ -f "$work/stage/$name/fat-dates" ] || return 0
  python3 tools/qemu/fat_dates.py check "$work/stage/$name/fat-dates" \
    "$work/results/$name.fat-dates" "$work/stage/$name" "$work/results/$name"
}

failed=()
for name in "${names[@]}"; do
  if "$host/check_scenario" "$work/generated/$name" "$work/results/$name" \
    "tests/e2e/golden/$name" && dates_hold "$name"; then
    echo "qemu_scenarios: $name passed"
  else
    echo "qemu_scenarios: $name FAILED"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "qemu_scenarios: ${#failed[@]} of ${#names[@]} failed: ${failed[*]}" >&2
  exit 1
fi
echo "qemu_scenarios: all ${#names[@]} scenarios passed in the UEFI shell"
