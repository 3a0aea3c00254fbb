#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Tries the installed command line as an administrator would, with no display: one
# machine's configuration exported and imported on another, each a fresh install in a
# temporary prefix.
#   tests/e2e/cli.sh <build folder>
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/ravelstone-cli-e2e-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "cli-e2e: FAILED: $*" >&2
  exit 1
}
step() { echo "cli-e2e: $*"; }

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=0
first=$work/first/bin/ravelstone-cli
second=$work/second/bin/ravelstone-cli
cmake --install "$build" --prefix "$work/first" >/dev/null
cmake --install "$build" --prefix "$work/second" >/dev/null

step "the program needs no Qt library, itself or through another, and has its man page"
readelf -d "$first" >"$work/dynamic"
grep -q 'NEEDED.*libc\.so' "$work/dynamic" || fail "readelf shows no C library: is this the program?"
! grep -E 'NEEDED.*libQt' "$work/dynamic" || fail "the program needs a Qt library"
ldd "$first" >"$work/ldd"
grep -q 'libc\.so' "$work/ldd" || fail "ldd shows no C library: is this the program?"
! grep 'libQt' "$work/ldd" || fail "the program loads a Qt library"
[[ -f $work/first/share/man/man1/ravelstone-cli.1 ]] || fail "no man page"
"$first" --help | grep 'ravelstone-cli import site.INI' >/dev/null || fail "--help shows no example"

step "export writes what the window's Write Ini writes"
"$first" export >"$work/exported.INI"
grep -q $'\r$' "$work/exported.INI" || fail "the exported file has no CR LF line ends"
diff <(tr -d '\r' <"$work/exported.INI") "$here/default.INI" ||
  fail "export differs from default.INI"
"$first" export "$work/site.INI"
cmp "$work/site.INI" "$work/exported.INI" || fail "export to a file differs from standard output"

step "a changed configuration goes from the first machine to the second"
"$first" set langdriver LATINWE0
"$first" set LOCALSHARE true
"$first" set TABLENETDIR '/srv/café/net'
"$first" export "$work/site.INI"
status=0
"$second" diff "$work/site.INI" >"$work/diff" || status=$?
[[ $status -eq 3 ]] || fail "status $status from diff of a changed configuration"
grep -qx 'LOCALSHARE: "FALSE" -> "TRUE"' "$work/diff" || fail "diff shows: $(cat "$work/diff")"
[[ $("$second" import -v "$work/site.INI") == $'LANGDRIVER\nLOCALSHARE\nTABLENETDIR' ]] ||
  fail "import -v named other keys"
"$second" diff "$work/site.INI" >"$work/diff" || fail "diff after the import differs"
[[ ! -s $work/diff ]] || fail "diff after the import printed $(cat "$work/diff")"
diff <("$first" list) <("$second" list) || fail "the second machine holds other values"
[[ $("$second" get localshare) == TRUE ]] || fail "LOCALSHARE did not arrive"
[[ $("$second" get TABLENETDIR) == '/srv/café/net' ]] || fail "TABLENETDIR did not arrive"

step "a file name's byte that is no UTF-8 shows as U+FFFD, the rest as it is"
status=0
"$first" export "$work/café"$'\xE9'"/site.INI" 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "status $status from an export into a missing folder"
[[ $(<"$work/err") == "ravelstone-cli: Unable to write to $work/café"$'\xEF\xBF\xBD'"/site.INI: No such file or directory." ]] ||
  fail "the export said: $(cat "$work/err")"

step "a file lacking keys is refused with status 1 and nothing is stored"
grep -a -v -e '^MODE=' -e '^MEMSIZE=' "$work/site.INI" | sed 's/^AMSTRING=.*/AMSTRING=vorm./' \
  >"$work/partial.INI"
"$first" list >"$work/before"
status=0
"$first" import "$work/partial.INI" 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "status $status for a file lacking keys"
grep -q '^ravelstone-cli: .* lacks MEMSIZE, MODE; nothing was stored\.$' "$work/err" ||
  fail "unexpected message: $(cat "$work/err")"
diff "$work/before" <("$first" list) || fail "a refused import stored values"

step "usage errors give status 2"
for arguments in "" "show" "get" "get NOSUCHKEY" "get SHAREDMEMLOCATION-NT" "-x" "-vV list"; do
  status=0
  # shellcheck disable=SC2086
  "$first" $arguments 2>/dev/null || status=$?
  [[ $status -eq 2 ]] || fail "status $status for '$arguments'"
done

step "a FALSE/TRUE value that is neither is refused by set as by import, with status 1"
status=0
"$first" set LOCALSHARE yes 2>"$work/err" || status=$?
[[ $status -eq 1 ]] || fail "status $status for 'set LOCALSHARE yes'"
grep -qx "ravelstone-cli: The value of LOCAL SHARE (System Initialization Settings), key LOCALSHARE, is 'yes', not FALSE or TRUE\." "$work/err" ||
  fail "unexpected message: $(cat "$work/err")"

step "passed"
