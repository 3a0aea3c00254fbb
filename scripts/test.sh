#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Builds Ravelstone and runs every test: once as released, once with AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails the run), each fuzz target briefly, then the
# Debian package built, installed and used in a disposable root. Run as root: it installs
# the Debian packages the build and the tests need when they are missing, and the package
# test mounts its disposable root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$PWD/stage" -DRAVELSTONE_WERROR=ON \
  -DBUILD_TESTING=ON -DRAVELSTONE_BENCH=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRAVELSTONE_SANITIZE=ON -DRAVELSTONE_WERROR=ON \
  -DBUILD_TESTING=ON -DRAVELSTONE_BENCH=OFF
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j2

# Each fuzz target briefly on its seed corpus and the inputs that once broke it.
bash scripts/fuzz.sh 15

# The Debian package built, then installed and used by its users in a disposable root, so
# that this machine keeps no package, user or group of the test.
bash tests/package/package_test.sh
