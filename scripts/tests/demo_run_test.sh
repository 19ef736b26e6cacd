#!/usr/bin/env bash
# The README's demo as a user runs it: scripts/run.sh with a finished build, in a scratch folder
# that only root may enter (like a checkout in root's home) and in a private network namespace
# (so that its fixed ports collide with nothing), under Xvfb. Checks that every program comes up,
# that no player session is refused, that the panels are drawn, that a call button pressed on
# position 1 rings on position 2 and that the answer there connects the call, that a radio's PTT
# key sends the PTT on the wire, and that Ctrl-C stops everything with exit code 0.
# Usage: demo_run_test.sh <source folder> <build folder>. Exit 77: skipped.
set -uo pipefail
# Pipelines into grep use "grep ... >/dev/null", not "grep -q": grep -q stops reading at the first
# match, and with pipefail the writer's broken pipe would turn that match into a failure.
src=$1
build=$2

skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root (a private network namespace, the GUIs as another user)"
unshare -n true 2>/dev/null || skip "unshare -n is refused here"
for tool in xdotool Xvfb ss python3 runuser; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done

scratch=$(mktemp -d /tmp/zedi-demo-test.XXXXXX) # mode 0700: the GUI user cannot enter it
run="$scratch/run"
shots=${ZEDI_DEMO_SHOTS:-$scratch}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# Started in the background, where SIGINT would be ignored: as from a terminal, Ctrl-C must reach it.
# In a process group of its own, which Ctrl-C reaches as a whole, as a terminal sends it.
ZEDI_DEMO_BUILD="$build" ZEDI_DEMO_RUN="$run" env --default-signal=INT \
  setsid unshare -n bash -c 'ip link set lo up && exec "$0"' "$src/scripts/run.sh" >"$scratch/run.out" 2>&1 &
demo=$!
cleanup() {
  if kill -0 "$demo" 2>/dev/null; then
    kill -INT "$demo" 2>/dev/null
    for _ in $(seq 1 60); do kill -0 "$demo" 2>/dev/null || break; sleep 0.5; done
    kill -KILL "$demo" 2>/dev/null
  fi
}
trap cleanup EXIT

# Inside the demo's network namespace.
in_ns() { nsenter --net="/proc/$demo/ns/net" "$@"; }

for _ in $(seq 1 600); do
  [ -f "$run/ready" ] && break
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.5
done
if [ ! -f "$run/ready" ]; then
  echo "FAIL: the demo did not come up; its console:"
  cat "$scratch/run.out"
  exit 1
fi
pass "every program is up"

