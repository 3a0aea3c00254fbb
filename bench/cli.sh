#!/usr/bin/env bash
# Times the installed command line against its floor, in one hyperfine run each:
#   get KEY  vs  a tiny program that loads the engine library and reads one value
#   export   vs  26 such reads
#   export FILE  vs  one engine session and one synced replace of the same text (and that
#                    replace alone)
# on a fresh install in a temporary prefix.
#   bench/cli.sh <build folder>     (built with RAVELSTONE_BENCH=ON, Release or RelWithDebInfo)
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
work=$(mktemp -d /tmp/ravelstone-cli-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cli=$work/prefix/bin/ravelstone-cli
floor=$build/bench/ravelstone_engine_floor
library=$(find "$work/prefix" -name DBE32.DLL | head -n 1)
"$cli" list >/dev/null # creates the store before anything is timed

hyperfine -N --warmup 5 --runs 100 --export-markdown "$work/get.md" \
  -n "get" "$cli get MEMSIZE" \
  -n "floor: 1 read" "$floor $library '\SYSTEM\INIT\' MEMSIZE 1"
hyperfine -N --warmup 5 --runs 100 --export-markdown "$work/export.md" \
  -n "export" "$cli export" \
  -n "floor: 26 reads" "$floor $library '\SYSTEM\INIT\' MEMSIZE 26"
# export FILE replaces an existing file each run, as the floor does.
"$cli" export >"$work/export.text"
"$cli" export "$work/site.INI"
hyperfine -N --warmup 5 --runs 100 --export-markdown "$work/export-file.md" \
  -n "export FILE" "$cli export $work/site.INI" \
  -n "floor: 1 session + 1 synced replace" \
  "$build/bench/ravelstone_export_floor $work/export.text $work/floor.INI $library" \
  -n "floor: 1 synced replace" "$build/bench/ravelstone_export_floor $work/export.text $work/floor.INI"
cat "$work/get.md" "$work/export.md" "$work/export-file.md"
