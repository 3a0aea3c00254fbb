#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Tries the installed program as a user would: under Xvfb, with xdotool pressing its
# buttons and keys, on a fresh install in a temporary prefix.
#   tests/e2e/run.sh <build folder>
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/ravelstone-e2e-XXXXXX)
prefix=$work/prefix
program=$prefix/bin/ravelstone
ini=$prefix/bin/ravelstone.INI
tag=e2e
# shellcheck source=common.sh
source "$here/common.sh"

cmake --install "$build" --prefix "$prefix" >/dev/null

start_display
cd "$work"

start_program() {
  "$program" >>"$work/program.log" 2>&1 &
  app_pid=$!
}

# Presses a tool-bar button by its designed place: 57-pixel buttons from the left,
# the tool bar just below the menu bar.
press() {
  local index
  case $1 in
    "Get Config") index=0 ;; "Set Config") index=1 ;; "Read Ini") index=2 ;; "Write Ini") index=3 ;;
  esac
  local window
  window=$(window_named "$main_title")
  xdotool mousemove --window "$window" $((1 + index * 57 + 28)) 30 click 1
}

# Checks the settings file: every line of the expected file, in order.
check_ini() {
  local expected=$1
  diff <(tr -d '\r' <"$ini") <(tr -d '\r' <"$expected") || fail "the settings file differs from $(basename "$expected")"
}

step "start on a fresh install: the window opens on the default configuration"
start_program
focus "$main_title"

step "Write Ini saves the 27 values of the default configuration"
press "Write Ini"
wait_for "the settings file" ini_complete
check_ini "$here/default.INI"

step "a changed settings file goes to the engine with Read Ini and Set Config"
sed -i -e 's/^LANGDRIVER=.*/LANGDRIVER=LATINWE0/' -e 's/^MAXBUFSIZE=.*/MAXBUFSIZE=4096/' \
    -e 's/^LOCALSHARE=.*/LOCALSHARE=TRUE/' -e 's/^THOUSANDSEPARATOR=.*/THOUSANDSEPARATOR=./' "$ini"
cp "$ini" "$work/changed.INI"
press "Read Ini"
press "Set Config"
exit_program

step "after a restart the engine gives the changed values back"
rm "$ini"
start_program
focus "$main_title"
press "Get Config"
press "Write Ini"
wait_for "the settings file" ini_complete
check_ini "$work/changed.INI"

step "Help > About opens the about box and Escape closes it"
focus "$main_title"
open_menu alt+h
xdotool key a
focus "About Ravelstone"
xdotool key Escape
wait_for "the about box to close" no_window "About Ravelstone"
exit_program

# --- The four commands from the keyboard, and the window's icon ---
# Opening and closing the about box marks a point in the window's event queue: once it
# is open, every key pressed before it has been handled. The menu's key and its item's go
# in one go, behind the keys before them: the window opens the menu when it handles the
# first and gives the second to the open menu.
keys_handled() {
  xdotool key alt+h a
  focus "About Ravelstone"
  xdotool key Escape
  wait_for "the about box to close" no_window "About Ravelstone"
  focus "$main_title"
}
ini_value() { sed -n "s/^$1=//p" "$ini" | tr -d '\r'; }

step "keyboard: the main window carries the program's icon"
start_program
focus "$main_title"
# grep reads the whole listing: with -q it could stop early and xprop's broken pipe would
# fail the pipeline.
xprop -id "$(window_named "$main_title")" _NET_WM_ICON | grep 'Icon (32 x 32)' >/dev/null ||
  fail "no 32 x 32 icon on the main window"

step "keyboard: Ctrl+Shift+S writes, Ctrl+O reads, Ctrl+S stores, F5 gets back"
rm -f "$ini"
xdotool key ctrl+shift+s
wait_for "the settings file" ini_complete
check_ini "$work/changed.INI"
sed -i 's/^MAXBUFSIZE=.*/MAXBUFSIZE=8192/' "$ini"
xdotool key ctrl+o ctrl+s
keys_handled
sed -i 's/^MAXBUFSIZE=.*/MAXBUFSIZE=1234/' "$ini"
xdotool key ctrl+o F5
keys_handled
rm "$ini"
xdotool key ctrl+shift+s
wait_for "the settings file" ini_complete
[[ $(ini_value MAXBUFSIZE) == 8192 ]] || fail "F5 gave MAXBUFSIZE=$(ini_value MAXBUFSIZE), not the stored 8192"
exit_program
# --- end of the keyboard block ---

# A transfer refused by its own checks stores nothing: a new LANGDRIVER and a 128-character
# MEMSIZE typed into their boxes (Edit1 and Edit5 at their designed places below the menu
# bar), then Set Config.
type_into() {
  xdotool mousemove --window "$(window_named "$main_title")" "$1" "$2" click 1
  xdotool key ctrl+a
  xdotool type "$3"
}
step "a refused Set Config stores nothing"
start_program
focus "$main_title"
"$prefix/bin/ravelstone-cli" list >"$work/engine-before"
type_into 243 174 LATINUS1
type_into 243 267 "$(printf 'x%.0s' {1..128})"
press "Set Config"
focus "Ravelstone"
xdotool key Return
wait_for "the message box to close" no_window "Ravelstone"
diff "$work/engine-before" <("$prefix/bin/ravelstone-cli" list) ||
  fail "a refused Set Config stored values"
exit_program

step "without the engine library: one message box, then a quiet end with exit code 0"
mv "$prefix/lib/ravelstone/DBE32.DLL" "$work/DBE32.DLL.away"
start_program
focus "Error"
no_window "$main_title" || fail "the main window opened without an engine"
xdotool key Return
wait_for "the program to end" process_gone
code=0
wait "$app_pid" || code=$?
app_pid=
[[ $code -eq 0 ]] || fail "exit code $code without an engine"

step "passed"
