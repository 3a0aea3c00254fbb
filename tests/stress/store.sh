#!/usr/bin/env bash
# Fairness and crash trials of the engine library's store, on a fresh install of the
# build in a temporary prefix. Each of the four trials runs for <seconds> (default 60).
#   tests/stress/store.sh [seconds] [build folder] [longest wait in ms, default 1000]
# Exits non-zero when a write failed, waited longer than the longest wait or was lost, a
# store was damaged or a value torn, a killed start left a file behind, or two sessions
# at once left a mix of both.
set -euo pipefail

seconds=${1:-60}
build=$(cd "${2:-build}" && pwd)
longest=${3:-1000}
work=$(mktemp -d /tmp/ravelstone-stress-XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
library=$(find "$work/prefix" -name DBE32.DLL -print -quit)
[[ -n $library ]] || { echo "stress: no DBE32.DLL installed" >&2; exit 1; }

failed=0
for trial in fair kill create sessions; do
  "$build/tests/stress/store_trials" "$library" "$work" "$trial" "$seconds" "$longest" || failed=1
done
exit $failed
