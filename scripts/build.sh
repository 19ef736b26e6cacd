#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh <folder> [cmake options...]
set -euo pipefail
. "$(dirname "$0")/default-path.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
jobs=$(nproc)
# ccache keeps its cache under HOME; a run without HOME keeps it beside the sources.
if [ -z "${CCACHE_DIR:-}" ] && [ -z "${HOME:-}" ]; then
  export CCACHE_DIR="$root/.ccache"
fi
cmake -S "$root" -B "$dir" -G Ninja "$@"
# Runs are compared by the CPU time of the build: the edge times of .ninja_log are wall times and
# count the time an edge waits for a core, so they grow with whatever else runs on the machine.
TIMEFORMAT="build of $dir: %R s, CPU time %U s user + %S s system"
time cmake --build "$dir" -j "$jobs"
