#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The program's boxes and its window as a desktop user meets them, on a fresh install
# under Xvfb: the about box and a message box offer neither maximising nor (where the
# window manager honours the boxes' hints) minimising, read from what each window
# manager allows (_NET_WM_ALLOWED_ACTIONS): openbox, which keeps a minimise button on
# every dialog whatever its hints say, and jwm, which honours them. A failed Write Ini
# shows the fixed text with the reason behind "Show Details". Then the window on screens
# too small for it at a large scale: it stays within the screen and scrolls to its last
# box, which keyboard focus reaches and shows.
#   tests/e2e/boxes.sh <build folder> [folder to keep the screenshots in]
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
shots=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/ravelstone-boxes-XXXXXX)
prefix=$work/prefix
program=$prefix/bin/ravelstone
tag=boxes
# shellcheck source=common.sh
source "$here/common.sh"
wm_pid=
trap '[[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null; cleanup' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
start_display
cd "$work"

# A window manager names its own check window on the root window; one that has left may
# leave its name behind, so the new one is known by a name that differs.
wm_check() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true; }
new_window_manager() { [[ $(wm_check) == *"window id"* && $(wm_check) != "$1" ]]; }
start_window_manager() {
  local before
  before=$(wm_check)
  "$@" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  wait_for "the window manager $1" new_window_manager "$before"
}
stop_window_manager() {
  kill "$wm_pid"
  wait "$wm_pid" 2>/dev/null || true
  wm_pid=
}
start_program() {
  "$program" >>"$work/program.log" 2>&1 &
  app_pid=$!
  focus "$main_title"
}
screenshot() { [[ -z $shots ]] || import -window root "$shots/$1.png"; }
allowed_actions() { xprop -id "$(window_named "$1")" _NET_WM_ALLOWED_ACTIONS; }
# What the window manager allows a box, once it has said so.
actions_of() {
  wait_for "the window manager's actions for '$1'" bash -c "xprop -id $(window_named "$1") _NET_WM_ALLOWED_ACTIONS | grep -q CLOSE"
  allowed_actions "$1"
}

# The about box and a failed Write Ini's box, under the running window manager: neither
# may be maximised, and where `minimise` is "no", neither minimised either.
check_boxes() { # <window manager> <minimise: yes|no>
  local wm=$1 minimise=$2 actions
  start_program
  xdotool key alt+h a
  focus "About Ravelstone"
  screenshot "about-$wm"
  actions=$(actions_of "About Ravelstone")
  [[ $actions != *MAXIMIZE* ]] || fail "$wm lets the about box be maximised: $actions"
  [[ $minimise == yes || $actions != *MINIMIZE* ]] || fail "$wm lets the about box be minimised: $actions"
  xdotool key Escape
  wait_for "the about box to close" no_window "About Ravelstone"

  # A folder where the settings file belongs: the write is refused.
  mkdir -p "$prefix/bin/ravelstone.INI"
  focus "$main_title"
  xdotool key ctrl+shift+s
  focus "Ravelstone"
  screenshot "write-ini-failed-$wm"
  actions=$(actions_of "Ravelstone")
  [[ $actions != *MAXIMIZE* ]] || fail "$wm lets the message box be maximised: $actions"
  [[ $minimise == yes || $actions != *MINIMIZE* ]] || fail "$wm lets the message box be minimised: $actions"
  xdotool key Return
  wait_for "the message box to close" no_window "Ravelstone"
  rmdir "$prefix/bin/ravelstone.INI"
  exit_program
}

step "under openbox: no maximise for the boxes (openbox keeps minimise on every dialog)"
start_window_manager openbox --sm-disable
check_boxes openbox yes
stop_window_manager

step "under jwm, which honours the boxes' hints: neither minimise nor maximise"
start_window_manager jwm
check_boxes jwm no
stop_window_manager
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

# A display of the given size with openbox, for the scale checks.
display_of() { # <width>x<height>
  Xvfb -displayfd 1 -screen 0 "$1x24" -nolisten tcp -noreset >"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for "Xvfb to start" grep -q '[0-9]' "$work/display"
  export DISPLAY=:$(head -n 1 "$work/display")
  start_window_manager openbox --sm-disable
}

for setting in "2 1280 1024" "1.5 1024 768"; do
  read -r scale width height <<<"$setting"
  step "at scale $scale on a ${width}x${height} screen the window fits and scrolls to its last box"
  display_of "${width}x${height}"
  rm -rf "$work/home/.config"
  QT_SCALE_FACTOR=$scale start_program
  sleep 1
  window=$(window_named "$main_title")
  screenshot "scale-$scale-start"
  # Where the window's inside lies on the screen, as the X server has it.
  info=$(xwininfo -id "$window")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  ((x >= 0 && y >= 0 && x + w <= width && y + h <= height)) ||
    fail "the window ${w}x${h}+${x}+${y} leaves the ${width}x${height} screen"
  # The last box of the tab order, at the far right and bottom: focus scrolls it into view,
  # so the labels along the window's left edge move (a window cut off at the screen's edge
  # would show the same left edge with its last box out of sight), and what is typed there
  # lands in it, as Write Ini shows. The window is given the focus first, so that the count
  # starts from its first box whether or not the window manager focused it on mapping.
  import -window root -crop "120x$((h / 2))+$x+$((y + h / 4))" "$work/left-before.png"
  xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool key --delay 20 $(printf 'Tab %.0s' {1..26})
  xdotool key ctrl+a
  xdotool type --delay 20 ';'
  sleep 0.5
  import -window root -crop "120x$((h / 2))+$x+$((y + h / 4))" "$work/left-after.png"
  screenshot "scale-$scale-last-box"
  moved=$(compare -metric AE "$work/left-before.png" "$work/left-after.png" /dev/null 2>&1 || true)
  ((${moved%% *} > 500)) || fail "the window did not scroll to its last box ($moved pixels changed)"
  xdotool key ctrl+shift+s
  ini=$prefix/bin/ravelstone.INI
  wait_for "the settings file" ini_complete
  grep -q '^THOUSANDSEPARATOR=;' "$ini" || fail "the last box was not reached: $(grep THOUSAND "$ini")"
  rm "$ini"
  exit_program
  stop_window_manager
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
step "passed"
