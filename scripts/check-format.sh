#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Fails when a C or C++ file of the tree differs from what clang-format makes of it
# (the style is in .clang-format). Fix with: git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
  if ! clang-format --dry-run --Werror "$file" 2>/dev/null; then
    echo "not formatted: $file" >&2
    status=1
  fi
done < <(git ls-files '*.c' '*.cpp' '*.h')
exit "$status"
