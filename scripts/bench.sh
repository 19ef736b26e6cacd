#!/usr/bin/env bash
# Builds the benchmarks in Release, runs each of them and writes the summary table of the
# figures against their goals to build-bench/benchmark-summary.md; exits non-zero when a benchmark
# failed or a goal was missed.
#   scripts/bench.sh [<name>_bench ...] [-- <benchmark options>]
# With names, builds and runs only those benchmarks (the summary then reads the others "not run");
# the options after "--" go to every benchmark run (e.g. --benchmark_repetitions=3).
# The benchmarks that measure a program against its far end (sipp, the probe, the GUIs, the
# radios) get cores for each part from the cores this script was given (taskset -c ...): it says
# how many each level needs, and places the far end apart from the program wherever they suffice;
# a level whose far end had to share a core and missed reads "not measured" in the summary.
set -euo pipefail
. "$(dirname "$0")/default-path.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
names=()
options=()
while [ $# -gt 0 ]; do
  if [ "$1" = -- ]; then
    shift
    options=("$@")
    break
  fi
  names+=("$1")
  shift
done
"$root/scripts/install-deps.sh"
config=(-DCMAKE_BUILD_TYPE=Release -DZEDI_BUILD_TESTS=OFF -DZEDI_BUILD_BENCHMARKS=ON)
if [ ${#names[@]} -eq 0 ]; then
  "$root/scripts/build.sh" "$root/build-bench" "${config[@]}"
else
  cmake -S "$root" -B "$root/build-bench" -G Ninja "${config[@]}"
  cmake --build "$root/build-bench" -j "$(nproc)" --target "${names[@]}"
fi
# The program on the first two cores given, then sipp (and the GUIs, the radios), then the probe.
read -ra given < <(python3 -c 'import os; print(" ".join(map(str, sorted(os.sched_getaffinity(0)))))')
n=${#given[@]}
list() { local IFS=,; echo "$*"; }
if [ "$n" -ge 8 ]; then
  server=("${given[@]:0:2}"); peer=("${given[@]:2:4}"); probe=("${given[@]:6:2}"); guis=("${given[@]:2}")
elif [ "$n" -ge 4 ]; then
  server=("${given[@]:0:2}"); peer=("${given[@]:2:$((n - 3))}"); probe=("${given[@]:$((n - 1))}"); guis=("${given[@]:2}")
elif [ "$n" -eq 3 ]; then
  server=("${given[@]:0:2}"); peer=("${given[2]}"); probe=("${given[2]}"); guis=("${given[2]}")
else
  server=("${given[@]}"); peer=("${given[@]}"); probe=("${given[@]}"); guis=("${given[@]}")
fi
export ZEDI_BENCH_SERVER_CORES=$(list "${server[@]}") ZEDI_BENCH_PEER_CORES=$(list "${peer[@]}")
export ZEDI_BENCH_PROBE_CORES=$(list "${probe[@]}") ZEDI_BENCH_GUI_CORES=$(list "${guis[@]}")
apart() { # whether the two core lists share none
  local a b
  for a in $1; do for b in $2; do [ "$a" = "$b" ] && return 1; done; done
  return 0
}
place() { # what a part has, and whether it is apart from the program's
  if apart "${server[*]}" "$2"; then echo "$1 on $(list $2)"; else echo "$1 on $(list $2), sharing the program's"; fi
}
echo "Cores given: $n ($(list "${given[@]}")); the program measured on $ZEDI_BENCH_SERVER_CORES."
echo "  p1connections_bench needs 3 (2 for the program, 1 for the GUIs): $(place "the GUIs" "${guis[*]}")."
echo "  audiopath_bench needs 3 (2 for the program, 1 for its far end: the radios, the GUI, sipp and the probe): $(place "the far end" "${peer[*]}")."
manycalls=$(find "$root/build-bench" -type f -perm -u+x -name manycalls_bench | head -1)
if [ -n "$manycalls" ] && { [ ${#names[@]} -eq 0 ] || [[ " ${names[*]} " == *" manycalls_bench "* ]]; }; then
  # A sipp process carries 250 calls, a core two of them; the probe takes a core of its own.
  echo "  manycalls_bench needs 2 cores for the program, 1 for the probe and 1 for sipp per 500 calls; it has sipp on $ZEDI_BENCH_PEER_CORES, the probe on $ZEDI_BENCH_PROBE_CORES:"
  while read -r level; do
    sipp=$(( ( (level + 249) / 250 + 1 ) / 2 ))
    if apart "${server[*]}" "${peer[*]}" && apart "${server[*]}" "${probe[*]}" && apart "${peer[*]}" "${probe[*]}" \
      && [ ${#peer[@]} -ge $sipp ]; then
      verdict="the far end apart"
    else
      verdict="the far end shares a core: a miss reads \"not measured\""
    fi
    echo "    $level calls: $((2 + 1 + sipp)) cores, $verdict"
  done < <("$manycalls" --benchmark_list_tests | sed -n 's|^BM_ManyCalls[A-Za-z]*/calls:\([0-9]*\)/.*|\1|p' | sort -n -u)
fi
results="$root/build-bench/results"
rm -rf "$results"
mkdir -p "$results"
# A benchmark that fails still leaves the others to run; the table says what is missing.
status=0
while read -r b; do
  if [ ${#names[@]} -gt 0 ] && [[ " ${names[*]} " != *" $(basename "$b") "* ]]; then
    continue
  fi
  echo "== $b"
  "$b" ${options[@]+"${options[@]}"} --benchmark_out="$results/$(basename "$b").json" --benchmark_out_format=json || status=1
done < <(find "$root/build-bench" -type f -perm -u+x -name '*_bench' | sort)
# A missed goal (or a benchmark that failed, or did not run) fails the script too.
python3 "$root/scripts/bench-summary.py" "$results" "$root/build-bench/benchmark-summary.md" || status=1
echo "Summary: $root/build-bench/benchmark-summary.md"
exit $status
