#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Builds Ravelstone, installs it into ./stage and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

# The window needs a display; say how to get one rather than let the toolkit abort later.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run.sh: no display (DISPLAY is not set); run it as: xvfb-run -a bash scripts/run.sh" >&2
  exit 2
fi

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$PWD/stage"
# Only what the installed tree holds; the tests and benchmarks are built by scripts/test.sh.
cmake --build build --target ravelstone_installed_files
# Stripped: the installed files carry no debug information (the build tree keeps it).
cmake --install build --strip
exec ./stage/bin/ravelstone
