#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs a demo of two operator positions on this
# machine from the folder run/: per position a terminal server (run/pos1, run/pos2) with its SNMP
# agent and its terminal GUI, the two SIP points watching each other and each panel with a call
# button to the other position, three radios and an alarm button; beside them the collector on
# the embedded database in run/db. The GUIs open in windows when a display is present, else each
# runs under an Xvfb of its own and the script writes a screenshot of each panel and names it.
# Every program is checked to be up before it is announced; a program that ends is reported with
# its output and the script exits 1. Ctrl-C stops every program it started and exits 0.
#
# For the project's tests: ZEDI_DEMO_BUILD names a finished build folder (nothing is installed or
# built then) and ZEDI_DEMO_RUN the run folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEDI_DEMO_BUILD:-}
if [ -z "$build" ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DZEDI_BUILD_TESTS=OFF
  build="$root/build"
fi
rundir=${ZEDI_DEMO_RUN:-$root/run}
mkdir -p "$rundir"
rundir=$(cd "$rundir" && pwd)
rm -f "$rundir/ready"

pids=()
names=()
outs=()
stop_all() {
  trap - EXIT INT TERM
  if [ ${#pids[@]} -gt 0 ]; then
    kill -TERM "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
  fi
}
trap stop_all EXIT
# Ctrl-C is the normal way to end the demo: exit 0 once everything has stopped.
trap 'echo; echo "Stopping"; stop_all; exit 0' INT TERM

fail() {
  echo "run.sh: $*" >&2
  exit 1
}

# Reports a program that ended, with the end of its output.
report_ended() {
  local i=$1
  local code=0
  wait "${pids[$i]}" 2>/dev/null || code=$?
  echo "run.sh: ${names[$i]} ended (exit code $code); the end of its output (${outs[$i]}):" >&2
  tail -n 20 "${outs[$i]}" >&2 || true
}

# start NAME OUTPUT-FILE FOLDER COMMAND...: runs COMMAND in FOLDER in the background.
start() {
  local name=$1 out=$2 dir=$3
  shift 3
  (cd "$dir" && exec "$@") >"$out" 2>&1 &
  pids+=($!)
  names+=("$name")
  outs+=("$out")
}

# wait_up SECONDS CHECK...: waits until CHECK succeeds while the last started program lives.
wait_up() {
  local seconds=$1
  shift
  local i=$((${#pids[@]} - 1))
  for _ in $(seq 1 $((seconds * 4))); do
    if ! kill -0 "${pids[$i]}" 2>/dev/null; then
      report_ended "$i"
      exit 1
    fi
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.25
  done
  echo "run.sh: ${names[$i]} did not come up within $seconds s; its output (${outs[$i]}):" >&2
  tail -n 20 "${outs[$i]}" >&2 || true
  exit 1
}
listens_tcp() { ss -Hltn "sport = :$1" | grep -q .; }
listens_udp() { ss -Hlun "sport = :$1" | grep -q .; }
has_line() { grep -qF -- "$2" "$1"; }

# Ports of the two positions.
declare -A P1=([1]=37000 [2]=37100) AGENT=([1]=37001 [2]=37101) BRIDGE=([1]=39039 [2]=39139)
declare -A SIP=([1]=5060 [2]=5062) USER=([1]=101 [2]=102) MEDIA=([1]=31000-31049 [2]=31100-31149)
declare -A RADIO=([1]=40000 [2]=40010)
other() { echo $((3 - $1)); }

# The settings of position N in run/posN (written once; a changed copy is kept).
setup_position() {
  local n=$1 p
  p=$(other "$n")
  local dir="$rundir/pos$n"
  mkdir -p "$dir/agent"
  cp -f "$build/Terminal/Server/zqv-terminal-server" "$dir/"
  cp -f "$build/agent/status-agent" "$build/agent/status-agent-pass" "$dir/agent/"
  local r=${RADIO[$n]}
  local fill=(-e "s/@POS@/$n/g" -e "s/@P1_PORT@/${P1[$n]}/g" -e "s/@AGENT_PORT@/${AGENT[$n]}/g"
    -e "s/@SIP_PORT@/${SIP[$n]}/g" -e "s/@USER@/${USER[$n]}/g" -e "s/@MEDIA_PORTS@/${MEDIA[$n]}/g"
    -e "s/@PEER_USER@/${USER[$p]}/g" -e "s/@PEER_SIP_PORT@/${SIP[$p]}/g"
    -e "s/@PEER_NAME@/Позиция $p/g"
    -e "s/@RADIO1_LOCAL@/$r/g" -e "s/@RADIO2_LOCAL@/$((r + 2))/g" -e "s/@RADIO3_LOCAL@/$((r + 4))/g"
    -e "s/@RADIO1_REMOTE@/$((r + 100))/g" -e "s/@RADIO2_REMOTE@/$((r + 102))/g"
    -e "s/@RADIO3_REMOTE@/$((r + 104))/g")
  [ -f "$dir/zqv-terminal-server.conf" ] ||
    sed "${fill[@]}" "$root/Terminal/Server/demo/zqv-terminal-server.conf" >"$dir/zqv-terminal-server.conf"
  [ -f "$dir/uiConfiguration.ui" ] ||
    sed "${fill[@]}" "$root/terminal-gui/demo/uiConfiguration.ui" >"$dir/uiConfiguration.ui"
  # No I2C board on a demo machine: the position's automatic configuration (P7) stays off.
  touch "$dir/zqv-terminal-server-disable.p7"
  if [ ! -f "$dir/agent/status-agent.conf" ]; then
    # Holds the trap community: readable by its owner only.
    install -m 600 /dev/null "$dir/agent/status-agent.conf"
    sed -e "s/^ServerPort=.*/ServerPort=${AGENT[$n]}/" "$root/agent/demo/status-agent.conf" >"$dir/agent/status-agent.conf"
    printf 'BridgePort=%s\n' "${BRIDGE[$n]}" >>"$dir/agent/status-agent.conf"
  fi
}
setup_position 1
setup_position 2

# The collector: embedded database ("DB/Server" empty) in run/db, P3 for control programs on
# 39001, traps that the host's snmptrapd forwards on 1162. Holds the database login: readable by
# its owner only.
mkdir -p "$rundir/collector/db"
cp -f "$build/collector/status-collector" "$rundir/collector/"
if [ ! -f "$rundir/collector/status-collector.conf" ]; then
  install -m 600 /dev/null "$rundir/collector/status-collector.conf"
  cat >"$rundir/collector/status-collector.conf" <<CONF
[MAIN]
LogLevel=8
TrapACLs=127.0.0.1
[DB]
Server=
File=$rundir/collector/db/REZE.FDB
Login=SYSDBA
Password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
[TRAP]
ForwardPort=1162
[P3]
Port=39001
CONF
fi
# The embedded engine keeps its lock files in a folder of the run.
export FIREBIRD_LOCK="$rundir/collector/fblock"
mkdir -p "$FIREBIRD_LOCK"

# The GUIs refuse to run as root: then they run as the user who called sudo, or as nobody, from
# a folder that user can reach and read, with the program, its widget plug-ins and the build's
# own libraries beside it (one copy of each library, found through LD_LIBRARY_PATH).
gui_user=
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  gui_user=${SUDO_USER:-nobody}
  as_user=(runuser -u "$gui_user" --)
fi
guiroot="$rundir/gui"
mkdir -p "$guiroot"
if [ -n "$gui_user" ]; then
  chmod 755 "$guiroot"
  if ! runuser -u "$gui_user" -- test -x "$guiroot"; then
    # The checkout lies in a folder the GUI user cannot enter (root's home).
    guiroot=$(mktemp -d /tmp/zedi-demo-gui.XXXXXX)
    chmod 755 "$guiroot"
  fi
fi
gui_libraries() {
  ldd "$build/terminal-gui/terminal-gui" "$build"/widgets/plugins/*.so 2>/dev/null |
    awk -v b="$build/" '$2 == "=>" && index($3, b) == 1 { print $3 }' | sort -u
}
setup_gui() {
  local n=$1
  local dir="$guiroot/pos$n"
  mkdir -p "$dir/config"
  cp -f "$build/terminal-gui/terminal-gui" "$dir/"
  cp -fL "$build"/widgets/plugins/*.so "$dir/"
  local lib
  for lib in $(gui_libraries); do cp -fL "$lib" "$dir/"; done
  if [ ! -f "$dir/config/terminal-gui.conf" ]; then
    # No operator devices on a demo machine: calls and radio keying go without them.
    printf '[MAIN]\nServerAddress=127.0.0.1:%s\n[Misc]\nFullscreenOn=false\n[Debug]\nIgnoreHasVexas=true\n' \
      "${P1[$n]}" >"$dir/config/terminal-gui.conf"
  fi
  if [ -n "$gui_user" ]; then
    chown -R "$gui_user" "$dir"
  fi
}
setup_gui 1
setup_gui 2

echo "Starting the collector $rundir/collector/status-collector (P3 on 39001, database $rundir/collector/db)"
start "the collector" "$rundir/collector/status-collector.out" "$rundir/collector" ./status-collector --run
wait_up 120 listens_tcp 39001
echo "  up"

for n in 1 2; do
  dir="$rundir/pos$n"
  echo "Starting position $n's SNMP agent $dir/agent/status-agent (P2 on 127.0.0.1:${AGENT[$n]}; snmpd.conf line:"
  echo "  pass_persist .1.3.6.1.4.1.120312.3 $dir/agent/status-agent-pass -p ${BRIDGE[$n]})"
  start "position $n's SNMP agent" "$dir/agent/status-agent.out" "$dir/agent" ./status-agent --run
  wait_up 60 listens_tcp "${AGENT[$n]}"
  echo "  up"
  echo "Starting position $n's terminal server $dir/zqv-terminal-server (P1 on ${P1[$n]}, SIP user ${USER[$n]} on"
  echo "  127.0.0.1:${SIP[$n]}, log files under $dir/Logs)"
  start "position $n's terminal server" "$dir/zqv-terminal-server.out" "$dir" ./zqv-terminal-server --run
  wait_up 60 listens_tcp "${P1[$n]}"
  wait_up 60 listens_udp "${SIP[$n]}"
  echo "  up"
done

headless=
if [ -z "${DISPLAY:-}" ]; then
  headless=1
fi
shots=()
for n in 1 2; do
  dir="$guiroot/pos$n"
  display=${DISPLAY:-}
  if [ -n "$headless" ]; then
    # An X server of its own for each window, so that each screenshot shows one panel.
    display=":$((100 + RANDOM % 400))"
    while [ -e "/tmp/.X11-unix/X${display#:}" ] || [ -e "/tmp/.X${display#:}-lock" ]; do
      display=":$((100 + RANDOM % 400))"
    done
    start "the X server $display" "$rundir/xvfb-pos$n.out" "$rundir" Xvfb "$display" -screen 0 1280x1024x24 -ac -nolisten tcp
    wait_up 30 test -S "/tmp/.X11-unix/X${display#:}"
    echo "$display" >"$rundir/display-pos$n"
  fi
  echo "Starting position $n's terminal GUI $dir/terminal-gui on display $display (output in $dir/terminal-gui.out)"
  start "position $n's terminal GUI" "$dir/terminal-gui.out" "$dir" \
    "${as_user[@]}" env DISPLAY="$display" LD_LIBRARY_PATH="$dir" ./terminal-gui
  wait_up 90 has_line "$dir/terminal-gui.out" "CONFIG: Reloading UI...done"
  echo "  up"
  if [ -n "$headless" ]; then
    sleep 1
    shot="$rundir/position$n-panel.png"
    if DISPLAY="$display" "$build/terminal-gui/zedi-screenshot" "$shot" && kill -0 "${pids[-1]}" 2>/dev/null; then
      shots+=("$shot")
      echo "  screenshot of position $n's panel: $shot"
    fi
  fi
done

echo "Running. Press the call button \"Позиция 2\" on position 1's panel and answer on position 2;"
echo "key a radio with its PTT key. Ctrl-C stops every program and exits 0."
echo "ready" >"$rundir/ready"
# Until Ctrl-C, or until a program ends by itself: that is reported, and every other one stopped.
while :; do
  for i in "${!pids[@]}"; do
    if ! kill -0 "${pids[$i]}" 2>/dev/null; then
      report_ended "$i"
      exit 1
    fi
  done
  sleep 1
done
