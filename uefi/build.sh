#!/bin/sh
# Builds the UEFI image Quillar.efi from the tool's sources, the firmware
# glue, the SDK stand-in and the runtime over the firmware.
#   uefi/build.sh [outdir]     (default: <repo>/build-uefi)
# Needs clang++ and lld-link (LLVM 14 or later). CXX and LLD_LINK override
# the tools.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/build-uefi}
CXX=${CXX:-clang++}
LLD_LINK=${LLD_LINK:-lld-link}

mkdir -p "$OUT/obj"
OUT=$(cd "$OUT" && pwd)

CXXFLAGS="--target=x86_64-unknown-windows -ffreestanding -fno-exceptions -fno-rtti \
 -fshort-wchar -mno-red-zone -mno-stack-arg-probe -fno-threadsafe-statics \
 -fno-stack-protector -DQUILLAR_UEFI -I$ROOT -std=c++17 -O2 -Wall -Wextra -Werror"

SOURCES=""
for dir in app nic vpd platform/firmware platform/sdk_sim platform/uefi; do
  for f in "$ROOT/$dir"/*.cpp; do
    [ -e "$f" ] && SOURCES="$SOURCES $f"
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
if command -v llvm-objdump >/dev/null 2>&1; then
  for obj in $OBJECTS; do
    if llvm-objdump -h "$obj" | grep -q '\.CRT\$X'; then
      echo "build.sh: $obj has static initialisers; use constant data" >&2
      exit 1
    fi
  done
fi

# shellcheck disable=SC2086
$LLD_LINK /nologo /subsystem:efi_application /entry:_ModuleEntryPoint /nodefaultlib \
  /machine:x64 /out:"$OUT/Quillar.efi" $OBJECTS

echo "$OUT/Quillar.efi"
