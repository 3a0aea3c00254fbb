#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The run command on a machine without a display: it installs what is missing, builds and
# installs first, then prints the engine's values with the installed command line, says
# how to start the window, and ends with 0. It runs on a copy of the script whose
# installing step and CMake only leave a mark in a log, except that its install puts this
# build's real tree into the copy's ./stage, so the values come from the real program.
#   tests/desktop/run_without_display.sh <scripts/run.sh> <build folder>
set -euo pipefail

run_script=${1:?scripts/run.sh}
build=$(cd "${2:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/ravelstone-nodisplay-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "run.sh without a display: FAILED: $*" >&2
  sed 's/^/run.sh: /' "$work/out" "$work/err" >&2 || true
  exit 1
}

mkdir -p "$work/tree/scripts" "$work/bin"
cp "$run_script" "$work/tree/scripts/run.sh"
printf 'echo install-deps >>"%s/log"\n' "$work" >"$work/tree/scripts/install-deps.sh"
real_cmake=$(command -v cmake)
cat >"$work/bin/cmake" <<CMAKE
#!/usr/bin/env bash
echo "cmake \$*" >>"$work/log"
if [[ \$1 == --install ]]; then exec "$real_cmake" --install "$build" --prefix "\$PWD/stage" >/dev/null; fi
CMAKE
chmod +x "$work/bin/cmake"

code=0
(
  cd "$work/tree"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/bin:$PATH" \
    LSAN_OPTIONS="suppressions=$here/../e2e/lsan.supp:print_suppressions=0" \
    bash scripts/run.sh >"$work/out" 2>"$work/err"
) || code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
[[ $(head -n 1 "$work/log") == install-deps ]] || fail "the first step was not installing: $(cat "$work/log")"
grep -q '^cmake -S \. -B build' "$work/log" || fail "it did not configure: $(cat "$work/log")"
grep -q '^cmake --build build' "$work/log" || fail "it did not build: $(cat "$work/log")"
grep -q '^cmake --install build' "$work/log" || fail "it did not install: $(cat "$work/log")"
# The values as the installed command line lists them, then one line that says how to go on.
expected=$(cd "$work/tree" && ./stage/bin/ravelstone-cli list)
[[ $(head -n -1 "$work/out") == "$expected" ]] || fail "the engine's values were not printed"
[[ $(grep -c 'LANGDRIVER' "$work/out") -eq 2 ]] || fail "no LANGDRIVER among the values"
[[ $(tail -n 1 "$work/out") == *'xvfb-run -a ./stage/bin/ravelstone'* ]] ||
  fail "no way to start the window named"
[[ ! -s $work/err ]] || fail "it wrote to standard error"
echo "run.sh without a display: passed ($(tail -n 1 "$work/out"))"
