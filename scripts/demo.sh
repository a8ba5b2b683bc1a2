#!/usr/bin/env bash
# The demo: builds the host program if needed, lays out the bundled demo card
# (a simulated four-port X710 card with its NVM image, Quillar.cfg and a
# VPDInfo.txt) in build/demo, runs "quillar /I /D" there and shows what it
# did: the console, then the files it wrote.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh >/dev/null

host="$root/build/host"
demo="$root/build/demo"
scenario=x710-import-dump  # the X710 card of the end-to-end scenarios

rm -rf "$demo" "$demo.tmp"
"$host/make_scenarios" "$demo.tmp" "$scenario"
mv "$demo.tmp/$scenario" "$demo"
rm -rf "$demo.tmp" "$demo/expect" "$demo/args"
cd "$demo"

echo "== The demo card in $demo"
echo "-- SimMachine.txt (the simulated machine):"
grep -v '^#' SimMachine.txt
echo "-- Quillar.cfg (names the adapter):"
cat Quillar.cfg
echo "-- VPDInfo.txt (what the operator wants in the record):"
grep -E 'Tag: (PN|V1|SN)' VPDInfo.txt
echo

# Fingerprints of the files before the run, to tell which ones it wrote.
declare -A before
for f in *; do before[$f]=$(cksum <"$f"); done

echo "== quillar /I /D"
set +e
"$host/quillar" /I /D
status=$?
set -e
echo "== exit status $status"
echo

echo "== Files the run wrote"
for f in *; do
  if [ -z "${before[$f]+x}" ]; then
    printf '  %-14s %6d bytes  (new)\n' "$f" "$(stat -c %s "$f")"
  elif [ "${before[$f]}" != "$(cksum <"$f")" ]; then
    printf '  %-14s %6d bytes  (changed)\n' "$f" "$(stat -c %s "$f")"
  fi
done
echo
echo "-- VPD.bin, the 195-byte record:"
od -A d -t x1z -v VPD.bin | head -n 13
echo
echo "-- X710.nvm: the first words of the VPD area (word 0x40A, at byte 0x814):"
od -A x -t x2 -j $((0x40A * 2)) -N 32 X710.nvm | head -n 2
exit "$status"
