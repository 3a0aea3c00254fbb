#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The Debian package built (scripts/package.sh, which also fails on any lintian error), then
# installed and used in a disposable root (installed_package.sh in disposable_root.sh), so
# that this machine keeps no package, user or group of the test, whatever groups it has.
# Checks afterwards that the machine holds neither the package nor the test's users, and
# the same users and groups as before.
#   tests/package/package_test.sh [source folder]
set -euo pipefail

source_dir=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
say() { echo "package: $*"; }
abort() {
  echo "package: FAILED: $*" >&2
  exit 1
}
[[ $(id -u) -eq 0 ]] || abort "run as root (it builds the package and mounts a disposable root)"

say "building the package"
bash "$source_dir/scripts/package.sh" >/dev/null || abort "scripts/package.sh (build or lintian) failed"
deb=$(ls "$source_dir"/ravelstone_*_"$(dpkg --print-architecture)".deb)
say "ok: lintian reports no errors on $(basename "$deb")"

input=$(mktemp -d /tmp/ravelstone-package-test-XXXXXX)
trap 'rm -rf "$input"' EXIT
cp "$deb" "$here/installed_package.sh" "$here/window_as_user.sh" "$here/settings_file_checks.sh" "$input/"
users_before=$(getent passwd | sort)
groups_before=$(getent group | sort)

status=0
bash "$here/disposable_root.sh" "$input" bash ./installed_package.sh "./$(basename "$deb")" || status=$?

if dpkg-query -W -f='${Status}' ravelstone 2>/dev/null | grep -q 'installed\|config-files'; then
  abort "the package ravelstone is on this machine after the test"
fi
[[ $(getent passwd | sort) == "$users_before" ]] || abort "this machine's users changed during the test"
[[ $(getent group | sort) == "$groups_before" ]] || abort "this machine's groups changed during the test"
say "ok: this machine has no package ravelstone and the same users and groups as before"
exit "$status"
