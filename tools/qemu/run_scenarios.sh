#!/bin/bash
# Runs the UEFI image on scenario folders in the UEFI shell under QEMU and
# OVMF, all scenarios in one boot.
#
#   tools/qemu/run_scenarios.sh <Quillar.efi> <results-dir> <scenario-dir>...
#
# A scenario folder holds the files the tool needs (SimMachine.txt, NVM
# images, Quillar.cfg, VPDInfo*.txt, ...), a one-line file `args` with the
# command line (may be empty) and, optionally, `fat-dates`: dates to write
# into the directory entries of its files (see fat_dates.py). Everything in
# it except `args`, `fat-dates` and the expectations (console.txt,
# status.txt, the folder expected/) is copied onto a FAT disk, one folder per
# scenario, next to Quillar.efi at the root; then the dates are written into
# the copies' entries. A startup.nsh
# runs the tool in each folder with its console captured as 8-bit text and
# the shell's %lasterror% saved, then powers the machine off.
#
# Afterwards every scenario folder is copied back to <results-dir>/<name>/
# with the files the tool left there, plus
#   console.txt  the console output, 8-bit text with LF line ends
#   status.txt   the image status as the shell's %lasterror% reports it, in
#                decimal ("0", "3"). The shell drops the top bit of an error
#                status: EFI_ABORTED shows as 21, EFI_INVALID_PARAMETER as 2.
#                (A value that still has it would be written in 0x hex.)
# and, beside it, <results-dir>/<name>.fat-dates, for a scenario with
# `fat-dates`: the dates its files' entries hold after the run
# (fat_dates.py show),
# and <results-dir>/qemu.log holds the firmware's serial console.
#
# Fails (non-zero) when a tool is missing, QEMU times out or fails, or a
# scenario has no status.
#
# Environment: QEMU_TIMEOUT (seconds, default 900), OVMF_CODE and OVMF_VARS
# (firmware files; found under /usr/share/OVMF or /usr/share/ovmf otherwise),
# QEMU (default qemu-system-x86_64), QEMU_ACCEL (default tcg).
set -euo pipefail

die() {
  echo "run_scenarios: $*" >&2
  exit 1
}