server_logs() { cat "$run/pos$1"/Logs/*/*.log "$run/pos$1/zqv-terminal-server.out" 2>/dev/null; }
for n in 1 2; do
  if server_logs "$n" | grep "NO MORE CHANNELS AVAILABLE" >/dev/null; then
    fail "position $n refused a player session: $(server_logs "$n" | grep -m1 "NO MORE CHANNELS AVAILABLE")"
  else
    pass "position $n refused no player session"
  fi
  if server_logs "$n" | grep "UNKNOWN CHANNEL TYPE" >/dev/null; then
    fail "position $n's panel names a channel its server lacks"
  fi
  if server_logs "$n" | grep "FAIL to START Processor for P7" >/dev/null; then
    fail "position $n logged a failed P7 start"
  fi
done

wait_for() { # seconds command...
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 4))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.25
  done
  return 1
}

# The two panels and the control GUI are drawn: each screenshot is far from black.
for name in position1-panel position2-panel control-scheme; do
  shot="$run/$name.png"
  if [ ! -s "$shot" ]; then
    fail "no screenshot $name"
    continue
  fi
  # Share of pixels brighter than near-black: an empty (black) screen has none.
  lit=$(python3 - "$shot" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat = 8, b""
width = height = bpp = 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        bpp = {2: 3, 6: 4}[colour]
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
stride = width * bpp
prev = bytearray(stride)
lit = 0
for y in range(height):
    f = raw[y * (stride + 1)]
    row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if f == 1: row[i] = (row[i] + a) & 255
        elif f == 2: row[i] = (row[i] + b) & 255
        elif f == 3: row[i] = (row[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    lit += sum(1 for x in range(0, stride, bpp) if row[x] + row[x + 1] + row[x + 2] > 60)
    prev = row
print("%.3f" % (lit / (width * height)))
PY
)
  if python3 -c "import sys; sys.exit(0 if float('${lit:-0}') > 0.3 else 1)"; then
    pass "screenshot $name is drawn ($shot, $lit of its pixels lit)"
  else
    fail "screenshot $name is black ($lit)"
  fi
  [ "$shots" != "$scratch" ] && cp "$shot" "$shots/"
done

# The control GUI: logged in as the demo administrator whose password the console printed, its
# scheme loaded with both positions as the set-up stored them (none had to be added), the
# monitoring connected to the collector, which reports each position's state.
colldir=$(dirname "$(sed -n 's/^Starting the collector \([^ ]*\) .*/\1/p' "$scratch/run.out")")
cdir=$(dirname "$(sed -n 's/^Starting the control GUI \([^ ]*\) .*/\1/p' "$scratch/run.out")")
password=$(sed -n 's/.*logged in as the demo administrator "demo" with the password \([^ ]*\)$/\1/p' "$scratch/run.out")
control_out() { cat "$cdir/control-gui.out"; }
db_query() {
  echo "$1" | runuser -u "$(stat -c %U "$colldir/db/REZE.FDB")" -- env FIREBIRD="$colldir/firebird" FIREBIRD_LOCK="$colldir/fblock" \
    isql-fb -q -ch UTF8 -user SYSDBA "$colldir/db/REZE.FDB" 2>&1
}
digest=$(printf '%s' "demo:$password" | python3 -c 'import hashlib, sys; print(hashlib.sha3_224(sys.stdin.buffer.read()).hexdigest())')
if [ -n "$password" ] && db_query "select user_password from tb_users where user_name = 'demo' and user_role = 1;" |
  grep "$digest" >/dev/null; then
  pass "the demo administrator's password is printed and stored only as its digest"
else
  fail "the printed password of the demo administrator does not match the database"
fi
if [ -n "$password" ] && grep -rqF -- "$password" "$cdir/config" "$colldir" 2>/dev/null; then
  fail "the demo administrator's password is left in a file"
fi
if control_out | grep "splash: Инициализация....OK" >/dev/null && ! control_out | grep "Авторизация....ОШИБКА" >/dev/null; then
  pass "the control GUI logged in at once"
else
  fail "the control GUI did not log in"
fi
items=$(db_query "select title_text, item_x from tb_scheme_items where item_type = 65551 order by title_text;" |
  grep -c "Позиция [12] .*2[25][57]0")
if [ "$items" = 2 ] && ! control_out | grep "На схеме не обнаружен объект" >/dev/null; then
  pass "the control GUI's scheme shows both positions where the set-up placed them"
else
  fail "the control GUI's scheme lacks the positions: $(control_out | grep "На схеме не обнаружен объект")"
fi
state_seen() { control_out | grep "CP3MC::Подсистема мониторинга подключена" >/dev/null && control_out | grep "select e.host_id, e.tech_status from tb_sys_elements" >/dev/null; }
if wait_for 60 state_seen; then
  pass "the control GUI's monitoring is connected to the collector and reads the positions' states"
else
  fail "the control GUI's monitoring did not connect"
fi

# Input events on the panels (1280x1024 screens; the panel form places the buttons).
click() { in_ns env DISPLAY="$(cat "$run/display-pos$1")" xdotool mousemove "$2" "$3" click 1; }
gui_out() { cat "$(dirname "$(sed -n "s/^Starting position $1's terminal GUI \([^ ]*\) .*/\1/p" "$scratch/run.out")")/terminal-gui.out"; }
sip_state() { server_logs "$1" | grep "Channel Status \[chan=1, ssn=[0-9]*, signalling_status=$2" >/dev/null; }
# A picture of position N's screen now, named after the state it shows.
shot_of() { in_ns env DISPLAY="$(cat "$run/display-pos$1")" "$build/terminal-gui/zedi-screenshot" "$shots/position$1-$2.png" 2>/dev/null; }
call_up() { server_logs "$1" | grep "Channel Status \[chan=1, ssn=[0-9]*, signalling_status=Up(2), media_status=Up(2)" >/dev/null; }

# The call button "Позиция 2" on position 1: position 2 rings.
peer_ready() { gui_out 1 | grep "'Позиция 2' called status .* -> Ready(0)" >/dev/null; }
wait_for 30 peer_ready || echo "note: position 2's presence not seen on position 1 yet"
click 1 110 370
if wait_for 30 sip_state 2 "IncomingFree(6)"; then
  pass "the call button on position 1 rings on position 2"
  sleep 1
  shot_of 2 ringing
else
  fail "position 2 did not ring"
fi
# Position 2's button "Позиция 1" rings (the caller is that button's address): pressing it
# answers, and the call is up on both positions.
click 2 110 370
if wait_for 30 call_up 2 && wait_for 30 call_up 1; then
  pass "answered on position 2: the call is up on both positions"
  sleep 1
  shot_of 1 call-up
  shot_of 2 call-up
  # RTP between the two servers' media ports, both ways (the headsets' sound cards feed it).
  rtp=$(in_ns timeout 60 python3 - <<'PY'
import socket, struct, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
s.bind(("lo", 0))
s.settimeout(1)
media1, media2 = range(31000, 31050), range(31100, 31150)
seen = {"1>2": 0, "2>1": 0}
end = time.time() + 45
while time.time() < end and min(seen.values()) < 20:
    try:
        frame = s.recv(65535)
    except socket.timeout:
        continue
    ip = frame[14:]
    if len(ip) < 28 or ip[9] != 17:
        continue
    udp = ip[(ip[0] & 15) * 4:]
    sport, dport = struct.unpack(">HH", udp[:4])
    payload = udp[8:]
    if len(payload) < 12 or payload[0] >> 6 != 2:
        continue
    if sport in media1 and dport in media2:
        seen["1>2"] += 1
    elif sport in media2 and dport in media1:
        seen["2>1"] += 1
print("%d %d" % (seen["1>2"], seen["2>1"]))
PY
)
  if [ "${rtp%% *}" -ge 20 ] 2>/dev/null && [ "${rtp##* }" -ge 20 ] 2>/dev/null; then
    pass "RTP flows both ways between the positions (packets 1->2, 2->1 seen: $rtp)"
  else
    fail "no RTP both ways between the positions during the call (packets 1->2, 2->1 seen: ${rtp:-none})"
  fi
else
  fail "the call did not come up on both positions"
fi

# The radio "СДП 118.100" on position 1: its transmit key switches it on, its PTT key (held)
# sends the PTT command in the RTP stream toward the gateway address.
in_ns python3 - "$scratch/radio.txt" "$scratch/radio.ready" <<'PY' &
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 40100))
s.settimeout(1)
open(sys.argv[2], "w").close()
end = time.time() + 60
with open(sys.argv[1], "w") as out:
    while time.time() < end:
        try:
            d, _ = s.recvfrom(2048)
        except socket.timeout:
            continue
        # RTP with a header extension: profile id and the first word of the extension.
        if len(d) >= 20 and d[0] & 0x10:
            out.write("%s %s\n" % (d[12:14].hex(), d[16:20].hex()))
            out.flush()
