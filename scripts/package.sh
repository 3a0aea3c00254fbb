#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Builds the Debian package ravelstone_<version>_<architecture>.deb into the tree's top
# folder, from a clean copy of the tree (no build folder of this tree is used), then checks
# it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

version=$(sed -n 's/^project(Ravelstone VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
packaged=$(dpkg-parsechangelog -S Version)
if [[ $version != "$packaged" ]]; then
  echo "package.sh: debian/changelog is at $packaged, the project at $version; add a changelog entry" >&2
  exit 1
fi
deb=ravelstone_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb

# Always the same folder, so that the compiler cache knows the second build's commands.
work=$PWD/build-package
rm -rf "$work"
mkdir -p "$work/ravelstone"
# The tree's files without what builds and runs leave in it.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/ravelstone"
else
  tar -c --exclude='./build*' --exclude=./stage --exclude='./ravelstone_*.deb' . |
    tar -x -C "$work/ravelstone"
fi

# The compiler cache, where there is one, makes a second package build quick.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$work
fi
export DEB_BUILD_OPTIONS="parallel=$(nproc) noautodbgsym nocheck ${DEB_BUILD_OPTIONS:-}"
(cd "$work/ravelstone" && dpkg-buildpackage --build=binary --no-sign) >"$work/build.log" 2>&1 || {
  tail -40 "$work/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed" >&2
  exit 1
}
cp "$work/$deb" .
rm -rf "$work"
echo "package.sh: built $deb"
lintian --fail-on error --info "$deb"
