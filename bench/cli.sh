#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Times every command of the installed command line against its SQLite-only floor
# (bench/sqlite_floor.c: the same work on a copy of the same store, by SQLite alone, no
# engine library), in alternating pairs, with instruction counts beside the wall times
# (bench/measure_lib.sh), and `--version` against a C++ program printing one line. Changes
# alternate between two values, each timed run changing the store. Runs on a fresh install
# in a temporary prefix.
#   bench/cli.sh <build folder> [pairs] [--instructions]
#   (built with RAVELSTONE_BENCH=ON, Release or RelWithDebInfo)
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
pairs=${2:-15}
instructions=0
[[ ${3:-} == --instructions ]] && instructions=1
work=$(mktemp -d /tmp/ravelstone-cli-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
source "$(dirname "$0")/measure_lib.sh"

cmake --build "$build" --target ravelstone-cli dbe32 ravelstone_sqlite_floor ravelstone_hello \
  ravelstone_pair_timer >/dev/null
bench_install "$work/prefix"
cli=$work/prefix/bin/ravelstone-cli
store=$(bench_floor_store "$work/prefix" "$work/floor")
# Settings files: as exported, and with MEMSIZE changed (what diff reports, and what the
# two imports alternate between).
"$cli" export "$work/a.INI"
sed 's/^MEMSIZE=.*/MEMSIZE=24/' "$work/a.INI" >"$work/b.INI"
sed -i 's/^MEMSIZE=.*/MEMSIZE=16/' "$work/a.INI"
# An installed machine.reg was written long before: let this one settle as well, so the
# program reads it as it would there.
sleep 3

bench_header Command floor
bench_row "get MEMSIZE" 1.15 -- "$cli" get MEMSIZE -- "$floor" get "$store" MEMSIZE
bench_row "list" 1.15 -- "$cli" list -- "$floor" list "$store"
bench_row "export -" 1.15 -- "$cli" export - -- "$floor" export "$store"
bench_row "export FILE" 1.15 -- "$cli" export "$work/cli.INI" -- "$floor" export "$store" "$work/floor.INI"
BENCH_STATUS=3 bench_row "diff FILE" 1.15 -- "$cli" diff "$work/b.INI" -- "$floor" diff "$store" "$work/b.INI"
bench_row "set MEMSIZE" 1.15 -- "$cli" set MEMSIZE 24 -- "$floor" set "$store" MEMSIZE 24 \
  -- "$cli" set MEMSIZE 16 -- "$floor" set "$store" MEMSIZE 16
bench_row "import FILE" 1.15 -- "$cli" import "$work/b.INI" -- "$floor" import "$store" "$work/b.INI" \
  -- "$cli" import "$work/a.INI" -- "$floor" import "$store" "$work/a.INI"
bench_row "log" 1.15 -- "$cli" log -- "$floor" log "$store"
bench_row "--version (floor: C++ hello)" 1.05 -- "$cli" --version -- "$build/bench/ravelstone_hello"
