#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Start-up of the installed program against its floor: a bare Qt window of the same
# make-up that first makes the 28 floor cycles the window's start needs (the floor library
# loaded, the engine library's pages touched in it, one value read from the published
# copy, released: bench/bare_window.cpp), and beside it the bare window alone. Each is
# started from stripped installed files and timed from launch until its window is mapped,
# the three alternating. Prints each median and the program's ratio to both.
#   bash bench/startup_compare.sh [build folder] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-15}
cycles=28

# The display does not reset when a timed program's window closes: a timer connecting
# during a reset would find no display.
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$build" "$rounds"
fi

cmake --build "$build" --target ravelstone ravelstone-cli dbe32 ravelstone_bare_window \
  ravelstone_map_timer ravelstone_floor_library ravelstone_floor_touches >/dev/null
work=$(mktemp -d /tmp/ravelstone-startup-XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
install -s "$build/bench/ravelstone_bare_window" "$work/prefix/bin/bare_window"
floor_library=$work/prefix/floor/libravelstone_floor_library.so
install -D -s "$build/bench/libravelstone_floor_library.so" "$floor_library"
timer=$build/bench/ravelstone_map_timer
# A home of its own, so that no earlier window placement or settings take part.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$work/prefix/bin/ravelstone-cli" list >/dev/null # creates the store and its published copy
library=$(find "$work/prefix" -name DBE32.DLL | head -n 1)
store=$(find "$work/prefix" -name DBE32.CFG -not -path '*/published/*' | head -n 1)
copy=$(dirname "$store")/published/DBE32.CFG
[[ -f $copy ]] || copy=$store
"$build/bench/ravelstone_floor_touches" "$library" '\SYSTEM\INIT\' "$work/touches"
floor=("$work/prefix/bin/bare_window" "$floor_library" "$work/touches" "$copy" "$cycles")
# An installed machine.reg was written long before the program starts: let this one
# settle too, so that the program keeps its first reading of it as it would there.
sleep 3

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One of each first, so that all find their files in the page cache.
"$timer" "$work/prefix/bin/ravelstone" >/dev/null
"$timer" "$work/prefix/bin/bare_window" >/dev/null
"$timer" "${floor[@]}" >/dev/null
program=() bare=() floored=()
for ((i = 0; i < rounds; i++)); do
  program+=("$("$timer" "$work/prefix/bin/ravelstone")")
  floored+=("$("$timer" "${floor[@]}")")
  bare+=("$("$timer" "$work/prefix/bin/bare_window")")
done
program_ms=$(printf '%s\n' "${program[@]}" | median)
floor_ms=$(printf '%s\n' "${floored[@]}" | median)
bare_ms=$(printf '%s\n' "${bare[@]}" | median)
echo "rounds: $rounds"
echo "ravelstone (median): $program_ms ms"
echo "bare window + $cycles floor cycles (median): $floor_ms ms"
echo "bare window (median): $bare_ms ms"
awk -v p="$program_ms" -v f="$floor_ms" -v b="$bare_ms" \
  'BEGIN {printf "ratio to the floor: %.2fx\nratio to the bare window: %.2fx\n", p / f, p / b}'
