#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Ravelstone, installs it into ./stage and starts it. On a
# machine without a display it does what such a machine allows: prints the engine's values
# with the command line and says how to start the window.
set -euo pipefail
cd "$(dirname "$0")/.."

# First what every later step needs, the display server for the window included.
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$PWD/stage"
# Only what the installed tree holds; the tests and benchmarks are built by scripts/test.sh.
cmake --build build --target ravelstone_installed_files
# Stripped: the installed files carry no debug information (the build tree keeps it).
cmake --install build --strip

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  ./stage/bin/ravelstone-cli list
  echo "run.sh: no display here, so these are the engine's values from ./stage/bin/ravelstone-cli;" \
    "to start the window: xvfb-run -a ./stage/bin/ravelstone"
  exit 0
fi
exec ./stage/bin/ravelstone
