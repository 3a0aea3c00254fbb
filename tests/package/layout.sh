#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The installed layout for each kind of prefix, as a staged install (DESTDIR) lays it out:
# /usr and /opt/<name> put the machine registry and the store in the machine's folders,
# any other prefix keeps them under itself. The files that name paths are written at install
# time and need nothing built, so each prefix is only configured and its component
# "configured" installed. The relative paths the programs and the engine library are built
# with must lead from their installed files to the staged registry.
#   tests/package/layout.sh <source folder> [generator]
set -euo pipefail

source_dir=$(cd "${1:?source folder}" && pwd)
generator=${2:-Ninja}
work=$(mktemp -d /tmp/ravelstone-layout-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "layout: FAILED: $*" >&2
  exit 1
}

# configure <name> <prefix>: a build folder for the prefix; sets from_bin, from_engine, engine.
configure() {
  local log=$work/$1.log
  cmake -S "$source_dir" -B "$work/$1" -G "$generator" -DCMAKE_INSTALL_PREFIX="$2" \
    -DBUILD_TESTING=OFF -DRAVELSTONE_BENCH=OFF >"$log" 2>&1 || fail "configuring for $2: $(tail -5 "$log")"
  local line
  line=$(grep -- '-- Installed layout:' "$log") || fail "no layout reported for $2"
  engine=$(sed -n 's/.*, engine \([^,]*\)\/, .*/\1/p' <<<"$line")
  from_bin=$(sed -n 's/.*registry from the programs \([^,]*\), .*/\1/p' <<<"$line")
  from_engine=$(sed -n 's/.*from the engine \(.*\)$/\1/p' <<<"$line")
}

stage() { # stage <name> <destdir> [--prefix P]
  local name=$1 destdir=$2
  shift 2
  DESTDIR=$destdir cmake --install "$work/$name" --component configured "$@" >/dev/null
}

reg_value() { sed -n "s/^\"$2\"=\"\\(.*\\)\"\r\?$/\\1/p" "$1"; }

# check <destdir> <prefix> <registry folder> <store folder> [desktop command line]
check() {
  local destdir=$1 prefix=$2 registry=$1$3/machine.reg store=$4
  [[ -f $registry ]] || fail "$prefix: no registry at $3: $(cd "$destdir" && find . | sort)"
  [[ -d $destdir$store ]] || fail "$prefix: no store folder $store"
  [[ $(reg_value "$registry" DLLPATH) == "$engine/" ]] ||
    fail "$prefix: DLLPATH is $(reg_value "$registry" DLLPATH), not $engine/"
  [[ $(reg_value "$registry" CONFIGFILE01) == "$store/DBE32.CFG" ]] ||
    fail "$prefix: CONFIGFILE01 is $(reg_value "$registry" CONFIGFILE01)"
  [[ $(realpath -m "$destdir$prefix/bin/$from_bin") == "$registry" ]] ||
    fail "$prefix: the programs look for the registry at $from_bin"
  [[ $(realpath -m "$destdir$engine/$from_engine") == "$registry" ]] ||
    fail "$prefix: the engine library looks for the registry at $from_engine"
  local entry=$destdir$prefix/share/applications/io.github.ravelstone.Ravelstone.desktop
  grep -qxF "Exec=${5:-$prefix/bin/ravelstone}" "$entry" || fail "$prefix: $(grep '^Exec=' "$entry")"
  # Nothing of the machine's folders lands under the prefix.
  if [[ $3 != "$prefix"/* ]]; then
    [[ ! -e $destdir$prefix/etc && ! -e $destdir$prefix/var ]] || fail "$prefix: files under $prefix/etc or $prefix/var"
  fi
}

configure usr /usr
[[ $engine == /usr/lib/*/ravelstone ]] || fail "/usr: the engine library goes to $engine"
stage usr "$work/usr-root"
check "$work/usr-root" /usr /etc/ravelstone /var/lib/ravelstone
# A build placed for the whole machine cannot go elsewhere by another prefix.
if stage usr "$work/moved" --prefix /srv/elsewhere 2>"$work/err"; then
  fail "/usr: a build for /usr installed under /srv/elsewhere"
fi
tr -s ' \n' '  ' <"$work/err" | grep -q 'install it to its prefix /usr, staged with DESTDIR' || fail "/usr: $(cat "$work/err")"

configure opt /opt/ravelstone
stage opt "$work/opt-root"
check "$work/opt-root" /opt/ravelstone /etc/opt/ravelstone /var/opt/ravelstone

# Any other prefix keeps today's layout, and follows the prefix it is installed to; a space
# in it reaches the desktop's command line quoted.
configure other "/srv/ravel stone"
stage other "$work/other-root"
check "$work/other-root" "/srv/ravel stone" "/srv/ravel stone/etc/ravelstone" \
  "/srv/ravel stone/var/lib/ravelstone" '"/srv/ravel stone/bin/ravelstone"'
stage other "" --prefix "$work/elsewhere"
[[ $(reg_value "$work/elsewhere/etc/ravelstone/machine.reg" CONFIGFILE01) == "$work/elsewhere/var/lib/ravelstone/DBE32.CFG" ]] ||
  fail "other: installed under another prefix, the registry does not follow it"
[[ $(realpath -m "$work/elsewhere/bin/$from_bin") == "$work/elsewhere/etc/ravelstone/machine.reg" ]] ||
  fail "other: the programs look for the registry at $from_bin"
echo "layout: passed"
