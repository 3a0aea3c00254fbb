#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Whether the test command left this machine as it found it: a snapshot of the installed
# packages, the users and groups, and every file under /etc, /usr and /var (type, mode,
# owner), then a comparison with it that fails on any difference and on any file changed
# since. The dependencies are installed before the snapshot; apt's caches and lists and the
# logs, which any use of the machine moves, are left out.
#   tests/package/host_unchanged.sh snapshot <folder>
#   tests/package/host_unchanged.sh compare <folder>
set -euo pipefail

mode=${1:?snapshot or compare}
folder=${2:?folder for the snapshot}
ignored='/var/(cache|log|lib/apt/lists)(/|$)'
# The account databases move whenever a test makes a user and removes it again: they are
# compared by what they hold (the users, the groups, and the rest below), not by their time.
accounts='/etc/(passwd|group|shadow|gshadow|subuid|subgid)-?$'

state() {
  echo "# packages"
  dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' | sort
  echo "# users"
  getent passwd | sort
  echo "# groups"
  getent group | sort
  echo "# account databases"
  sha256sum /etc/shadow /etc/gshadow /etc/subuid /etc/subgid 2>/dev/null || true
  echo "# files"
  find /etc /usr /var -xdev -printf '%y %m %u:%g %p\n' 2>/dev/null | grep -Ev "^[^ ]+ [^ ]+ [^ ]+ $ignored" | sort -k4
}

case $mode in
snapshot)
  mkdir -p "$folder"
  touch "$folder/stamp"
  state >"$folder/before"
  ;;
compare)
  state >"$folder/after"
  # A folder's time moves when a file is made in it and removed again; what a folder holds
  # is compared in the listing above.
  changed=$(find /etc /usr /var -xdev ! -type d -newer "$folder/stamp" 2>/dev/null |
    grep -Ev "^$ignored" | grep -Ev "^$accounts" | sort || true)
  if ! diff -u "$folder/before" "$folder/after" >"$folder/diff" || [[ -n $changed ]]; then
    echo "host: FAILED: the test command changed this machine" >&2
    grep '^[-+][^-+]' "$folder/diff" | head -n 40 >&2 || true
    if [[ -n $changed ]]; then
      echo "changed since the snapshot:" >&2
      head -n 40 <<<"$changed" >&2
    fi
    exit 1
  fi
  echo "host: ok: no package, user, group or file under /etc, /usr or /var added, removed or changed"
  ;;
*)
  echo "usage: $0 snapshot|compare <folder>" >&2
  exit 2
  ;;
esac
