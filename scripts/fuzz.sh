#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (folder build-fuzz) and runs each for 60 s (or the
# seconds given: scripts/fuzz.sh 600). Findings are written to build-fuzz/fuzz/artifacts.
set -euo pipefail
. "$(dirname "$0")/default-path.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/install-deps.sh" --fuzz
if [ -z "${CCACHE_DIR:-}" ] && [ -z "${HOME:-}" ]; then
  export CCACHE_DIR="$root/.ccache"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEDI_FUZZ=ON \
  -DZEDI_BUILD_TESTS=OFF -DZEDI_FUZZ_SECONDS="$seconds" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1"
cmake --build "$root/build-fuzz" --target zedi-fuzz -j "$(nproc)"
cd "$root/build-fuzz"
ctest --output-on-failure -L fuzz -j "$(nproc)"
