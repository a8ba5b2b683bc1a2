#!/usr/bin/env bash
# Installs what building and testing Quillar needs on a Debian machine:
# the host build (CMake, g++, GoogleTest), the UEFI image (clang, lld) and
# the firmware test bench (QEMU, OVMF, mtools). Packages already present are
# not installed again.
set -euo pipefail

packages=(cmake make g++ libgtest-dev clang lld llvm python3 qemu-system-x86 ovmf mtools libclang-rt-14-dev)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
