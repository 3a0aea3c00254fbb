#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The run command on a machine without a display: one line that says how to run it, a
# failing exit code, and nothing installed or built. It runs on a copy whose later steps
# only leave a mark, so a missing check builds nothing.
#   tests/desktop/run_without_display.sh <scripts/run.sh>
set -euo pipefail

run_script=${1:?scripts/run.sh}
work=$(mktemp -d /tmp/ravelstone-nodisplay-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "run.sh without a display: FAILED: $*" >&2
  exit 1
}

mkdir -p "$work/tree/scripts"
cp "$run_script" "$work/tree/scripts/run.sh"
printf 'touch "%s/went-on"; exit 1\n' "$work" >"$work/tree/scripts/install-deps.sh"

code=0
env -u DISPLAY -u WAYLAND_DISPLAY bash "$work/tree/scripts/run.sh" >"$work/out" 2>"$work/err" || code=$?
[[ $code -ne 0 ]] || fail "exit code 0"
[[ ! -e $work/went-on ]] || fail "it went on to install and build"
[[ ! -s $work/out ]] || fail "it wrote to standard output: $(cat "$work/out")"
[[ $(wc -l <"$work/err") -eq 1 ]] || fail "not one line: $(cat "$work/err")"
grep -qF 'xvfb-run -a bash scripts/run.sh' "$work/err" || fail "no way to run it named: $(cat "$work/err")"
echo "run.sh without a display: passed ($(cat "$work/err"))"
