#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs a demo of two operator positions on this
# machine from the folder run/: per position (the hosts 127.0.0.101 and 127.0.0.102) a terminal
# server (run/pos1, run/pos2) with its SNMP agent behind the host's snmpd, a headset on a
# PulseAudio null sink and its terminal GUI, the two SIP points watching each other and each panel
# with a call button to the other position, three ED-137 radios (answered by a radio site played
# by sipp) and an alarm button calling the other position; beside them the collector on the
# embedded database, into which the script enters both positions with their monitoring, their
# devices, SIP points and panels (as the control GUI saves them; each position runs what a push of
# its configuration delivers, and the terminal editor opens that panel), their resources (short
# numbers 101, 102), the alarms and a demo administrator with a new password (printed), a trap daemon on loopback that hands every SNMP trap to the collector, and the control
# GUI logged in as that administrator, showing both positions and their monitoring state on its
# scheme, with a local test terminal server beside it. The GUIs open in windows when a
# display is present, else each runs under an Xvfb of its own and the script writes a screenshot
# of each window and names it. Every program is checked to be up before it is announced; one
# that does not come up is reported with its output and the script exits 1. Once all are up, a
# program that ends is started again (as the units' restart policy does); the script exits 1 only
# when one does not come up again. The positions' power, reboot and network commands are
# stand-ins that only log what they were asked. Ctrl-C stops every program it started and exits 0.
#
# For the project's tests: ZEDI_DEMO_BUILD names a finished build folder (nothing is installed or
# built then) and ZEDI_DEMO_RUN the run folder.
set -euo pipefail
. "$(dirname "$0")/default-path.sh"
# The programs write and read Cyrillic texts: without a UTF-8 locale (a fresh machine, cron,
# env -i) the tools drop them. A caller's UTF-8 locale is kept.
case "$(locale charmap 2>/dev/null)" in
UTF-8) ;;
*) export LC_ALL=C.UTF-8 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
me=$(id -un)
# how_to_start ACCOUNT: how ACCOUNT starts the demo (with or without sudo).
how_to_start() {
  if [ "$1" = root ]; then
    echo "as root (sudo $0)"
  else
    echo "as $1 ($0, without sudo)"
  fi
}
rundir=${ZEDI_DEMO_RUN:-$root/run}
[ ! -d "$rundir" ] || rundir=$(cd "$rundir" && pwd)
# The build folder belongs to one account too: a start as another one stops in CMake on files
# it may not write (after sudo, the user's own start), or leaves root's files in the user's build.
built_by=
if [ -z "${ZEDI_DEMO_BUILD:-}" ] && [ -e "$root/build" ]; then
  built_by=$(stat -c %U "$root/build")
  [ "$built_by" != "$me" ] || built_by=
fi
# One demo per run folder, and one account: before anything is installed, built, copied or
# started. A second start beside a running demo would copy programs over the running ones, write
# a new community, delete the first one's ready file and sockets, empty its logs and open its
# database a second time; a start as another account than the one that made the folder stops
# half-way on files it may not write (or that PulseAudio refuses).
made_by=
for mark in "$rundir/run.lock" "$rundir/pos1"; do
  if [ -e "$mark" ]; then
    made_by=$(stat -c %U "$mark")
    break
  fi
done
[ "$made_by" != "$me" ] || made_by=
# After a sudo run both are root's: one message names both, so that the user's next start is not
# refused a second time for the other one.
if [ -n "$built_by" ] && [ -n "$made_by" ]; then
  by=
  [ "$me" = root ] || by="sudo "
  echo "run.sh: the build folder $root/build was made by $built_by's runs and $rundir holds the demo of $made_by's runs," >&2
  if [ "$built_by" = "$made_by" ]; then
    echo "  and this start runs as $me. Start it $(how_to_start "$made_by"), or, to start afresh as $me, delete both" >&2
  else
    echo "  and this start runs as $me. To start afresh as $me, delete both" >&2
  fi
  echo "  first (${by}rm -rf $root/build $rundir, and the folder that $rundir/gui-folder names, where there is" >&2
  echo "  one). Nothing was changed." >&2
  exit 1
fi
if [ -n "$built_by" ]; then
  by=
  [ "$me" = root ] || by="sudo "
  echo "run.sh: the build folder $root/build was made by $built_by's runs, and this start runs as $me. Start it" >&2
  echo "  $(how_to_start "$built_by"), or, to build afresh as $me, delete it first (${by}rm -rf $root/build). Nothing was changed." >&2
  exit 1
fi
if [ -n "$made_by" ]; then
  how=$(how_to_start "$made_by")
  by=
  [ "$me" = root ] || by=" as $made_by"
  echo "run.sh: $rundir holds the demo of $made_by's runs, and this start runs as $me. Start it $how," >&2
  echo "  or, to start afresh as $me, delete $rundir$by (and the folder that $rundir/gui-folder" >&2
  echo "  names, where there is one). Nothing was changed." >&2
  exit 1
fi
mkdir -p "$rundir"
rundir=$(cd "$rundir" && pwd)
# The lock is held while the demo runs: by this script and by every program it starts (they
# inherit it), so that a demo whose script was killed still holds its folder while its programs
# run (read only: the GUIs run as another user). The file names the script's process.
lock="$rundir/run.lock"
: >>"$lock"
exec 9<"$lock"
# Every program of the demo carries a mark in its environment (set once the checks are done, so
# that the checks' own tools lack it): programs that close the descriptors they inherit (the
# daemons, PulseAudio) hold no lock, and still are found.
unset ZEDI_DEMO_OF
# earlier_programs: the processes, but this script and its subshells, that hold the lock or carry
# the mark of this run folder ("PID: COMMAND" each).
earlier_programs() {
  {
    {
      # One find for all descriptors: a readlink each takes seconds on a busy host.
      # Processes that end meanwhile make both report errors: what they found stands.
      timeout 10 find /proc/[0-9]*/fd -mindepth 1 -maxdepth 1 -lname "$lock" 2>/dev/null | cut -d/ -f3 || true
      grep -lxzF "ZEDI_DEMO_OF=$rundir" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/environ$|\1|' || true
    } | sort -un | while read -r p; do
      command=$(tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline") || continue
      [ -z "$command" ] || descends_from_script "$p" || echo "  $p: $command"
    done
  } 9>&-
}
# descends_from_script PID: PID is the script or one of its subshells (which keep bash's saved
# copy of the lock's descriptor).
descends_from_script() {
  local p=$1
  while [ -n "$p" ] && [ "$p" -gt 1 ]; do
    [ "$p" != $$ ] || return 0
    p=$(ps -o ppid= -p "$p" 2>/dev/null | tr -d ' ')
  done
  return 1
}
# earlier_left LISTING: the refusal beside programs of an earlier demo whose script has ended, with
# one command that ends them in an order that works, as the script's own stop does: SIGTERM, and
# SIGKILL for what still runs 15 s later (run as given, the command returns however a program
# hangs in its stop), the sound server last (ended with them, the terminal servers hang 10 to 30 s
# in their stop, and a start meanwhile is refused again). An installation the script left running
# (apt-get, dpkg) is waited for, never ended: ended half-way it leaves the packages half-installed.
# The ready file such a demo left is stale: it goes, so that nothing reads the demo as up.
earlier_left() {
  local p command first= last= busy= how=
  while read -r p command; do
    p=${p%:}
    case "$command" in
    pulseaudio\ * | */pulseaudio\ *) last="$last $p" ;;
    *)
      if grep -Eq '(^|[ /])(apt|apt-get|aptitude|dpkg)( |$)|install-deps\.sh' <<<"$command"; then
        busy="$busy $p"
      else
        first="$first $p"
      fi
      ;;
    esac
  done <<<"$1"
  first=${first# } last=${last# } busy=${busy# }
  if [ -n "$first" ]; then
    how="kill $first; for i in \$(seq 15); do kill -0 $first 2>/dev/null || break; sleep 1; done; kill -9 $first 2>/dev/null"
    [ -z "$last" ] || how="$how; kill $last"
  elif [ -n "$last" ]; then
    how="kill $last"
  fi
  rm -f "$rundir/ready"
  if [ -z "$first$last$busy" ]; then
    echo "run.sh: a program this start cannot see (another process namespace) holds $lock: end it, then start" >&2
    echo "  the demo again. Nothing was changed, but for the stale $rundir/ready, removed." >&2
    return
  fi
  echo "run.sh: programs of an earlier demo, whose script has ended, still run from $rundir:" >&2
  echo "$1" >&2
  if [ -n "$busy" ]; then
    echo "  The installation of its packages still runs ($busy): let it end, it may take minutes (ended" >&2
    echo "  half-way, it leaves the packages half-installed)." >&2
  fi
  if [ -n "$how" ]; then
    echo "  End them, the sound server last (this waits for the others to end first, at most 15 s):" >&2
    echo "    $how" >&2
  fi
  echo "  then start it again. Nothing was changed, but for the stale $rundir/ready, removed." >&2
}
if ! flock -n 9; then
  holder=$(cat "$lock" 2>/dev/null)
  pid=${holder%% *}
  if [ -n "$pid" ] && [ "$pid" != $$ ] && tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q "run\.sh"; then
    echo "run.sh: the demo already runs from $rundir (scripts/run.sh, process $pid, started ${holder#* })." >&2
    echo "  Stop it first (Ctrl-C in its console, or \"kill $pid\"), then start it again. Nothing was changed." >&2
  else
    earlier_left "$(earlier_programs)"
  fi
  exit 1
fi
# The lock is free, but programs that hold none may be left (a console closed under an older
# script, a killed script).
left=$(earlier_programs)
if [ -n "$left" ]; then
  earlier_left "$left"
  exit 1
fi
printf '%s %s\n' $$ "$(date '+%F %T')" >"$lock"
export ZEDI_DEMO_OF="$rundir"
# A ready file left by a killed script would read "ready" during the installation and the build.
rm -f "$rundir/ready"

