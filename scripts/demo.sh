#!/usr/bin/env bash
# The demo: lays out the bundled demo card (a simulated four-port X710 card
# with its NVM image, Quillar.cfg and a VPDInfo.txt) and runs "Quillar.efi
# /I /D" on it in the UEFI shell: OVMF boots under QEMU from a FAT disk that
# holds the image and the card's files, and a startup.nsh runs the tool.
# Then it shows what the tool did: its console, the files it wrote and the
# NVM words it changed.
#
#   scripts/demo.sh          the UEFI image in the UEFI shell (about a minute)
#   scripts/demo.sh --host   the Linux host program instead (a few seconds)
#
# It sets the machine up and builds what it needs first (scripts/setup.sh,
# scripts/build.sh, uefi/build.sh); everything goes to build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

mode=uefi
case "${1:-}" in
  "") ;;
  --host) mode=host ;;
  *)
    echo "usage: scripts/demo.sh [--host]" >&2
    exit 2
    ;;
esac

bash scripts/setup.sh
bash scripts/build.sh >/dev/null
if [ "$mode" = uefi ]; then
  bash uefi/build.sh build/uefi >/dev/null
fi

host="$root/build/host"
demo="$root/build/demo"
scenario=x710-import-dump  # the X710 card of the end-to-end scenarios
card="$demo/card"          # the card's files as the run finds them
run="$demo/run"            # the same folder after the run

rm -rf "$demo"
mkdir -p "$demo"
"$host/make_scenarios" "$demo/generated" "$scenario"
mv "$demo/generated/$scenario" "$card"
rm -rf "$demo/generated" "$card/expect"
echo "/I /D" >"$card/args"

echo "== The demo card in $card"
echo "-- SimMachine.txt (the simulated machine):"
grep -v '^#' "$card/SimMachine.txt"
echo "-- Quillar.cfg (names the adapter):"
cat "$card/Quillar.cfg"
echo "-- VPDInfo.txt (what the operator wants in the record):"
grep -E 'Tag: (PN|V1|SN)' "$card/VPDInfo.txt"
echo

if [ "$mode" = uefi ]; then
  echo "== Quillar.efi /I /D in the UEFI shell (OVMF under QEMU; the boot takes a while)"
  bash tools/qemu/run_scenarios.sh build/uefi/Quillar.efi "$demo/uefi" "$card" 2>/dev/null ||
    { echo "demo: the UEFI run failed; the firmware's log is $demo/uefi/qemu.log" >&2; exit 1; }
  mv "$demo/uefi/card" "$run"
  # The harness's own files: the command line, the console and the status.
  mv "$run/console.txt" "$demo/console.txt"
  status=$(cat "$run/status.txt")
  rm -f "$run/status.txt" "$run/args"
  cat "$demo/console.txt"
else
  echo "== quillar /I /D (the Linux host program)"
  cp -r "$card" "$run"
  rm "$run/args"
  set +e
  (cd "$run" && "$host/quillar" /I /D) | tee "$demo/console.txt"
  status=${PIPESTATUS[0]}
  set -e
fi
echo "== exit status $status"
echo

echo "== Files the run wrote"
for file in "$run"/*; do
  name=$(basename "$file")
  if [ ! -e "$card/$name" ]; then
    printf '  %-14s %6d bytes  (new)\n' "$name" "$(stat -c %s "$file")"
  elif ! cmp -s "$card/$name" "$file"; then
    printf '  %-14s %6d bytes  (changed)\n' "$name" "$(stat -c %s "$file")"
  fi
done
echo
echo "-- VPD.bin, the 195-byte record:"
od -A d -t x1z -v "$run/VPD.bin" | head -n 13
echo

# NVM words as "<word index> <before> <after>", one line per changed word.
changed_words() {
  paste -d ' ' <(od -A n -v -t x2 -w2 "$1") <(od -A n -v -t x2 -w2 "$2") |
    awk '$1 != $2 { printf "%d %s %s\n", NR - 1, $1, $2 }'
}
changed_words "$card/X710.nvm" "$run/X710.nvm" >"$demo/nvm-changes.txt"
echo "-- X710.nvm: $(wc -l <"$demo/nvm-changes.txt") words changed, at"
awk 'function flush() {
       if (n == 1) printf "   0x%04X\n", first
       else if (n > 1) printf "   0x%04X-0x%04X (%d words)\n", first, last, n
     }
     $1 != last + 1 || n == 0 { flush(); first = $1; n = 0 }
     { last = $1; n++ }
     END { flush() }' "$demo/nvm-changes.txt"
echo "-- X710.nvm: the first words of the VPD area (word 0x40A, at byte 0x814), before and after:"
awk '$1 >= 1034 && $1 < 1034 + 8 { printf "   0x%04X: %s -> %s\n", $1, $2, $3 }' \
  "$demo/nvm-changes.txt"
exit "$status"
