#!/usr/bin/env bash
# Counts, per end-to-end scenario, the SDK calls of one run and the NVM words
# it read and wrote, as the SDK stand-in counts them (a "stats" line in the
# scenario's SimMachine.txt). Not a test: it prints a table.
#
#   scripts/benchmark.sh [name...]   (default: every scenario)
#
# QUILLAR_HOST_BUILD names an already built host build folder; otherwise
# scripts/build.sh builds build/host first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ -n "${QUILLAR_HOST_BUILD:-}" ]; then
  host=$(cd "$QUILLAR_HOST_BUILD" && pwd)
else
  bash scripts/build.sh >/dev/null
  host=$root/build/host
fi

if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names < <("$host/make_scenarios" --list)
fi

work=$root/build/benchmark
rm -rf "$work"
"$host/make_scenarios" "$work" "${names[@]}"

printf '%-28s %-6s %9s %9s %11s %12s\n' scenario args "SDK calls" "NVM reads" "words read" "words written"
for name in "${names[@]}"; do
  dir=$work/$name
  rm -rf "$dir/expect"
  echo "stats stats.txt" >>"$dir/SimMachine.txt"
  args=$(head -n 1 "$dir/args")
  # shellcheck disable=SC2086
  (cd "$dir" && "$host/quillar" $args >console.txt 2>&1) || true
  if [ ! -f "$dir/stats.txt" ]; then
    printf '%-28s %-6s %s\n' "$name" "$args" "no counts (the run did not free the adapter list)"
    continue
  fi
  awk -v name="$name" -v args="$args" '
    $1 == "NvmWordsRead" { read = $2; next }
    $1 == "NvmWordsWritten" { written = $2; next }
    $1 == "StatusCalls" { next }
    $1 == "NalReadEeprom16" || $1 == "NalReadEepromBuffer" { reads += $2 }
    { calls += $2 }
    END { printf "%-28s %-6s %9d %9d %11d %12d\n", name, args, calls, reads, read, written }
  ' "$dir/stats.txt"
done