PY
listener=$!
listener_ready() { [ -e "$scratch/radio.ready" ]; }
wait_for 30 listener_ready || fail "the radio listener did not start"
click 1 207 268
radio_up() { server_logs 1 | grep "Channel Status \[chan=101, ssn=[0-9]*, signalling_status=Up(2)" >/dev/null; }
if wait_for 30 radio_up; then
  # The key is held until the PTT is seen (a busy machine may take a while to send it).
  in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool mousemove 91 230 mousedown 1
  ptt_sent() { grep -q "^1337 03f4" "$scratch/radio.txt"; } # PTT on, type 15
  wait_for 30 ptt_sent
  sent=$?
  in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool mouseup 1
  if [ "$sent" -eq 0 ]; then
    pass "the PTT key puts the gateway's PTT-on command on the wire: $(tr '\n' ' ' <"$scratch/radio.txt")"
  else
    fail "no PTT command on the wire"
  fi
else
  fail "the radio did not come up"
fi
kill "$listener" 2>/dev/null

# Ctrl-C, to the whole group as from a terminal: every program ends and the script exits 0.
kill -INT -- -"$demo"
code=
for _ in $(seq 1 120); do
  if ! kill -0 "$demo" 2>/dev/null; then
    wait "$demo"
    code=$?
    break
  fi
  sleep 0.5
