#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Where one engine cycle's time goes beside its floor (bench/cycle_phases.c), on a fresh
# install in a temporary prefix, with the engine library as installed (stripped).
#   bench/cycle_phases.sh <build folder> [cycles per round] [rounds]
#   (built with RAVELSTONE_BENCH=ON, Release or RelWithDebInfo)
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
cycles=${2:-500}
rounds=${3:-15}
work=$(mktemp -d /tmp/ravelstone-cycle-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY

cmake --build "$build" --target ravelstone-cli dbe32 ravelstone_floor_library \
  ravelstone_cycle_phases >/dev/null
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
library=$(find "$work/prefix" -name DBE32.DLL | head -n 1)
"$work/prefix/bin/ravelstone-cli" list >/dev/null # creates the store before anything is timed
store=$(find "$work/prefix" -name DBE32.CFG -not -path '*/published/*' | head -n 1)
copy=$(dirname "$store")/published/DBE32.CFG # what the floor reads, as the engine's readers
[[ -f $copy ]] || copy=$store
# An installed machine.reg was written long before: let this one settle as well, so the
# program reads it as it would there.
sleep 3
"$build/bench/ravelstone_cycle_phases" "$library" "$build/bench/libravelstone_floor_library.so" \
  "$copy" "\\SYSTEM\\INIT\\" MEMSIZE "$cycles" "$rounds"
