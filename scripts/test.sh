#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs all tests through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=Debug -DZEDI_SANITIZE=ON -DZEDI_BUILD_TESTS=ON
cd "$root/build-test"
ctest --output-on-failure -j "$(nproc)" "$@"