done
if [ "$code" = 0 ]; then
  pass "Ctrl-C ends the demo with exit code 0"
else
  fail "the demo's exit code after Ctrl-C: ${code:-still running}"
fi
# A server whose sound card went away before it stopped hangs in its stop until its watchdog.
if grep -l "SYSTEM STOP did not finish" "$run"/pos*/zqv-terminal-server.out; then
  fail "a terminal server did not finish its stop after Ctrl-C"
else
  pass "both terminal servers finish their stop after Ctrl-C"
fi
# Processes whose working folder lies under the given folders.
left_in() {
  local p c prefix
  for p in /proc/[0-9]*; do
    c=$(readlink "$p/cwd" 2>/dev/null) || continue
    for prefix in "$@"; do
      case "$c" in "$prefix"*) echo "${p#/proc/}: $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)" ;; esac
    done
  done
}
guiroot=$(dirname "$(dirname "$(sed -n "s/^Starting position 1's terminal GUI \([^ ]*\) .*/\1/p" "$scratch/run.out")")")
left=$(left_in "$run/" "$guiroot/")
if [ -n "$left" ]; then
  fail "programs of the demo are still running: $left"
else
  pass "no program of the demo is left running"
fi

echo "--- console"
cat "$scratch/run.out"

# A GUI that dies at once (a library it cannot open): reported with its error, no screenshot
# announced, every other program stopped, exit code 1.
fake="$scratch/fakebuild"
for f in Terminal/Server/zqv-terminal-server agent/status-agent agent/status-agent-pass \
  collector/status-collector control-gui/control-gui terminal-gui/zedi-screenshot widgets/plugins; do
  mkdir -p "$(dirname "$fake/$f")"
  ln -s "$build/$f" "$fake/$f"
done
printf '#!/bin/sh\necho "error while loading shared libraries: libdemo.so: cannot open shared object file" >&2\nexit 127\n' \
  >"$fake/terminal-gui/terminal-gui"
chmod 755 "$fake/terminal-gui/terminal-gui"
ZEDI_DEMO_BUILD="$fake" ZEDI_DEMO_RUN="$scratch/run2" \
  timeout 300 unshare -n bash -c 'ip link set lo up && exec "$0"' "$src/scripts/run.sh" >"$scratch/run2.out" 2>&1
code=$?
if [ "$code" = 1 ] && grep -q "position 1's terminal GUI ended (exit code 127)" "$scratch/run2.out" &&
  grep -q "cannot open shared object file" "$scratch/run2.out" && ! grep -q "screenshot" "$scratch/run2.out"; then
  pass "a GUI that cannot start is reported with its error and exit code 1"
else
  fail "a GUI that cannot start: exit code $code, console: $(cat "$scratch/run2.out")"
fi
guiroot2=$(dirname "$(dirname "$(sed -n 's/^Starting the collector \([^ ]*\) .*/\1/p' "$scratch/run2.out")")")
left=$(left_in "$scratch/run2/" "$guiroot2/")
[ -z "$left" ] || fail "programs of the failed demo are still running: $left"
# The scratch folders (databases, copies of the programs) are kept only when something failed.
if [ "$failures" -eq 0 ]; then
  rm -rf "$scratch"
  case "$guiroot" in /tmp/zedi-demo-gui.*) rm -rf "$guiroot" ;; esac
  case "$guiroot2" in /tmp/zedi-demo-gui.*) rm -rf "$guiroot2" ;; esac
fi
exit "$failures"
