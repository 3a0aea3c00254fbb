#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Every benchmark built and run once, on small stores, so that a broken benchmark fails the
# tests. Asserts only that each ran and ended well: what it measured is not looked at.
#   bash bench/smoke.sh <build folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
bash "$root/bench/cycle_phases.sh" "$build" 1 1 >/dev/null
bash "$root/bench/measure_all.sh" "$build" --smoke >/dev/null
echo "every benchmark ran"
