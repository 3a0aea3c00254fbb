#!/usr/bin/env bash
# Fairness and crash trials of the engine library's store, on a fresh install of the
# build in a temporary prefix. Each of the three trials runs for <seconds> (default 60).
#   tests/stress/store.sh [seconds] [build folder]
# Exits non-zero when a write failed or was lost, a store was damaged or a value torn, or
# a killed start left a file behind.
set -euo pipefail

seconds=${1:-60}
build=$(cd "${2:-build}" && pwd)
work=$(mktemp -d /tmp/ravelstone-stress-XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
library=$(find "$work/prefix" -name DBE32.DLL -print -quit)
[[ -n $library ]] || { echo "stress: no DBE32.DLL installed" >&2; exit 1; }

failed=0
for trial in fair kill create; do
  "$build/tests/stress/store_trials" "$library" "$work" "$trial" "$seconds" || failed=1
done
exit $failed
