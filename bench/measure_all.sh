#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Ravelstone developers
# SPDX-License-Identifier: MIT
# Measures every figure of docs/benchmarks.md and prints its tables (Markdown): each figure
# against its floor, medians of alternating pairs with instruction counts (callgrind)
# beside the wall times, and each goal met or not.
#   bash bench/measure_all.sh <build folder> [pairs]     (about 40 minutes with 7 pairs)
#   bash bench/measure_all.sh <build folder> --smoke     (every benchmark once, small stores,
#                                                         no instruction counts: the test run)
# Built with RAVELSTONE_BENCH=ON, Release or RelWithDebInfo. The machine's load is printed
# at the start and the end: wall times on a loaded machine wander, instruction counts much
# less.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
smoke=0 pairs=${2:-7} instructions=1
if [[ ${2:-} == --smoke ]]; then
  smoke=1 pairs=1 instructions=0
fi
# Stores of the costs that grow with the data: entries in another node (for `set`), in the
# node read (for `get` and `list`), and sessions in the history (for `log`).
other_entries=100000 node_entries=1000000 sessions=1000
((smoke)) && other_entries=100 node_entries=1000 sessions=10
work=$(mktemp -d /tmp/ravelstone-measure-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset WAYLAND_DISPLAY
display=${DISPLAY:-}
unset DISPLAY
source "$root/bench/measure_lib.sh"

cmake --build "$build" --target ravelstone ravelstone-cli dbe32 ravelstone_bench \
  ravelstone_sqlite_floor ravelstone_hello ravelstone_pair_timer ravelstone_store_filler \
  ravelstone_bare_window ravelstone_map_timer ravelstone_floor_library \
  ravelstone_floor_touches >/dev/null

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(git -C "$root" rev-parse --short HEAD)," \
  "$(nproc) cores, load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)."
echo

# --- The engine cycle, the window's 26 reads and its "Set Config" (ravelstone_bench) -----
bench=$build/bench/ravelstone_bench
engine_pairs='EngineCycle:EngineCycleFloor:1.25:one cycle
Read26Values:Read26Floor:1.25:26 reads (26 cycles)
Write26Values:Write26Floor:1.25:"Set Config" (26 cycles, a change each)
Session26Values:Session26Floor:-:26 values in one session (import)'
if ((smoke)); then
  # Every benchmark once, whatever it measures.
  RAVELSTONE_BENCH_ITERATIONS=1 "$bench" >/dev/null
else
  filter=$(cut -d: -f1,2 <<<"$engine_pairs" | tr ':\n' '||' | sed 's/|$//')
  "$bench" --benchmark_filter="^BM_($filter)\$" --benchmark_repetitions="$pairs" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/bench.json" 2>/dev/null
  # Instructions per pass, counted inside MeasuredPass only (no setup), over 5 passes.
  count() {
    RAVELSTONE_BENCH_ITERATIONS=5 valgrind --tool=callgrind --callgrind-out-file=/dev/null \
      --toggle-collect='*MeasuredPass*' "$bench" --benchmark_filter="^BM_$1(/iterations|$)" 2>&1 >/dev/null \
      </dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk '{printf "%.2f", $1 / 5 / 1e6}'
  }
  bench_header Work floor
  while IFS=: read -r engine floor_name goal name; do
    ir_a=$(count "$engine")
    ir_b=$(count "$floor_name")
    python3 - "$work/bench.json" "$engine" "$floor_name" "$goal" "$name" "$ir_a" "$ir_b" <<'PY'
import json, sys
path, engine, floor, goal, name, ir_a, ir_b = sys.argv[1:]
runs = json.load(open(path))["benchmarks"]
def median_ms(bench):
    for run in runs:
        if run["run_name"] == "BM_" + bench and run.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
            return run["real_time"] * scale
    raise SystemExit("no median for BM_" + bench)
a, b = median_ms(engine), median_ms(floor)
ratio, ir_ratio = a / b, float(ir_a) / float(ir_b)
verdict = "-"
if goal != "-":
    g = float(goal)
    verdict = "≤ %sx: time %s, instructions %s" % (
        goal, "met" if ratio <= g else "not met", "met" if ir_ratio <= g else "not met")
print("| %s | %.3f | %.3f | %.2fx | %s | %s | %.2fx | - | - | %s |" % (
    name, a, b, ratio, ir_a, ir_b, ir_ratio, verdict))
PY
  done <<<"$engine_pairs"
  echo
fi

# --- The command line against its SQLite-only floors (bench/cli.sh) -----------------------
if ((smoke)); then
  bash "$root/bench/cli.sh" "$build" 1 >/dev/null
else
  bash "$root/bench/cli.sh" "$build" "$pairs" --instructions
  echo
fi

