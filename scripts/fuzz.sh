#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (clang with libFuzzer, in build-fuzz) and runs each one for the
# given number of seconds on a copy of its seed corpus, so the tree is left as it is.
#
#   bash scripts/fuzz.sh [seconds-per-target]     (default 60; CI: bash scripts/fuzz.sh 20)
#
# Prints each target's executions and whether it found anything. An input that broke a
# target is kept under build-fuzz/fuzz-findings/<target>/; the exit status is then 1.
set -euo pipefail

seconds="${1:-60}"
if [[ ! "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds-per-target]" >&2
  exit 2
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
findings="$build/fuzz-findings"
targets=(fuzz_registry fuzz_profile fuzz_version fuzz_engine fuzz_jpeg)

if ! command -v clang++ >/dev/null; then
  echo "clang++ is needed for the fuzz targets (packages clang and libclang-rt-14-dev)" >&2
  exit 2
fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRAVELSTONE_FUZZ=ON -DBUILD_TESTING=OFF -DRAVELSTONE_BENCH=OFF
fi
cmake --build "$build" --target "${targets[@]}"

work="$(mktemp -d "${TMPDIR:-/tmp}/ravelstone-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Runs one target in a folder of its own; prints its line of the summary and tells
# whether it came through clean.
run_target() {
  local target="$1"
  local dir="$work/$target"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
  cp -R "$root/fuzz/corpus/$target/." "$dir/corpus/"
  # Inputs that once broke the target are tried again on every run.
  local regression
  for regression in "$root/fuzz/regressions/$target-"*; do
    if [[ -e "$regression" ]]; then cp "$regression" "$dir/corpus/"; fi
  done

  local status=0
  # The folder holds no engine library, so the engine target finds the built one only.
  (cd "$dir" && TMPDIR="$dir/tmp" "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" corpus \
    >"$dir/log" 2>&1) || status=$?

  local executions
  executions="$(awk '/^stat::number_of_executed_units:/ {print $2}' "$dir/log" | tail -n 1)"
  local found=()
  local file
  for file in "$dir/artifacts/"*; do
    [[ -e "$file" ]] && found+=("$file")
  done

  if (( ${#found[@]} == 0 && status == 0 )); then
    printf '%-14s %12s executions   nothing found\n' "$target" "${executions:-?}"
    return 0
  fi

  mkdir -p "$findings/$target"
  cp "$dir/log" "$findings/$target/log"
  if (( ${#found[@]} > 0 )); then
    cp "${found[@]}" "$findings/$target/"
    printf '%-14s %12s executions   FOUND %s\n' "$target" "${executions:-?}" \
      "$(cd "$findings/$target" && ls -1 | grep -v '^log$' | tr '\n' ' ')"
  else
    printf '%-14s %12s executions   FAILED (exit status %d)\n' "$target" "${executions:-?}" "$status"
  fi
  grep -E '^(\*\*\* broken rule|\*\*\* detail|==[0-9]+==ERROR|SUMMARY)' "$dir/log" | head -n 6 | sed 's/^/    /' || true
  echo "    inputs and log kept in $findings/$target"
  return 1
}

echo "Fuzzing each target for $seconds s"
failed=0
for target in "${targets[@]}"; do
  run_target "$target" || failed=1
done
exit "$failed"
