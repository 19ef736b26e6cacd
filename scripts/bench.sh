#!/usr/bin/env bash
# Builds the benchmarks in Release, runs each of them and writes the summary table of the
# figures against their goals to build-bench/benchmark-summary.md; exits non-zero when a benchmark
# failed or a goal was missed.
#   scripts/bench.sh [<name>_bench ...] [-- <benchmark options>]
# With names, builds and runs only those benchmarks (the summary then reads the others "not run");
# the options after "--" go to every benchmark run (e.g. --benchmark_repetitions=3).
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
