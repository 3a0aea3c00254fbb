#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Fairness and crash trials of the engine library's store, on a fresh install of the
# build in a temporary prefix. Each of the five trials runs for <seconds> (default 60).
#   tests/stress/store.sh [seconds] [build folder] [longest wait in ms, default 1000]
# Exits non-zero when a write failed, waited longer than the longest wait or was lost, a
# store was damaged or a value torn, a killed start left a file behind, or two sessions
# at once left a mix of both, or two imports at once (one of them killed in some rounds)
# left anything but one file's values whole or the values before.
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

# imports: two `ravelstone-cli import` commands at once, of a file setting every text value
# to A_... and one setting them to B_...; in half the rounds one is killed 0 to 40 ms in.
# After each round the engine must hold one file's values whole or the values before.
# A prefix of its own: the trials above make their own stores beside the library.
cmake --install "$build" --prefix "$work/cli-prefix" >/dev/null
cli=$work/cli-prefix/bin/ravelstone-cli
"$cli" export "$work/before.INI"
for side in A B; do
  sed -E "s/^(LANGDRIVER|SHAREDMEMLOCATION-95|SHAREDMEMLOCATION-NT|TABLENETDIR|TABLELANGDRIVER|SEPARATOR|AMSTRING|PMSTRING|DECIMALSEPARATOR|THOUSANDSEPARATOR)=.*/\1=${side}_\1/" \
    "$work/before.INI" >"$work/$side.INI"
done
"$cli" list >"$work/expect.before"
for side in A B; do "$cli" diff "$work/$side.INI" >/dev/null && { echo "stress: $side.INI changes nothing" >&2; exit 1; }; done
rounds=0 kills=0 whole=0 unchanged=0 mixed=0
end=$((SECONDS + seconds))
while ((SECONDS < end)); do
  "$cli" import "$work/before.INI"
  "$cli" list >"$work/start"
  "$cli" import "$work/A.INI" 2>/dev/null &
  a=$!
  "$cli" import "$work/B.INI" 2>/dev/null &
  b=$!
  if ((rounds % 2)); then
    sleep "0.0$((RANDOM % 40 / 10))$((RANDOM % 10))"
    kill -KILL $a 2>/dev/null && kills=$((kills + 1))
  fi
  wait $a $b 2>/dev/null || true
  rounds=$((rounds + 1))
  if "$cli" diff "$work/A.INI" >/dev/null || "$cli" diff "$work/B.INI" >/dev/null; then
    whole=$((whole + 1))
  elif "$cli" list | cmp -s - "$work/start"; then
    unchanged=$((unchanged + 1))
  else
    mixed=$((mixed + 1))
    "$cli" list >&2
  fi
done
echo "imports: $rounds rounds, $kills kills, $whole ending with one file whole, $unchanged unchanged, $mixed mixed"
((mixed == 0 && whole > 0)) || failed=1
exit $failed
