#!/usr/bin/env bash
# Rewrites the goldens of end-to-end scenarios from runs of the host program.
#   tests/e2e/update_goldens.sh <build-dir> [name...]   (default: every scenario)
# Read every changed golden (git diff tests/e2e/golden) before committing it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: update_goldens.sh <build-dir> [name...]}" && pwd)"
shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  mapfile -t names < <("$build/make_scenarios" --list)
fi
for name in "${names[@]}"; do
  mkdir -p "$here/golden/$name"
  cmake -DREWRITE_GOLDEN=ON -DNAME="$name" -DMAKE_SCENARIOS="$build/make_scenarios" \
    -DCHECK_SCENARIO="$build/check_scenario" -DQUILLAR="$build/quillar" \
    -DWORK="$build/e2e" -DGOLDEN="$here/golden/$name" -P "$here/run_scenario.cmake" ||
    echo "update_goldens: $name still fails its NVM or file checks (see above)" >&2
done
