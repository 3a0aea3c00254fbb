#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The Debian package as its users meet it, run by package_test.sh in a disposable root (it
# installs the package, adds users and changes groups), with a system bus and polkit of the
# root's own: installs it with apt, then checks who may do what: root and the group's members
# change the configuration through the configuration service, which records each change
# with the caller's uid; every other user views it and is refused a change; nobody but the
# service can write, link, lock or replace a file of the store, and nothing a member or
# another user does holds up root's change or anybody's reading; without a bus root still
# changes it and others are told the service is missing. The window, started from the
# desktop entry by a user who cannot write the program's folder, writes that user's own
# settings file. Purging must leave none of the package's files. Last, the package
# installed where a group ravelstone of the machine's own already stands.
#   tests/package/installed_package.sh <package file>
set -uo pipefail

deb=$(realpath "${1:?package file}")
here=$(cd "$(dirname "$0")" && pwd)
viewer=rvs-viewer
member=rvs-member
store=/var/lib/ravelstone
failures=()
bus_pid=
polkit_pid=
stop_bus() {
  local pid
  for pid in $polkit_pid $bus_pid; do
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -f /run/dbus/pid
  polkit_pid=
  bus_pid=
  return 0
}
trap stop_bus EXIT
# A system bus and polkit of the disposable root's own; the bus starts the service through
# its launch helper, as the machine's would without systemd.
start_bus() {
  mkdir -p /run/dbus
  dbus-uuidgen --ensure
  dbus-daemon --system --fork --print-pid 3 3>/tmp/rvs-bus-pid || abort "dbus-daemon --system"
  bus_pid=$(cat /tmp/rvs-bus-pid)
  /usr/lib/polkit-1/polkitd --no-debug >/dev/null 2>&1 &
  polkit_pid=$!
  for _ in $(seq 100); do
    busctl --system status org.freedesktop.PolicyKit1 >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  abort "polkitd did not take its name on the bus"
}