build=${ZEDI_DEMO_BUILD:-}
if [ -z "$build" ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DZEDI_BUILD_TESTS=OFF
  build="$root/build"
fi

# The programs the script started: their process, name, output file, folder and command, and
# what shows them up (the checks of wait_up, for a start again).
pids=()
names=()
outs=()
dirs=()
commands=()
checks=()
waits=()
# Where each program's output of its current run begins, and the times it was started.
offsets=()
starts=()
# The PulseAudio server stops last: a terminal server whose sound card vanishes under it does not
# finish its own stop.
pulse_index=
# The collector is stopped with SIGINT, as from its console (it stops in order on SIGTERM too).
collector_index=
# end_processes [-SIGNAL] PID...: SIGTERM (or the signal given), and SIGKILL for what still runs
# 15 s later (the stop never hangs on a program that does not end).
end_processes() {
  local signal=TERM
  case ${1:-} in -*) signal=${1#-}; shift ;; esac
  [ $# -gt 0 ] || return 0
  kill -"$signal" "$@" 2>/dev/null || true
  local p left
  for _ in $(seq 1 60); do
    left=()
    for p in "$@"; do
      kill -0 "$p" 2>/dev/null && left+=("$p")
    done
    [ ${#left[@]} -gt 0 ] || break
    sleep 0.25
  done
  [ ${#left[@]} -eq 0 ] || kill -KILL "${left[@]}" 2>/dev/null || true
  wait "$@" 2>/dev/null || true
}
stop_all() {
  trap - EXIT INT TERM HUP
  local others=() i
  for i in "${!pids[@]}"; do
    [ "$i" = "$pulse_index" ] || [ "$i" = "$collector_index" ] || others+=("${pids[$i]}")
  done
  [ -z "$collector_index" ] || kill -INT "${pids[$collector_index]}" 2>/dev/null || true
  end_processes "${others[@]}"
  [ -z "$collector_index" ] || end_processes -INT "${pids[$collector_index]}"
  # What the programs started themselves (the control GUI's local test terminal server, which a
  # control GUI ended by SIGTERM leaves behind) ends with them: processes of the script's group
  # still working in the demo's folders.
  # shellcheck disable=SC2046
  end_processes $(demo_leftovers)
  [ -z "$pulse_index" ] || end_processes "${pids[$pulse_index]}"
  rm -f "$rundir/ready"
  # The demo administrator's password never stays in a file, whatever ended the demo.
  if declare -F control_setting >/dev/null && [ -f "$cdir/config/control-gui.conf" ]; then
    control_setting Debug/AutoLoginPass || true
  fi
}
# Processes of the script's process group, other than the script, whose working folder lies in
# the demo's folders.
demo_leftovers() {
  local group link p
  group=$(ps -o pgid= -p $$ | tr -d ' ')
  timeout 10 find /proc/[0-9]*/cwd -maxdepth 0 \( -lname "$rundir/*" -o -lname "${guiroot:-$rundir}/*" \) 2>/dev/null |
    while read -r link; do
      p=${link#/proc/}
      p=${p%/cwd}
      [ "$p" != $$ ] && [ "$(ps -o pgid= -p "$p" 2>/dev/null | tr -d ' ')" = "$group" ] && echo "$p"
    done
}
trap stop_all EXIT
# Ctrl-C is the normal way to end the demo: exit 0 once everything has stopped.
trap 'echo; echo "Stopping"; stop_all; exit 0' INT TERM
# A closed console (SIGHUP) stops it the same way; the daemons would take the hang-up as "read
# the settings again" and stay. The console is gone: nothing more is written to it.
trap 'exec >/dev/null 2>&1 3>/dev/null; stop_all; exit 0' HUP

# Messages reach the console also from checks whose own output is silenced (descriptor 3).
exec 3>&2
fail() {
  echo "run.sh: $*" >&3
  exit 1
}

# What a program writes and the exit code it ends with when its user asked it to restart: an end
# that the script reports as such, without the end of its output (names: "CODE LINE").
declare -A asked_restart=()
# Reports a program that ended, with the end of its output; once everything is up (LINES given),
# a restart its user asked for is named as such.
report_ended() {
  local i=$1 lines=${2:-}
  local code=0
  wait "${pids[$i]}" 2>/dev/null || code=$?
  local asked=${asked_restart[$i]:-}
  current=$i
  if [ -n "$lines" ] && [ -n "$asked" ] && [ "$code" = "${asked%% *}" ] && output_says "${asked#* }"; then
    echo "${names[$i]} restarts, as its user asked (exit code $code after \"${asked#* }\")"
    return 0
  fi
  echo "run.sh: ${names[$i]} ended (exit code $code); the end of its output (${outs[$i]}):" >&2
  tail -n "${lines:-20}" "${outs[$i]}" >&2 || true
}

# launch INDEX: runs the program's command in its folder in the background; its output goes to
# its file (a new one at the first start, appended to on a start again).
launch() {
  local i=$1
  offsets[$i]=$(stat -c %s "${outs[$i]}" 2>/dev/null || echo 0)
  (cd "${dirs[$i]}" && eval "exec ${commands[$i]}") >>"${outs[$i]}" 2>&1 &
  pids[$i]=$!
  starts[$i]="${starts[$i]:-} $SECONDS"
}

# start NAME OUTPUT-FILE FOLDER COMMAND...: runs COMMAND in FOLDER in the background.
start() {
  local name=$1 out=$2 dir=$3
  shift 3
  local i=${#names[@]}
  names[$i]=$name
  outs[$i]=$out
  dirs[$i]=$dir
  commands[$i]=$(printf '%q ' "$@")
  checks[$i]=
  waits[$i]=0
  : >"$out"
  launch "$i"
}

# The checks run for program $current; output_says reads only the output of its current run.
current=
output_says() { tail -c +$((${offsets[$current]} + 1)) "${outs[$current]}" 2>/dev/null | grep -qF -- "$1"; }

# wait_up SECONDS CHECK...: waits until CHECK succeeds while the last started program lives. The
# check is kept: a start again of the program waits for it too.
wait_up() {
  local seconds=$1
  shift
  local i=$((${#pids[@]} - 1))
  checks[$i]="${checks[$i]:+${checks[$i]} && }$(printf '%q ' "$@")"
  waits[$i]=$((${waits[$i]} + seconds))
  current=$i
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

# Once everything is up, the script watches its programs as the services' units do with their
# restart policy: a program that ends, whatever its exit code (a restart or a reboot ordered from
# the control GUI ends a terminal server with code 0), is started again a second later and must
# come up as at the first start. The demo stops when a program does not come up again, or has
# been started RESTART_BURST times within RESTART_INTERVAL seconds.
RESTART_BURST=5 RESTART_INTERVAL=60
# restart INDEX: starts an ended program again (its checks are waited for by supervise).
restart() {
  local i=$1 recent=() t
  for t in ${starts[$i]}; do
    [ $((SECONDS - t)) -ge "$RESTART_INTERVAL" ] || recent+=("$t")
  done
  if [ ${#recent[@]} -ge "$RESTART_BURST" ]; then
    fail "${names[$i]} ended ${#recent[@]} times within $RESTART_INTERVAL s: stopping the demo"
  fi
  starts[$i]="${recent[*]}"
  echo "Starting ${names[$i]} again"
  printf '\n--- run.sh: started again at %s ---\n' "$(date '+%F %T')" >>"${outs[$i]}"
  [ -z "${before_start[$i]:-}" ] || "${before_start[$i]}"
  launch "$i"
  coming[$i]=$((SECONDS + ${waits[$i]}))
}
# What a program needs done before it starts again and once it is up again (function names).
declare -A before_start=() after_up=()
# supervise: until Ctrl-C, or until a program does not come up again.
declare -A coming=()
supervise() {
  local i
  while :; do
    for i in "${!pids[@]}"; do
      if ! kill -0 "${pids[$i]}" 2>/dev/null; then
        if [ -n "${coming[$i]:-}" ]; then
          report_ended "$i"
          fail "${names[$i]} did not come up again"
        fi
        report_ended "$i" 5
        sleep 1
        restart "$i"
      elif [ -n "${coming[$i]:-}" ]; then
        current=$i
        if (eval "${checks[$i]:-true}") >/dev/null 2>&1; then
          unset "coming[$i]"
          [ -z "${after_up[$i]:-}" ] || "${after_up[$i]}"
          echo "  ${names[$i]} is up again"
        elif [ "$SECONDS" -gt "${coming[$i]}" ]; then
          echo "run.sh: ${names[$i]} did not come up again within ${waits[$i]} s; its output (${outs[$i]}):" >&2
          tail -n 20 "${outs[$i]}" >&2 || true
          exit 1
        fi
      fi
    done
    sleep 0.5
  done
}
listens_tcp() { ss -Hltn "sport = :$1" | grep . >/dev/null; }
listens_tcp_at() { ss -Hltn "src $1 and sport = :$2" | grep . >/dev/null; }
listens_udp_at() { ss -Hlun "src $1 and sport = :$2" | grep . >/dev/null; }
listens_udp() { ss -Hlun "sport = :$1" | grep . >/dev/null; }
has_line() { grep -qF -- "$2" "$1"; }
bus_answers() {
  DBUS_SESSION_BUS_ADDRESS="unix:path=$busdir/socket" dbus-send --session --reply-timeout=2000 --print-reply \
    --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId
}
pulse_answers() { PULSE_SERVER="unix:$pulsedir/native" timeout 5 pactl info; }
# p3_database_connected PORT: the collector's P3 port answers a control program's keep-alive and
# reports its database connected (open and at the current patch level) within 5 s.
p3_database_connected() {
  timeout 10 python3 - "$1" <<'PY3'
import socket, struct, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
# P3 keep-alive: code 0, command id, counter, period (ms); little-endian, in a TPKT frame.
body = struct.pack("<BIIH", 0, 1, 0, 10000)
s.sendall(struct.pack(">BBH", 3, 0, len(body) + 4) + body)
data, end = b"", time.time() + 5
while time.time() < end:
    chunk = s.recv(65536)
    if not chunk:
        break
    data += chunk
    while len(data) >= 4:
        length = struct.unpack(">H", data[2:4])[0]
        if length < 4:
            sys.exit(1)
        if len(data) < length:
            break
        packet, data = data[4:length], data[length:]
        # DB status (code 4): its state follows the 9-byte head; 0 is connected.
        if packet[:1] == b"\x04" and len(packet) > 9 and packet[9] == 0:
            sys.exit(0)
sys.exit(1)
PY3
}

# Addresses and ports of the two positions. Position N is the loopback host whose last number is
# its user (101, 102), as a site numbers its positions: the control GUI's forwarding entry for a
# position calls sip:<last number of its address>@<address>. Its terminal server takes P1 there on
# the standard port (where the control GUI reaches it), its SIP point and media are there, and
# its snmpd answers there for its agent (where the collector polls it). Each SIP point takes the
# standard port on its own address, where a call to sip:<address> (the prober's) reaches it. An
# older demo put the positions on 127.0.0.1 and 127.0.0.2 (OLD_HOST), both SIP points on
# 127.0.0.1 (OLD_SIP_HOST), and later position 2's on port 5062 (OLD_SIP): its database is moved
# over.
declare -A SIP=([1]=5060 [2]=5060) OLD_SIP=([1]=5060 [2]=5062) USER=([1]=101 [2]=102) MEDIA=([1]=31000-31049 [2]=31100-31149)
declare -A HOST=([1]=127.0.0.${USER[1]} [2]=127.0.0.${USER[2]}) OLD_HOST=([1]=127.0.0.1 [2]=127.0.0.2)
OLD_SIP_HOST=127.0.0.1
P1_PORT=37000 SNMP_PORT=1161
declare -A AGENT=([1]=37001 [2]=37101) BRIDGE=([1]=39039 [2]=39139)
# The demo's ED-137 radio site (one sipp answering every radio of both panels).
RADIO_SIP=5070 RADIO_MEDIA=40100
# Every SNMP trap of the demo goes to its trap daemon on loopback, which forwards it as text to
# the collector's forward port.
TRAP_PORT=1163 TRAP_FORWARD_PORT=1162
other() { echo $((3 - $1)); }

# The programs of position N in run/posN. Its settings and panel come from the database (entered
# below as the control GUI saves them) once; then a configuration push from the control GUI
# replaces them.
setup_position() {
  local n=$1
  local dir="$rundir/pos$n"
  mkdir -p "$dir/agent"
  cp -f "$build/Terminal/Server/zqv-terminal-server" "$dir/"
  cp -f "$build/agent/status-agent" "$build/agent/status-agent-pass" "$dir/agent/"
  # No I2C board on a demo machine: the position's automatic configuration (P7) stays off.
  touch "$dir/zqv-terminal-server-disable.p7"
  if [ ! -f "$dir/agent/status-agent.conf" ]; then
    # Holds the trap community: readable by its owner only.
    install -m 600 /dev/null "$dir/agent/status-agent.conf"
    sed -e "s/^ServerPort=.*/ServerPort=${AGENT[$n]}/" "$root/agent/demo/status-agent.conf" >"$dir/agent/status-agent.conf"
    printf 'BridgePort=%s\n' "${BRIDGE[$n]}" >>"$dir/agent/status-agent.conf"
  fi
  # Both agents send to one trap daemon: each from its position's address, under which the
  # collector files what it reports (calls, actions, alarms).
  if grep -q '^TrapSourceAddress=' "$dir/agent/status-agent.conf"; then
    # An older demo's position had another address.
    sed -i "s/^TrapSourceAddress=.*/TrapSourceAddress=${HOST[$n]}/" "$dir/agent/status-agent.conf"
  else
    printf 'TrapSourceAddress=%s\n' "${HOST[$n]}" >>"$dir/agent/status-agent.conf"
  fi
}
setup_position 1
setup_position 2

# The GUIs refuse to run as root: then they run as the user who called sudo, or as nobody, from
# a folder that user can reach and read, with the program, its widget plug-ins and the build's
# own libraries beside it (one copy of each library, found through LD_LIBRARY_PATH).
gui_user=
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  gui_user=${SUDO_USER:-nobody}
  # The program itself runs as that user (setpriv becomes it), with the user's HOME, USER and
  # LOGNAME as runuser sets them: runuser stays as its parent and, on any signal (Ctrl-C, the
  # stop's SIGTERM), waits 2 s before it ends, however soon the program ended.
  IFS=: read -r _ _ gui_uid gui_gid _ gui_home _ <<<"$(getent passwd "$gui_user")" || true
  [ -n "${gui_uid:-}" ] || fail "the user $gui_user is unknown to this machine"
  as_user=(setpriv --reuid="$gui_uid" --regid="$gui_gid" --init-groups env HOME="$gui_home" USER="$gui_user" LOGNAME="$gui_user")
fi
guiroot="$rundir/gui"
mkdir -p "$guiroot"
if [ -n "$gui_user" ]; then
  chmod 755 "$guiroot"
  if ! runuser -u "$gui_user" -- test -x "$guiroot"; then
    # The checkout lies in a folder the GUI user cannot enter (root's home): the GUIs' folder, and
    # the collector's database with it, lies in /var/tmp, made once and kept for this run folder
    # (named in run/gui-folder), so that the next start finds the state the last one left.
    guiroot=
    if [ -f "$rundir/gui-folder" ]; then
      kept=$(cat "$rundir/gui-folder")
      # Only a folder this script made: root's, no link, writable by root only.
      if [ -d "$kept" ] && [ ! -L "$kept" ] && [ "$(stat -c %u:%a "$kept")" = 0:755 ]; then
        guiroot=$kept
      else
        echo "The GUIs' folder of the last start ($kept) is gone: the database starts afresh"
      fi
    fi
    if [ -z "$guiroot" ]; then
      guiroot=$(mktemp -d /var/tmp/zedi-demo-gui.XXXXXX)
      chmod 755 "$guiroot"
      echo "$guiroot" >"$rundir/gui-folder"
    fi
  fi
fi
# The demo runs on a machine that does other work, its terminal servers as root: the commands a
# position runs for the control GUI's power-off, reboot and address change (and the control GUI's
# sudo, for the host's shutdown, clock and wake-on-LAN) are stand-ins that only log what they
# were asked, in host/commands.log. A caller's own ZEDI_POWEROFF and the like are not used.
hostdir="$rundir/host"
[ "$guiroot" = "$rundir/gui" ] || hostdir="$guiroot/host"
mkdir -p "$hostdir/ifcfg" "$hostdir/units"
chmod 755 "$hostdir"
[ -f "$hostdir/commands.log" ] || install -m 600 /dev/null "$hostdir/commands.log"
[ -z "$gui_user" ] || chown "$gui_user" "$hostdir/commands.log"
# host_command NAME EXIT-CODE: the stand-in for NAME, which logs its arguments and ends with the code.
host_command() {
  cat >"$hostdir/$1" <<FAKE
#!/bin/sh
# A stand-in of the ZEDI demo for "$1": logs what it was asked and does nothing else.
echo "\$(date '+%F %T') $1 \$*" >>'$hostdir/commands.log'
exit $2
FAKE
  chmod 755 "$hostdir/$1"
}
host_command poweroff 0
host_command systemctl 0
host_command sudo 0
# No NetworkManager: an address change takes the file mode, and the demo has no interface files.
host_command nmcli 1
export ZEDI_POWEROFF="$hostdir/poweroff" ZEDI_SYSTEMCTL="$hostdir/systemctl" ZEDI_NMCLI="$hostdir/nmcli" \
  ZEDI_IFCFG_DIR="$hostdir/ifcfg" ZEDI_SYSTEMD_UNIT_DIR="$hostdir/units"
echo "Power, reboot and network commands of the positions and the control GUI only log what they are asked:"
echo "  $hostdir/commands.log"

# The collector: embedded database ("DB/Server" empty), P3 for control programs on 39001, traps
# that the host's snmptrapd forwards on 1162. The control GUI opens the same database file, so
# both run as the same user (the GUI user when run as root) and share the engine's lock folder;
# its folder lies where that user can reach it. The settings hold the database login: readable
# by their owner only.
colldir="$rundir/collector"
[ "$guiroot" = "$rundir/gui" ] || colldir="$guiroot/collector"
mkdir -p "$colldir/db" "$colldir/fblock"
cp -f "$build/collector/status-collector" "$colldir/"
if [ ! -f "$colldir/status-collector.conf" ]; then
  install -m 600 /dev/null "$colldir/status-collector.conf"
  cat >"$colldir/status-collector.conf" <<CONF
[MAIN]
LogLevel=8
TrapACLs=127.0.0.1
[DB]
Server=
File=$colldir/db/REZE.FDB
Login=SYSDBA
Password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
[TRAP]
ForwardPort=$TRAP_FORWARD_PORT
[P3]
Port=39001
ReservedHosts=127.0.0.1
CONF
fi
if [ -n "$gui_user" ]; then
  chown -R "$gui_user" "$colldir"
fi
# The embedded engine keeps its lock files here; every program on the database uses the same.
fblock="$colldir/fblock"

gui_libraries() {
  ldd "$build/terminal-gui/terminal-gui" "$build/control-gui/control-gui" "$build"/widgets/plugins/*.so 2>/dev/null |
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
    printf '[MAIN]\nServerAddress=%s:%s\n[Misc]\nFullscreenOn=false\n[Debug]\nIgnoreHasVexas=true\n' \
      "${HOST[$n]}" "$P1_PORT" >"$dir/config/terminal-gui.conf"
  else
    # An older demo's position had another address.
    sed -i "s/^ServerAddress=.*/ServerAddress=${HOST[$n]}:$P1_PORT/" "$dir/config/terminal-gui.conf"
  fi
  if [ -n "$gui_user" ]; then
    chown -R "$gui_user" "$dir"
  fi
}
setup_gui 1
setup_gui 2

# The control GUI on the collector's database (embedded: empty host) and its P3. It logs in on
# its own as the demo administrator; the password is written for that start only and removed
# once the GUI is up (the database holds only its digest).
admin=demo
admin_password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
# The read community of the positions' snmpd, new each start (the collector reads it from the
# database).
snmp_community=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
cdir="$guiroot/control"
mkdir -p "$cdir/config"
cp -f "$build/control-gui/control-gui" "$build"/widgets/plugins/*.so "$cdir/"
# The local test terminal server that the prober and the media broadcaster drive: the control GUI
# starts it from its folder "server" and writes its settings there.
mkdir -p "$cdir/server"
cp -f "$build/Terminal/Server/zqv-terminal-server" "$cdir/server/"
for lib in $(gui_libraries); do cp -fL "$lib" "$cdir/"; done
install -m 600 /dev/null "$cdir/config/control-gui_db.conf"
printf '[MAIN]\nP3Port=39001\nLastDbIndex=\n[DB]\ntitle=Demo\nhost=\nfile=%s\nuser=SYSDBA\npwd=%s\n' \
  "$colldir/db/REZE.FDB" "$(sed -n 's/^Password=//p' "$colldir/status-collector.conf")" >"$cdir/config/control-gui_db.conf"
[ -f "$cdir/config/control-gui.conf" ] || install -m 600 /dev/null "$cdir/config/control-gui.conf"
if [ -n "$gui_user" ]; then
  chown -R "$gui_user" "$cdir"
fi
# Sets or removes (no value) a key of the control GUI's main settings. The value goes through the
# child's environment (readable by its owner only), never its command line: it may be a password.
control_setting() {
  local key=$1
  local file="$cdir/config/control-gui.conf"
  ZEDI_SETTING_VALUE=${2-} python3 - "$file" "$key" ${2+set} <<'PY'
import configparser, os, sys
path, key, value = sys.argv[1], sys.argv[2], os.environ["ZEDI_SETTING_VALUE"]
section, name = key.split("/", 1)
c = configparser.RawConfigParser(strict=False)
c.optionxform = str
c.read(path, encoding="utf-8")
if len(sys.argv) > 3:
    if not c.has_section(section):
        c.add_section(section)
    c.set(section, name, value)
elif c.has_section(section):
    c.remove_option(section, name)
with open(path, "w", encoding="utf-8") as f:
    c.write(f, space_around_delimiters=False)
PY
}

echo "Starting the collector $colldir/status-collector (P3 on 39001, database $colldir/db)"
start "the collector" "$colldir/status-collector.out" "$colldir" \
  "${as_user[@]}" env FIREBIRD_LOCK="$fblock" ./status-collector --run
collector_index=$((${#pids[@]} - 1))
wait_up 120 listens_tcp 39001
# A new database is restored from the built-in backup and brought to the current patch level
# before the collector reports it connected on P3 (at every start: a kept run/ and a newer build
# patch it too).
collector_ready() {
  ! output_says "Error while making patch" ||
    fail "the collector could not patch its database: $(grep "Error while making patch" "$colldir/status-collector.out" | tail -n 1)"
  p3_database_connected 39001
}
wait_up 300 collector_ready
echo "  up"

# The demo's content, entered through the database's own procedures (as the control GUI does):
# both positions as operator-terminal elements on the scheme, and the demo administrator. The
# built-in accounts get passwords nobody knows. Run each start: the administrator's password is
# new every time.
sql_text() { printf "'%s'" "${1//\'/\'\'}"; }
terminal_state_oid=.1.3.6.1.4.1.120312.3.1.1.0
# The status logic (php, run by the collector): 2 and 3 are a terminal whose GUI is connected.
position_logic="foreach (\$IN_DATA as \$oid => \$v) { if (\$oid === '$terminal_state_oid') { \$up = intval(\$v['VALUE']) >= 2;
  compareStatus(\$v['RE'], \$up ? 0 : 3, \$up ? 'Позиция работает' : 'Позиция не работает', \$v['RE_STATUS']); } }"
# The terminal server's alarm text (the alarms it raises joined by "; ", empty when none is: P1
# not listening or out of resources, the mixer cutting audio), which the agent also sends by its
# trap at every change: the collector applies the trap to the polled variable at once. It feeds
# an indicator of the position, filed and shown at once: the unit's state is filed only once a
# failure has lasted the collector's status hold (15 s), which the mixer's alarm, cleared after
# 5 s without loss, may not reach.
server_alarm_oid=.1.3.6.1.4.1.120312.3.1.23.0
server_alarm_indicator="Авария сервера терминала"
# The indicator's logic: what the alarm means for the operator, the server's text for an alarm
# it does not know.
server_alarm_logic=$(cat <<'PHP'
foreach ($IN_DATA as $oid => $v) {
  $alarm = trim(strval($v['VALUE']));
  $said = array();
  if (strpos($alarm, 'cannot listen') !== false) $said[] = 'пульты не подключаются: P1 не слушает свой порт';
  if (strpos($alarm, 'cannot accept') !== false) $said[] = 'пульты не подключаются: P1 без ресурсов';
  if (strpos($alarm, 'mixer overloaded') !== false) $said[] = 'перегрузка микшера, звук прерывается';
  if ($alarm !== '' && count($said) == 0) $said[] = $alarm;
  returnINDStatus($v['IND'], count($said) > 0 ? 3 : 0, count($said) > 0 ? implode('; ', $said) : 'Аварий нет');
}
PHP
)
alarm_name() { echo "Тревога: позиция $1 вызывает позицию $(other "$1")"; }
digest() { printf '%s' "$1" | python3 -c 'import hashlib, sys; print(hashlib.sha3_224(sys.stdin.buffer.read()).hexdigest())'; }
demo_setup_sql() {
  local n p x variable
  echo "SET TERM ^ ;"
  echo "EXECUTE BLOCK AS"
  echo "  DECLARE H INTEGER; DECLARE D VARCHAR(128); DECLARE R VARCHAR(64); DECLARE I INTEGER;"
  echo "  DECLARE U INTEGER; DECLARE N VARCHAR(64); DECLARE O INTEGER;"
  echo "BEGIN"
  # Monitoring of an operator position: its agent's terminal state (through the host's snmpd)
  # sets the state of its main unit: normal while server and GUI work, failure otherwise.
  # Its server's alarm text is read the same way, every 5 s and at once by its trap, for the
  # indicator of the alarm (made, and its logic kept current, as the model editor does).
  for variable in "$terminal_state_oid Состояние позиции" "$server_alarm_oid Текст аварий сервера терминала"; do
    echo "  IF (NOT EXISTS (SELECT 1 FROM TB_SNMP_PARAMS P WHERE P.SE_TYPE_ID = 1 AND P.RE_TYPE_ID = 1"
    echo "      AND P.OID = '${variable%% *}')) THEN"
    echo "    EXECUTE PROCEDURE ME_SNMP_PARAMS_MODIFY(NULL, '${variable%% *}', 1, 1, 0, 5, 0, 'get', 1, 1,"
    echo "      $(sql_text "${variable#* }"), NULL);"
  done
  echo "  UPDATE OR INSERT INTO TB_SNMP_LOGIC (SE_TYPE_ID, LOGIC_TEXT) VALUES (1, $(sql_text "$position_logic"))"
  echo "    MATCHING (SE_TYPE_ID);"
  echo "  IF (NOT EXISTS (SELECT 1 FROM TB_SNMP_INDICATOR_LIST L WHERE L.NAME = $(sql_text "$server_alarm_indicator"))) THEN"
  echo "  BEGIN"
  echo "    SELECT LIST(P.PARAM_TYPE_ID) FROM TB_SNMP_PARAMS P WHERE P.SE_TYPE_ID = 1 AND P.RE_TYPE_ID = 1"
  echo "      AND P.OID = '$server_alarm_oid' INTO :D;"
  echo "    SELECT IND_TYPE_ID FROM ME_SNMP_INDICATOR_ADD($(sql_text "$server_alarm_indicator"), '', :D) INTO :I;"
  echo "  END"
  echo "  UPDATE TB_SNMP_INDICATOR_LIST L SET L.LOGIC = $(sql_text "$server_alarm_logic")"
  echo "    WHERE L.NAME = $(sql_text "$server_alarm_indicator");"
  # The scheme lives in its table (as the control GUI leaves it after converting the older form).
  echo "  IF (NOT EXISTS (SELECT 1 FROM DB_OPTIONS O WHERE O.OPTION_NAME = 'SCHEME_VERSION')) THEN"
  echo "    INSERT INTO DB_OPTIONS (OPTION_NAME, INT_VALUE) VALUES ('SCHEME_VERSION', 2);"
  for n in 1 2; do
    p=$(other "$n")
    x=$((2250 + (n - 1) * 320))
    # An older demo's position, on its old address, moves to its address now.
    echo "  IF (NOT EXISTS (SELECT 1 FROM TB_IP_ADDRESS A WHERE A.HOST_IP = '${HOST[$n]}')) THEN"
    echo "    UPDATE TB_IP_ADDRESS A SET A.HOST_IP = '${HOST[$n]}' WHERE A.HOST_IP = '${OLD_HOST[$n]}' AND EXISTS"
    echo "      (SELECT 1 FROM TB_SYS_ELEMENTS E WHERE E.HOST_ID = A.HOST_ID AND E.SE_DESC = $(sql_text "Позиция $n"));"
    echo "  EXECUTE PROCEDURE ADD_SYS_ELEMENT('${HOST[$n]}', 1, $(sql_text "Позиция $n")) RETURNING_VALUES :H, :D, :R;"
    echo "  EXECUTE PROCEDURE SNMP_SET_COMUNITY(:H, $SNMP_PORT, $(sql_text "$snmp_community"));"
    echo "  EXECUTE PROCEDURE SCHEME_CREATE_ITEM(NULL, 65551, $x, 2420, 0, NULL, NULL, NULL, 1, :H,"
    echo "    $(sql_text "Позиция $n"), NULL, NULL, NULL, NULL, NULL) RETURNING_VALUES :I;"
    # The position's resource (made with the element) with its short number for the dialer: its
    # SIP point answers as its user at the position's address.
    echo "  UPDATE TB_RESOURCES R SET R.RES_SIPNAME = '${USER[$n]}', R.RES_HOSTIP = '${HOST[$n]}:${SIP[$n]}',"
    echo "    R.RES_SHORTNUM = '${USER[$n]}' WHERE R.RES_HOSTID = :H;"
    # The position's devices: of its standard set it keeps the unit, a loudspeaker channel that
    # is its headset's earpiece (a sound card on the PulseAudio sink of its own) and the
    # microphone channel (the shared silent source); the USB sets, the handset, the pedal, the
    # other loudspeakers and the recorder lines are not there.
    echo "  FOR SELECT R.RE_ID FROM TB_REMOVABLE_ELEMENTS R WHERE R.HOST_ID = :H"
    echo "      AND (R.RE_TYPE_ID IN (2, 3, 5, 7) OR (R.RE_TYPE_ID = 4 AND R.PLACE > 0)) INTO :I DO"
    echo "    EXECUTE PROCEDURE DEL_REMOVABLE_ELEMENT(:I) RETURNING_VALUES :U, :R;"
    # The sound cards' ALSA names (the editor has no field for them).
    echo "  UPDATE TB_TERMINAL_LOCAL_DEVS D SET D.LOCAL_DESC = '~audio-head~zedi_pos${n}_out'"
    echo "    WHERE D.RE_ID IN (SELECT R.RE_ID FROM TB_REMOVABLE_ELEMENTS R WHERE R.HOST_ID = :H AND R.RE_TYPE_ID = 4);"
    echo "  UPDATE TB_TERMINAL_LOCAL_DEVS D SET D.LOCAL_DESC = '~audio-mic~zedi_demo_in'"
    echo "    WHERE D.RE_ID IN (SELECT R.RE_ID FROM TB_REMOVABLE_ELEMENTS R WHERE R.HOST_ID = :H AND R.RE_TYPE_ID = 6);"
    # Its telephone, the default SIP point: user ${USER[$n]} at the position's address, with room
    # for a call and every radio (ED-137 radios are SIP sessions toward the radio site), and
    # watching the other position's presence (one subscription, kept from start to start).
    echo "  SELECT FIRST 1 I.ENDP_CHANNEL_ID FROM TB_TERMINAL_SIP_IP I WHERE I.HOST_ID = :H ORDER BY I.ENDP_CHANNEL_ID INTO :I;"
    echo "  EXECUTE PROCEDURE ADD_SIP_ENDPOINT(:I, :H, 'udp', '${HOST[$n]}', ${SIP[$n]}, 'sip', '${HOST[$n]}', '${MEDIA[$n]}', 8,"
    echo "    $(sql_text "SIP-точка по умолчанию")) RETURNING_VALUES :I;"
    echo "  U = NULL;"
    echo "  SELECT FIRST 1 S.SUBSCRIPTION_ID FROM TB_TERMINAL_SIP_SUBS S WHERE S.ENDP_CHANNEL_ID = :I AND S.EVENT_NAME = 'PRESENCE'"
    echo "    ORDER BY S.SUBSCRIPTION_ID INTO :U;"
    echo "  EXECUTE PROCEDURE ADD_SIP_SUBSCRIPTION(:U, :I, 'PRESENCE', 60, '${USER[$p]}@${HOST[$p]}:${SIP[$p]}')"
    echo "    RETURNING_VALUES :U;"
    # Its own log level (the demo test reads the channel states from the logs) and network link.
    echo "  UPDATE OR INSERT INTO TB_SE_SETTINGS (HOST_ID, LOG_LEVEL, TERMINAL_IFACES) VALUES (:H, 11, 'lo') MATCHING (HOST_ID);"
  done
  # The positions' variables, and due at once: the scanner takes up a variable whose last poll
  # lies a cycle back (a new one, never polled, only at its own start).
  # Only the main unit is monitored here: the other parts of a position are hidden (as the
  # element editor hides them), else the position's state stays unknown for want of theirs.
  echo "  FOR SELECT R.RE_ID, R.RE_DESC, R.PLACE FROM TB_REMOVABLE_ELEMENTS R JOIN TB_IP_ADDRESS A ON A.HOST_ID = R.HOST_ID"
  echo "      WHERE A.HOST_IP IN ('${HOST[1]}', '${HOST[2]}') AND R.RE_TYPE_ID <> 1 AND COALESCE(R.RE_HIDDEN, 0) <> 1"
  echo "      INTO :I, :D, :O DO"
  echo "    EXECUTE PROCEDURE MOD_REMOVABLE_ELEMENT(:I, :D, :O, 1) RETURNING_VALUES :U, :R;"
  echo "  EXECUTE PROCEDURE SNMP_RECREATE_VARS_RE_TYPE_ID(1);"
  echo "  FOR SELECT A.HOST_ID FROM TB_IP_ADDRESS A WHERE A.HOST_IP IN ('${HOST[1]}', '${HOST[2]}') INTO :H DO"
  echo "    EXECUTE PROCEDURE SNMP_RESET_SE_VARS(:H);"
  # The control GUI's status trap and every pushed terminal configuration name the demo's own
  # trap daemon on loopback.
  echo "  UPDATE DB_OPTIONS SET STR_VALUE = '\"127.0.0.1:$TRAP_PORT\"' WHERE OPTION_NAME = 'SNMP_RECEIVER_ADDRESS';"
  # Each position's alarm calls the other position (a subscriber at its SIP address), sounds the
  # siren there for 3 s (the duration is in milliseconds) and then plays the operator's
  # announcement (no stored message: the alarm records it while the siren sounds).
  for n in 1 2; do
    p=$(other "$n")
    echo "  IF (NOT EXISTS (SELECT 1 FROM TB_ALARMS A WHERE A.ALARM_NAME = $(sql_text "$(alarm_name "$n")"))) THEN"
    echo "  BEGIN"
    echo "    INSERT INTO TB_ALARMS (ALARM_NAME, SIGNAL_DURATION, SIGNAL_FILEID, VOICE_FILEID, VOICE_SELFPLAY, BUTTON_COLOR)"
    echo "      VALUES ($(sql_text "$(alarm_name "$n")"), 3000, 0, 0, 0, '#c03030:#ffffff') RETURNING ALARM_ID INTO :I;"
    echo "    INSERT INTO TB_ALARM_PATHS (ALARM_ID, HOST_ID, CUSTOM_ADDRESS, CUSTOM_NAME, CONFIRM_TIMEOUT, OPTIONS,"
    echo "        REPEAT_COUNT, EXCLUDED)"
    echo "      VALUES (:I, NULL, 'sip:${USER[$p]}@${HOST[$p]}:${SIP[$p]}', $(sql_text "Позиция $p"), 30, 0, 1, 0);"
    echo "  END"
    # An older demo's path to the other position's old address.
    echo "  UPDATE TB_ALARM_PATHS P SET P.CUSTOM_ADDRESS = 'sip:${USER[$p]}@${HOST[$p]}:${SIP[$p]}'"
    echo "    WHERE P.CUSTOM_ADDRESS IN ('sip:${USER[$p]}@$OLD_SIP_HOST:${OLD_SIP[$p]}', 'sip:${USER[$p]}@${HOST[$p]}:${OLD_SIP[$p]}');"
    # A database of an older demo: a siren of 5 ms, over before anyone hears it.
    echo "  UPDATE TB_ALARMS A SET A.SIGNAL_DURATION = 3000 WHERE A.ALARM_NAME = $(sql_text "$(alarm_name "$n")")"
    echo "    AND A.SIGNAL_DURATION = 5;"
    # The path is an outside subscriber (an address, no element), which the control GUI's alarm
    # page stores without an element (NULL) and lists only so; an older demo stored 0.
    echo "  UPDATE TB_ALARM_PATHS P SET P.HOST_ID = NULL WHERE P.HOST_ID = 0 AND P.ALARM_ID IN"
    echo "    (SELECT A.ALARM_ID FROM TB_ALARMS A WHERE A.ALARM_NAME = $(sql_text "$(alarm_name "$n")"));"
  done
  echo "  EXECUTE PROCEDURE SA_USER_ADD(NULL, $(sql_text "$admin"), '$(digest "$admin:$admin_password")', 1, 0, 0)"
  echo "    RETURNING_VALUES :U, :R;"
  echo "  IF (R = 'EXIST') THEN"
  echo "    EXECUTE PROCEDURE USER_ADD(:U, $(sql_text "$admin"), '$(digest "$admin:$admin_password")', 1, 0, 0)"
  echo "      RETURNING_VALUES :U, :R;"
  echo "  FOR SELECT U.USER_ID, U.USER_NAME, U.USER_ROLE, U.USER_OPTIONS FROM TB_USERS U WHERE U.USER_ID IN (0, 1)"
  echo "    INTO :U, :N, :I, :O DO"
  echo "    EXECUTE PROCEDURE USER_ADD(:U, :N, '$(head -c 28 /dev/urandom | od -An -tx1 | tr -d ' \n')', :I, NULL, :O)"
  echo "      RETURNING_VALUES :U, :R;"
  echo "END^"
  echo "COMMIT^"
}
demo_setup() {
  # isql-fb drops the non-ASCII bytes of its input unless its locale is UTF-8.
  demo_setup_sql | (cd "$colldir" && "${as_user[@]}" env LC_ALL=C.UTF-8 FIREBIRD="$colldir/firebird" FIREBIRD_LOCK="$fblock" \
    isql-fb -q -bail -ch UTF8 -user SYSDBA "$colldir/db/REZE.FDB") >"$colldir/demo-setup.out" 2>&1
}
echo "Entering both positions and the demo administrator into the database"
# The collector's own first work on a new database may hold a lock for a moment: a few tries.
for try in 1 2 3 4 5 6; do
  demo_setup && break
  [ "$try" -lt 6 ] || fail "the demo set-up failed: $(cat "$colldir/demo-setup.out")"
  sleep 2
done
echo "  done"

# A value read from the database.
db_value() {
  echo "$1" | (cd "$colldir" && "${as_user[@]}" env LC_ALL=C.UTF-8 FIREBIRD="$colldir/firebird" FIREBIRD_LOCK="$fblock" \
    isql-fb -q -ch UTF8 -user SYSDBA "$colldir/db/REZE.FDB") 2>/dev/null
}
# The demo's voice files, generated with the build (tones and cadences in raw 8 kHz A-law): stored
# once in the database as the control GUI's voice library does, with a voice version of all the
# acoustic signals, and installed on each position as a configuration push leaves them (the
# folder "voices" and its version), so that every signal's player starts.
voices="$build/Terminal/Server/demo/voices"
voice_info="ZEDI demo"
voice_version() {
  db_value "SET HEADING OFF; select max(v.vc_version_id) from tb_voice_version v where v.vc_version_info = '$voice_info';" |
    awk '$1 ~ /^[0-9]+$/ { print $1 }'
}
# Statements small enough for isql: each file in pieces, appended to its stored content.
voice_sql() {
  python3 - "$voices" "$voice_info" <<'PY'
import os, sys
folder, info = sys.argv[1], sys.argv[2]
names = sorted(os.listdir(folder))
events = sorted(int(n[5:]) for n in names if n.startswith("event") and n[5:].isdigit())
print("SET TERM ^ ;")
for name in names:
    data = open(os.path.join(folder, name), "rb").read()
    pieces = [data[i:i + 8000] for i in range(0, len(data), 8000)] or [b""]
    print("EXECUTE PROCEDURE ADD_VOICE_FILE('%s', '%s', x'%s')^" % (name, info, pieces[0].hex()))
    for piece in pieces[1:]:
        print("UPDATE TB_VOICE_FILES F SET F.VC_FILE_CONTENT = F.VC_FILE_CONTENT || x'%s' WHERE F.VC_FILE_ID ="
              " (SELECT MAX(G.VC_FILE_ID) FROM TB_VOICE_FILES G WHERE G.VC_FILE_NAME = '%s' AND G.VC_FILE_INFO = '%s')^"
              % (piece.hex(), name, info))
print("EXECUTE BLOCK AS DECLARE L VARCHAR(512) = ''; DECLARE E INTEGER; DECLARE F INTEGER; DECLARE V INTEGER; BEGIN")
print("  FOR SELECT E.VC_EVENT_ID, (SELECT MAX(G.VC_FILE_ID) FROM TB_VOICE_FILES G WHERE G.VC_FILE_NAME = 'event' || E.VC_EVENT_ID")
print("      AND G.VC_FILE_INFO = '%s') FROM TB_VOICE_EVENTS E WHERE E.VC_EVENT_ID IN (%s) ORDER BY E.VC_EVENT_ID INTO :E, :F DO" %
      (info, ", ".join(map(str, events))))
print("    IF (F IS NOT NULL) THEN L = L || IIF(L = '', '', ',') || E || '=' || F;")
print("  EXECUTE PROCEDURE SAVE_VOICE_CONF(NULL, :L, '%s') RETURNING_VALUES :V;" % info)
print("END^")
print("COMMIT^")
PY
}
voice_version_id=
if [ -f "$voices/event1" ]; then
  voice_version_id=$(voice_version)
  if [ -z "$voice_version_id" ]; then
    echo "Storing the demo's voice files ($voices) in the database"
    voice_sql >"$colldir/demo-voices.sql"
    [ -z "$gui_user" ] || chown "$gui_user" "$colldir/demo-voices.sql"
    (cd "$colldir" && "${as_user[@]}" env LC_ALL=C.UTF-8 FIREBIRD="$colldir/firebird" FIREBIRD_LOCK="$fblock" \
      isql-fb -q -bail -ch UTF8 -user SYSDBA -i "$colldir/demo-voices.sql" "$colldir/db/REZE.FDB") >"$colldir/demo-voices.out" 2>&1 ||
      fail "the demo's voice files could not be stored: $(tail -n 5 "$colldir/demo-voices.out")"
    rm -f "$colldir/demo-voices.sql"
    voice_version_id=$(voice_version)
    [ -n "$voice_version_id" ] || fail "the demo's voice version was not stored: $(tail -n 5 "$colldir/demo-voices.out")"
    echo "  voice version $voice_version_id"
  fi
  for n in 1 2; do
    mkdir -p "$rundir/pos$n/voices"
    cp -f "$voices"/event* "$voices/gen" "$rundir/pos$n/voices/"
  done
else
  # A panel needs a voice version: the build makes the voice files (target zedi-demo-voice-files).
  fail "no voice files in the build ($voices)"
fi

# The directory sections of each panel file, as the control GUI writes them from the database when
# it delivers a panel: the resources (the dialer's short numbers).
resources=$(db_value "SET HEADING OFF;
  select trim(r.res_name) || '|' || coalesce(r.res_hostid, '') || '|' || coalesce(r.res_hostip, '') || '|'
    || coalesce(r.res_type, '') || '|' || coalesce(r.res_desc, '') || '|' || coalesce(r.res_sipname, '') || '|'
    || coalesce(r.res_shortnum, '') || '|' || r.res_id from tb_resources r order by r.res_id;" |
  sed -e 's/[[:space:]]*$//' -e '/^$/d' | paste -sd, -)
# panel_section FILE NAME TEXT: sets a section of a panel file (after the form, in a comment).
panel_section() {
  ZEDI_SECTION_TEXT=$3 python3 - "$1" "$2" <<'PY'
import os, re, sys
path, name, text = sys.argv[1], sys.argv[2], os.environ["ZEDI_SECTION_TEXT"]
data = open(path, encoding="utf-8").read()
block = "\n<!--\n<%s>%s</%s>\n-->" % (name, text, name)
pattern = re.compile(r"\n<!--\n<%s>.*?</%s>\n-->" % (re.escape(name), re.escape(name)), re.S)
data = pattern.sub(lambda m: block, data, count=1) if pattern.search(data) else data.rstrip("\n") + block + "\n"
open(path, "w", encoding="utf-8").write(data)
PY
}
# The alarms ("alarms": id|name|signal time|signal file|colours|message file|self playback) and
# their paths ("alarmpaths": id=path,path||id=...; a path: position| name| address|path id|confirm
# time|options| caller|repeats).
alarms=$(db_value "SET HEADING OFF;
  select a.out_alarm_id || '|' || trim(a.name) || '|' || coalesce(a.signaldur, 0) || '|' || coalesce(a.signal_fileid, 0)
    || '|' || coalesce(a.button_color, '') || '|' || coalesce(a.voice_fileid, 0) || '|' || coalesce(a.voice_selfplay, 0)
    from get_alarms(null) a;" | sed -e 's/[[:space:]]*$//' -e '/^$/d' | paste -sd, -)
alarmpaths=$(db_value "SET HEADING OFF;
  select a.alarm_id || '=' || p.host_id || '| ' || coalesce(trim(p.name), '') || '| ' || coalesce(p.address, '') || '|'
    || p.path_id || '|' || coalesce(p.confirm_timeout, 0) || '|' || coalesce(p.options, 0) || '| '
    || coalesce(p.custom_caller, '') || '|' || coalesce(p.repeat_count, 0)
    from tb_alarms a cross join get_alarmpaths(a.alarm_id) p order by a.alarm_id, p.path_id;" |
  sed -e 's/[[:space:]]*$//' -e '/^$/d' |
  awk -F= '{ id = $1; sub(/^[^=]*=/, ""); if (id == last) line = line "," $0; else { if (line != "") out = out (out == "" ? "" : "||") line; line = id "=" $0; last = id } }
    END { if (line != "") out = out (out == "" ? "" : "||") line; print out }')
# db_text QUERY: the text of the query's one value (between the marks), exactly as stored.
db_text() {
  db_value "SET HEADING OFF; SET LIST ON; select '<<<' || cast($1 as varchar(8000) character set utf8) || '>>>' from rdb\$database;" |
    python3 -c 'import sys; d = sys.stdin.buffer.read(); a = d.find(b"<<<"); b = d.rfind(b">>>"); sys.exit(1) if a < 0 or b < a else sys.stdout.buffer.write(d[a + 3:b])'
}
db_number() { db_value "SET HEADING OFF; $1" | awk '$1 ~ /^-?[0-9]+$/ { print $1; exit }'; }

# Each position's panel, saved as the terminal editor saves it (a panel version of the demo's
# voice version with the channels its buttons use, assigned to the position) once; its running
# files are what a configuration push delivers: the settings file is the database's channel
# text, the panel its form with the sections the control GUI adds (the devices, the alarms and
# the resources). A position that runs a delivered configuration keeps it.
# The set-up is done once the database holds its rows: the administrator and both positions.
admin_id=$(db_number "select u.user_id from tb_users u where u.user_name = $(sql_text "$admin");")
[ -n "$admin_id" ] || fail "the database lacks the demo administrator after the set-up"
declare -A HOST_ID=() SIP_CHANNEL=()
for n in 1 2; do
  HOST_ID[$n]=$(db_number "select a.host_id from tb_ip_address a where a.host_ip = '${HOST[$n]}';")
  [ -n "${HOST_ID[$n]}" ] || fail "the database lacks position $n (${HOST[$n]}) after the set-up"
  SIP_CHANNEL[$n]=$(db_number "select first 1 i.endp_channel_id from tb_terminal_sip_ip i where i.host_id = ${HOST_ID[$n]}
    order by i.endp_channel_id;")
done
# The devices (the earpiece's and the microphone's channels) are those of the standard set.
headset_channel=$(db_number "select first 1 d.channel_id from tb_terminal_local_devs d join tb_removable_elements r on r.re_id = d.re_id
  where r.host_id = ${HOST_ID[1]} and r.re_type_id = 4;")
mic_channel=$(db_number "select first 1 d.channel_id from tb_terminal_local_devs d join tb_removable_elements r on r.re_id = d.re_id
  where r.host_id = ${HOST_ID[1]} and r.re_type_id = 6;")
for n in 1 2; do
  host=${HOST_ID[$n]}
  dir="$rundir/pos$n"
  p=$(other "$n")
  ui_version=$(db_number "select first 1 l.conf_version from tb_terminal_loading l where l.host_id = $host and l.conf_type = 1
    order by l.load_id desc;")
  # The panel's title is the position's name, as the terminal editor writes it on every save.
  title=$(printf 'Позиция %s' "$n" | base64 -w 0)
  # An older demo's panel calls from and to the positions' old addresses, or has the old title and
  # layout (which an editor save changed): saved anew.
  if [ -n "$ui_version" ] && db_text "(select terminal_conf_cfg from load_terminal_conf($host, $ui_version, 1))" |
    grep -F -e "sip:${USER[$n]}@$OLD_SIP_HOST:${OLD_SIP[$n]}" -e "TT=0JTQtdC80L4g0L/QvtGB0YI=" \
      -e "@${HOST[2]}:${OLD_SIP[2]}" >/dev/null; then
    echo "Position $n's panel (version $ui_version) is an older demo's: the demo's panel is saved anew"
    ui_version=
  fi
  if [ -z "$ui_version" ]; then
    alarm_id=$(db_number "select a.alarm_id from tb_alarms a where a.alarm_name = $(sql_text "$(alarm_name "$n")");")
    form=$(sed -e "s/@USER@/${USER[$n]}/g" -e "s/@SIP_PORT@/${SIP[$n]}/g" -e "s/@PEER_USER@/${USER[$p]}/g" \
      -e "s/@HOST@/${HOST[$n]}/g" -e "s/@PEER_HOST@/${HOST[$p]}/g" -e "s/@PEER_SIP_PORT@/${SIP[$p]}/g" \
      -e "s/@PEER_NAME@/Позиция $p/g" -e "s/@RADIO_SIP_PORT@/$RADIO_SIP/g" \
      -e "s/@SIP_CHANNEL@/${SIP_CHANNEL[$n]}/g" -e "s/@HEADSET_CHANNEL@/$headset_channel/g" \
      -e "s/@MIC_CHANNEL@/$mic_channel/g" -e "s/@ALARM_ID@/$alarm_id/g" -e "s|@TITLE@|$title|g" \
      "$root/terminal-gui/demo/uiConfiguration.ui")
    {
      echo "SET TERM ^ ;"
      echo "EXECUTE BLOCK AS DECLARE V INTEGER; DECLARE R VARCHAR(4096); BEGIN"
      echo "  SELECT UI_CONF_VERSION, RESULT FROM SAVE_UI_CONF($(sql_text "$form"), $(sql_text "Демо: позиция $n"),"
      echo "    '${SIP_CHANNEL[$n]},$headset_channel,$mic_channel', $admin_id, $(sql_text "Панель демонстрации"), $voice_version_id, NULL) INTO :V, :R;"
      # A refusal stops the script with its text (a text is no number).
      echo "  IF (R IS DISTINCT FROM 'SUCCESS') THEN V = CAST(COALESCE(R, 'no result') AS INTEGER);"
      echo "  SELECT RESULT FROM SET_TERMINAL_CONF($host, :V, 1, $admin_id) INTO :R;"
      echo "END^"
      echo "COMMIT^"
    } >"$colldir/demo-panel.sql"
    [ -z "$gui_user" ] || chown "$gui_user" "$colldir/demo-panel.sql"
    (cd "$colldir" && "${as_user[@]}" env LC_ALL=C.UTF-8 FIREBIRD="$colldir/firebird" FIREBIRD_LOCK="$fblock" \
      isql-fb -q -bail -ch UTF8 -user SYSDBA -i "$colldir/demo-panel.sql" "$colldir/db/REZE.FDB") >"$colldir/demo-panel.out" 2>&1 ||
      fail "position $n's panel could not be saved: $(tail -n 5 "$colldir/demo-panel.out")"
    rm -f "$colldir/demo-panel.sql"
    ui_version=$(db_number "select first 1 l.conf_version from tb_terminal_loading l where l.host_id = $host and l.conf_type = 1
      order by l.load_id desc;")
    [ -n "$ui_version" ] || fail "position $n's panel was not saved: $(tail -n 5 "$colldir/demo-panel.out")"
    rm -f "$dir/zqv-terminal-server.conf"
  fi
  # Files of an older demo (written from templates, version 0) are replaced too.
  if ! grep -q "^UIConfVersion=$ui_version\$" "$dir/zqv-terminal-server.conf" 2>/dev/null; then
    echo "Installing position $n's configuration (panel version $ui_version) from the database"
    { db_text "(select terminal_conf_cfg from load_terminal_conf($host, $ui_version, 0))" && echo; } >"$dir/zqv-terminal-server.conf.new" ||
      fail "position $n's settings could not be read from the database"
    db_text "(select terminal_conf_cfg from load_terminal_conf($host, $ui_version, 1))" >"$dir/uiConfiguration.ui" ||
      fail "position $n's panel could not be read from the database"
    panel_section "$dir/uiConfiguration.ui" vexachannels "$headset_channel,$mic_channel"
    panel_section "$dir/uiConfiguration.ui" alarms "$alarms"
    panel_section "$dir/uiConfiguration.ui" alarmpaths "$alarmpaths"
    panel_section "$dir/uiConfiguration.ui" resources "$resources"
    mv -f "$dir/zqv-terminal-server.conf.new" "$dir/zqv-terminal-server.conf"
    # Delivered: the database records what the position runs, as after a push.
    sys_version=$(sed -n 's/^ConfVersion=//p' "$dir/zqv-terminal-server.conf")
    db_value "SET TERM ^ ; EXECUTE BLOCK AS DECLARE R VARCHAR(64); DECLARE U INTEGER; BEGIN
      SELECT RESULT FROM SET_TERMINAL_CONF($host, ${sys_version:-0}, 0, $admin_id) INTO :R;
      SELECT RESULT FROM SET_TERMINAL_CONF($host, $voice_version_id, 2, $admin_id) INTO :R;
      SELECT UDT_RECORDS FROM APPLY_TERMINAL_CONF($host) INTO :U; END^ COMMIT^" >/dev/null
  fi
done

# The demo's session bus: the GUIs' and the sound server's. Without one each GUI start waits on a
# D-Bus autolaunch that cannot write the GUI user's home, and PulseAudio started where a display
# is set launches a bus of its own (dbus-launch --autolaunch and a dbus-daemon) that outlives the
# demo. It runs as the GUI user, in a folder only that user (and root) can enter, and lets root's
# PulseAudio in as well.
bus_env=()
if command -v dbus-daemon >/dev/null; then
  busdir="$guiroot/bus"
  mkdir -p "$busdir"
  rm -f "$busdir/socket"
  [ -z "$gui_user" ] || chown "$gui_user" "$busdir"
  chmod 700 "$busdir"
  # The policy lies beside the bus's folder, out of the GUI user's reach.
  cat >"$guiroot/bus.conf" <<'BUS'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default">
    <allow user="root"/>
  </policy>
</busconfig>
BUS
  echo "Starting the demo's session bus (dbus-daemon, unix:path=$busdir/socket)"
  start "the demo's session bus" "$busdir/dbus-daemon.out" "$busdir" \
    "${as_user[@]}" dbus-daemon --config-file="$guiroot/bus.conf" --nofork --nopidfile --address="unix:path=$busdir/socket"
  wait_up 30 bus_answers
  bus_env=(DBUS_SESSION_BUS_ADDRESS="unix:path=$busdir/socket")
  echo "  up"
fi

# The positions' headsets need a sound card: a PulseAudio server of the demo's own with a null
# sink, whose socket only this user can reach. Without PulseAudio the calls still go, silent
# and without RTP.
pulsedir="$rundir/pulse"
mkdir -p "$pulsedir"
chmod 700 "$pulsedir"
rm -f "$pulsedir/native"
pulse_env=()
if command -v pulseaudio >/dev/null; then
  echo "Starting a PulseAudio server with the null sinks zedi_pos1 and zedi_pos2, each position's headset (socket"
  echo "  $pulsedir/native)"
  # In a session of its own: Ctrl-C at the terminal reaches every process of the script's group,
  # and PulseAudio (which handles SIGINT) must still outlive the servers; it is stopped last.
  start "the PulseAudio server" "$pulsedir/pulseaudio.out" "$pulsedir" \
    setsid env "${bus_env[@]}" HOME="$pulsedir" XDG_RUNTIME_DIR="$pulsedir" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --log-target=stderr -L "module-null-sink sink_name=zedi_demo" \
    -L "module-null-sink sink_name=zedi_pos1" -L "module-null-sink sink_name=zedi_pos2" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$pulsedir/native"
  pulse_index=$((${#pids[@]} - 1))
  wait_up 30 pulse_answers
  # The servers reach sound cards through ALSA: each position's headset plays to a sink of its
  # own (what its controller would hear, on that sink's monitor); the microphones share the
  # monitor of a sink nobody plays to (silence).
  cat >"$pulsedir/asound.conf" <<'ALSA'
pcm.zedi_demo_in {
  type pulse
  device "zedi_demo.monitor"
  hint { show on description "ZEDI demo headset (input)" }
}
pcm.zedi_pos1_out {
  type pulse
  device "zedi_pos1"
  hint { show on description "ZEDI demo headset of position 1 (output)" }
}
pcm.zedi_pos2_out {
  type pulse
  device "zedi_pos2"
  hint { show on description "ZEDI demo headset of position 2 (output)" }
}
ALSA
  pulse_env=(PULSE_SERVER="unix:$pulsedir/native" ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$pulsedir/asound.conf")
  echo "  up"
else
  echo "No PulseAudio: the positions run without a headset"
fi

# The radios: an ED-137 radio site on loopback that answers each radio session and returns its
# RTP (keep-alives, PTT), played by sipp with the demo's scenario.
if command -v sipp >/dev/null; then
  radiodir="$rundir/radio"
  mkdir -p "$radiodir"
  echo "Starting the ED-137 radio site (sipp, SIP on 127.0.0.1:$RADIO_SIP, RTP on $RADIO_MEDIA; messages in"
  echo "  $radiodir/messages.log)"
  start "the ED-137 radio site" "$radiodir/sipp.out" "$radiodir" \
    sipp -sf "$root/Terminal/Server/demo/ed137-radio-site.xml" -i 127.0.0.1 -p "$RADIO_SIP" \
    -mi 127.0.0.1 -mp "$RADIO_MEDIA" -rtp_echo -nostdin -f 3600 \
    -trace_msg -message_file "$radiodir/messages.log" -trace_err -error_file "$radiodir/errors.log"
  wait_up 30 listens_udp "$RADIO_SIP"
  echo "  up"
else
  echo "No sipp (package sip-tester): the panels' radios get no answer"
fi

snmpd=$(command -v snmpd) || fail "snmpd is missing (package snmpd)"
snmptrapd=$(command -v snmptrapd) || fail "snmptrapd is missing (package snmptrapd)"
# The trap daemon on loopback: the agents' and the control GUI's traps arrive here and go on to
# the collector as text (the collector runs as a user who may not take port 162). Senders stay
# numeric (-n): a name looked up for each one held up every trap behind it where no name
# server answers.
trapdir="$rundir/trapd"
mkdir -p -m 700 "$trapdir"
install -m 600 /dev/null "$trapdir/snmptrapd.conf"
printf 'authCommunity log,execute,net %s\ntraphandle default /bin/bash -c %s\n' \
  "$(sed -n 's/^TrapCommunity=//p' "$root/agent/demo/status-agent.conf")" \
  "'cat >/dev/udp/127.0.0.1/$TRAP_FORWARD_PORT'" >"$trapdir/snmptrapd.conf"
echo "Starting the trap daemon (snmptrapd, udp:127.0.0.1:$TRAP_PORT, forwarding to the collector; log $trapdir/traps.log)"
start "the trap daemon" "$trapdir/snmptrapd.out" "$trapdir" \
  env MIBS=: SNMPCONFPATH="$trapdir" SNMP_PERSISTENT_DIR="$trapdir" \
  "$snmptrapd" -f -On -n -C -c "$trapdir/snmptrapd.conf" -Lf "$trapdir/traps.log" "udp:127.0.0.1:$TRAP_PORT"
wait_up 30 listens_udp_at 127.0.0.1 "$TRAP_PORT"
echo "  up"
for n in 1 2; do
  dir="$rundir/pos$n"
  echo "Starting position $n's SNMP agent $dir/agent/status-agent (P2 on 127.0.0.1:${AGENT[$n]})"
  start "position $n's SNMP agent" "$dir/agent/status-agent.out" "$dir/agent" ./status-agent --run
  wait_up 60 listens_tcp "${AGENT[$n]}"
  echo "  up"
  # The host's snmpd answers the agent's subtree through the agent's pass-through program; its
  # own settings only (no SMUX, no AgentX), readable by their owner only.
  echo "Starting position $n's snmpd (udp:${HOST[$n]}:$SNMP_PORT, settings $dir/agent/snmpd.conf, log $dir/agent/snmpd.log)"
  install -m 600 /dev/null "$dir/agent/snmpd.conf"
  # An answer past one datagram goes back as tooBig rather than unanswered (agent/demo).
  printf 'rocommunity %s 127.0.0.0/8\npass_persist .1.3.6.1.4.1.120312.3 %s -p %s\n[snmp] sendMessageMaxSize 65507\n' \
    "$snmp_community" "$dir/agent/status-agent-pass" "${BRIDGE[$n]}" >"$dir/agent/snmpd.conf"
  mkdir -p -m 700 "$dir/agent/snmp"
  start "position $n's snmpd" "$dir/agent/snmpd.out" "$dir/agent" \
    env MIBS=: SNMPCONFPATH="$dir/agent/snmp" SNMP_PERSISTENT_DIR="$dir/agent/snmp" \
    "$snmpd" -f -C -c "$dir/agent/snmpd.conf" -I -smux -Lf "$dir/agent/snmpd.log" "udp:${HOST[$n]}:$SNMP_PORT"
  wait_up 30 listens_udp_at "${HOST[$n]}" "$SNMP_PORT"
  echo "  up"
  echo "Starting position $n's terminal server $dir/zqv-terminal-server (P1 on ${HOST[$n]}:$P1_PORT, SIP user ${USER[$n]} on"
  echo "  ${HOST[$n]}:${SIP[$n]}, log files under $dir/Logs)"
  start "position $n's terminal server" "$dir/zqv-terminal-server.out" "$dir" \
    env "${pulse_env[@]}" ZEDI_P1_LISTEN_ADDRESS="${HOST[$n]}" ZEDI_P2_AGENT_ADDRESS="127.0.0.1:${AGENT[$n]}" ZEDI_P1_RESERVED_HOSTS=127.0.0.1 ZEDI_P1_GUI_ACCOUNTS="$gui_user" \
    ./zqv-terminal-server --run
  wait_up 60 listens_tcp_at "${HOST[$n]}" "$P1_PORT"
  wait_up 60 listens_udp_at "${HOST[$n]}" "${SIP[$n]}"
  echo "  up"
done

headless=
if [ -z "${DISPLAY:-}" ]; then
  headless=1
fi
# display_for NAME: the display for a window; without one an X server of its own, so that each
# screenshot shows one window. Its name is written to run/display-NAME.
display_for() {
  display=${DISPLAY:-}
  [ -n "$headless" ] || return 0
  display=":$((100 + RANDOM % 400))"
  while [ -e "/tmp/.X11-unix/X${display#:}" ] || [ -e "/tmp/.X${display#:}-lock" ]; do
    display=":$((100 + RANDOM % 400))"
  done
  start "the X server $display" "$rundir/xvfb-$1.out" "$rundir" Xvfb "$display" -screen 0 1280x1024x24 -ac -nolisten tcp
  wait_up 30 test -S "/tmp/.X11-unix/X${display#:}"
  echo "$display" >"$rundir/display-$1"
}
# screenshot NAME WHAT DISPLAY-NAME: under Xvfb, a picture of a GUI's screen, named.
screenshot() {
  [ -n "$headless" ] || return 0
  local shot="$rundir/$1.png"
  mkdir -p -m 700 "$rundir/xdg"
  if DISPLAY="$(cat "$rundir/display-$3")" XDG_RUNTIME_DIR="$rundir/xdg" "$build/terminal-gui/zedi-screenshot" "$shot"; then
    echo "  screenshot of $2: $shot"
  fi
}
# terminal_gui_up N DISPLAY: position N's terminal GUI works: its program holds a P1 link to the
# position's server and shows its window on its display. Not a log line: the GUI's log level is
# the position's setting, which a configuration push changes.
terminal_gui_up() {
  local p
  for p in $(ss -Htnp state established "dst ${HOST[$1]}:$P1_PORT" | grep -o '"terminal-gui",pid=[0-9]*' | sed 's/.*pid=//'); do
    command -v xdotool >/dev/null || return 0
    DISPLAY="$2" xdotool search --onlyvisible --pid "$p" >/dev/null 2>&1 && return 0
  done
  return 1
}
for n in 1 2; do
  dir="$guiroot/pos$n"
  display_for "pos$n"
  echo "Starting position $n's terminal GUI $dir/terminal-gui on display $display (output in $dir/terminal-gui.out)"
  start "position $n's terminal GUI" "$dir/terminal-gui.out" "$dir" \
    "${as_user[@]}" env "${bus_env[@]}" DISPLAY="$display" LD_LIBRARY_PATH="$dir" ./terminal-gui --service
  # Its restart key (and a role or language change) ends a GUI in service mode with code 1.
  asked_restart[$((${#pids[@]} - 1))]="1 CONFIG: Restarting app..."
  wait_up 90 terminal_gui_up "$n" "$display"
  echo "  up"
done
# The panels' pictures once each position is fully up: its headset up (until then the panel shows
# the position as unattended, checked every 5 s) and the other position's presence seen.
panel_ready() {
  local dir="$guiroot/pos$1"
  { [ ${#pulse_env[@]} -eq 0 ] || has_line "$dir/terminal-gui.out" "ch=$headset_channel, med=Up(2)"; } &&
    grep -q "' called status .* -> Ready(0)" "$dir/terminal-gui.out"
}
if [ -n "$headless" ]; then
  for n in 1 2; do
    for _ in $(seq 1 240); do
      panel_ready "$n" && break
      sleep 0.25
    done
  done
  sleep 6
  for n in 1 2; do
    screenshot "position$n-panel" "position $n's panel" "pos$n"
  done
fi

# The media broadcaster's store (its folder "broadcasts" beside the control GUI): the generated
# announcement as a sound file, a playlist "Демо" with it, and a broadcast "Объявление" that the
# local test terminal server sends once as RTP from 127.0.0.1:41002 to 127.0.0.1:41004 (where a
# receiver of the user's may listen). Kept as the user leaves them once written.
BROADCAST_FROM=127.0.0.1:41002 BROADCAST_TO=127.0.0.1:41004
store="$cdir/broadcasts"
if [ -f "$voices/announcement" ] && [ ! -e "$store/broadcasts.info" ]; then
  mkdir -p "$store/_files" "$store/Демо"
  cp -f "$voices/announcement" "$store/_files/announcement.aud"
  printf '[Files]\n1=announcement.aud\n' >"$store/Демо/playlist.info"
  printf '[B1]\nTitle=Объявление\nAddressList="%s,%s"\nPlaylist=Демо\nRepeat=1\n' "$BROADCAST_FROM" "$BROADCAST_TO" \
    >"$store/broadcasts.info"
  [ -z "$gui_user" ] || chown -R "$gui_user" "$store"
fi
display_for control
# The administrator windows the demo shows, off by default: access control, the prober, the media
# broadcaster and the call statistics.
for feature in ShowAccessControl ShowProber ShowMBcaster ShowStatistics; do
  control_setting "Debug/$feature" true
done
control_setting Debug/AutoLoginUser "$admin"
control_setting MAIN/SudoProgram "$hostdir/sudo"
# The password is in the settings only while the control GUI starts (again).
control_gui_before_start() { control_setting Debug/AutoLoginPass "$admin_password"; }
# The local test terminal server's settings, which the control GUI writes at its start from its
# template, name this host's private address (none in a namespace with only a loopback): the
# demo's positions live on the loopback, so its SIP point and media go there.
control_gui_after_up() {
  control_setting Debug/AutoLoginPass
  local localconf="$cdir/server/zqv-terminal-server.conf"
  if [ -f "$localconf" ]; then
    sed -i -e 's/^MediaAddress=.*/MediaAddress=127.0.0.1/' -e 's/^ReceiverAddress=[^:]*:\([0-9]*\)$/ReceiverAddress=127.0.0.1:\1/' \
      "$localconf"
  fi
}
control_gui_before_start
echo "Starting the control GUI $cdir/control-gui on display $display (output in $cdir/control-gui.out),"
echo "  logged in as the demo administrator \"$admin\" with the password $admin_password"
start "the control GUI" "$cdir/control-gui.out" "$cdir" \
  "${as_user[@]}" env "${bus_env[@]}" DISPLAY="$display" LD_LIBRARY_PATH="$cdir" FIREBIRD_LOCK="$fblock" ./control-gui --service
before_start[$((${#pids[@]} - 1))]=control_gui_before_start
after_up[$((${#pids[@]} - 1))]=control_gui_after_up
wait_up 180 output_says "Инициализация....OK"
control_gui_after_up
echo "  up"
# The scheme's picture once it shows what the collector reads: both positions normal in the
# database and the GUI's monitoring connected.
positions_normal() {
  [ "$(db_value "select count(*) from tb_removable_elements r join tb_ip_address a on a.host_id = r.host_id
    where r.re_type_id = 1 and r.status = 0 and a.host_ip in ('${HOST[1]}', '${HOST[2]}');" |
    awk '$1 ~ /^[0-9]+$/ { print $1 }')" = 2 ]
}
if [ -n "$headless" ]; then
  for _ in $(seq 1 180); do
    positions_normal && break
    sleep 1
  done
  for _ in $(seq 1 240); do
    has_line "$cdir/control-gui.out" "CP3MC::Подсистема мониторинга подключена" && break
    sleep 0.25
  done
  # The scheme draws a position in colour once the control GUI's own P1 link to it is up.
  control_linked() {
    local n
    for n in 1 2; do
      ss -Htnp state established "dst ${HOST[$n]}:$P1_PORT" | grep -q '"control-gui"' || return 1
    done
  }
  for _ in $(seq 1 240); do
    control_linked && break
    sleep 0.25
  done
  sleep 3
  screenshot control-scheme "the control GUI's scheme" control
fi

echo "Running. Press the call button \"Позиция 2\" on position 1's panel: position 2's button turns orange and"
echo "rings (each headset plays to its PulseAudio sink, zedi_pos1 or zedi_pos2); press it there within 15 s to answer."
echo "Key a radio with its PTT key; hold \"ТРЕВОГА\" on one position to alarm the other (siren, then your announcement);"
echo "the control GUI's scheme shows both positions and their state, its \"Инструменты\" menu holds the prober and the"
echo "media broadcaster (broadcast \"Объявление\" to 127.0.0.1:41004). A program that ends is started again;"
echo "Ctrl-C stops every program and exits 0."
echo "ready" >"$rundir/ready"
supervise
