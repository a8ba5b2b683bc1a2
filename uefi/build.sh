#!/bin/sh
# Builds the UEFI image Quillar.efi from the tool's sources, the firmware
# glue, the SDK stand-in and the runtime over the firmware.
#   uefi/build.sh [outdir]     (default: <repo>/build-uefi)
# Needs clang++, lld-link and llvm-objdump (LLVM 14 or later; scripts/setup.sh
# installs them). CXX, LLD_LINK and OBJDUMP override the tools.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/build-uefi}
CXX=${CXX:-clang++}
LLD_LINK=${LLD_LINK:-lld-link}
OBJDUMP=${OBJDUMP:-llvm-objdump}

# Every tool is needed: without llvm-objdump the check for static
# initialisers below could not run, and an image that skipped it is not one
# to trust.
for tool in "$CXX" "$LLD_LINK" "$OBJDUMP"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "build.sh: missing $tool (run scripts/setup.sh)" >&2
    exit 1
  fi
done

mkdir -p "$OUT/obj"
OUT=$(cd "$OUT" && pwd)

CXXFLAGS="--target=x86_64-unknown-windows -ffreestanding -fno-exceptions -fno-rtti \
 -fshort-wchar -mno-red-zone -mno-stack-arg-probe -fno-threadsafe-statics \
 -fno-stack-protector -DQUILLAR_UEFI -I$ROOT -std=c++17 -O2 -Wall -Wextra -Werror"

SOURCES=""
for dir in app nic vpd platform/firmware platform/sdk_sim platform/uefi; do
  for f in "$ROOT/$dir"/*.cpp; do
    if [ ! -e "$f" ]; then
      echo "build.sh: $dir/ has no .cpp files; was it moved?" >&2
      exit 1
    fi
    SOURCES="$SOURCES $f"
  done
done

# Compile in parallel; every object is named after its folder and file so
# that equal file names in different folders do not collide.
OBJECTS=""
PIDS=""
FAILED=0
rm -f "$OUT"/obj/*.obj
for src in $SOURCES; do
  rel=${src#"$ROOT"/}
  obj="$OUT/obj/$(echo "$rel" | tr '/' '_' | sed 's/\.cpp$/.obj/')"
  OBJECTS="$OBJECTS $obj"
  $CXX $CXXFLAGS -c "$src" -o "$obj" &
  PIDS="$PIDS $!"
done
for pid in $PIDS; do
  wait "$pid" || FAILED=1
done
if [ "$FAILED" -ne 0 ]; then
  echo "build.sh: compilation failed" >&2
  exit 1
fi

# The image has no C++ start-up code, so global objects with dynamic
# initialisers would silently stay unconstructed: refuse objects that have any.
for obj in $OBJECTS; do
  sections=$("$OBJDUMP" -h "$obj") || {
    echo "build.sh: $OBJDUMP could not read $obj" >&2
    exit 1
  }
  if echo "$sections" | grep -q '\.CRT\$X'; then
    echo "build.sh: $obj has static initialisers; use constant data" >&2
    exit 1
  fi
done

# shellcheck disable=SC2086
$LLD_LINK /nologo /subsystem:efi_application /entry:_ModuleEntryPoint /nodefaultlib \
  /machine:x64 /out:"$OUT/Quillar.efi" $OBJECTS

echo "$OUT/Quillar.efi"
