#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The facts the tree writes in more than one place, each checked against its one source:
# the project's version (CMakeLists.txt) in debian/changelog and the Ansible collection;
# the changelog's release date in the AppStream metadata; LICENSE's copyright holder in
# every notice; the journal settings the engine library sets, wherever the docs and the
# benchmarks' floor state them; and, given a build folder, the manual pages that build
# installs naming its version and the files the install holds.
#   scripts/check-facts.sh [<build folder>]
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0
differs() {
  echo "check-facts: $*" >&2
  failed=1
}

version=$(sed -n 's/^project(Ravelstone VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
packaged=$(dpkg-parsechangelog -l debian/changelog -S Version)
[[ $packaged == "$version" ]] ||
  differs "debian/changelog is at $packaged, the project at $version; add a changelog entry"
# Galaxy takes a semantic version: the project's first three numbers.
collection=ansible/ansible_collections/ravelstone/config
galaxy=$(sed -n 's/^version: *//p' "$collection/galaxy.yml")
[[ $galaxy == "${version%.*}" ]] || differs "galaxy.yml is at $galaxy, the project at ${version%.*}"
newest=$(sed -n 's/^## //p' "$collection/CHANGELOG.md" | head -n 1)
[[ $newest == "$galaxy" ]] || differs "the collection's CHANGELOG.md is at $newest, galaxy.yml at $galaxy"

released=$(date -u -d "$(dpkg-parsechangelog -l debian/changelog -S Date)" +%Y-%m-%d)
grep -q "<release version=\"@PROJECT_VERSION@\" date=\"$released\"/>" \
  resources/ravelstone.metainfo.xml.in ||
  differs "the metainfo's release is not the changelog's, of $released"

holder=$(sed -n 's/^Copyright (c) //p' LICENSE)
grep -q "^set(RAVELSTONE_COPYRIGHT_HOLDER \"$holder\")$" CMakeLists.txt ||
  differs "CMakeLists.txt's copyright holder is not LICENSE's, $holder"
while IFS= read -r notice; do
  differs "a notice names another holder than LICENSE's ($holder): $notice"
done < <(
  set +e # each grep finding nothing is the good case
  grep -H '^Copyright (c) ' "$collection/LICENSE" | grep -v "(c) $holder$"
  grep -H '^Copyright: ' debian/copyright .reuse/dep5 | grep -v "$holder$"
  grep -H 'LegalCopyright=' resources/*_version.c |
    grep -v -e "$holder\\\\n\"" -e 'RAVELSTONE_COPYRIGHT_HOLDER'
  git grep -h 'SPDX-FileCopyrightText:' -- ':!scripts/check-facts.sh' | grep -v "SPDX-FileCopyrightText: $holder"'\( -->\)\?$'
)

# The engine library's journal settings, as its code sets them; every statement of them in
# the docs and in the benchmarks' floor must be the same. The documents the store's rewrite
# is changing are read once they state its rules; until then they are left out here.
pending=()
for pragma in journal_mode synchronous; do
  engine=$(grep -hoi "PRAGMA $pragma *= *[a-z]*" engine-library/*.cpp | sed 's/.*= *//' |
    tr '[:lower:]' '[:upper:]' | sort -u)
  if [[ $(wc -l <<<"$engine") -ne 1 || -z $engine ]]; then
    differs "the engine library sets $pragma to '${engine//$'\n'/, }', not one value"
    continue
  fi
  while IFS=: read -r file said; do
    [[ " ${pending[*]} " == *" $file "* ]] && continue
    [[ ${said^^} == "$engine" ]] || differs "$file states $pragma=$said, the engine library sets $engine"
  done < <(grep -oi "$pragma *= *[a-z]*" docs/*.md README.md CONTRIBUTING.md bench/*.cpp |
    sed 's/:[^=]*= */:/')
done

if [[ -n ${1:-} ]]; then
  build=$(cd "$1" && pwd)
  work=$(mktemp -d /tmp/ravelstone-facts-XXXXXX)
  trap 'rm -rf "$work"' EXIT
  DESTDIR=$work cmake --install "$build" >/dev/null
  pages=$(find "$work" -path '*/man1/*.1')
  [[ $(wc -l <<<"$pages") -eq 2 ]] || differs "the install holds other manual pages than two: $pages"
  for page in $pages; do
    name=${page##*/}
    grep -q '@[A-Z_]*@' "$page" && differs "$name holds a name the build did not put in"
    grep -q "^\.TH [^ ]* 1 \"[0-9-]*\" \"Ravelstone $version\"" "$page" ||
      differs "$name's .TH does not name version $version"
    files=$(sed -n '/^\.SH FILES/,/^\.SH /s/^\.I \(\/.*\)/\1/p' "$page")
    for installed in DBE32.DLL machine.reg DBE32.CFG; do
      path=$(grep "/$installed\$" <<<"$files" || true)
      if [[ -z $path ]]; then
        differs "$name's FILES names no $installed"
      # The store is made on the first start; its folder is installed.
      elif [[ $installed == DBE32.CFG && ! -d $work${path%/*} ]]; then
        differs "$name names the store $path, whose folder the install does not hold"
      elif [[ $installed != DBE32.CFG && ! -f $work$path ]]; then
        differs "$name names $path, which the install does not hold"
      fi
    done
  done
fi
exit "$failed"
