#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The window's place as a desktop user meets it, on a fresh install under Xvfb: with a
# window manager (openbox) the window is dragged by its title bar, closed and started
# again, three times, and its frame must reopen exactly where it was left; a maximised
# window, under a panel that reserves the top of the screen, reopens framed inside the
# work area, at its corner; without a window manager the same holds for
# the window itself. The first start centres the whole window, frame included.
#   tests/e2e/placement.sh <build folder>
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/ravelstone-placement-XXXXXX)
prefix=$work/prefix
program=$prefix/bin/ravelstone
tag=placement
# shellcheck source=common.sh
source "$here/common.sh"
wm_pid=
panel_pid=
trap '[[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null; [[ -n $panel_pid ]] && kill "$panel_pid" 2>/dev/null; cleanup' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

start_display
cd "$work"
screen_width=1024
screen_height=768

window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep 'window id' >/dev/null; }

start_window_manager() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wait_for "the window manager" window_manager_running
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

# Ends the program with Ctrl+Q and checks its exit code.
quit_program() {
  focus "$main_title"
  xdotool key ctrl+q
  local code=0
  wait "$app_pid" || code=$?
  app_pid=
  [[ $code -eq 0 ]] || fail "exit code $code after Ctrl+Q"
}

# The outermost window of the program's window below the root: the window manager's frame,
# or the window itself when there is none.
frame_id() {
  local id root parent
  id=$(window_named "$main_title")
  root=$(xwininfo -root | awk '/Window id:/ {print $4}')
  while parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ {print $4}') &&
    [[ $parent != "$root" ]]; do
    id=$parent
  done
  echo "$id"
}

# "left top width height" of a window on the screen.
geometry_of() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
frame_geometry() { geometry_of "$(frame_id)"; }
window_geometry() { geometry_of "$(window_named "$main_title")"; }
frame_place() { frame_geometry | awk '{print $1, $2}'; }

frame_is_at() { [[ $(frame_place) == "$1" ]]; }

# Waits until the frame is at "left top", then checks that it stays there.
expect_frame_at() {
  local wanted=$1 what=$2
  for _ in $(seq 50); do
    frame_is_at "$wanted" && break
    sleep 0.1
  done
  sleep 0.5
  local place
  place=$(frame_place)
  [[ $place == "$wanted" ]] || fail "$what: the frame is at $place, not at $wanted"
}

# Drags the window by its title bar so that its frame ends at "left top".
drag_frame_to() {
  local left=$1 top=$2 x y w wy
  read -r x y w _ <<<"$(frame_geometry)"
  read -r _ wy _ _ <<<"$(window_geometry)"
  local grab_x=$((w / 2)) grab_y=$(((wy - y) / 2))
  ((wy - y > 2)) || fail "the window has no title bar to drag"
  xdotool mousemove $((x + grab_x)) $((y + grab_y)) mousedown 1 \
    sleep 0.2 mousemove $((x + grab_x + 20)) $((y + grab_y + 20)) \
    sleep 0.2 mousemove $((left + grab_x)) $((top + grab_y)) sleep 0.2 mouseup 1
  expect_frame_at "$left $top" "dragged"
}

is_maximised() { xprop -id "$(window_named "$main_title")" _NET_WM_STATE | grep MAXIMIZED_VERT >/dev/null; }

step "under a window manager, the first start centres the whole window"
start_window_manager
start_program
read -r _ _ width height <<<"$(frame_geometry)"
read -r _ wy _ _ <<<"$(window_geometry)"
expect_frame_at "$(((screen_width - width) / 2)) $(((screen_height - height) / 2))" "first start"
read -r _ y _ _ <<<"$(frame_geometry)"
((wy > y)) || fail "no title bar above the window: the frame was not measured"

window_size() { window_geometry | awk '{print $3, $4}'; }

# Closes the program and starts it again: its frame must be at <left top> and the window
# of the size <size> it had.
restart_expecting() { # <left top> <what> <size>
  quit_program
  start_program
  expect_frame_at "$1" "$2"
  [[ $(window_size) == "$3" ]] || fail "$2: the size was not kept"
}

for place in "100 80" "412 233" "7 5"; do
  step "dragged to $place, closed and started again: the frame is where it was left"
  read -r left top <<<"$place"
  drag_frame_to "$left" "$top"
  restart_expecting "$left $top" "started again" "$(window_size)"
done

step "maximised under a panel, closed and started again: the frame fills the work area"
panel_height=40
# The last place would leave the title bar under the panel: it is dragged clear of it first.
drag_frame_to 100 120
xmessage -geometry "${screen_width}x${panel_height}+0+0" -name ravelstone-panel panel \
  >/dev/null 2>&1 &
panel_pid=$!
wait_for "the panel" has_window ravelstone-panel
panel=$(window_named ravelstone-panel)
xprop -id "$panel" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, $panel_height, 0"
work_area_is_set() { xprop -root _NET_WORKAREA | grep -q "= 0, $panel_height,"; }
wait_for "the work area below the panel" work_area_is_set
focus "$main_title"
read -r x y _ _ <<<"$(frame_geometry)"
read -r _ wy _ _ <<<"$(window_geometry)"
xdotool mousemove $((x + 300)) $((y + (wy - y) / 2)) click --repeat 2 --delay 80 1
wait_for "the window to be maximised" is_maximised
quit_program
start_program
expect_frame_at "0 $panel_height" "maximised, started again"
read -r _ _ frame_width frame_height <<<"$(frame_geometry)"
((frame_width <= screen_width && frame_height <= screen_height - panel_height)) ||
  fail "the frame, ${frame_width}x${frame_height}, is larger than the work area"
quit_program
kill "$panel_pid"
panel_pid=

step "without a window manager, the window reopens where it was moved"
stop_window_manager
start_program
xdotool windowmove "$(window_named "$main_title")" 150 120
expect_frame_at "150 120" "moved"
[[ $(frame_id) == "$(window_named "$main_title")" ]] || fail "a frame without a window manager"
exit_program
start_program
expect_frame_at "150 120" "started again without a window manager"
exit_program

step "done"
