#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the terminal server in the foreground
# from the folder run/ with a demo configuration, with the SNMP agent beside it (the terminal
# server dials it on 127.0.0.1:37001) and the collector on the embedded database in run/db
# (created from the built-in backup on the first start). Ctrl-C stops all three.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DZEDI_BUILD_TESTS=OFF

rundir="$root/run"
mkdir -p "$rundir"
cp -f "$root/build/Terminal/Server/zqv-terminal-server" "$rundir/"
cp -f "$root/build/agent/status-agent" "$root/build/agent/status-agent-pass" "$rundir/"
cp -f "$root/build/collector/status-collector" "$rundir/"
if [ ! -f "$rundir/zqv-terminal-server.conf" ]; then
  # Start-up lines to the hourly log file and the console; the log's UDP copy off.
  cp "$root/Terminal/Server/demo/zqv-terminal-server.conf" "$rundir/"
fi
if [ ! -f "$rundir/status-agent.conf" ]; then
  # Holds the trap community: readable by its owner only.
  install -m 600 "$root/agent/demo/status-agent.conf" "$rundir/status-agent.conf"
fi

if [ ! -f "$rundir/status-collector.conf" ]; then
  # Embedded database ("DB/Server" empty) in run/db; P3 for control programs on 39001; traps that
  # the host's snmptrapd forwards on 1162. Holds the database login: readable by its owner only.
  mkdir -p "$rundir/db"
  install -m 600 /dev/null "$rundir/status-collector.conf"
  cat > "$rundir/status-collector.conf" <<CONF
[MAIN]
LogLevel=8
TrapACLs=127.0.0.1
[DB]
Server=
File=$rundir/db/REZE.FDB
Login=SYSDBA
Password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
[TRAP]
ForwardPort=1162
[P3]
Port=39001
CONF
fi
# The embedded engine keeps its lock files in a folder of the run.
export FIREBIRD_LOCK="$rundir/fblock"
mkdir -p "$FIREBIRD_LOCK"

echo "Running $rundir/status-collector --run in the background (P3 on 39001, database $rundir/db)"
"$rundir/status-collector" --run &
collector_pid=$!

echo "Running $rundir/status-agent --run in the background (bridge for snmpd on 127.0.0.1:39039;"
echo "  snmpd.conf line: pass_persist .1.3.6.1.4.1.120312.3 $rundir/status-agent-pass)"
"$rundir/status-agent" --run &
agent_pid=$!
trap 'kill -TERM "$agent_pid" "$collector_pid" 2>/dev/null; wait "$agent_pid" "$collector_pid" 2>/dev/null || true' EXIT

echo "Running $rundir/zqv-terminal-server --run (Ctrl-C stops it; log files under $rundir/Logs)"
"$rundir/zqv-terminal-server" --run
