#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The Debian package as its users meet it, run by package_test.sh in a disposable root (it
# installs the package, adds users and changes groups): installs it with apt, then checks
# who may do what: root and the group's members change the configuration, every other user
# views it and is refused a change with the engine's read-only status, and the window,
# started from the desktop entry by a user who cannot write the program's folder, writes
# that user's own settings file. Purging must leave none of the package's files. Last, the
# package installed where a group ravelstone of the machine's own already stands.
#   tests/package/installed_package.sh <package file>
set -uo pipefail

deb=$(realpath "${1:?package file}")
here=$(cd "$(dirname "$0")" && pwd)
viewer=rvs-viewer
member=rvs-member
store=/var/lib/ravelstone
failures=()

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

say "installing it with apt"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null || abort "apt-get install $deb"
files=$(dpkg -L ravelstone)

check "the programs in /usr/bin, the registry in /etc/ravelstone, the store's folder in /var/lib" \
  test -x /usr/bin/ravelstone -a -x /usr/bin/ravelstone-cli -a -f /etc/ravelstone/machine.reg -a -d $store
check "the registry is a conffile" grep -qx /etc/ravelstone/machine.reg /var/lib/dpkg/info/ravelstone.conffiles
check "the group ravelstone is a system group" \
  test "$(getent group ravelstone | cut -d: -f3)" -lt 1000
check "the store's folder is root:ravelstone, mode 755" \
  test "$(stat -c '%U:%G %a' $store)" = "root:ravelstone 755"
check "the desktop entry validates" desktop-file-validate /usr/share/applications/io.github.ravelstone.Ravelstone.desktop

useradd -m -s /bin/sh $viewer
useradd -m -s /bin/sh -G ravelstone $member

check "root: set" ravelstone-cli set MAXBUFSIZE 4096
store_shared() {
  local got
  got=$(stat -c '%G %A' $store/DBE32.CFG 2>&1)
  [[ $got == "ravelstone -rw-rw-"* ]] || {
    echo "  the store: $got"
    false
  }
}
check "the store is the group's and group-writable" store_shared
viewer_list() { as $viewer ravelstone-cli list | grep -x MAXBUFSIZE=4096 >/dev/null; }
viewer_export() { as $viewer ravelstone-cli export - | tr -d '\r' | grep -x MAXBUFSIZE=4096 >/dev/null; }
check "a user outside the group: list" viewer_list
check "a user outside the group: export" viewer_export
viewer_set() {
  local code=0
  as $viewer ravelstone-cli set MAXBUFSIZE 1024 >/tmp/rvs-out 2>/tmp/rvs-err || code=$?
  [[ $code -eq 1 ]] && grep -q '\$3E04' /tmp/rvs-err && [[ $(ravelstone-cli get MAXBUFSIZE) == 4096 ]] || {
    echo "  exit code $code: $(cat /tmp/rvs-err)"
    false
  }
}
check "a user outside the group: set is refused with the read-only status" viewer_set
member_set() {
  as $member ravelstone-cli set MAXBUFSIZE 8192 && [[ $(ravelstone-cli get MAXBUFSIZE) == 8192 ]]
}
check "a member of the group: set" member_set
rm -f /tmp/rvs-out /tmp/rvs-err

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
check "beside the machine's own group: the store's folder is root:ravelstone, mode 755" \
  test "$(stat -c '%U:%G %a' $store)" = "root:ravelstone 755"
check "beside the machine's own group: a member of it may set" member_set

say "the settings file and the store across the package's life"
check "root's Write Ini stays out of /usr; remove keeps the store, an override survives a reinstall, purge leaves nothing" \
  bash "$here/settings_file_checks.sh" "$deb"

if ((${#failures[@]})); then
  echo "package: FAILED: ${#failures[@]} check(s): $(printf '%s; ' "${failures[@]}")" >&2
  exit 1
fi
say "passed"
