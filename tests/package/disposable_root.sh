#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Runs a command as root in a disposable copy of this machine: in private mount and network
# namespaces (so that its X displays' sockets are its own too), an overlay over the root file system (and over /usr, /var, /etc, /home, /opt, /srv or
# /tmp where one is a file system of its own) whose changes go to a tmpfs, chrooted into.
# Packages installed there, users and groups added, files written: all of it is gone when
# the command ends, and nothing of it is ever seen by the machine itself.
#   tests/package/disposable_root.sh <folder to copy in> <command...>
# The folder is copied to /tmp/disposable-input inside, where the command finds it; the
# command runs there.
set -euo pipefail

if [[ ${1:-} != --inside ]]; then
  [[ $(id -u) -eq 0 ]] || {
    echo "disposable_root: run as root (it mounts file systems)" >&2
    exit 1
  }
  (($# >= 2)) || {
    echo "usage: $0 <folder to copy in> <command...>" >&2
    exit 2
  }
  scratch=$(mktemp -d /tmp/ravelstone-disposable-XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
  # The mounts live in the new namespace only: they end with it, whatever ends the command.
  status=0
  unshare --mount --net --propagation private bash "$0" --inside "$scratch" "$@" || status=$?
  exit "$status"
fi

scratch=$2
input=$3
shift 3
# The changes of every layer live in memory, on a file system of their own: an overlay's
# upper layer may not lie inside the layer below it.
mount -t tmpfs -o mode=700 ravelstone-disposable "$scratch"
root=$scratch/root
mkdir "$root"

overlay() { # overlay <folder of this machine> <where in the copy>
  local name
  name=$(tr / _ <<<"${1}x")
  mkdir -p "$scratch/upper$name" "$scratch/work$name"
  mount -t overlay ravelstone-disposable \
    -o "lowerdir=$1,upperdir=$scratch/upper$name,workdir=$scratch/work$name" "$2"
}
overlay / "$root"
for folder in /usr /var /etc /home /opt /srv /tmp; do
  if mountpoint -q "$folder"; then overlay "$folder" "$root$folder"; fi
done

# The kernel's views and the devices are the machine's own; shared memory is the copy's.
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/dev/shm"
mkdir -p "$root/run"
mount -t tmpfs -o mode=755 tmpfs "$root/run"

rm -rf "$root/tmp/disposable-input"
mkdir -m 755 "$root/tmp/disposable-input"
cp -R "$input/." "$root/tmp/disposable-input/"
exec chroot "$root" /bin/sh -c 'cd /tmp/disposable-input && exec "$@"' disposable-root "$@"
