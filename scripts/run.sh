#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the terminal server in the foreground
# from the folder run/ with a demo configuration, with the SNMP agent beside it (the terminal
# server dials it on 127.0.0.1:37001) and the collector on the embedded database in run/db
# (created from the built-in backup on the first start), and the terminal GUI against it with a
# demo panel form installed on the server: in a window when a display is present, else under
# Xvfb with a screenshot of the built panel in run/. Ctrl-C stops every program it started.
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
if [ ! -f "$rundir/uiConfiguration.ui" ]; then
  # The demo panel: radios, call buttons and an alarm button on two pages.
  cp "$root/terminal-gui/demo/uiConfiguration.ui" "$rundir/"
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
pids=("$agent_pid" "$collector_pid")
trap 'kill -TERM "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM

echo "Running $rundir/zqv-terminal-server --run in the background (log files under $rundir/Logs)"
"$rundir/zqv-terminal-server" --run &
pids+=($!)

# The terminal GUI in a program folder of its own with the widget plug-ins beside it. It refuses
# to run as root: then it runs as the user who called sudo, or as nobody.
guidir="$rundir/gui"
mkdir -p "$guidir/config"
cp -f "$root/build/terminal-gui/terminal-gui" "$guidir/"
# Links, not copies: the program and the form loader must share one instance of each library.
ln -sf "$root"/build/widgets/plugins/*.so "$guidir/"
if [ ! -f "$guidir/config/terminal-gui.conf" ]; then
  printf '[MAIN]\nServerAddress=127.0.0.1:37000\n[Misc]\nFullscreenOn=false\n' > "$guidir/config/terminal-gui.conf"
fi
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  gui_user=${SUDO_USER:-nobody}
  chown -R "$gui_user" "$guidir"
  as_user=(runuser -u "$gui_user" --)
fi
if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -ac -nolisten tcp &
  pids+=($!)
  export DISPLAY=$display
  headless=1
fi
echo "Running $guidir/terminal-gui on display $DISPLAY (output in $guidir/terminal-gui.out)"
(cd "$guidir" && exec "${as_user[@]}" env DISPLAY="$DISPLAY" ./terminal-gui) > "$guidir/terminal-gui.out" 2>&1 &
pids+=($!)
if [ -n "${headless:-}" ]; then
  for _ in $(seq 1 60); do
    grep -q "CONFIG: Reloading UI...done" "$guidir/terminal-gui.out" 2>/dev/null && break
    sleep 1
  done
  sleep 1
  shot="$rundir/terminal-gui-panel.png"
  if "$root/build/terminal-gui/zedi-screenshot" "$shot"; then
    echo "Screenshot of the built panel: $shot"
  fi
fi
echo "Running; Ctrl-C stops the terminal server, the GUI, the SNMP agent and the collector"
wait -n "${pids[@]}" || true
