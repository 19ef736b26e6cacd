#!/usr/bin/env bash
# Builds the benchmarks in Release, runs each of them and writes the summary table of the
# figures against their goals to build-bench/benchmark-summary.md; exits non-zero when a benchmark
# failed or a goal was missed.
set -euo pipefail
. "$(dirname "$0")/default-path.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DZEDI_BUILD_TESTS=OFF -DZEDI_BUILD_BENCHMARKS=ON
results="$root/build-bench/results"
rm -rf "$results"
mkdir -p "$results"
# A benchmark that fails still leaves the others to run; the table says what is missing.
status=0
while read -r b; do
  echo "== $b"
  "$b" --benchmark_out="$results/$(basename "$b").json" --benchmark_out_format=json || status=1
done < <(find "$root/build-bench" -type f -perm -u+x -name '*_bench' | sort)
# A missed goal (or a benchmark that failed, or did not run) fails the script too.
python3 "$root/scripts/bench-summary.py" "$results" "$root/build-bench/benchmark-summary.md" || status=1
echo "Summary: $root/build-bench/benchmark-summary.md"
exit $status
