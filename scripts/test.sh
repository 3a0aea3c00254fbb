#!/usr/bin/env bash
# Builds Ravelstone and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$PWD/stage"
cmake --build build
ctest --test-dir build --output-on-failure -j2
