#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The settings file and the store across the package's life, on a system where the
# package is installed: run as root inside the disposable root, with xvfb-run and
# xdotool present, given the package file to install again.
#   tests/package/settings_file_checks.sh <ravelstone_*.deb>
# - root's "Write Ini" writes root's own configuration folder and nothing under /usr;
# - a value set before "apt remove" is there after a new install (only purge removes
#   the store);
# - an administrator's dpkg-statoverride on the store's folder survives a reinstall;
# - purge leaves none of the package's files and no store.
set -euo pipefail

deb=$(realpath "${1:?package file}")
store=/var/lib/ravelstone
fail() {
  echo "settings-file: FAILED: $*" >&2
  exit 1
}
step() { echo "settings-file: $*"; }
[[ $(id -u) -eq 0 ]] || fail "run as root"

step "root's Write Ini writes root's own configuration folder"
marker=$(mktemp)
home=$(getent passwd root | cut -d: -f6)
root_ini=$home/.config/Ravelstone/ravelstone.INI
rm -f "$root_ini"
cat >/tmp/settings-file-window.sh <<'SCRIPT'
set -euo pipefail
ravelstone >/tmp/settings-file-window.log 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^DBE Configuration Settings' | head -n 1) && [[ -n $window ]] && break
  sleep 0.1
done
[[ -n ${window:-} ]] || { echo "no main window" >&2; exit 1; }
xdotool windowfocus --sync "$window"
xdotool key ctrl+shift+s
for _ in $(seq 100); do
  [[ -f $1 && $(grep -c '=' "$1") -eq 27 ]] && exit 0
  sleep 0.2
done
echo "no settings file at $1" >&2
exit 1
SCRIPT
HOME=$home xvfb-run -a bash /tmp/settings-file-window.sh "$root_ini" || fail "Write Ini as root"
written_under_usr=$(find /usr -newer "$marker" -type f -iname '*.ini' 2>/dev/null)
[[ -z $written_under_usr ]] || fail "written under /usr: $written_under_usr"
rm -f "$marker" /tmp/settings-file-window.sh /tmp/settings-file-window.log

step "a value set before apt remove is kept for the next install"
ravelstone-cli set MAXBUFSIZE 4096 || fail "set MAXBUFSIZE"
# Only the service and the group may look into it, by the administrator's choice.
dpkg-statoverride --update --add ravelstone-store ravelstone 0750 "$store"
apt-get remove -y -q ravelstone >/dev/null
[[ -d $store ]] || fail "remove took the store"
apt-get install -y -q "$deb" >/dev/null
ravelstone-cli list | grep -qx 'MAXBUFSIZE=4096' || ravelstone-cli list | grep -q 'MAXBUFSIZE.*4096' ||
  fail "the value set before the remove is gone"

step "the administrator's override of the store's folder survives the reinstall"
[[ $(stat -c '%U:%G %a' "$store") == "ravelstone-store:ravelstone 750" ]] ||
  fail "the store's folder is $(stat -c '%U:%G %a' "$store") after the reinstall"
dpkg-statoverride --remove "$store"

step "purge leaves none of the package's files"
mapfile -t files < <(dpkg -L ravelstone | grep -v '^/\.$')
apt-get purge -y -q ravelstone >/dev/null
left=()
for file in "${files[@]}" "$store"; do
  [[ -e $file && ! -d $file ]] && left+=("$file")
  [[ $file == "$store" && -e $file ]] && left+=("$file")
done
[[ ${#left[@]} -eq 0 ]] || fail "left after purge: ${left[*]}"
[[ -f $root_ini ]] || fail "purge removed a user's settings file"
step "all checks passed"
