#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs all tests through CTest.
set -euo pipefail
. "$(dirname "$0")/default-path.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# -g1 keeps line tables for the sanitizers' stack traces but not the full debug information,
# which made the link of every test program slow and the build folder huge.
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=Debug -DZEDI_SANITIZE=ON -DZEDI_BUILD_TESTS=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
cd "$root/build-test"
# Most tests spend much of their time waiting (for a program to start, a peer's next frame, a
# period of the program under test): three at a time for each core keep the cores busy (on two
# cores the tests' wall time is their summed time over the jobs, plus the serial stream test).
cores=$(nproc)
jobs=$((cores * 3 < cores + 8 ? cores * 3 : cores + 8))
# The fuzz runs (label "fuzz", only in a -DZEDI_FUZZ=ON build) are scripts/fuzz.sh's.
ctest --output-on-failure -j "$jobs" -LE fuzz "$@"
