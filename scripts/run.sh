#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the terminal server in the foreground
# from the folder run/ with a demo configuration. Ctrl-C stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DZEDI_BUILD_TESTS=OFF

rundir="$root/run"
mkdir -p "$rundir"
cp -f "$root/build/Terminal/Server/zqv-terminal-server" "$rundir/"
if [ ! -f "$rundir/zqv-terminal-server.conf" ]; then
  # Start-up lines to the hourly log file and the console; the log's UDP copy off.
  cp "$root/Terminal/Server/demo/zqv-terminal-server.conf" "$rundir/"
fi
echo "Running $rundir/zqv-terminal-server --run (Ctrl-C stops it; log files under $rundir/Logs)"
exec "$rundir/zqv-terminal-server" --run
