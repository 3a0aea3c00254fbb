# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the end-to-end scripts share: failing with the program's output, waiting for a
# window, and a display and home of their own. The sourcing script sets `tag` (the prefix
# of its lines), `work` (its scratch folder, removed at the end), `here`, and `ini`.
xvfb_pid=
app_pid=

cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$tag: FAILED: $*" >&2
  [[ -f $work/program.log ]] && sed "s/^/$tag: program: /" "$work/program.log" >&2
  exit 1
}
step() { echo "$tag: $*"; }

# Waits up to 20 s for a command to succeed.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 200); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

main_title='DBE Configuration Settings'
window_named() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
has_window() { [[ -n $(window_named "$1") ]]; }
no_window() { [[ -z $(window_named "$1") ]]; }
process_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
# The settings file holds all 27 keys: the walk has ended.
ini_complete() { [[ -f $ini && $(grep -c '=' "$ini") -eq 27 ]]; }

# A menu of the program is open: one of its visible windows is of a menu's type.
menu_open() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$app_pid"); do
    # grep reads the whole answer: with -q, xprop's broken pipe would fail the pipeline.
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep '_NET_WM_WINDOW_TYPE_[A-Z_]*MENU' >/dev/null && return 0
  done
  return 1
}

# Presses a menu's key (alt+f) and waits until the menu is open, so that the next key
# goes to its items.
open_menu() {
  xdotool key "$1"
  wait_for "the menu of $1 to open" menu_open
}

focus() {
  wait_for "the window '$1'" has_window "$1"
  xdotool windowfocus --sync "$(window_named "$1")"
}

# Ends the program through File > Exit and checks its exit code.
exit_program() {
  focus "$main_title"
  open_menu alt+f
  xdotool key x
  local code=0
  wait "$app_pid" || code=$?
  app_pid=
  [[ $code -eq 0 ]] || fail "exit code $code after File > Exit"
}

# A display and a home of our own, so no setting of the user's is read or changed. The
# display does not reset when its last window closes, so the next start finds it ready.
start_display() {
  Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for "Xvfb to start" grep -q '[0-9]' "$work/display"
  export DISPLAY=:$(head -n 1 "$work/display")
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=xcb
  # A program built with the sanitizers reports leaks at its end; only the platform
  # libraries' own are let through.
  export LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=0
}
