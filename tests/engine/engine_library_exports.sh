#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# The engine library's dynamic symbol table holds exactly the seven engine functions, it
# has no SONAME a search by bare name could match, and nothing marks it as never unloaded.
set -euo pipefail
library=$1
expected=$'DbiCloseCursor\nDbiExit\nDbiGetNextRecord\nDbiInitFn\nDbiModifyRecord\nDbiOpenCfgInfoList\nDbiSetToBegin'
exported=$(nm -D --defined-only --format=posix "$library" | awk '{print $1}' | sed 's/@.*//' | sort)
status=0
if [[ $exported != "$expected" ]]; then
  echo "exported symbols differ from the seven engine functions:" >&2
  diff <(echo "$expected") <(echo "$exported") >&2 || true
  status=1
fi
dynamic=$(readelf -d -W "$library")
if grep -q '(SONAME)' <<<"$dynamic"; then
  echo "the library has a SONAME: $(grep '(SONAME)' <<<"$dynamic")" >&2
  status=1
fi
if grep -q 'NODELETE' <<<"$dynamic"; then
  echo "the library is marked NODELETE" >&2
  status=1
fi
# Read whole first: grep -q leaving a pipe early would fail the pipeline under pipefail.
symbols=$(readelf --dyn-syms -W "$library")
if grep -q ' UNIQUE ' <<<"$symbols"; then
  echo "the library holds unique symbols:" >&2
  grep ' UNIQUE ' <<<"$symbols" >&2
  status=1
fi
exit $status