# --- Costs that grow with data the work does not touch, or with the node read ------------
cli_of() { echo "$work/$1/bin/ravelstone-cli"; }
for prefix in default other node history; do bench_install "$work/$prefix"; done
"$build/bench/ravelstone_store_filler" "$(bench_store "$work/other")" entries "$other_entries" other
"$build/bench/ravelstone_store_filler" "$(bench_store "$work/node")" entries "$node_entries" read
"$build/bench/ravelstone_store_filler" "$(bench_store "$work/history")" history "$sessions"
for prefix in default other node history; do
  # A change publishes the filled store's copy again.
  "$(cli_of $prefix)" set MEMSIZE 24 >/dev/null
  "$(cli_of $prefix)" set MEMSIZE 16 >/dev/null
done
node_floor=$(bench_floor_store "$work/node" "$work/node-floor")
history_floor=$(bench_floor_store "$work/history" "$work/history-floor")
sleep 3 # the machine registries settle, as installed ones have

# One row, and whether the peak memory of A is within $1 times B's.
memory_goal() {
  awk -v a="$BENCH_KIB_A" -v b="$BENCH_KIB_B" -v g="$1" \
    'BEGIN {printf "peak memory %.2fx the default store'"'"'s (≤ %sx: %s)\n", a / b, g, (a / b <= g) ? "met" : "not met"}'
}
bench_header "Work" "against"
bench_row "set, $other_entries entries in another node, against the default store" 2 \
  -- "$(cli_of other)" set MEMSIZE 24 -- "$(cli_of default)" set MEMSIZE 24 \
  -- "$(cli_of other)" set MEMSIZE 16 -- "$(cli_of default)" set MEMSIZE 16
set_memory=$(memory_goal 1.5)
# Reading a node of a million entries takes seconds a run: fewer pairs, and no callgrind
# (minutes a run).
saved_instructions=$instructions saved_pairs=$pairs instructions=0
((pairs > 3)) && pairs=3
for command in get list; do
  args=(MEMSIZE)
  [[ $command == list ]] && args=()
  bench_row "$command, $node_entries entries in the node, against its SQLite floor" 3 \
    -- "$(cli_of node)" "$command" "${args[@]}" -- "$floor" "$command" "$node_floor" "${args[@]}"
  bench_row "$command, $node_entries entries in the node, against the default store" - \
    -- "$(cli_of node)" "$command" "${args[@]}" -- "$(cli_of default)" "$command" "${args[@]}"
  declare "${command}_memory=$(memory_goal 2)"
done
instructions=$saved_instructions pairs=$saved_pairs
bench_row "log, $sessions sessions in the history, against its SQLite floor" 1.5 \
  -- "$(cli_of history)" log -- "$floor" log "$history_floor"
echo
echo "- set with $other_entries entries elsewhere: $set_memory"
echo "- get with $node_entries entries in the node: $get_memory"
echo "- list with $node_entries entries in the node: $list_memory"
echo

# --- Start-up (bench/startup_compare.sh) -----------------------------------------------------
if [[ -n $display ]]; then export DISPLAY=$display; fi
startup=$(bash "$root/bench/startup_compare.sh" "$build" "$((smoke ? 1 : 2 * pairs + 1))")
if ((!smoke)); then
  echo "Start-up, until the window is mapped (medians of $((2 * pairs + 1)) alternating rounds):"
  echo
  sed 's/^/    /' <<<"$startup"
  ratio=$(sed -n 's/^ratio to the floor: \([0-9.]*\)x$/\1/p' <<<"$startup")
  awk -v r="$ratio" 'BEGIN {printf "\nstart-up ≤ 1.25x the bare window with the floor cycles: %s\n", (r <= 1.25) ? "met" : "not met"}'
  echo
fi
# --- Where the cost lies: one cycle phase by phase, and the largest parts in instructions --
if ((!smoke)); then
  echo "One cycle phase by phase (bench/cycle_phases.sh, $pairs rounds of 200):"
  echo
  bash "$root/bench/cycle_phases.sh" "$build" 200 "$pairs"
  echo
  # The functions a pass spends most in (inclusive instructions, per pass), for one cycle
  # and for one set.
  breakdown() { # benchmark
    local out=$work/breakdown.out
    RAVELSTONE_BENCH_ITERATIONS=5 valgrind --tool=callgrind --callgrind-out-file="$out" \
      --toggle-collect='*MeasuredPass*' "$bench" --benchmark_filter="^BM_$1(/iterations|$)" >/dev/null 2>&1 </dev/null
    echo "Largest parts of BM_$1 (callgrind, inclusive, thousands of instructions a pass):"
    echo
    callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null |
      awk '/MeasuredPass</ {found = 1; next}
        found && /^ *[0-9,]+ / && !/\?\?\?:/ && shown < 25 {
          count = $1; gsub(",", "", count)
          sub(/^ *[0-9,]+ +\( *[0-9.]+%\) +/, ""); sub(/^[^ ]*\.(cpp|c|h):/, ""); sub(/ \[.*$/, "")
          gsub(/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/, "std::string")
          if (seen[$0]++) next
          printf "    %8.0f  %s\n", count / 5 / 1000, substr($0, 1, 110); ++shown }'
    echo
  }
  breakdown EngineCycle
  breakdown 'SetValueIn/entries:0/where:0'
  breakdown Session26Values
fi
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)."
