#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Checks an installed tree as a desktop sees it: the desktop entry, the AppStream metadata
# and the menu icon, all under the one application id.
#   tests/desktop/validate.sh <build folder>
set -euo pipefail

build=$(cd "${1:?build folder}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
id=io.github.ravelstone.Ravelstone
work=$(mktemp -d /tmp/ravelstone-desktop-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "desktop: FAILED: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
entry=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml

desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"

# The entry names the icon and starts the installed program; the metadata launches the entry.
entry_value() { sed -n "s/^$1=//p" "$entry"; }
[[ $(entry_value Icon) == "$id" ]] || fail "the entry's Icon is '$(entry_value Icon)'"
[[ $(entry_value Exec) == "$prefix/bin/ravelstone" && -x $prefix/bin/ravelstone ]] ||
  fail "the entry's Exec '$(entry_value Exec)' is not the installed program's full path"
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"
# Both programs are found by what they are called: the window and the command line.
for binary in ravelstone ravelstone-cli; do
  grep -q "<binary>$binary</binary>" "$metainfo" || fail "the metadata does not provide $binary"
  [[ -x $prefix/bin/$binary ]] || fail "the metadata provides $binary, which is not installed"
done
screenshot=$(sed -n 's:.*<image>\(.*\)</image>.*:\1:p' "$metainfo")
[[ $screenshot == https://*/docs/form.png && -f $source_dir/docs/form.png ]] ||
  fail "the screenshot '$screenshot' is not the window in docs/form.png"

svg=$share/icons/hicolor/scalable/apps/$id.svg
[[ -f $svg ]] && rsvg-convert --width=16 "$svg" >/dev/null || fail "no scalable icon $svg"
for size in 16 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ -f $icon ]] || fail "no icon $icon"
  [[ $(identify -format '%w %h %m' "$icon") == "$size $size PNG" ]] || fail "icon $icon is not $size x $size"
done
echo "desktop: passed"
