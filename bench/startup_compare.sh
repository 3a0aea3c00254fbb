#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Start-up of the installed program beside a bare Qt window of the same make-up: each
# started from stripped installed files, timed from launch until its window is mapped,
# alternating the two. Prints each median and the ratio.
#   bash bench/startup_compare.sh [build folder] [pairs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
pairs=${2:-15}

# The display does not reset when a timed program's window closes: a timer connecting
# during a reset would find no display.
if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$build" "$pairs"
fi

cmake --build "$build" --target ravelstone dbe32 ravelstone_bare_window ravelstone_map_timer >/dev/null
work=$(mktemp -d /tmp/ravelstone-startup-XXXXXX)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
install -s "$build/bench/ravelstone_bare_window" "$work/prefix/bin/bare_window"
timer=$build/bench/ravelstone_map_timer
# An installed machine.reg was written long before the program starts: let this one
# settle too, so that the program keeps its first reading of it as it would there.
sleep 3
# A home of its own, so that no earlier window placement or settings take part.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# One of each first, so that both find their files in the page cache.
"$timer" "$work/prefix/bin/ravelstone" >/dev/null
"$timer" "$work/prefix/bin/bare_window" >/dev/null
program=() bare=()
for ((i = 0; i < pairs; i++)); do
  program+=("$("$timer" "$work/prefix/bin/ravelstone")")
  bare+=("$("$timer" "$work/prefix/bin/bare_window")")
done
program_ms=$(printf '%s\n' "${program[@]}" | median)
bare_ms=$(printf '%s\n' "${bare[@]}" | median)
echo "pairs: $pairs"
echo "ravelstone (median): $program_ms ms"
echo "bare window (median): $bare_ms ms"
awk -v p="$program_ms" -v b="$bare_ms" 'BEGIN {printf "ratio: %.2fx\n", p / b}'
