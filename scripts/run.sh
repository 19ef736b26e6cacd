#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the terminal server in the foreground
# from the folder run/ with a demo configuration, with the SNMP agent beside it (the terminal
# server dials it on 127.0.0.1:37001). Ctrl-C stops both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DZEDI_BUILD_TESTS=OFF

rundir="$root/run"
mkdir -p "$rundir"
cp -f "$root/build/Terminal/Server/zqv-terminal-server" "$rundir/"
cp -f "$root/build/agent/status-agent" "$root/build/agent/status-agent-pass" "$rundir/"
if [ ! -f "$rundir/zqv-terminal-server.conf" ]; then
  # Start-up lines to the hourly log file and the console; the log's UDP copy off.
  cp "$root/Terminal/Server/demo/zqv-terminal-server.conf" "$rundir/"
fi
if [ ! -f "$rundir/status-agent.conf" ]; then
  # Holds the trap community: readable by its owner only.
  install -m 600 "$root/agent/demo/status-agent.conf" "$rundir/status-agent.conf"
fi

echo "Running $rundir/status-agent --run in the background (bridge for snmpd on 127.0.0.1:39039;"
echo "  snmpd.conf line: pass_persist .1.3.6.1.4.1.120312.3 $rundir/status-agent-pass)"
"$rundir/status-agent" --run &
agent_pid=$!
trap 'kill -TERM "$agent_pid" 2>/dev/null; wait "$agent_pid" 2>/dev/null || true' EXIT

echo "Running $rundir/zqv-terminal-server --run (Ctrl-C stops it; log files under $rundir/Logs)"
"$rundir/zqv-terminal-server" --run
