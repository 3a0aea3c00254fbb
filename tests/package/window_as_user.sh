#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Run by the package test as a user outside the group, inside xvfb-run, in the user's home:
# starts the window as the desktop menu does (the entry's Exec), checks that the window's
# class is the entry's StartupWMClass, and has "Write Ini" (Ctrl+Shift+S) write the
# settings file, which must land in the user's own folder, the program's being root's.
set -euo pipefail

entry=/usr/share/applications/io.github.ravelstone.Ravelstone.desktop
ini=$HOME/.config/Ravelstone/ravelstone.INI
fail() {
  echo "window: FAILED: $*" >&2
  [[ -f $HOME/window.log ]] && sed 's/^/window: program: /' "$HOME/window.log" >&2
  exit 1
}
wait_for() { # wait_for <what> <command...>: up to 20 s
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "timed out waiting for $what"
}
window_named() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
# The titles of the program's windows other than the main window (message boxes).
other_windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [[ $id == "$window" ]] || xdotool getwindowname "$id"
  done
}
has_window() { [[ -n $(window_named "$1") ]]; }
ini_complete() { [[ -f $ini && $(grep -c '=' "$ini") -eq 27 ]]; }

program=$(sed -n 's/^Exec=//p' "$entry")
"$program" >"$HOME/window.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wait_for "the main window" has_window 'DBE Configuration Settings'
window=$(window_named 'DBE Configuration Settings')

class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[[ $class == "$(sed -n 's/^StartupWMClass=//p' "$entry")" ]] ||
  fail "the window's class '$class' is not the entry's StartupWMClass"

xdotool windowfocus --sync "$window"
xdotool key ctrl+shift+s
for _ in $(seq 100); do
  ini_complete && break
  [[ -z $(other_windows) ]] || fail "a message box instead of the settings file: $(other_windows | tr '\n' ' ')"
  sleep 0.2
done
ini_complete || fail "no settings file at $ini"
[[ ! -e /usr/bin/ravelstone.INI ]] || fail "a settings file beside the program"
echo "window: settings file written to $ini"