say() { echo "package: $*"; }
check() { # check <what> <command...>: records a failure and goes on
  local what=$1
  shift
  if "$@"; then say "ok: $what"; else
    say "FAILED: $what"
    failures+=("$what")
  fi
}
abort() {
  echo "package: FAILED: $*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || abort "run as root, in a disposable root (it installs the package and adds users)"
# The copy starts from whatever the machine holds: the package's install is checked on a
# machine without its group and the test's users (a group of the machine's own is the last
# case below).
if dpkg-query -W -f='${Status}' ravelstone 2>/dev/null | grep -q 'installed\|config-files'; then
  dpkg --purge ravelstone >/dev/null || abort "dpkg --purge ravelstone"
fi
for user in $viewer $member; do
  if id "$user" >/dev/null 2>&1; then userdel -r "$user" 2>/dev/null || abort "userdel $user"; fi
done
if getent group ravelstone >/dev/null; then groupdel ravelstone || abort "groupdel ravelstone"; fi

# as <user> <command...>: the command as that user, in its home, with a plain environment.
as() {
  local user=$1
  shift
  local home
  home=$(getent passwd "$user" | cut -d: -f6)
  (cd "$home" && runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@")
}

start_bus
say "installing it with apt"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null || abort "apt-get install $deb"
files=$(dpkg -L ravelstone)

check "the programs in /usr/bin, the registry in /etc/ravelstone, the store's folder in /var/lib" \
  test -x /usr/bin/ravelstone -a -x /usr/bin/ravelstone-cli -a -f /etc/ravelstone/machine.reg -a -d $store
check "the registry is a conffile" grep -qx /etc/ravelstone/machine.reg /var/lib/dpkg/info/ravelstone.conffiles
check "the group ravelstone is a system group" \
  test "$(getent group ravelstone | cut -d: -f3)" -lt 1000
check "the service's user is a system user" test "$(id -u ravelstone-store)" -lt 1000
check "the store's folder is the service user's alone, mode 755" \
  test "$(stat -c '%U:%G %a' $store)" = "ravelstone-store:ravelstone-store 755"
check "the desktop entry validates" desktop-file-validate /usr/share/applications/io.github.ravelstone.Ravelstone.desktop

useradd -m -s /bin/sh $viewer
useradd -m -s /bin/sh -G ravelstone $member

# The history's newest entry: its user id and the value it left.
newest_uid() { ravelstone-cli log --json | python3 -c 'import json,sys; e=json.load(sys.stdin); e=e.get("sessions",e) if isinstance(e,dict) else e; print(e[0]["uid"])'; }
changed_by() { # changed_by <uid> <value>: MAXBUFSIZE holds the value, recorded as that uid's
  [[ $(ravelstone-cli get MAXBUFSIZE) == "$2" && $(newest_uid) == "$1" ]] || {
    echo "  MAXBUFSIZE $(ravelstone-cli get MAXBUFSIZE), newest entry by uid $(newest_uid)"
    false
  }
}
# The bus started the service, as its own user, for root's change.
root_set() { ravelstone-cli set MAXBUFSIZE 6144 && changed_by 0 6144 && pgrep -u ravelstone-store >/dev/null; }
check "root: set, through the service, recorded as root's" root_set
store_private() {
  local file got
  for file in DBE32.CFG DBE32.CFG-journal DBE32.CFG-lock; do
    got=$(stat -c '%U %a' $store/$file 2>&1)
    [[ $got == "ravelstone-store 600" ]] || {
      echo "  $file: $got"
      return 1
    }
  done
  [[ $(stat -c '%U %a' $store/published) == "ravelstone-store 755" &&
    $(stat -c '%U %a' $store/published/DBE32.CFG) == "ravelstone-store 644" ]]
}
check "the store, its journal and lock are the service user's alone; the copy everyone's to read" store_private
viewer_list() { as $viewer ravelstone-cli list | grep -x MAXBUFSIZE=6144 >/dev/null; }
viewer_export() { as $viewer ravelstone-cli export - | tr -d '\r' | grep -x MAXBUFSIZE=6144 >/dev/null; }
check "a user outside the group: list" viewer_list
check "a user outside the group: export" viewer_export
refused() { # refused <user> <status>: the user's set is refused with the status, nothing stored
  local code=0
  as "$1" ravelstone-cli set MAXBUFSIZE 1024 >/tmp/rvs-out 2>/tmp/rvs-err || code=$?
  [[ $code -eq 1 ]] && grep -q "\\\$$2" /tmp/rvs-err && [[ $(ravelstone-cli get MAXBUFSIZE) != 1024 ]] || {
    echo "  exit code $code: $(cat /tmp/rvs-err)"
    false
  }
}
check "a user outside the group: set is refused by polkit with the read-only status" refused $viewer 3E04
member_set() {
  as $member ravelstone-cli set MAXBUFSIZE 8192 && changed_by "$(id -u $member)" 8192
}
check "a member of the group: set, through the service, recorded with the member's uid" member_set

# What a member can reach of the store: nothing it can make, link, lock for a writer or
# replace; what it can lock (the copy, the folders) holds up nobody.
member_cannot() {
  local bad=()
  as $member sh -c "touch $store/planted" 2>/dev/null && bad+=("made a file in the store's folder")
  as $member sh -c "touch $store/published/planted" 2>/dev/null && bad+=("made a file beside the copy")
  as $member sh -c "cp $store/published/DBE32.CFG /tmp/forged && mv -f /tmp/forged $store/published/DBE32.CFG" 2>/dev/null &&
    bad+=("replaced the copy")
  for file in DBE32.CFG DBE32.CFG-journal DBE32.CFG-lock; do
    as $member sh -c "ln $store/$file /tmp/rvs-link-$file" 2>/dev/null && bad+=("linked $file")
    as $member sh -c "exec 3<$store/$file" 2>/dev/null && bad+=("opened $file")
  done
  ((${#bad[@]} == 0)) || {
    echo "  the member ${bad[*]}"
    false
  }
}
check "a member cannot make, link, open or replace any file of the store" member_cannot
# as_child <user> <command...>: the command as that user, its process the background job's.
as_child() {
  local user=$1
  shift
  setpriv --reuid="$user" --regid="$user" --init-groups env -i HOME=/ PATH=/usr/bin:/bin "$@" &
}
locks_hold_nobody() {
  as_child $member python3 -c "
import fcntl, os, signal, time
held = [os.open(path, os.O_RDONLY) for path in ('$store/published/DBE32.CFG', '$store/published', '$store')]
for fd in held:
    fcntl.flock(fd, fcntl.LOCK_EX)
fcntl.lockf(held[0], fcntl.LOCK_SH)
open('/tmp/rvs-holding', 'w').close()
time.sleep(60)"
  local holder=$!
  for _ in $(seq 100); do [[ -e /tmp/rvs-holding ]] && break; sleep 0.1; done
  local ok=0
  timeout 20 ravelstone-cli set MAXBUFSIZE 2048 || ok=1
  [[ $(timeout 20 ravelstone-cli get MAXBUFSIZE) == 2048 ]] || ok=1
  [[ $(as $viewer timeout 20 ravelstone-cli get MAXBUFSIZE) == 2048 ]] || ok=1
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  rm -f /tmp/rvs-holding
  return $ok
}
check "a member holding every lock it can take holds up neither root's change nor a reading" locks_hold_nobody
stopped_member() {
  as_child $member ravelstone-cli set MAXBUFSIZE 16
  local stopped=$!
  kill -STOP "$stopped"
  local ok=0
  timeout 20 ravelstone-cli set MAXBUFSIZE 4096 && [[ $(as $viewer ravelstone-cli get MAXBUFSIZE) == 4096 ]] || ok=1
  kill -KILL "$stopped" 2>/dev/null
  wait "$stopped" 2>/dev/null
  return $ok
}
check "a member's command stopped with SIGSTOP holds up nobody" stopped_member
rm -f /tmp/rvs-out /tmp/rvs-err /tmp/rvs-link-*

without_bus() {
  stop_bus
  local ok=0
  ravelstone-cli set MAXBUFSIZE 4096 && [[ $(ravelstone-cli get MAXBUFSIZE) == 4096 ]] || ok=1
  store_private || ok=1
  refused $member 3E11 || ok=1
  start_bus
  return $ok
}
check "without a bus: root changes it in-process, the files stay the service's; a member is told the service is missing" \
  without_bus

window_as_viewer() {
  local home
  home=$(getent passwd $viewer | cut -d: -f6)
  install -o $viewer -m 644 "$here/window_as_user.sh" "$home/window_as_user.sh"
  as $viewer xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' bash "$home/window_as_user.sh"
}
check "the window, started from the desktop entry by a user outside the group, writes ~/.config/Ravelstone/ravelstone.INI" \
  window_as_viewer

say "purging it"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ravelstone >/dev/null || abort "apt-get purge ravelstone"
# Every file the package held, and every folder of its own (shared folders such as
# /usr/share/icons/hicolor/48x48/apps may stay).
left_behind() {
  local left
  left=$(for f in $files $store /etc/ravelstone; do
    [[ -e $f && (! -d $f || $f == *ravelstone*) ]] && echo "$f"
  done)
  [[ -z $left ]] || {
    echo "  left:" $left
    false
  }
}
check "purge leaves none of the package's files, the store and its folder included" left_behind
group_stays() { getent group ravelstone >/dev/null; }
check "the group stays after purge" group_stays

# A machine that has a group ravelstone of its own, not a system group: the package takes
# that group for the store's folder rather than failing to add its own.
say "installing it again where an ordinary group ravelstone stands"
groupdel ravelstone
groupadd ravelstone
usermod -a -G ravelstone $member
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null || abort "apt-get install $deb beside the machine's own group"
check "beside the machine's own group: the store's folder is the service user's, mode 755" \
  test "$(stat -c '%U:%G %a' $store)" = "ravelstone-store:ravelstone-store 755"
check "beside the machine's own group: a member of it may set" member_set

say "the settings file and the store across the package's life"
check "root's Write Ini stays out of /usr; remove keeps the store, an override survives a reinstall, purge leaves nothing" \
  bash "$here/settings_file_checks.sh" "$deb"

if ((${#failures[@]})); then
  echo "package: FAILED: ${#failures[@]} check(s): $(printf '%s; ' "${failures[@]}")" >&2
  exit 1
fi
say "passed"
