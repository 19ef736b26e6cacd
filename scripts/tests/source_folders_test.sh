#!/usr/bin/env bash
# A checkout that lies in folders named like the ones the source lists leave out (tests, demo,
# tools, benchmarks) configures with every program's sources: the lists drop only the folders
# below each program's own folder, and still drop those.
# Usage: source_folders_test.sh <source folder>.
set -euo pipefail
. "$(dirname "$0")/../default-path.sh"
src=$1
scratch=$(mktemp -d /tmp/zedi-source-folders.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
checkout="$scratch/tests/demo/tools/benchmarks/checkout"
mkdir -p "$(dirname "$checkout")"
ln -s "$src" "$checkout"
if ! cmake -S "$checkout" -B "$scratch/build" -G Ninja -DZEDI_BUILD_TESTS=OFF >"$scratch/configure.out" 2>&1; then
  echo "FAIL: the checkout below tests/demo/tools/benchmarks does not configure:"
  tail -n 20 "$scratch/configure.out"
  exit 1
fi
failures=0
# target folder, a source it compiles, a folder below the program's own that it leaves out
while read -r target source dropped; do
  dir=$(find "$scratch/build" -type d -name "$target.dir" | head -n 1)
  if [ -z "$dir" ] || ! cat "$scratch/build/build.ninja" "$dir"/Unity/*.cxx 2>/dev/null | grep -F "$checkout/$source" >/dev/null; then
    echo "FAIL: $target does not compile $source (its folder: ${dir:-none})"
    failures=$((failures + 1))
  elif cat "$dir"/Unity/*.cxx 2>/dev/null | grep -F "$checkout/$dropped" >/dev/null; then
    echo "FAIL: $target compiles what lies in $dropped"
    failures=$((failures + 1))
  else
    echo "ok: $target compiles $source and leaves $dropped out"
  fi
done <<'LIST'
zqv-terminal-server-core Terminal/Server/mainthreadprocessor.cpp Terminal/Server/demo/
zedi-common common/log/ common/testsupport/
zedi-terminal-core terminal-gui/core/agentdirectory.cpp terminal-gui/tools/
zedi-collector-db collector/database/czurvdatabase.cpp collector/database/tests/
LIST
exit "$failures"
