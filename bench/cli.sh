#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Times the installed command line against its floor, each pair side by side in one
# hyperfine run:
#   get KEY     vs  the floor reading 1 value
#   list        vs  the floor reading 26 values
#   export -    vs  the floor reading 26 values
#   export FILE vs  one engine session and one synced replace of the same text (and that
#                   replace alone: bench/export_floor.c)
# The floor (bench/engine_floor.c) holds the libraries the engine library needs, as the
# command line does, and loads, starts, reads, stops and releases the engine library once,
# as the command line holds one engine session for its whole command.
# Runs on a fresh install in a temporary prefix.
#   bench/cli.sh <build folder> [runs]    (built with RAVELSTONE_BENCH=ON, Release or RelWithDebInfo)
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
runs=${2:-100}
work=$(mktemp -d /tmp/ravelstone-cli-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY

cmake --build "$build" --target ravelstone-cli dbe32 ravelstone_engine_floor ravelstone_export_floor >/dev/null
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
cli=$work/prefix/bin/ravelstone-cli
floor=$build/bench/ravelstone_engine_floor
library=$(find "$work/prefix" -name DBE32.DLL | head -n 1)
"$cli" list >/dev/null # creates the store before anything is timed
# An installed machine.reg was written long before: let this one settle as well, so the
# program reads it as it would there.
sleep 3

compare() { # name command floor-name floor-command
  hyperfine -N --warmup 5 --runs "$runs" --export-markdown "$work/$1.md" \
    -n "$1" "$2" -n "$3" "$4" >/dev/null 2>&1
  sed -n '3,$p' "$work/$1.md"
}
echo "| Command | Mean [ms] | Min [ms] | Max [ms] | Relative |"
echo "|:---|---:|---:|---:|---:|"
compare "get MEMSIZE" "$cli get MEMSIZE" "floor: 1 read" "$floor $library '\SYSTEM\INIT\' MEMSIZE 1"
compare "list" "$cli list" "floor: 26 reads" "$floor $library '\SYSTEM\INIT\' MEMSIZE 26"
compare "export -" "$cli export -" "floor: 26 reads" "$floor $library '\SYSTEM\INIT\' MEMSIZE 26"
# export FILE replaces an existing file each run, as the floor does.
"$cli" export >"$work/export.text"
"$cli" export "$work/site.INI"
compare "export FILE" "$cli export $work/site.INI" "floor: 1 session + 1 synced replace" \
  "$build/bench/ravelstone_export_floor $work/export.text $work/floor.INI $library"
compare "export FILE " "$cli export $work/site.INI" "floor: 1 synced replace" \
  "$build/bench/ravelstone_export_floor $work/export.text $work/floor.INI"
