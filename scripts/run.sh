#!/usr/bin/env bash
# Builds Ravelstone, installs it into ./stage and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$PWD/stage"
cmake --build build
# Stripped: the installed files carry no debug information (the build tree keeps it).
cmake --install build --strip
exec ./stage/bin/ravelstone