[ $# -ge 3 ] || die "usage: $0 <Quillar.efi> <results-dir> <scenario-dir>..."
EFI=$1
RESULTS=$2
shift 2

QEMU=${QEMU:-qemu-system-x86_64}
QEMU_TIMEOUT=${QEMU_TIMEOUT:-900}
for tool in "$QEMU" mformat mcopy mmd timeout python3; do
  command -v "$tool" >/dev/null 2>&1 || die "missing $tool (packages: qemu-system-x86 ovmf mtools python3)"
done
[ -f "$EFI" ] || die "no image $EFI"

find_firmware() {
  if [ -n "${OVMF_CODE:-}" ]; then
    [ -f "$OVMF_CODE" ] && [ -f "${OVMF_VARS:-}" ] || die "OVMF_CODE/OVMF_VARS not found"
    return
  fi
  local dir code vars
  for dir in /usr/share/OVMF /usr/share/ovmf /usr/share/qemu; do
    for pair in "OVMF_CODE_4M.fd OVMF_VARS_4M.fd" "OVMF_CODE.fd OVMF_VARS.fd"; do
      code=$dir/${pair% *}
      vars=$dir/${pair#* }
      if [ -f "$code" ] && [ -f "$vars" ]; then
        OVMF_CODE=$code
        OVMF_VARS=$vars
        return
      fi
    done
  done
  die "no OVMF firmware found (install the ovmf package or set OVMF_CODE/OVMF_VARS)"
}
find_firmware

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

HERE=$(cd "$(dirname "$0")" && pwd)

# Scenario names become folder names on the disk and words in startup.nsh.
NAMES=()
SOURCES=("$@")
for dir in "$@"; do
  [ -d "$dir" ] || die "no scenario folder $dir"
  name=$(basename "$dir")
  [[ "$name" =~ ^[A-Za-z0-9_.-]+$ ]] || die "scenario name '$name' must be letters, digits, _ . -"
  [ -f "$dir/args" ] || die "scenario $name has no args file"
  for seen in "${NAMES[@]+"${NAMES[@]}"}"; do
    [ "${seen,,}" != "${name,,}" ] || die "scenario name '$name' appears twice (FAT ignores case)"
  done
  NAMES+=("$name")
done

# Disk size: room for the scenarios twice over (the tool writes files) and
# some slack, at least 64 MiB so that FAT32 fits.
content_kb=$(du -sk "$EFI" "$@" | awk '{s += $1} END {print s}')
disk_mb=$(( (content_kb * 2) / 1024 + 64 ))
DISK=$WORK/disk.img
truncate -s "${disk_mb}M" "$DISK"
mformat -i "$DISK" -F -v QUILLAR :: >/dev/null
mcopy -i "$DISK" "$EFI" ::/Quillar.efi

# startup.nsh, CRLF line ends.
NSH=$WORK/startup.nsh
{
  echo "@echo -off"
  echo "fs0:"
  echo "if not exist fs0:\\Quillar.efi then"
  echo "  echo QUILLAR-HARNESS: image not on fs0"
  echo "endif"
  i=0
  for dir in "$@"; do
    name=${NAMES[$i]}
    i=$((i + 1))
    args=$(head -n 1 "$dir/args" | tr -d '\r')
    echo "cd fs0:\\$name"
    echo "echo QUILLAR-HARNESS: running $name"
    echo "fs0:\\Quillar.efi $args >a quillar_console.raw"
    echo "echo %lasterror% >a quillar_status.raw"
    echo "echo QUILLAR-HARNESS: $name status %lasterror%"
  done
  echo "cd fs0:\\"
  echo "echo QUILLAR-HARNESS: done"
  echo "reset -s"
} | sed 's/$/\r/' >"$NSH"
mcopy -i "$DISK" "$NSH" ::/startup.nsh

i=0
for dir in "$@"; do
  name=${NAMES[$i]}
  i=$((i + 1))
  mmd -i "$DISK" "::/$name"
  for f in "$dir"/* "$dir"/.[!.]*; do
    [ -e "$f" ] || continue
    case $(basename "$f") in
      args | fat-dates | console.txt | status.txt | expected) continue ;;
    esac
    mcopy -s -i "$DISK" "$f" "::/$name/"
  done
  if [ -f "$dir/fat-dates" ]; then
    python3 "$HERE/fat_dates.py" stamp "$DISK" "$name" "$dir/fat-dates" ||
      die "could not write the dates of $name"
  fi
done

cp "$OVMF_VARS" "$WORK/vars.fd"
# Plain emulation by default: it behaves the same everywhere. QEMU_ACCEL=kvm
# may be faster where KVM works for OVMF.
ACCEL=${QEMU_ACCEL:-tcg}

mkdir -p "$RESULTS"
LOG=$RESULTS/qemu.log
echo "run_scenarios: booting OVMF for ${#NAMES[@]} scenario(s), limit ${QEMU_TIMEOUT}s" >&2
set +e
timeout --foreground -k 10 "$QEMU_TIMEOUT" "$QEMU" \
  -machine q35,accel=$ACCEL -m 512 -smp 1 \
  -nographic -net none -no-reboot -monitor none -serial stdio \
  -drive if=pflash,format=raw,unit=0,readonly=on,file="$OVMF_CODE" \
  -drive if=pflash,format=raw,unit=1,file="$WORK/vars.fd" \
  -drive file="$DISK",format=raw,if=ide,index=0,media=disk \
  </dev/null >"$LOG" 2>&1
rc=$?
set -e
if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
  die "QEMU timed out after ${QEMU_TIMEOUT}s (see $LOG)"
elif [ $rc -ne 0 ]; then
  die "QEMU failed with status $rc (see $LOG)"
fi
grep -q "QUILLAR-HARNESS: done" "$LOG" || die "the shell script did not finish (see $LOG)"

# Copies back and normalises. Console: UTF-16 (with byte-order mark) or
# 8-bit text in, 8-bit text with LF line ends out. Status: the shell's hex
# %lasterror% as a plain number.
missing=0
i=0
for name in "${NAMES[@]}"; do
  dir=${SOURCES[$i]}
  i=$((i + 1))
  out=$RESULTS/$name
  rm -rf "$out" "$out.fat-dates"
  if [ -f "$dir/fat-dates" ]; then
    python3 "$HERE/fat_dates.py" show "$DISK" "$name" "$dir/fat-dates" >"$out.fat-dates" ||
      die "could not read the dates of $name"
  fi
  mcopy -s -n -i "$DISK" "::/$name" "$RESULTS/" || die "could not copy $name back"
  if [ ! -f "$out/quillar_status.raw" ]; then
    echo "run_scenarios: scenario $name produced no status" >&2
    missing=1
    continue
  fi
  python3 - "$out" <<'PY'
import os, sys
out = sys.argv[1]
def text(path):
    data = open(path, 'rb').read()
    if data.startswith(b'\xff\xfe'):
        data = data[2:].decode('utf-16-le').encode('latin-1', 'replace')
    return data.replace(b'\r\n', b'\n')
raw_console = os.path.join(out, 'quillar_console.raw')
console = text(raw_console) if os.path.exists(raw_console) else b''
open(os.path.join(out, 'console.txt'), 'wb').write(console)
status = text(os.path.join(out, 'quillar_status.raw')).decode('latin-1').strip()
value = int(status, 16) if status.lower().startswith('0x') else int(status)
shown = str(value) if value < 0x80000000 else '0x%X' % value
open(os.path.join(out, 'status.txt'), 'w').write(shown + '\n')
for raw in ('quillar_console.raw', 'quillar_status.raw'):
    if os.path.exists(os.path.join(out, raw)):
        os.remove(os.path.join(out, raw))
PY
done
[ $missing -eq 0 ] || die "some scenarios produced no status (see $LOG)"
echo "run_scenarios: results in $RESULTS" >&2
