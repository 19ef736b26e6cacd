#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DZEDI_BUILD_TESTS=OFF -DZEDI_BUILD_BENCHMARKS=ON
find "$root/build-bench" -type f -perm -u+x -name '*_bench' | sort | while read -r b; do
  echo "== $b"; "$b"
done
