#!/usr/bin/env bash
# Builds Ravelstone, installs it into ./stage and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$PWD/stage"
cmake --build build
cmake --install build
exec ./stage/bin/ravelstone
