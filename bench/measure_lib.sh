# shellcheck shell=bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# What the measuring scripts share (sourced by bench/cli.sh and bench/measure_all.sh):
# installs into temporary prefixes, floor stores, and one table row per pair of commands
# timed in alternating pairs (ravelstone_pair_timer) with instruction counts (callgrind).
# Expects: build (the build folder), work (a temporary folder), pairs (timed pairs),
# instructions (1: count them with callgrind).

timer=$build/bench/ravelstone_pair_timer
floor=$build/bench/ravelstone_sqlite_floor

# Installs the build, stripped, into the prefix $1 and makes its store (and the published
# copy) with one reading.
bench_install() {
  cmake --install "$build" --prefix "$1" --strip >/dev/null
  "$1/bin/ravelstone-cli" list >/dev/null
}

# The store of the prefix $1.
bench_store() {
  find "$1" -name DBE32.CFG -not -path '*/published/*' | head -n 1
}

# A copy of the store of prefix $1 and of its published copy in the folder $2, for the
# SQLite floor, which must change none of the engine's values; prints the copy's path.
bench_floor_store() {
  local store
  store=$(bench_store "$1")
  mkdir -p "$2/published"
  cp "$store" "$2/DBE32.CFG"
  if [[ -f $(dirname "$store")/published/DBE32.CFG ]]; then
    cp "$(dirname "$store")/published/DBE32.CFG" "$2/published/DBE32.CFG"
  else
    cp "$store" "$2/published/DBE32.CFG"
  fi
  echo "$2/DBE32.CFG"
}

# The instructions the command "$@" runs, counted by callgrind, in millions.
bench_instructions() {
  # The command's own status is left to the timed runs (diff ends with 3).
  { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null || true; } |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk '{printf "%.2f", $1 / 1e6}'
}

# One row: NAME GOAL -- A... -- B... [-- PREPARE_A... -- PREPARE_B...], with the
# commands' exit status in $BENCH_STATUS when it is not 0 (diff's). A against B: median
# wall times of alternating pairs, their ratio, peak memory of each; with instructions, the
# instructions of one run of each (after its preparation) and their ratio; then whether the
# ratio is within GOAL (a factor; "-" for none) by time and by instructions.
bench_row() {
  local name=$1 goal=$2
  shift 3
  local group=0 a=() b=() pa=() pb=() arg
  for arg in "$@"; do
    if [[ $arg == -- ]]; then
      group=$((group + 1))
      continue
    fi
    case $group in
      0) a+=("$arg") ;;
      1) b+=("$arg") ;;
      2) pa+=("$arg") ;;
      3) pb+=("$arg") ;;
    esac
  done
  local ms_a ms_b ratio kib_a kib_b ir_a=- ir_b=- ir_ratio=-
  read -r ms_a ms_b ratio kib_a kib_b < <("$timer" --status "${BENCH_STATUS:-0}" "$pairs" "$@")
  if [[ -z ${ms_a:-} ]]; then
    echo "bench_row: $name failed" >&2
    return 1
  fi
  if [[ ${instructions:-0} == 1 ]]; then
    if ((${#pa[@]})); then "${pa[@]}" >/dev/null; fi
    ir_a=$(bench_instructions "${a[@]}")
    if ((${#pb[@]})); then "${pb[@]}" >/dev/null; fi
    ir_b=$(bench_instructions "${b[@]}")
    ir_ratio=$(awk -v x="$ir_a" -v y="$ir_b" 'BEGIN {printf "%.2fx", x / y}')
  fi
  local verdict=-
  if [[ $goal != - ]]; then
    verdict=$(awk -v t="$ratio" -v i="$ir_ratio" -v g="$goal" 'BEGIN {
      time = (t <= g) ? "met" : "not met"
      if (i == "-") { print "time " time; exit }
      print "time " time ", instructions " ((i + 0 <= g) ? "met" : "not met") }')
  fi
  BENCH_KIB_A=$kib_a BENCH_KIB_B=$kib_b
  printf '| %s | %.2f | %.2f | %.2fx | %s | %s | %s | %s | %s | %s |\n' "$name" "$ms_a" "$ms_b" \
    "$ratio" "$ir_a" "$ir_b" "$ir_ratio" "$kib_a" "$kib_b" \
    "$([[ $goal == - ]] && echo - || echo "≤ ${goal}x: $verdict")"
}

bench_header() {
  echo "| $1 | ms | $2 ms | time ratio | M instr. | $2 M instr. | instr. ratio | peak KiB | $2 peak KiB | goal |"
  echo "|:---|---:|---:|---:|---:|---:|---:|---:|---:|:---|"
}
