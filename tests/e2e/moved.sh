#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# An installed tree moved into place after installing, as a package is: installed into a
# staging folder (DESTDIR) for its prefix, then moved there and used from the keyboard
# under Xvfb. The program finds its engine, its store and its settings file in the tree,
# and keeps the window's place per user. Moved on to another folder, the tree's registry
# still names the prefix: the program says the engine cannot start and ends cleanly.
#   tests/e2e/moved.sh <build folder>
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/ravelstone-moved-XXXXXX)
staging=$work/staging
prefix="$work/moved here/tree"
program=$prefix/bin/ravelstone
ini=$prefix/bin/ravelstone.INI
tag=moved
# shellcheck source=common.sh
source "$here/common.sh"
main_or_error() { has_window "$main_title" || has_window "Error"; }

DESTDIR=$staging cmake --install "$build" --prefix "$prefix" >/dev/null
[[ ! -e $prefix ]] || fail "the staged install wrote into its prefix: $(find "$prefix" -type f)"
mkdir -p "$(dirname "$prefix")"
mv "$staging$prefix" "$prefix"

start_display
cd "$work"

start_program() {
  "$program" >>"$work/program.log" 2>&1 &
  app_pid=$!
  wait_for "a window" main_or_error
  has_window "$main_title" || fail "the moved program did not reach its engine"
  xdotool windowfocus --sync "$(window_named "$main_title")"
}

step "the tree moved into its prefix starts on its own engine and store"
start_program
[[ -f $prefix/var/lib/ravelstone/DBE32.CFG ]] || fail "no store in the moved tree"

step "Ctrl+Shift+S writes the default configuration beside the moved program"
xdotool key ctrl+shift+s
wait_for "the settings file" ini_complete
diff <(tr -d '\r' <"$ini") <(tr -d '\r' <"$here/default.INI") || fail "the settings file is not the default"

step "Ctrl+O and Ctrl+S store a changed value in the moved store"
sed -i 's/^MAXBUFSIZE=.*/MAXBUFSIZE=4096/' "$ini"
xdotool key ctrl+o ctrl+s
exit_program
[[ -f $work/home/.config/Ravelstone/Ravelstone.conf ]] || fail "the window's place was not kept"
grep -q '^Ravelstone_Form1_width=' "$work/home/.config/Ravelstone/Ravelstone.conf" ||
  fail "the kept place has no width"

step "after a restart the moved store gives the changed value back"
rm "$ini"
start_program
xdotool key ctrl+shift+s
wait_for "the settings file" ini_complete
grep -qx 'MAXBUFSIZE=4096' <(tr -d '\r' <"$ini") || fail "the changed value did not come back"
exit_program

step "moved on elsewhere: one message box, no window, exit code 0, nothing made at the old place"
elsewhere=$work/elsewhere
mv "$prefix" "$elsewhere"
"$elsewhere/bin/ravelstone" >>"$work/program.log" 2>&1 &
app_pid=$!
wait_for "a window" main_or_error
has_window "Error" || fail "the main window opened on a registry naming another place"
xdotool key Return
wait_for "the program to end" process_gone
code=0
wait "$app_pid" || code=$?
app_pid=
[[ $code -eq 0 ]] || fail "exit code $code"
[[ ! -e $prefix ]] || fail "something was made at the old place: $(find "$prefix" -type f)"

step "passed"
