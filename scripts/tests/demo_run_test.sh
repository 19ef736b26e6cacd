#!/usr/bin/env bash
# The README's demo as a user runs it: scripts/run.sh with a finished build and no PATH, in a
# scratch folder that only root may enter (like a checkout in root's home), in private network,
# mount and process namespaces (its fixed ports collide with nothing, the host's power programs
# are guarded, whatever it leaves running is found), under Xvfb. Checks that every program comes
# up, that no player session is refused, that the panels are drawn, that the collector reads both
# positions' state through their snmpd and the control GUI's scheme shows it, that every acoustic
# signal's player plays the demo's voice file, that a call button pressed on position 1 rings on
# position 2 (heard on its headset's sink, recorded by the README's command) and that the answer
# there connects the call, that an ED-137 radio's keys open its session with the radio site and
# put the PTT into its RTP stream, that the ended call reaches the call statistics under each
# position, that the dialer's short number 102 rings position 2, that the alarm button's alarm is
# shown, heard and carried at position 2, that a position's service restarted from the control GUI
# during a call, a server killed and a position shut down come back while
# the demo stays up and the shutdown reaches only the demo's stand-in, that the alarm page lists
# the paths, that no command line holds the administrator's password, that the GUIs and the sound
# server have the demo's session bus, that no SNMP trap leaves the loopback, that Ctrl-C stops
# everything with exit code 0, removes run/ready and leaves nothing running, that a second
# start on the same run/ comes up on what the first one left and a hang-up of its console stops
# it as Ctrl-C does, and that after its script is killed a start is refused with one command that
# ends the programs left in an order that works. The prober calls both positions. Position 1's
# server held up during a call until its mixer cuts the audio: its alarm is filed, shown on the
# scheme and cleared after.
# Usage: demo_run_test.sh <source folder> <build folder>. Exit 77: skipped.
set -uo pipefail
# As from cron or a fresh machine: an empty environment (no locale, display or home), but for a
# path, the test-wide settings and where to keep the screenshots.
if [ -z "${ZEDI_DEMO_TEST_CLEAN:-}" ]; then
  keep=()
  # The test-wide stand-ins of the host's power and network programs are not kept: the demo brings
  # its own, and a guard in the demo's namespace catches any call of the host's.
  for name in ZEDI_DEMO_SHOTS ASAN_OPTIONS UBSAN_OPTIONS; do
    [ -z "${!name:-}" ] || keep+=("$name=${!name}")
  done
  exec env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ZEDI_DEMO_TEST_CLEAN=1 "${keep[@]}" \
    bash "$0" "$@"
fi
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
# Each line carries the seconds since the start, to show where a slow run spends its time.
fail() {
  echo "FAIL [${SECONDS}s]: $*"
  failures=$((failures + 1))
}
pass() { echo "ok [${SECONDS}s]: $*"; }

# The demo's namespaces, whose first process this is: a network beside the loopback (a link with
# the default route and a gateway that needs no address resolution, as a machine has: a packet
# meant for another host leaves there and is seen), the host's own power, reboot and network
# programs replaced by a guard that only logs (the demo must never reach them: the guard's log
# stays empty), and a process namespace, so that whatever the demo left running is found once it
# has ended (written to the file ZEDI_DEMO_SURVIVORS names) and ends with the namespace. SIGINT is
# ignored here and the default again for the demo: Ctrl-C to the group reaches the demo alone.
cat >"$scratch/host-guard" <<GUARD
#!/bin/sh
echo "\$0 \$*" >>"$scratch/host-guard.log"
exit 0
GUARD
chmod 755 "$scratch/host-guard"
cat >"$scratch/namespace-init" <<'INIT'
ip link set lo up && ip link add zedi-out type veth peer name zedi-peer && ip addr add 10.255.0.1/24 dev zedi-out &&
  ip link set zedi-out up && ip link set zedi-peer up && ip route add default via 10.255.0.2 &&
  ip neigh add 10.255.0.2 lladdr 02:00:00:00:00:02 dev zedi-out nud permanent || exit 1
for program in /usr/sbin/poweroff /usr/sbin/reboot /usr/sbin/shutdown /usr/sbin/halt /usr/bin/systemctl /usr/bin/nmcli /usr/bin/sudo; do
  [ ! -e "$program" ] || mount --bind "$ZEDI_DEMO_GUARD" "$program" || exit 1
done
# As a user runs it, with no PATH at all, or with the one ZEDI_DEMO_PATH gives.
if [ -n "${ZEDI_DEMO_PATH:-}" ]; then
  env --default-signal=INT,HUP -u ZEDI_DEMO_PATH PATH="$ZEDI_DEMO_PATH" "$1" &
else
  env --default-signal=INT,HUP -u PATH "$1" &
fi
wait $!
code=$?
# A test that killed the script itself goes on with its programs first (ZEDI_DEMO_HOLD names
# the file that lets this go on).
if [ -n "${ZEDI_DEMO_HOLD:-}" ]; then
  for _ in $(seq 1 1200); do
    [ -e "$ZEDI_DEMO_HOLD" ] && break
    sleep 0.5
  done
fi
# The demo's programs had 5 s to end after it.
for _ in $(seq 1 10); do
  left=
  for p in /proc/[0-9]*; do
    p=${p#/proc/}
    [ "$p" != $$ ] && [ -r "/proc/$p/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$p/stat" 2>/dev/null && left="$left $p"
  done
  [ -n "$left" ] || break
  sleep 0.5
done
for p in $left; do
  echo "$p: $(tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline")"
done >"$ZEDI_DEMO_SURVIVORS"
exit $code
INIT
# start_demo CONSOLE SURVIVORS [PATH] [HOLD]: the README's demo in a process group of its own, which
# Ctrl-C reaches as a whole, as a terminal sends it; without a PATH, or with the one given; with
# HOLD, its namespace outlives the script until that file is there.
start_demo() {
  : >"$2"
  ZEDI_DEMO_BUILD="$build" ZEDI_DEMO_RUN="$run" ZEDI_DEMO_GUARD="$scratch/host-guard" ZEDI_DEMO_SURVIVORS="$2" \
    ZEDI_DEMO_PATH="${3:-}" ZEDI_DEMO_HOLD="${4:-}" \
    setsid env --ignore-signal=INT,HUP unshare -n -p -f --mount-proc bash "$scratch/namespace-init" "$src/scripts/run.sh" \
    >"$1" 2>&1 &
  demo=$!
  for _ in $(seq 1 100); do
    [ "$(readlink "/proc/$demo/ns/net" 2>/dev/null)" != "$(readlink /proc/self/ns/net)" ] &&
      [ -n "$(cat "/proc/$demo/task/$demo/children" 2>/dev/null)" ] && break
    sleep 0.1
  done
  # The first process of its process namespace, as this host sees it.
  demo_init=$(cat "/proc/$demo/task/$demo/children" 2>/dev/null)
  demo_init=${demo_init%% *}
}
start_demo "$scratch/run.out" "$scratch/survivors.txt"
second=
watchers=()
cleanup() {
  [ ${#watchers[@]} -eq 0 ] || kill -TERM "${watchers[@]}" 2>/dev/null
  [ -z "$second" ] || kill -TERM "$second" 2>/dev/null
  if kill -0 "$demo" 2>/dev/null; then
    kill -INT -- -"$demo" 2>/dev/null
    for _ in $(seq 1 60); do kill -0 "$demo" 2>/dev/null || break; sleep 0.5; done
    kill -KILL -- -"$demo" 2>/dev/null
  fi
}
trap cleanup EXIT

# Inside the demo's network namespace.
in_ns() { nsenter --net="/proc/$demo/ns/net" "$@"; }

# Every SNMP trap in the namespace, on every link, from the start: destination, ports, link.
nsenter --net="/proc/$demo/ns/net" timeout 900 python3 - "$scratch/traps.txt" <<'PY' &
import socket, struct, sys
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
with open(sys.argv[1], "w") as out:
    while True:
        frame, where = s.recvfrom(65535)
        ip = frame[14:]
        if len(ip) < 28 or ip[0] >> 4 != 4 or ip[9] != 17:
            continue
        udp = ip[(ip[0] & 15) * 4:]
        sport, dport = struct.unpack(">HH", udp[:4])
        body = udp[8:]
        # An SNMP message (a BER sequence) whose PDU is a trap (v1 0xa4, v2c 0xa7).
        if body[:1] == b"\x30" and (b"\xa7" in body[:40] or b"\xa4" in body[:40]):
            out.write("%s %s:%d->%s:%d\n" % (where[0], socket.inet_ntoa(ip[12:16]), sport, socket.inet_ntoa(ip[16:20]), dport))
            out.flush()
PY
watchers+=($!)
# The command line of every process of the demo (its process namespace), sampled while the demo
# starts: the administrator's password must be on none of them.
nsenter --target "$demo_init" --pid --mount timeout 900 python3 - "$run/ready" "$scratch/cmdlines.txt" <<'PY' &
import os, sys, time
seen = set()
while not os.path.exists(sys.argv[1]):
    pids = [p for p in os.listdir("/proc") if p.isdigit()]
    # Only the namespace's first process (and this one) left: the demo has ended.
    if len(pids) <= 2:
        break
    for p in pids:
        try:
            with open("/proc/%s/cmdline" % p, "rb") as f:
                line = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:
            continue
        if line:
            seen.add(line)
    time.sleep(0.1)
with open(sys.argv[2], "w") as out:
    out.write("".join(line + "\n" for line in sorted(seen)))
PY
watchers+=($!)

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

# A GUI that dies at once (a library it cannot open): reported with its error, no screenshot
# announced, every other program stopped, exit code 1.
fake="$scratch/fakebuild"
for f in Terminal/Server/zqv-terminal-server agent/status-agent agent/status-agent-pass \
  collector/status-collector control-gui/control-gui terminal-gui/zedi-screenshot widgets/plugins Terminal/Server/demo; do
  mkdir -p "$(dirname "$fake/$f")"
  ln -s "$build/$f" "$fake/$f"
done
printf '#!/bin/sh\necho "error while loading shared libraries: libdemo.so: cannot open shared object file" >&2\nexit 127\n' \
  >"$fake/terminal-gui/terminal-gui"
chmod 755 "$fake/terminal-gui/terminal-gui"
# Run beside the first demo's checks (its own network namespace, its own folders): alone it would
# repeat the whole start-up, the database's build included.
ZEDI_DEMO_BUILD="$fake" ZEDI_DEMO_RUN="$scratch/run2" \
  timeout 300 unshare -n bash -c 'ip link set lo up && exec "$0"' "$src/scripts/run.sh" >"$scratch/run2.out" 2>&1 &
second=$!

wait_for() { # seconds command...
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 4))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.25
  done
  return 1
}
server_logs() { cat "$run/pos$1"/Logs/*/*.log "$run/pos$1/zqv-terminal-server.out" 2>/dev/null; }
for n in 1 2; do
  if server_logs "$n" | grep "NO MORE CHANNELS AVAILABLE" >/dev/null; then
    fail "position $n refused a player session: $(server_logs "$n" | grep -m1 "NO MORE CHANNELS AVAILABLE")"
  else
    pass "position $n refused no player session"
  fi
  # Every acoustic signal's player (a voice-file session) plays the demo's voice file: none fails.
  players_up() {
    [ "$(server_logs "$n" | grep -o "Channel Status \[chan=2147483647, ssn=[0-9]*, signalling_status=Up(2)" | sort -u | wc -l)" -ge 25 ]
  }
  if wait_for 30 players_up && ! server_logs "$n" | grep "chan=2147483647, ssn=[0-9]*, signalling_status=Error(8)" >/dev/null; then
    pass "every acoustic signal of position $n has its player up"
  else
    fail "position $n's acoustic signals: $(server_logs "$n" | grep -c "chan=2147483647, ssn=[0-9]*, signalling_status=Up(2)") players up; failed: $(server_logs "$n" | grep -m3 "chan=2147483647, ssn=[0-9]*, signalling_status=Error(8)")"
  fi
  if server_logs "$n" | grep "UNKNOWN CHANNEL TYPE" >/dev/null; then
    fail "position $n's panel names a channel its server lacks"
  fi
  if server_logs "$n" | grep "FAIL to START Processor for P7" >/dev/null; then
    fail "position $n logged a failed P7 start"
  fi
done


# png_share FILE KIND [X0 Y0 X1 Y1 [KIND X0 Y0 X1 Y1]...]: the share of a picture's pixels (in each box) that are lit
# (KIND lit: brighter than near-black), coloured (KIND colour: far from any grey), green or red. The
# picture is a PNG or a binary PPM (nothing to decode: for pictures only this test reads).
png_share() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
# Either one KIND for the whole picture, or KIND X0 Y0 X1 Y1 groups: one share per line.
asked = [(sys.argv[i], [int(v) for v in sys.argv[i + 1:i + 5]]) for i in range(2, len(sys.argv), 5)]
box = asked[0][1] or None
if box:
    box = [0, 0, 0, max(b[3] for _, b in asked)]
rows = []
if data[:2] == b"P6":
    # A binary PPM (what Qt writes for .ppm): a header of four fields, then RGB rows.
    fields, pos = [], 2
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    width, height, bpp = fields[0], fields[1], 3
    pos += 1
    stride = width * 3
    last = box[3] if box else height
    rows = [data[pos + y * stride:pos + (y + 1) * stride] for y in range(last)]
else:
    pos, idat = 8, b""
    width = height = bpp = 0
    while pos < len(data):
        length, chunk = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if chunk == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            bpp = {2: 3, 6: 4}[colour]
        elif chunk == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    # Byte-wise sums modulo 256 of whole rows at once (the Up filter), on big integers.
    low = int.from_bytes(b"\x7f" * stride, "big")
    high = int.from_bytes(b"\x80" * stride, "big")
    prev = bytes(stride)
    last = box[3] if box else height
    for y in range(last):
        f = raw[y * (stride + 1)]
        cur = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        if f == 0:
            row = cur
        elif f == 2:
            a, b = int.from_bytes(cur, "big"), int.from_bytes(prev, "big")
            row = (((a & low) + (b & low)) ^ ((a ^ b) & high)).to_bytes(stride, "big")
        else:
            row = bytearray(cur)
            if f == 1:
                for i in range(bpp, stride):
                    row[i] = (row[i] + row[i - bpp]) & 255
            elif f == 3:
                for i in range(bpp):
                    row[i] = (row[i] + prev[i] // 2) & 255
                for i in range(bpp, stride):
                    row[i] = (row[i] + ((row[i - bpp] + prev[i]) >> 1)) & 255
            elif f == 4:
                for i in range(bpp):
                    row[i] = (row[i] + prev[i]) & 255
                for i in range(bpp, stride):
                    a, b, c = row[i - bpp], prev[i], prev[i - bpp]
                    pa, pb = b - c, a - c
                    pc = pa + pb
                    pa, pb, pc = (pa if pa >= 0 else -pa), (pb if pb >= 0 else -pb), (pc if pc >= 0 else -pc)
                    row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            row = bytes(row)
        rows.append(row)
        prev = row
tests = {"lit": lambda r, g, b: r + g + b > 60, "ink": lambda r, g, b: r + g + b < 300,
         "colour": lambda r, g, b: max(r, g, b) - min(r, g, b) > 60,
         "green": lambda r, g, b: g - max(r, b) > 50, "red": lambda r, g, b: r - max(g, b) > 80}
for kind, area in asked:
    x0, y0, x1, y1 = area or (0, 0, width, height)
    lit = 0
    for row in rows[y0:y1]:
        part = row[x0 * bpp:x1 * bpp]
        lit += sum(map(tests[kind], part[0::bpp], part[1::bpp], part[2::bpp]))
    print("%.3f" % (lit / ((x1 - x0) * (y1 - y0))))
PY
}

# The two panels and the control GUI are drawn: each screenshot is far from black.
for name in position1-panel position2-panel control-scheme; do
  shot="$run/$name.png"
  if [ ! -s "$shot" ]; then
    fail "no screenshot $name"
    continue
  fi
  # Share of pixels brighter than near-black: an empty (black) screen has none.
  lit=$(png_share "$shot" lit)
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
# The embedded engine's lock table knows its users by process id: a user in another process
# namespace than the collector's would take the collector for gone and make the engine abort it.
# While the demo runs, the queries run in its namespaces.
db_query() {
  local enter=()
  ! kill -0 "$demo" 2>/dev/null || enter=(nsenter --target "$demo_init" --pid --mount)
  echo "$1" | "${enter[@]}" runuser -u "$(stat -c %U "$colldir/db/REZE.FDB")" -- env FIREBIRD="$colldir/firebird" \
    FIREBIRD_LOCK="$colldir/fblock" LC_ALL=C.UTF-8 isql-fb -q -ch UTF8 -user SYSDBA "$colldir/db/REZE.FDB" 2>&1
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
wait "${watchers[1]}"
if [ -n "$password" ] && grep -F -- "$password" "$scratch/cmdlines.txt" >/dev/null; then
  fail "a command line held the demo administrator's password: $(grep -F -- "$password" "$scratch/cmdlines.txt" | head -n 1)"
elif [ -s "$scratch/cmdlines.txt" ]; then
  pass "no command line held the demo administrator's password ($(wc -l <"$scratch/cmdlines.txt") seen)"
else
  fail "no command lines were sampled"
fi
# Each GUI has the demo's session bus: no D-Bus autolaunch (dbus-launch) ran while they started.
bus_missing=
guis_seen=0
guis=$(dirname "$(dirname "$(sed -n "s/^Starting position 1's terminal GUI \([^ ]*\) .*/\1/p" "$scratch/run.out")")")
for exe in terminal-gui control-gui; do
  for p in $(pgrep -x "$exe"); do
    case "$(readlink "/proc/$p/cwd")" in "$guis"/*) guis_seen=$((guis_seen + 1)) ;; *) continue ;; esac
    tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep "^DBUS_SESSION_BUS_ADDRESS=unix:path=.*/bus/socket$" >/dev/null ||
      bus_missing="$bus_missing $exe($p)"
  done
done
if [ -n "$bus_missing" ] || [ "$guis_seen" != 3 ]; then
  fail "of $guis_seen GUIs seen, without the demo's session bus:$bus_missing"
elif grep "dbus-launch" "$scratch/cmdlines.txt" >/dev/null; then
  fail "a program of the demo ran a D-Bus autolaunch: $(grep -m1 "dbus-launch" "$scratch/cmdlines.txt")"
else
  pass "the GUIs use the demo's session bus; no program of the demo ran a D-Bus autolaunch"
fi
# The sound server is on the demo's bus too: started without one it looks for a session bus,
# which where a display is set launches one of its own (dbus-launch) that outlives the demo.
pulse=$(pgrep -x pulseaudio | while read -r p; do
  tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline" | grep -F "socket=$run/pulse/native" >/dev/null && echo "$p"
done | head -n 1)
if [ -n "$pulse" ] && tr '\0' '\n' 2>/dev/null <"/proc/$pulse/environ" | grep "^DBUS_SESSION_BUS_ADDRESS=unix:path=.*/bus/socket$" >/dev/null &&
  ! grep "Unable to contact D-Bus" "$run/pulse/pulseaudio.out" >/dev/null; then
  pass "the sound server uses the demo's session bus"
else
  fail "the sound server is not on the demo's bus: $(grep -m1 "D-Bus" "$run/pulse/pulseaudio.out" 2>/dev/null)"
fi
# Started with no PATH at all, the demo gives its programs one (a position's server runs its
# power and network commands, the sound server its helpers, by name).
server=$(for p in $(pgrep -x zqv-terminal-se); do [ "$(readlink "/proc/$p/cwd")" = "$run/pos1" ] && echo "$p"; done | head -n 1)
if [ -n "$server" ] && tr '\0' '\n' 2>/dev/null <"/proc/$server/environ" | grep "^PATH=/" >/dev/null; then
  pass "the demo, started without PATH, gives its programs one"
else
  fail "position 1's server runs without PATH"
fi
# The demo's voice version as the database holds it: every acoustic signal has its file, under
# the event a position plays it by (its name as the terminal editor shows it).
voice_events=$(db_query "select e.vc_event_id || '=' || trim(e.vc_event_name) || '=' || trim(f.vc_file_name)
  from tb_voice_version v join tb_voice_version_events x on x.vc_version_id = v.vc_version_id
  join tb_voice_events e on e.vc_event_id = x.vc_event_id join tb_voice_files f on f.vc_file_id = x.vc_file_id
  where v.vc_version_info = 'ZEDI demo' order by e.vc_event_id;" | grep -E '^ *[0-9]+=' | sed 's/^ *//; s/ *$//')
if [ "$(echo "$voice_events" | grep -c .)" = 25 ] && echo "$voice_events" | grep -x "7=Перегрузка направления=event7" >/dev/null &&
  echo "$voice_events" | grep -x "12=Входящий вызов 2=event12" >/dev/null && echo "$voice_events" | grep -x "25=Входящий вызов 15=event25" >/dev/null; then
  pass "the demo's voice version holds a file for each of the 25 acoustic signals under the event that plays it"
else
  fail "the demo's voice version: $(echo "$voice_events" | tr '\n' ';')"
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

# The collector polls each position's snmpd (the agent's terminal state) and its logic sets the
# position's main unit normal; the control GUI is connected to both positions over P1 and draws
# them with that state (a status picture, not the grey icon of an unknown position).
positions_state() {
  db_query "select a.host_ip, r.status from tb_removable_elements r join tb_ip_address a on a.host_id = r.host_id
    where r.re_type_id = 1 and a.host_ip in ('127.0.0.101', '127.0.0.102') order by a.host_ip;" |
    awk '$1 ~ /^127\.0\.0\.10[12]$/ { printf "%s=%s ", $1, $2 }'
}
positions_normal() { [ "$(positions_state)" = "127.0.0.101=0 127.0.0.102=0 " ]; }
if wait_for 180 positions_normal; then
  pass "the collector's monitoring reads both positions as normal ($(positions_state))"
else
  fail "the positions' monitoring state is not read: $(positions_state); collector: $(grep -i -m3 "snmp\|logic" "$colldir/status-collector.out")"
fi
# On the scheme both positions turn from the grey icon of a position not connected and of unknown
# state to their coloured icon with the picture of the normal state (green; unknown is a purple
# question mark): their boxes on the control GUI's screen (1280x1024; where the set-up placed
# them) hold coloured and green pixels.
control_shot() { in_ns env DISPLAY="$(cat "$run/display-control")" "$build/terminal-gui/zedi-screenshot" "$1" 2>/dev/null; }
# The boxes hold the icon and its state mark wherever the window lies (a maximised window, or the
# size the control GUI gives itself where no window manager maximises it).
shot_coloured() {
  local left right left_green right_green
  read -r -d '' left right left_green right_green < <(png_share "$1" colour 430 250 590 420 \
    colour 740 250 900 420 green 430 250 590 420 green 740 250 900 420)
  echo "coloured $left $right, green $left_green $right_green"
  python3 -c "import sys; sys.exit(0 if min($left, $right) > 0.02 and min($left_green, $right_green) > 0.002 else 1)"
}
scheme_coloured() {
  control_shot "$scratch/control-now.ppm" || return 1
  shot_coloured "$scratch/control-now.ppm" >"$scratch/control-now.txt"
}
if shares=$(shot_coloured "$run/control-scheme.png"); then
  pass "the named scheme screenshot shows both positions with their monitoring state ($shares)"
else
  fail "the named scheme screenshot shows the positions grey or of unknown state ($shares)"
fi
if wait_for 60 scheme_coloured; then
  control_shot "$shots/control-monitoring.png"
  pass "the scheme shows both positions connected and normal (share of pixels $(cat "$scratch/control-now.txt"))"
else
  fail "the scheme shows the positions grey or of unknown state (share of pixels $(cat "$scratch/control-now.txt" 2>/dev/null))"
fi

# A second start on the running demo's folder, as from another console (in the demo's
# namespaces): refused at once with a message naming the running script and how to stop it, and
# the first demo untouched: the same processes, its ready file and sockets, its programs' files,
# its settings and community, no log emptied, one collector on the database, the monitoring on.
guiroot=$(dirname "$(dirname "$(sed -n "s/^Starting position 1's terminal GUI \([^ ]*\) .*/\1/p" "$scratch/run.out")")")
demo_state() {
  nsenter --target "$demo_init" --pid --mount ps -e -o pid=,comm= |
    grep -E " (terminal-gui|control-gui|status-collecto|zqv-terminal-se|status-agent|snmpd|snmptrapd|pulseaudio|dbus-daemon|sipp|Xvfb)$" | sort
  stat -c '%n %i %Y' "$run/ready" "$run/pulse/native" "$guiroot/bus/socket" "$run"/pos[12]/zqv-terminal-server \
    "$run"/pos[12]/agent/status-agent "$guiroot"/pos[12]/terminal-gui "$guiroot"/pos1/*.so "$cdir/control-gui" \
    "$colldir/status-collector" 2>&1
  md5sum "$run"/pos[12]/agent/snmpd.conf "$run"/pos[12]/zqv-terminal-server.conf "$colldir/status-collector.conf" 2>&1
}
# Every output file of the demo that is shorter than before (emptied).
logs_emptied() {
  local name size
  while read -r name size; do
    [ "$(stat -c %s "$name" 2>/dev/null || echo 0)" -ge "$size" ] || echo "$name"
  done <"$1"
}
find "$run" "$guiroot" -name '*.out' -printf '%p %s\n' >"$scratch/logs-before.txt"
demo_state >"$scratch/state-before.txt"
started=$SECONDS
ZEDI_DEMO_BUILD="$build" ZEDI_DEMO_RUN="$run" timeout 120 nsenter --target "$demo_init" --net --pid --mount \
  "$src/scripts/run.sh" >"$scratch/run-beside.out" 2>&1
code=$?
took=$((SECONDS - started))
sleep 2
demo_state >"$scratch/state-after.txt"
emptied=$(logs_emptied "$scratch/logs-before.txt")
holder=$(sed -n 's/.*(scripts\/run\.sh, process \([0-9]*\),.*/\1/p' "$scratch/run-beside.out")
if [ "$code" = 1 ] && [ "$took" -le 30 ] && grep "the demo already runs from $run " "$scratch/run-beside.out" >/dev/null &&
  grep "\"kill $holder\"" "$scratch/run-beside.out" >/dev/null &&
  nsenter --target "$demo_init" --pid --mount cat "/proc/${holder:-0}/cmdline" 2>/dev/null | tr '\0' ' ' | grep "run\.sh" >/dev/null; then
  pass "a second start on the running demo's folder is refused at once, naming the running script ($took s): $(head -n 1 "$scratch/run-beside.out")"
else
  fail "a second start on the running demo's folder: exit code $code after $took s, console: $(head -n 20 "$scratch/run-beside.out")"
fi
if ! diff "$scratch/state-before.txt" "$scratch/state-after.txt" >"$scratch/state-diff.txt" || [ -n "$emptied" ]; then
  fail "the second start changed the running demo: $(cat "$scratch/state-diff.txt") ${emptied:+emptied: $emptied}"
elif ! wait_for 20 positions_normal; then
  fail "after the second start the monitoring lost the positions: $(positions_state)"
else
  pass "the second start left the running demo as it was (programs, ready file, sockets, files, logs, monitoring)"
fi

# Input events on the panels (1280x1024 screens; the panel form places the buttons).
click() { in_ns env DISPLAY="$(cat "$run/display-pos$1")" xdotool mousemove "$2" "$3" click 1; }
gui_out() { cat "$(dirname "$(sed -n "s/^Starting position $1's terminal GUI \([^ ]*\) .*/\1/p" "$scratch/run.out")")/terminal-gui.out"; }
# The position's telephone channel: the SIP point its settings file names.
sip_channel() { sed -n 's/^\[SIP\.\([0-9]*\)\]$/\1/p' "$run/pos$1/zqv-terminal-server.conf" | head -n 1; }
sip_state() { server_logs "$1" | grep "Channel Status \[chan=$(sip_channel "$1"), ssn=[0-9]*, signalling_status=$2" >/dev/null; }
# A picture of position N's screen now, named after the state it shows.
shot_of() { in_ns env DISPLAY="$(cat "$run/display-pos$1")" "$build/terminal-gui/zedi-screenshot" "$shots/position$1-$2.png" 2>/dev/null; }
call_up() { server_logs "$1" | grep "Channel Status \[chan=$(sip_channel "$1"), ssn=[0-9]*, signalling_status=Up(2), media_status=Up(2)" >/dev/null; }

# statistics_page_reads WHEN SHOT: the control GUI's call statistics page (its tab), opened by
# a click, reads the calls.
statistics_page_reads() {
  local before
  queried() { control_out | grep -ic "talk_statistic"; }
  before=$(queried)
  in_ns env DISPLAY="$(cat "$run/display-control")" xdotool mousemove 503 185 click 1
  read_again() { [ "$(queried)" -gt "$before" ]; }
  if wait_for 15 read_again; then
    pass "the control GUI's call statistics page reads the calls$1"
  else
    fail "the control GUI's call statistics page did not read the calls$1"
  fi
  sleep 2
  control_shot "$shots/$2.png"
}
# rtp_between SECONDS both|1>2: RTP packets seen on the loopback between the positions' media
# ports within SECONDS (until 20 each way, or 20 from 1 to 2): "1->2 2->1".
rtp_between() {
  in_ns timeout $(($1 + 15)) python3 - "$@" <<'PY'
import socket, struct, sys, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
s.bind(("lo", 0))
s.settimeout(1)
media1, media2 = range(31000, 31050), range(31100, 31150)
seen = {"1>2": 0, "2>1": 0}
end = time.time() + int(sys.argv[1])
enough = (lambda: min(seen.values()) >= 20) if sys.argv[2] == "both" else (lambda: seen[sys.argv[2]] >= 20)
while time.time() < end and not enough():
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
}

# headset_level N SECONDS: what position N's controller hears, from the monitor of its headset's
# sink: the loudest RMS of its 100 ms pieces (16-bit samples; silence is 0).
headset_level() {
  timeout $(($2 + 5)) env PULSE_SERVER="unix:$run/pulse/native" HOME="$scratch" parec -d "zedi_pos$1.monitor" \
    --format=s16le --rate=8000 --channels=1 --latency-msec=50 2>/dev/null | head -c $(($2 * 16000)) | python3 -c '
import sys, array, math
data = sys.stdin.buffer.read()
samples = array.array("h", data[:len(data) // 2 * 2])
pieces = [samples[i:i + 800] for i in range(0, len(samples) - 799, 800)]
print(int(max((math.sqrt(sum(v * v for v in p) / len(p)) for p in pieces), default=-1)))'
}
command -v parec >/dev/null || fail "parec is missing (package pulseaudio-utils): the headsets cannot be heard"
quiet=$(headset_level 2 1)

# The acoustic signals dialog on position 1 (its tool panel, then the speaker button) lists the
# signals; a signal picked in its list (one with a cadence: "Занятость терминала" or its
# neighbour) and its headset button pressed chooses the headset for it, and pressed again plays it
# there as a test (a press of the device already chosen plays at once).
click 1 880 63
sleep 1
click 1 441 63
signals_open() { in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool search --onlyvisible --name "Акустические сигналы" >/dev/null; }
if wait_for 15 signals_open; then
  click 1 488 269
  sleep 1
  click 1 718 321
  sleep 0.5
  click 1 718 321
  busy=$(headset_level 1 2)
  shot_of 1 signals
  if [ "${busy:-0}" -gt 1000 ] 2>/dev/null; then
    pass "the acoustic signals dialog lists the signals and plays the one picked on position 1's headset (RMS $busy)"
  else
    fail "the signal tried in the acoustic signals dialog is not heard on position 1's headset (RMS ${busy:-none})"
  fi
  click 1 782 472
  sleep 0.5
else
  fail "the acoustic signals dialog did not open on position 1"
fi
click 1 880 63
sleep 0.5

# The call button "Позиция 2" on position 1: position 2 rings.
peer_ready() { gui_out 1 | grep "'Позиция 2' called status .* -> Ready(0)" >/dev/null; }
wait_for 30 peer_ready || echo "note: position 2's presence not seen on position 1 yet"
click 1 110 370
if wait_for 30 sip_state 2 "IncomingFree(6)"; then
  pass "the call button on position 1 rings on position 2"
  # The ring (a 1 s warble every 3 s) on position 2's headset, silent before, recorded with the
  # README's command: the ring whole (at least 0.6 s of it in 4 s), not scraps of it.
  record=$(sed -n 's/^ *`\(PULSE_SERVER=[^`]* parec -d zedi_pos2\.monitor [^`]*\)`.*/\1/p' "$src/README.md" | head -n 1)
  rm -f "$scratch/ring.wav"
  (cd "$scratch" && timeout -s INT 4 env HOME="$scratch" bash -c "$record" 2>/dev/null)
  read -r ring loud < <(python3 - "$scratch/ring.wav" <<'PY' 2>/dev/null
import array, math, struct, sys
data = open(sys.argv[1], "rb").read()
channels, rate = struct.unpack("<HI", data[22:28])
start = data.index(b"data") + 8
samples = array.array("h", data[start:start + (len(data) - start) // 2 * 2])
piece = rate // 10 * channels
pieces = [samples[i:i + piece] for i in range(0, len(samples) - piece + 1, piece)]
rms = [math.sqrt(sum(v * v for v in p) / len(p)) for p in pieces]
print(int(max(rms, default=-1)), "%.1f" % (sum(r > 1000 for r in rms) / 10))
PY
)
  if [ "${quiet:--1}" -ge 0 ] && [ "${quiet:-1}" -lt 100 ] 2>/dev/null && [ "${ring:-0}" -gt 1000 ] 2>/dev/null; then
    pass "the ring is heard on position 2's headset (RMS $ring, before the call $quiet)"
  else
    fail "the ring is not heard on position 2's headset (RMS ${ring:-none}, before the call ${quiet:-none})"
  fi
  if [ -n "$record" ] && python3 -c "import sys; sys.exit(0 if float('${loud:-0}') >= 0.6 else 1)"; then
    pass "the README's recording command records the ring whole ($loud s of it in 4 s: $record)"
  else
    fail "the README's recording command records ${loud:-no} s of the ring in 4 s (${record:-no command in the README})"
  fi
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
  rtp=$(rtp_between 45 both)
  if [ "${rtp%% *}" -ge 20 ] 2>/dev/null && [ "${rtp##* }" -ge 20 ] 2>/dev/null; then
    pass "RTP flows both ways between the positions (packets 1->2, 2->1 seen: $rtp)"
  else
    fail "no RTP both ways between the positions during the call (packets 1->2, 2->1 seen: ${rtp:-none})"
  fi
  # Position 1 hangs up with its button: the call's record reaches the collector by the agent's
  # trap and the call statistics hold it.
  click 1 110 370
  talks() { db_query "select count(*) from tb_terminal_talk_statistic;" | awk '$1 ~ /^[0-9]+$/ { print $1 }'; }
  talk_stored() { [ "$(talks)" -ge 1 ] 2>/dev/null; }
  if wait_for 60 talk_stored; then
    pass "the ended call is in the call statistics ($(talks) records)"
    # Each position's agent sends from its own address: the collector files each position's
    # record of the call under that position.
    talks_by_position() {
      db_query "select a.host_ip, count(*) from tb_terminal_talk_statistic t join tb_ip_address a on a.host_id = t.se_id
        group by a.host_ip order by a.host_ip;" | awk '$1 ~ /^127\./ { printf "%s=%s ", $1, $2 }'
    }
    both_filed() { talks_by_position | grep "127.0.0.101=[1-9].*127.0.0.102=[1-9]" >/dev/null; }
    if wait_for 30 both_filed; then
      pass "the collector files each position's call record under its own element ($(talks_by_position))"
    else
      fail "the call records are not filed under both positions: $(talks_by_position)"
    fi
    statistics_page_reads "" control-statistics
    # The operator action journal ("Журнал ВЕЛК"): its row count and call counters under the list,
    # filled a second after its reload.
    in_ns env DISPLAY="$(cat "$run/display-control")" xdotool mousemove 755 185 click 1
    sleep 3
    control_shot "$shots/control-journal.png"
    in_ns env DISPLAY="$(cat "$run/display-control")" xdotool mousemove 175 185 click 1
  else
    fail "the call statistics stay empty after the call; traps seen: $(head -n 5 "$scratch/traps.txt")"
  fi
else
  fail "the call did not come up on both positions"
fi

# The ED-137 radio "СДП 118.100" on position 1: its transmit key opens the radio's SIP session
# with the demo's radio site (sipp), its PTT key (held) puts the PTT into the ED-137 header
# extension of the RTP stream toward the radio. The stream is captured on the namespace's
# loopback: packets toward the radio site's media port, with their PTT type and PTT id.
# Not through in_ns: a function in the background is a subshell of its own, and ending that
# would leave the capture running (holding the test's output open) until its own time-out.
nsenter --net="/proc/$demo/ns/net" timeout 150 python3 - "$scratch/radio.txt" "$scratch/radio.ready" <<'PY' &
import socket, struct, sys, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0800))
s.bind(("lo", 0))
s.settimeout(1)
open(sys.argv[2], "w").close()
end = time.time() + 140
with open(sys.argv[1], "w") as out:
    while time.time() < end:
        try:
            frame = s.recv(65535)
        except socket.timeout:
            continue
        ip = frame[14:]
        if len(ip) < 28 or ip[9] != 17:
            continue
        udp = ip[(ip[0] & 15) * 4:]
        dport = struct.unpack(">H", udp[2:4])[0]
        d = udp[8:]
        # RTP toward the radio with the ED-137 extension (profile 0x0167).
        if dport == 40100 and len(d) >= 20 and d[0] >> 6 == 2 and d[0] & 0x10 and d[12:14] == b"\x01\x67":
            out.write("ptt_type=%d ptt_id=%d pt=%d\n" % (d[16] >> 5, ((d[16] & 0x0F) << 2) | (d[17] >> 6), d[1] & 0x7F))
            out.flush()
PY
listener=$!
listener_ready() { [ -e "$scratch/radio.ready" ]; }
wait_for 30 listener_ready || fail "the capture on the loopback did not start"
radio_msgs() { cat "$run/radio/messages.log" 2>/dev/null; }
radio_answered() {
  radio_msgs | grep "^INVITE sip:r118100@127.0.0.1:5070" >/dev/null && radio_msgs | grep "^ACK sip:" >/dev/null
}
# The radio's keys on position 1's screen (the panel form places the radio).
ptt_x=93 ptt_y=232 tx_x=240 tx_y=262
click 1 "$tx_x" "$tx_y"
if wait_for 30 radio_answered; then
  pass "the radio's transmit key opens its session with the radio site (INVITE answered, ACK)"
  keepalive() { grep "^ptt_type=0 " "$scratch/radio.txt" >/dev/null; }
  wait_for 30 keepalive || fail "no ED-137 keep-alives toward the radio"
  # The key is held until the PTT is seen (a busy machine may take a while to send it).
  in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool mousemove "$ptt_x" "$ptt_y" mousedown 1
  ptt_sent() { grep -v "^ptt_type=0 " "$scratch/radio.txt" | grep "^ptt_type=" >/dev/null; }
  wait_for 30 ptt_sent
  sent=$?
  sleep 1
  shot_of 1 radio-keyed
  in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool mouseup 1

  if [ "$sent" -eq 0 ]; then
    pass "the PTT key puts the PTT into the radio's RTP stream: $(grep -v "^ptt_type=0 " "$scratch/radio.txt" | head -n 1)"
  else
    fail "no RTP with the PTT toward the radio: $(sort "$scratch/radio.txt" | uniq -c | head)"
  fi
else
  fail "the radio site got no session from the radio's transmit key: $(radio_msgs | grep -E '^(INVITE|SIP/2.0|ACK|BYE)' | head)"
fi
kill "$listener" 2>/dev/null
wait "$listener" 2>/dev/null

# The dialer on position 1: its tool button opens it, its keypad page takes 1, 0, 2, which the
# resource directory resolves to "Позиция 2" (the short number), and its dial key calls: position
# 2 rings. The end key hangs up. (The dialer lies where the tool button places it.)
rings() { server_logs 2 | grep -c "Channel Status \[chan=$(sip_channel 2), ssn=[0-9]*, signalling_status=IncomingFree(6)"; }
rang=$(rings)
dialer_open() { in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool search --onlyvisible --name "Косвенные вызовы" >/dev/null; }
click 1 1102 133
if wait_for 15 dialer_open; then
  click 1 1019 254
  sleep 0.5
  for key in "679 324" "798 540" "798 324"; do
    # shellcheck disable=SC2086
    click 1 $key
    sleep 0.3
  done
  sleep 0.5
  shot_of 1 dialer-102
  click 1 798 611
  rang_again() { [ "$(rings)" -gt "$rang" ]; }
  if wait_for 30 rang_again; then
    pass "position 1 dials 102 in the dialer and position 2 rings"
    sleep 1
    shot_of 2 ringing-dialled
  else
    fail "position 2 did not ring when position 1 dialled 102: $(gui_out 1 | grep -i -m3 "dial")"
  fi
  click 1 1101 891
else
  fail "the dialer did not open on position 1"
fi

# The prober (control GUI, "Инструменты" > "Технический контроль"): its element tree lists both
# positions; position 1 picked and "Подключиться" pressed, the local test terminal server calls
# position 1, which rings; then position 2 (the next row), which rings too: the call goes to
# sip:<address>, the standard port, where each position's SIP point listens.
cclick() { in_ns env DISPLAY="$(cat "$run/display-control")" xdotool mousemove "$1" "$2" click 1; }
prober_open() { control_out | grep "P1M::Starting P1 client" >/dev/null; }
rings() { server_logs "$1" | grep -c "Channel Status \[chan=$(sip_channel "$1"), ssn=[0-9]*, signalling_status=IncomingFree(6)"; }
rings1() { rings 1; }
rang1=$(rings1)
rang2=$(rings 2)
cclick 356 110
sleep 1
cclick 411 188
if wait_for 20 prober_open; then
  sleep 2
  cclick 76 170
  sleep 1
  cclick 167 190
  # "Подключиться" is enabled once the local test terminal server is up: pressed until it calls.
  probed() {
    [ "$(rings1)" -gt "$rang1" ] && return 0
    cclick 390 204
    sleep 2
    [ "$(rings1)" -gt "$rang1" ]
  }
  if wait_for 60 probed; then
    pass "the prober connects to position 1 through the local test terminal server: position 1 rings"
  else
    fail "the prober's call did not reach position 1: $(control_out | grep "P1M::" | tail -n 3)"
  fi
  # The tree keeps the focus: the next row is position 2 (ordered by address).
  cclick 167 190
  in_ns env DISPLAY="$(cat "$run/display-control")" xdotool key Down
  sleep 1
  probed2() {
    [ "$(rings 2)" -gt "$rang2" ] && return 0
    cclick 390 204
    sleep 2
    [ "$(rings 2)" -gt "$rang2" ]
  }
  if wait_for 60 probed2; then
    pass "the prober connects to position 2 as well: position 2 rings"
  else
    fail "the prober's call did not reach position 2: $(server_logs 2 | grep -c "INVITE") INVITEs in its logs, $(control_out | grep "P1M::" | tail -n 3)"
  fi
  sleep 1
  control_shot "$shots/control-prober.png"
  cclick 694 273
  cclick 1155 795
else
  fail "the prober did not open: $(control_out | grep -m3 "P1M::")"
fi

# The media broadcaster ("Инструменты" > "Медиатранслятор") holds the demo's broadcast
# "Объявление" (the generated announcement): "Запустить" sends it through the local test terminal
# server as RTP to 127.0.0.1:41004, where a receiver hears its voice frames.
nsenter --net="/proc/$demo/ns/net" timeout 60 python3 - "$scratch/broadcast.txt" <<'PY' &
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 41004))
s.settimeout(1)
open(sys.argv[1] + ".ready", "w").close()
end, frames, voiced = time.time() + 55, 0, 0
while time.time() < end and voiced < 50:
    try:
        d = s.recv(2048)
    except socket.timeout:
        continue
    if len(d) == 12 + 160 and d[1] & 0x7F == 8:
        frames += 1
        voiced += any(b not in (0xD5, 0x55) for b in d[12:])
open(sys.argv[1], "w").write("%d %d\n" % (frames, voiced))
PY
receiver=$!
broadcaster_open() { in_ns env DISPLAY="$(cat "$run/display-control")" xdotool search --onlyvisible --name "Медиатранслятор" >/dev/null; }
receiver_ready() { [ -e "$scratch/broadcast.txt.ready" ]; }
cclick 356 110
sleep 1
cclick 395 213
if wait_for 20 broadcaster_open && wait_for 10 receiver_ready; then
  # The window's server mark (bottom left) turns green once it is linked to the local test
  # terminal server, which it starts anew.
  server_linked() {
    control_shot "$scratch/broadcaster-now.ppm" || return 1
    python3 -c "import sys; sys.exit(0 if float('$(png_share "$scratch/broadcaster-now.ppm" green 240 752 258 772)') > 0.1 else 1)"
  }
  wait_for 40 server_linked || echo "note [${SECONDS}s]: the broadcaster's server mark did not turn green"
  # "Запустить"; a refusal's message box is closed and the press repeated.
  broadcast_heard() {
    [ -s "$scratch/broadcast.txt" ] && return 0
    kill -0 "$receiver" 2>/dev/null || return 0
    cclick 457 389
    sleep 4
    [ -s "$scratch/broadcast.txt" ] && return 0
    in_ns env DISPLAY="$(cat "$run/display-control")" xdotool key Return
    return 1
  }
  wait_for 40 broadcast_heard
  control_shot "$shots/control-broadcast.png"
  wait "$receiver"
  heard=$(cat "$scratch/broadcast.txt" 2>/dev/null)
  if [ "${heard##* }" -ge 50 ] 2>/dev/null; then
    pass "the media broadcaster's broadcast reaches its receiver (voice frames, of them not silent: $heard)"
  else
    fail "the media broadcaster's broadcast did not reach its receiver (${heard:-nothing}): $(control_out | grep -i "broadcast\|P1M::" | tail -n 3)"
  fi
  cclick 979 762
else
  fail "the media broadcaster did not open"
  kill "$receiver" 2>/dev/null
fi

# The alarm on position 1, held as the operator speaks: it starts its calls to the alarm's path,
# position 2, whose server rings; the call carries the alarm in its caller (the position's own
# number), so position 2's panel shows the incoming alarm and answers it, and the siren and the
# announcement reach position 2's server as RTP.
alarm_started() { gui_out 1 | grep "OUTALARM_PHASE_1" >/dev/null; }
alarm_at_peer() { gui_out 2 | grep "INALARM_NEW_PHASE_1" >/dev/null; }
# The alarm call is answered by position 2 itself: counted from its arrival.
alarm_calls() { server_logs 2 | grep -cE "Channel Status \[chan=$(sip_channel 2), ssn=[0-9]*, signalling_status=Incoming\(5\)"; }
called=$(alarm_calls)
alarm_rings() { [ "$(alarm_calls)" -gt "$called" ]; }
in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool mousemove 289 381 mousedown 1
if wait_for 15 alarm_started; then
  pass "the alarm button held on position 1 starts the alarm's calls: $(gui_out 1 | grep -m1 "OUTALARM_PHASE_1")"
else
  fail "the alarm button did not start an alarm: $(gui_out 1 | grep -m3 "ALARM")"
fi
if wait_for 30 alarm_rings; then
  pass "the alarm's call rings at position 2's server"
else
  fail "the alarm's call did not reach position 2: $(gui_out 1 | grep "mode=9" | tail -n 2)"
fi
if wait_for 30 alarm_at_peer; then
  pass "position 2's panel shows the incoming alarm"
  # The siren (3 s) on position 2's headset, while the RTP of the alarm flows.
  siren=$(headset_level 2 2)
  if [ "${siren:-0}" -gt 1000 ] 2>/dev/null; then
    pass "the alarm's siren is heard on position 2's headset (RMS $siren)"
  else
    fail "the alarm's siren is not heard on position 2's headset (RMS ${siren:-none})"
  fi
else
  fail "position 2's panel shows no incoming alarm: $(gui_out 2 | grep "INCOMING CALL" | tail -n 3)"
fi
alarm_rtp=$(rtp_between 6 "1>2")
shot_of 1 alarm-held
shot_of 2 alarm-incoming
alarm_rtp=${alarm_rtp%% *}
announcement_sent() { [ "${alarm_rtp:-0}" -ge 20 ] 2>/dev/null; }
if announcement_sent; then
  pass "the alarm's siren and announcement reach position 2's server (${alarm_rtp:-0} RTP packets)"
else
  fail "no RTP of the alarm reaches position 2's server (${alarm_rtp:-0} packets)"
fi
in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool mouseup 1

# The alarm journal files the alarm once: one run, owned by position 1 (the one that raised it),
# whose path to position 2 holds position 2's answer and confirmation times.
check_alarm_journal() {
  local runs owner path
  journal_done() {
    [ "$(db_query "select count(*) from tb_alarm_paths_statistic where answer_time is not null
      and confirm_time is not null;" | awk '$1 ~ /^[0-9]+$/ { print $1 }')" = 1 ]
  }
  wait_for 60 journal_done || true
  runs=$(db_query "select count(*) from tb_alarms_statistic;" | awk '$1 ~ /^[0-9]+$/ { print $1 }')
  owner=$(db_query "select trim(alarm_owner_host_name) from tb_alarms_statistic;" | sed -n 's/^ *//; s/ *$//; /Позиция/p' | head -n 1)
  path=$(db_query "select count(*) from tb_alarm_paths_statistic p join tb_alarms_statistic s on s.alarm_run_id = p.alarm_run_id
    where p.answer_time is not null and p.confirm_time is not null and p.confirm_time >= p.answer_time;" |
    awk '$1 ~ /^[0-9]+$/ { print $1 }')
  if [ "${runs:-0}" = 1 ] && [ "$owner" = "Позиция 1" ] && [ "${path:-0}" = 1 ]; then
    pass "the alarm journal holds one run of the alarm, owned by position 1, its path answered and confirmed"
  else
    fail "the alarm journal does not hold one answered run of position 1 (${runs:-no} runs, owner '${owner}', ${path:-no} answered paths): $(db_query "select s.alarm_run_id, s.alarm_owner_host_name, p.path_address, p.answer_time, p.confirm_time from tb_alarms_statistic s left join tb_alarm_paths_statistic p on p.alarm_run_id = s.alarm_run_id;" | tail -n 6)"
  fi
}
check_alarm_journal

# Once normal, neither position was read as not working through the calls, the prober, the
# broadcast and the alarm (each position's traps are filed under that position only).
relapses=$(db_query "select count(*) from tb_sys_monitoring_log l where l.se_id is not null and l.status <> 0
  and l.moment > (select min(m.moment) from tb_sys_monitoring_log m where m.se_id = l.se_id and m.status = 0);" |
  awk '$1 ~ /^[0-9]+$/ { print $1 }')
if [ "${relapses:-1}" = 0 ]; then
  pass "the monitoring kept both positions normal through the calls, the prober, the broadcast and the alarm"
else
  fail "the monitoring read a position as not working after it was normal (${relapses:-no answer} times): $(db_query "select l.moment, l.se_id, l.status from tb_sys_monitoring_log l where l.se_id is not null order by l.moment;" | tail -n 8)"
fi

# The terminal editor, opened by a double click on position 1 on the scheme, shows the panel the
# position runs (the version its settings file names, its buttons on the canvas). On the interface
# page the call button's text is changed, the panel saved and pushed ("Обновить конфигурацию"):
# position 1 offers the update, its operator accepts it, and the panel shows the new text. Last:
# the position's panel reloads (the monitoring sees it not ready for that while).
cx() { in_ns env DISPLAY="$(cat "$run/display-control")" xdotool "$@"; }
px() { in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool "$@"; }
# Where the scheme draws the positions' icons (their blue, in the band of rows around 350 where
# the set-up places them), from a picture of the screen now: the scheme's panes move them.
declare -A item_x=([1]=529 [2]=849)
scheme_icons() {
  control_shot "$scratch/scheme-now.ppm" || return 1
  python3 - "$scratch/scheme-now.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, pos = [], 2
while len(fields) < 3:
    while data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(int(data[pos:end]))
    pos = end
pos += 1
w = fields[0]
columns = set()
for y in range(320, 380, 2):
    row = data[pos + 3 * w * y:pos + 3 * w * (y + 1)]
    for x in range(420, w):
        r, g, b = row[3 * x:3 * x + 3]
        if b > 150 and r < 100 and b - r > 80:
            columns.add(x)
groups = []
for x in sorted(columns):
    if groups and x - groups[-1][1] <= 3:
        groups[-1][1] = x
    else:
        groups.append([x, x])
centres = [(a + b) // 2 for a, b in groups if b - a >= 20]
if len(centres) != 2:
    sys.exit("%d icons found" % len(centres))
print(*centres)
PY
}
running_ui=$(sed -n 's/^UIConfVersion=//p' "$run/pos1/zqv-terminal-server.conf")
pushed_text="Pos 2 NEW"
editor_open() { cx search --onlyvisible --name "Редактор Терминала: Позиция 1" >/dev/null; }
editor_read() { control_out | grep "from tb_ui_conf_options where ui_conf_version = $running_ui" >/dev/null; }
# The media broadcaster's window may still cover the scheme: its "Закрыть" until it is gone.
broadcaster_gone() {
  cx search --onlyvisible --name "Медиатранслятор" >/dev/null || return 0
  cx mousemove 979 762 click 1
  sleep 1
  cx key Escape
  return 1
}
wait_for 20 broadcaster_gone || echo "note [${SECONDS}s]: the media broadcaster's window stays open"
if icons=$(scheme_icons) && [ -n "$icons" ]; then
  read -r item_x[1] item_x[2] <<<"$icons"
else
  echo "note [${SECONDS}s]: the scheme's icons were not found on the screen ($icons); clicking at ${item_x[1]} and ${item_x[2]}"
fi
opened() {
  editor_open && return 0
  cx mousemove "${item_x[1]}" 350 click --repeat 2 --delay 100 1
  sleep 3
  editor_open
}
if wait_for 40 opened && wait_for 30 editor_read; then
  # Its interface page: the panel's alarm button (red) drawn on the canvas.
  cx mousemove 452 80 click 1
  sleep 3
  control_shot "$shots/control-editor-running-panel.png"
  red=$(png_share "$shots/control-editor-running-panel.png" colour 232 425 382 495)
  if python3 -c "import sys; sys.exit(0 if float('${red:-0}') > 0.3 else 1)"; then
    pass "the terminal editor opens position 1's running panel (version $running_ui, its buttons drawn: $red)"
  else
    fail "the terminal editor's canvas does not show position 1's panel ($red)"
  fi
  cx mousemove 126 460 click 1
  sleep 1
  cx mousemove 1102 319 click 1
  cx key ctrl+a
  cx type --delay 40 "$pushed_text"
  sleep 1
  saved_before=$(control_out | grep -c "save_ui_conf")
  cx mousemove 320 116 click 1
  saved() { [ "$(control_out | grep -c "save_ui_conf")" -gt "$saved_before" ] && cx search --onlyvisible --name "Информация" >/dev/null; }
  wait_for 20 saved || fail "the editor did not save the changed panel"
  # Its message box, once it holds the focus.
  sleep 2
  cx key Return
  sleep 1
  offered() { gui_out 1 | grep "CONFIG: New configuration available, update mode is MANUAL" >/dev/null; }
  pushes() { control_out | grep -c "Выдана команда на обновление конфигурации"; }
  pushed_before=$(pushes)
  pushed() {
    [ "$(pushes)" -gt "$pushed_before" ] && return 0
    cx mousemove 392 48 click 1
    sleep 3
    [ "$(pushes)" -gt "$pushed_before" ]
  }
  wait_for 20 pushed || control_shot "$scratch/control-editor-push.png"
  if wait_for 60 offered; then
    sleep 1
    shot_of 1 update-offered
    # The update button on the position's tool bar, then "Да" in its question.
    px mousemove 1102 133 click 1
    accepted() {
      gui_out 1 | grep "MANUAL configuration update started" >/dev/null && return 0
      px mousemove 560 481 click 1
      return 1
    }
    gui_dir=$(dirname "$(sed -n "s/^Starting position 1's terminal GUI \([^ ]*\) .*/\1/p" "$scratch/run.out")")
    shown() { grep -F "$pushed_text" "$gui_dir/config/terminalgui.ui" >/dev/null && control_out | grep "Позиция 1: вся конфигурация получена успешно" >/dev/null; }
    if wait_for 30 accepted && wait_for 60 shown; then
      sleep 3
      shot_of 1 pushed-change
      pass "the change pushed from the editor reaches position 1, which shows it once its operator accepts: $(control_out | grep -m1 "Позиция 1: вся конфигурация получена успешно")"
    else
      fail "the pushed change did not take effect on position 1: $(gui_out 1 | grep "CONFIG: New configuration" | tail -n 2) $(control_out | grep "Позиция 1: конфигурация" | tail -n 3)"
    fi
  else
    fail "position 1 was offered no update after the push: $(control_out | grep "Позиция 1: конфигурация\|ещё не было создано" | tail -n 3)"
  fi
else
  fail "the terminal editor did not open on position 1's running panel (version ${running_ui:-none})"
fi

# The editor closes (Escape in its window, given the focus: no window manager gives it), else it
# covers the scheme whose menus follow.
editor_gone() {
  local w
  w=$(cx search --onlyvisible --name "Редактор Терминала: Позиция 1" 2>/dev/null | head -n 1)
  [ -n "$w" ] || return 0
  cx windowfocus "$w"
  cx key Escape
  sleep 1
  ! editor_open
}
wait_for 30 editor_gone || echo "note [${SECONDS}s]: the terminal editor stays open"

# The demo as a site keeps its services: a program that ends is started again. The console says
# so ("<name> ended (exit code N)", then "<name> is up again").
came_back() { # NAME COUNT-BEFORE: the console names NAME up again more often than before
  [ "$(grep -c "^  $1 is up again$" "$scratch/run.out")" -gt "$2" ]
}
ups() { grep -c "^  $1 is up again$" "$scratch/run.out"; }
demo_alive() { kill -0 "$demo" 2>/dev/null && [ -f "$run/ready" ]; }
# The control GUI's menu of position N's scheme item (right click on its icon), walked from its
# bottom (Up from none wraps to the last entry), which a fault's acknowledgement entry at its top
# does not move: Up 5 times is "Управление".
element_menu() { # N KEYS...
  local n=$1
  shift
  cx key Escape
  cx mousemove "${item_x[$n]}" 350 click 1
  sleep 0.5
  main_window=$(cx getwindowfocus 2>/dev/null)
  cx mousemove "${item_x[$n]}" 350 click 3
  sleep 1
  cx key --delay 150 Up Up Up Up Up "$@"
}
server_pid() { # N: position N's terminal server, as this host sees it
  local p
  for p in $(pgrep -x zqv-terminal-se); do
    [ "$(readlink "/proc/$p/cwd")" = "$run/pos$1" ] && echo "$p" && return 0
  done
  return 1
}
serves() { in_ns ss -Hltn "src 127.0.0.10$1 and sport = :37000" | grep . >/dev/null; }

# A position's system service restarted from the control GUI during a call ("Управление" >
# "Выполнить перезагрузку" > "Системная служба" on position 2): its server ends with code 0, the
# demo starts it again and stays up, position 2's panel is served again and the positions call
# each other again.
calls_up() { server_logs "$1" | grep -c "Channel Status \[chan=$(sip_channel "$1"), ssn=[0-9]*, signalling_status=Up(2), media_status=Up(2)"; }
rings_at() { server_logs "$1" | grep -c "Channel Status \[chan=$(sip_channel "$1"), ssn=[0-9]*, signalling_status=IncomingFree(6)"; }
more_than() { [ "$("$1" "$2")" -gt "$3" ]; }
# The ring as position 2's panel knows it: a press there before its server's word of the ring has
# reached it (a while on loaded cores) answers nothing.
gui_rings() { gui_out "$1" | grep -c "P1SessionStatus: .* ch=$(sip_channel "$1"), .*sig=IncomingFree(6)"; }
up1=$(calls_up 1) up2=$(calls_up 2) rang2=$(gui_rings 2)
# Pressed until position 2's panel rings (position 1's panel has just reloaded its pushed form).
gui_rang() { [ "$(gui_rings 2)" -gt "$rang2" ]; }
rings_there() {
  gui_rang && return 0
  click 1 110 370
  wait_for 12 gui_rang
}
if wait_for 60 rings_there; then
  click 2 110 370
fi
if wait_for 30 more_than calls_up 1 "$up1" && wait_for 30 more_than calls_up 2 "$up2"; then
  pass "a call between the positions is up before position 2's service restart"
else
  fail "the call before the restart did not come up"
fi
served_before=$(ups "position 2's terminal server")
pid_before=$(server_pid 2)
element_menu 2 Right Right Down
sleep 0.5
control_shot "$shots/control-restart-service-menu.png"
cx key Return
if wait_for 60 came_back "position 2's terminal server" "$served_before" && [ "$(server_pid 2)" != "$pid_before" ]; then
  pass "the service restart ordered from the control GUI ends position 2's server ($(grep -m1 "position 2's terminal server ended (exit code 0)" "$scratch/run.out")) and the demo starts it again"
else
  fail "position 2's server did not come back after its restart: $(grep "position 2's terminal server" "$scratch/run.out" | tail -n 3)"
fi
if demo_alive; then
  pass "the demo stays up through a position's service restart"
else
  fail "the demo ended with position 2's service restart: $(tail -n 5 "$scratch/run.out")"
fi
# The panel takes its position's new server: position 2 calls position 1 again (pressed until
# it rings there: the ended call may still be leaving the panels).
rang1=$(rings_at 1)
calls_again() {
  [ "$(rings_at 1)" -gt "$rang1" ] && return 0
  click 2 110 370
  sleep 3
  [ "$(rings_at 1)" -gt "$rang1" ]
}
if wait_for 60 calls_again; then
  pass "after its service restart position 2 calls position 1 again"
  click 2 1101 891
  shot_of 2 after-service-restart
else
  fail "position 2 does not call again after its service restart: $(gui_out 2 | grep "P1\|CONFIG" | tail -n 4)"
fi

# A crash: position 1's server killed (SIGKILL) comes back and serves its panel again.
served_before=$(ups "position 1's terminal server")
kill -KILL "$(server_pid 1)"
if wait_for 60 came_back "position 1's terminal server" "$served_before" && wait_for 10 serves 1; then
  pass "position 1's server killed with SIGKILL is started again and listens ($(grep -m1 "position 1's terminal server ended (exit code 137)" "$scratch/run.out"))"
else
  fail "position 1's server did not come back after SIGKILL: $(grep "position 1's terminal server" "$scratch/run.out" | tail -n 3)"
fi

# The restart key of position 1's panel (the tool row's second page, "Инструменты" >
# "Перезапуск", the question answered): the GUI ends in its service mode and the demo starts it
# again, naming the restart as asked, not as a program that failed.
gui_before=$(ups "position 1's terminal GUI")
# column_button DISPLAY-NAME WINDOW-NAME N: the screen point ("X Y") of the middle of the Nth button
# from the bottom of a window whose buttons stand in one column, read from the window's geometry
# and a picture of the screen: rows where the window's left strip differs from its background
# belong to a button, and the spacing between two buttons is background.
column_button() {
  local display wid X Y WIDTH HEIGHT WINDOW SCREEN
  display=$(cat "$run/display-$1")
  wid=$(in_ns env DISPLAY="$display" xdotool search --onlyvisible --name "$2" 2>/dev/null | tail -n 1)
  [ -n "$wid" ] || return 1
  eval "$(in_ns env DISPLAY="$display" xdotool getwindowgeometry --shell "$wid")"
  [ -n "${WIDTH:-}" ] || return 1
  in_ns env DISPLAY="$display" "$build/terminal-gui/zedi-screenshot" "$scratch/column-now.ppm" 2>/dev/null || return 1
  python3 - "$scratch/column-now.ppm" "$X" "$Y" "$WIDTH" "$HEIGHT" "$3" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
x0, y0, w, h, n = (int(v) for v in sys.argv[2:7])
if data[:2] != b"P6":
    sys.exit("no picture")
fields, pos = [], 2
while len(fields) < 3 and pos < len(data):
    while pos < len(data) and data[pos:pos + 1].isspace():
        pos += 1
    end = pos
    while end < len(data) and not data[end:end + 1].isspace():
        end += 1
    fields.append(int(data[pos:end]))
    pos = end
pos += 1
sw, sh = fields[0], fields[1]
px = lambda x, y: data[pos + 3 * (y * sw + x):pos + 3 * (y * sw + x) + 3]
bg = px(x0 + 1, y0 + 1)
columns = [x0 + x for x in range(3, min(16, w))] + [x0 + w // 2]
ink = [any(max(abs(a - b) for a, b in zip(px(x, y), bg)) > 12 for x in columns) for y in range(y0, min(y0 + h, sh))]
runs, start = [], None
for y, on in enumerate(ink + [False]):
    if on and start is None:
        start = y
    elif not on and start is not None:
        if y - start >= 12:
            runs.append((start, y))
        start = None
if len(runs) < n:
    sys.exit("%d buttons found" % len(runs))
a, b = runs[-n]
print(x0 + w // 2, y0 + (a + b) // 2)
PY
}
p1_windows() { in_ns env DISPLAY="$(cat "$run/display-pos1")" xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
tools_shown() { [ "$(p1_windows "^Инструменты$")" -ge 1 ]; }
# The panel may still be taking its server back after the kill: each press waits for its window.
click 1 880 63
for _ in 1 2 3; do
  sleep 1
  click 1 522 63
  wait_for 10 tools_shown && break
done
boxes=$(p1_windows "^ЗУРВ ВЕЛК$")
question_shown() { [ "$(p1_windows "^ЗУРВ ВЕЛК$")" -gt "$boxes" ]; }
# "Перезапуск" is the tool window's button before the last ("Выход"), found where the window
# draws it: its margins and spacing move it.
restart_key=$(column_button pos1 "^Инструменты$" 2)
# shellcheck disable=SC2086
[ -n "$restart_key" ] && click 1 $restart_key
wait_for 10 question_shown || fail "the restart key on position 1 (at ${restart_key:-no point found}) asked nothing"
shot_of 1 restart-question
click 1 575 466
if wait_for 90 came_back "position 1's terminal GUI" "$gui_before" &&
  grep "^position 1's terminal GUI restarts, as its user asked (exit code 1" "$scratch/run.out" >/dev/null &&
  ! grep "position 1's terminal GUI ended (exit code 1)" "$scratch/run.out" >/dev/null; then
  pass "the restart key on position 1 restarts its GUI, which the demo names as asked: $(grep -m1 "^position 1's terminal GUI restarts" "$scratch/run.out")"
else
  fail "the restart key on position 1: $(grep "position 1's terminal GUI" "$scratch/run.out" | tail -n 3)"
fi

# "Управление" > "Завершение работы вычислительного модуля" on position 2, which goes at once:
# the position's power command is the demo's stand-in, which logs it; the host's guard logs
# nothing; the position's GUI closes and its server ends, and the demo starts both again.
hostlog=$(sed -n '/only log what they are asked:$/{n;s/^ *//;p;q}' "$scratch/run.out")
gui_before=$(ups "position 2's terminal GUI")
served_before=$(ups "position 2's terminal server")
element_menu 2 Right Down
sleep 0.5
control_shot "$shots/control-shutdown-menu.png"
cx key Return
powered_off() { grep " poweroff --poweroff --force$" "$hostlog" >/dev/null; }
if wait_for 30 powered_off; then
  pass "the shutdown of position 2 runs the demo's stand-in: $(grep -m1 " poweroff " "$hostlog")"
else
  fail "the shutdown of position 2 reached no power command of the demo ($hostlog: $(tail -n 3 "$hostlog" 2>/dev/null))"
fi
if [ -s "$scratch/host-guard.log" ]; then
  fail "a program of the demo ran the host's own power or network command: $(head -n 3 "$scratch/host-guard.log")"
else
  pass "no program of the demo ran the host's own power, reboot or network commands"
fi
if wait_for 90 came_back "position 2's terminal GUI" "$gui_before" && wait_for 60 came_back "position 2's terminal server" "$served_before" &&
  demo_alive; then
  pass "after the shutdown the demo starts position 2's server and GUI again and stays up"
else
  fail "position 2 did not come back after the shutdown: $(grep "position 2's" "$scratch/run.out" | tail -n 4)"
fi
if wait_for 90 positions_normal; then
  pass "the collector reads both positions as normal again after their restarts ($(positions_state))"
  shot_of 2 after-shutdown
else
  fail "the positions are not read as normal after their restarts: $(positions_state)"
fi

# The alarm page ("Настройки системы" > "Основные" > "Аварийное Оповещение"): each position's
# alarm lists the other position as its outside subscriber, ticked (the third row of the list,
# under both positions' elements), as the database holds it.
outside_paths=$(db_query "select count(*) from tb_alarm_paths p join tb_alarms a on a.alarm_id = p.alarm_id
  where a.alarm_name starting with 'Тревога: позиция' and p.host_id is null and p.custom_address starting with 'sip:10';" |
  awk '$1 ~ /^[0-9]+$/ { print $1 }')
settings_open() { cx search --onlyvisible --name "основные системные настройки" >/dev/null; }
cx key Escape
cclick 228 110
sleep 1
cclick 218 134
if wait_for 20 settings_open; then
  sleep 2
  cclick 204 146
  listed=0
  for row in 1 2; do
    cclick 460 $((126 + row * 19))
    sleep 2
    control_shot "$shots/control-alarm-page-$row.png"
    # Ink (dark pixels) in the third row's name, beside the subscriber's icon.
    ink=$(png_share "$shots/control-alarm-page-$row.png" ink 605 487 700 503)
    python3 -c "import sys; sys.exit(0 if float('${ink:-0}') > 0.03 else 1)" && listed=$((listed + 1))
  done
  if [ "${outside_paths:-0}" = 2 ] && [ "$listed" = 2 ]; then
    pass "the alarm page lists each position's path to the other as its outside subscriber"
  else
    fail "the alarm page does not list both positions' paths (${outside_paths:-no} outside paths stored, $listed of 2 shown)"
  fi
  cclick 1085 874
else
  fail "the system settings did not open"
fi

# Position 1's server held up again and again during a call (stopped for 0.4 s of every second,
# as on a host that starves it) until its mixer cuts the call's audio and raises its alarm: the
# collector reads the alarm (by the agent's trap at once, else by its poll every 5 s) into the
# position's indicator "Авария сервера терминала" with what the alarm means, the monitoring
# journal files the row, and the control GUI's scheme shows the indicator's failure mark beside
# the position's (still normal) state and its event list the line. Once the stops end the mixer
# keeps time again, the alarm clears and the indicator turns back to normal, filed and shown.
poll_period=5
# What the collector may add to the poll period on loaded cores (its save and the logic).
collector_slack=3
unit_status() { # N: the status and text of position N's main unit
  db_query "select r.status || '|' || coalesce(trim(r.status_desc), '') from tb_removable_elements r
    join tb_ip_address a on a.host_id = r.host_id where r.re_type_id = 1 and a.host_ip = '127.0.0.10$1';" |
    sed -n 's/^ *\([0-9][0-9]*|.*[^ ]\) *$/\1/p' | head -n 1
}
alarm_indicator() { # N: the status and value of position N's indicator of its server's alarms
  db_query "select v.ind_status || '|' || coalesce(trim(v.ind_value), '') from tb_snmp_indicators_value v
    join tb_snmp_indicator_list l on l.ind_type_id = v.ind_type_id join tb_ip_address a on a.host_id = v.se_id
    where l.name = 'Авария сервера терминала' and a.host_ip = '127.0.0.10$1';" |
    sed -n 's/^ *\([0-9][0-9]*|.*[^ ]\) *$/\1/p' | head -n 1
}
filed() { # STATUS TEXT: rows the monitoring journal holds for position 1's indicator, its text beginning so
  db_query "select count(*) from tb_sys_monitoring_log l join tb_snmp_indicators_value v on v.ind_id = l.ind_id
    join tb_ip_address a on a.host_id = v.se_id where a.host_ip = '127.0.0.101' and l.status = $1
    and l.description starting with '$2';" | awk '$1 ~ /^[0-9]+$/ { print $1; exit }'
}
mixer_lines() { server_logs 1 | grep -c "$1"; }
# The share of red (a failure mark) in position N's box on the screen now.
red_of() { # N
  local x=${item_x[$1]}
  control_shot "$scratch/marks-now.ppm" || return 1
  png_share "$scratch/marks-now.ppm" red $((x - 80)) 250 $((x + 80)) 420
}
marked() { # red|clear: position 1's box holds a failure mark, position 2's none (or neither holds one)
  local red1 red2
  red1=$(red_of 1) && red2=$(red_of 2) || return 1
  echo "red of position 1's box $red1, of position 2's $red2" >"$scratch/marks-now.txt"
  if [ "$1" = red ]; then
    python3 -c "import sys; sys.exit(0 if $red1 > 0.002 and $red2 < 0.0005 else 1)"
  else
    python3 -c "import sys; sys.exit(0 if max($red1, $red2) < 0.0005 else 1)"
  fi
}
alarm_text="перегрузка микшера, звук прерывается"
alarms_filed=$(filed 3 "$alarm_text") normal_filed=$(filed 0 "Аварий нет")
raised_before=$(mixer_lines "ALARM: out of resources: mixer overloaded (")
cleared_before=$(mixer_lines "ALARM CLEARED: mixer no longer overloaded (")
cx key Escape
up1=$(calls_up 1) up2=$(calls_up 2) rang2=$(gui_rings 2)
wait_for 60 rings_there && click 2 110 370
if wait_for 30 more_than calls_up 1 "$up1" && wait_for 30 more_than calls_up 2 "$up2" && [ "$(unit_status 1)" = "0|Позиция работает" ]; then
  pass "a call between the positions is up, position 1 normal (unit $(unit_status 1), alarms $(alarm_indicator 1))"
  held=$(server_pid 1)
  # The stops go on while the alarm is looked at, and end when the flag goes.
  stalling="$scratch/stalling"
  touch "$stalling"
  (
    while [ -e "$stalling" ]; do
      kill -STOP "$held"
      sleep 0.4
      kill -CONT "$held"
      sleep 0.6
    done
  ) &
  watchers+=($!)
  stalled_from=$SECONDS
  mixer_raised() { [ "$(mixer_lines "ALARM: out of resources: mixer overloaded (")" -gt "$raised_before" ]; }
  alarm_filed() { [ "$(filed 3 "$alarm_text")" -gt "$alarms_filed" ] && [ "$(alarm_indicator 1)" = "3|$alarm_text" ]; }
  raised=
  if wait_for 60 mixer_raised; then
    raised=$SECONDS
    if wait_for $((poll_period + collector_slack)) alarm_filed; then
      pass "position 1's server held up for $((raised - stalled_from)) s cuts its audio; the mixer's alarm is filed in the monitoring journal $((SECONDS - raised)) s after it was raised (poll period $poll_period s): alarms $(alarm_indicator 1), unit $(unit_status 1)"
    else
      fail "position 1's mixer alarm is not filed within $((poll_period + collector_slack)) s: alarms $(alarm_indicator 1), journal rows $(filed 3 "$alarm_text") (before $alarms_filed); the alarm traps: $(grep -c "120312.3.1.23.0 = STRING" "$run/trapd/traps.log")"
    fi
    if wait_for $((poll_period + collector_slack)) marked red && control_out | grep "Мониторинг: Позиция 1 .*$alarm_text" >/dev/null; then
      # Once the event list has scrolled to its new line (0.6 s after it).
      sleep 1
      control_shot "$shots/control-scheme-mixer-alarm.png"
      pass "the control GUI's scheme marks position 1's alarm ($(cat "$scratch/marks-now.txt")) and its event list has it: $(control_out | grep -m1 "Мониторинг: Позиция 1 .*$alarm_text" | sed 's/^.*Мониторинг/Мониторинг/')"
      # The monitoring journal's page with the row.
      cclick 337 185
      sleep 3
      control_shot "$shots/control-monitoring-journal-mixer-alarm.png"
      cclick 175 185
      # Position 1 picked on the scheme: its information window lists the indicator's failure.
      sleep 1
      cclick "${item_x[1]}" 350
      sleep 2
      control_shot "$shots/control-scheme-mixer-alarm-details.png"
      # An empty place of the scheme picks nothing: the window goes.
      cclick $((item_x[1] + 160)) 560
    else
      control_shot "$shots/control-scheme-mixer-alarm.png"
      fail "the control GUI does not show position 1's mixer alarm ($(cat "$scratch/marks-now.txt" 2>/dev/null)): $(control_out | grep "Мониторинг: Позиция 1" | tail -n 2)"
    fi
  else
    fail "position 1's mixer raised no alarm in $((SECONDS - stalled_from)) s of its server held up 0.4 s of every second"
  fi
  rm -f "$stalling"
  wait "${watchers[-1]}" 2>/dev/null
  kill -CONT "$held" 2>/dev/null
  # The stops over: the mixer keeps time, its alarm clears and the indicator is normal again.
  mixer_cleared() { [ "$(mixer_lines "ALARM CLEARED: mixer no longer overloaded (")" -gt "$cleared_before" ]; }
  normal_filed() { [ "$(filed 0 "Аварий нет")" -gt "$normal_filed" ] && [ "$(alarm_indicator 1)" = "0|Аварий нет" ]; }
  if [ -n "$raised" ] && wait_for 60 mixer_cleared; then
    cleared=$SECONDS
    if wait_for $((poll_period + collector_slack)) normal_filed && wait_for $((poll_period + collector_slack)) marked clear; then
      pass "the cleared alarm is filed $((SECONDS - cleared)) s after it cleared (alarms $(alarm_indicator 1)) and the scheme's mark is gone ($(cat "$scratch/marks-now.txt"))"
      sleep 1
      control_shot "$shots/control-scheme-mixer-cleared.png"
    else
      fail "the cleared alarm leaves position 1's alarms $(alarm_indicator 1) (normal rows $(filed 0 "Аварий нет"), before $normal_filed; $(cat "$scratch/marks-now.txt" 2>/dev/null))"
    fi
  elif [ -n "$raised" ]; then
    fail "position 1's mixer alarm did not clear once its server ran freely: $(server_logs 1 | grep "ALARM" | tail -n 2)"
  fi
  click 1 110 370
else
  fail "no call between the positions before position 1's server is held up (unit $(unit_status 1))"
fi

# Processes whose working folder lies under the given folders (one find for all processes: a
# readlink each takes seconds on a busy host).
left_in() {
  local prefix link p
  for prefix in "$@"; do
    find /proc/[0-9]*/cwd -maxdepth 0 -lname "$prefix*" 2>/dev/null
  done | while read -r link; do
    p=${link#/proc/}
    p=${p%/cwd}
    echo "$p: $({ tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null)"
  done
}
guiroot=$(dirname "$(dirname "$(sed -n "s/^Starting position 1's terminal GUI \([^ ]*\) .*/\1/p" "$scratch/run.out")")")
# stop_demo CONSOLE SURVIVORS WHEN [HUP]: Ctrl-C, to the whole group as from a terminal (or the
# hang-up its shell sends every job when the console is closed): every program ends, the script
# exits 0, and nothing of the demo is left, in its folders or its namespace.
stop_demo() {
  local code= left signal=${4:-INT} how=Ctrl-C
  [ "$signal" = INT ] || how="a hang-up of its console"
  kill -"$signal" -- -"$demo"
  for _ in $(seq 1 120); do
    if ! kill -0 "$demo" 2>/dev/null; then
      wait "$demo"
      code=$?
      break
    fi
    sleep 0.5
  done
  if [ "$code" = 0 ]; then
    pass "$how ends the demo $3 with exit code 0"
  else
    fail "the demo's exit code after $how $3: ${code:-still running}"
  fi
  if [ -e "$run/ready" ]; then
    fail "run/ready is left behind after the stop $3"
  else
    pass "run/ready is gone after the stop $3"
  fi
  # A server whose sound card went away before it stopped hangs in its stop until its watchdog.
  if grep -l "SYSTEM STOP did not finish" "$run"/pos*/zqv-terminal-server.out; then
    fail "a terminal server did not finish its stop after $how $3"
  else
    pass "both terminal servers finish their stop after $how $3"
  fi
  left=$(left_in "$run/" "$guiroot/")
  if [ -n "$left" ]; then
    fail "programs of the demo are still running $3: $left"
  elif [ -s "$2" ]; then
    fail "programs of the demo outlived it in its namespace $3: $(head -n 5 "$2")"
  else
    pass "no program of the demo is left running $3, in its folders or its namespace"
  fi
}
stop_demo "$scratch/run.out" "$scratch/survivors.txt" "after the first start"
talks_before=$(db_query "select count(*) from tb_terminal_talk_statistic;" | awk '$1 ~ /^[0-9]+$/ { print $1 }')

# Every trap stayed on the loopback: the agents' and the control GUI's went to the demo's trap
# daemon, and none went out of the namespace's other link.
kill "${watchers[0]}" 2>/dev/null
outside=$(grep -v ' 127\.[0-9.]*:[0-9]*->127\.' "$scratch/traps.txt")
if [ -n "$outside" ]; then
  fail "SNMP traps left the loopback: $(echo "$outside" | sort | uniq -c | head -n 5)"
else
  pass "no SNMP trap left the loopback ($(wc -l <"$scratch/traps.txt") traps seen)"
fi
for n in 1 2; do
  agent_log=$(cat "$run/pos$n/agent/status-agent.out" 2>/dev/null)
  if echo "$agent_log" | grep "Start trap to 127.0.0.1:1163" >/dev/null && echo "$agent_log" | grep "Trap finished OK" >/dev/null &&
    ! echo "$agent_log" | grep "Start trap to" | grep -v "Start trap to 127.0.0.1:1163" >/dev/null; then
    pass "position $n's agent sends its traps to the demo's trap daemon only"
  else
    fail "position $n's agent's traps: $(echo "$agent_log" | grep -m3 "trap")"
  fi
done
if grep "UDP: \[127\.0\.0\.101\]" "$run/trapd/traps.log" >/dev/null && grep "UDP: \[127\.0\.0\.102\]" "$run/trapd/traps.log" >/dev/null; then
  pass "the demo's trap daemon received the traps, each position's from its own address"
else
  fail "the demo's trap daemon received no trap"
fi

# Stopped and started again on the same run/, as a site restarts: the demo comes up again on the
# database and the positions' files it kept (nothing stored or installed anew), the panels show
# what they showed (position 1 runs the pushed panel) and the call journal holds what it held.
# This time as from a root shell of a plain su, whose PATH is the user's (no sbin folder).
start_demo "$scratch/run-again.out" "$scratch/survivors-again.txt" /usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
started=$SECONDS
for _ in $(seq 1 600); do
  [ -f "$run/ready" ] && break
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.5
done
if [ -f "$run/ready" ]; then
  pass "the demo comes up again on the same run/, started with a plain su's PATH ($((SECONDS - started)) s)"
  if grep "Storing the demo's voice files\|Installing position\|starts afresh" "$scratch/run-again.out" >/dev/null ||
    [ "$(sed -n 's/^Starting the collector \([^ ]*\) .*/\1/p' "$scratch/run-again.out")" != "$colldir/status-collector" ]; then
    fail "the second start did not keep the database and the positions' files: $(grep "Storing\|Installing\|afresh\|Starting the collector" "$scratch/run-again.out")"
  else
    pass "the second start keeps the database and the positions' files"
  fi
  # The panel file as a push leaves it (compressed: a length and zlib data).
  if [ "$(sed -n 's/^UIConfVersion=//p' "$run/pos1/zqv-terminal-server.conf")" != "$running_ui" ] &&
    python3 -c 'import sys, zlib
d = open(sys.argv[1], "rb").read()
sys.exit(0 if sys.argv[2].encode() in (d if d.lstrip()[:1] == b"<" else zlib.decompress(d[4:])) else 1)' \
      "$run/pos1/uiConfiguration.ui" "$pushed_text" 2>/dev/null; then
    pass "position 1 runs the panel pushed before the stop"
  else
    fail "position 1 does not run the pushed panel after the second start (version $(sed -n 's/^UIConfVersion=//p' "$run/pos1/zqv-terminal-server.conf"), before the push $running_ui)"
  fi
  for name in position1-panel position2-panel control-scheme; do
    lit=$(png_share "$run/$name.png" lit 2>/dev/null)
    if python3 -c "import sys; sys.exit(0 if float('${lit:-0}') > 0.3 else 1)"; then
      pass "screenshot $name of the second start is drawn ($lit of its pixels lit)"
    else
      fail "screenshot $name of the second start is black or missing (${lit:-none})"
    fi
    [ "$shots" = "$scratch" ] || cp "$run/$name.png" "$shots/$name-again.png"
  done
  talks_again=$(db_query "select count(*) from tb_terminal_talk_statistic;" | awk '$1 ~ /^[0-9]+$/ { print $1 }')
  if [ "${talks_again:-0}" -ge 1 ] && [ "$talks_again" = "$talks_before" ]; then
    pass "the call journal holds the calls it held before the stop ($talks_again records)"
  else
    fail "the call journal after the second start holds ${talks_again:-no} records, before the stop ${talks_before:-none}"
  fi
  if wait_for 120 positions_normal; then
    pass "the collector reads both positions as normal again"
  else
    fail "the positions are not normal after the second start: $(positions_state)"
  fi
  statistics_page_reads " after the second start" control-statistics-again
else
  fail "the demo did not come up again on the same run/; its console: $(tail -n 30 "$scratch/run-again.out")"
fi
stop_demo "$scratch/run-again.out" "$scratch/survivors-again.txt" "after the second start" HUP

# The script killed (kill -9, or its terminal gone under an older script): its programs run on.
# A start on the folder is refused at once with one command that ends them, the sound server
# last, and leaves no stale run/ready; that command, run as given, ends every program, the
# terminal servers finishing their stop (ended with the sound server, both hung 10 to 30 s and a
# start meanwhile was refused again).
start_demo "$scratch/run-killed.out" "$scratch/survivors-killed.txt" "" "$scratch/hold"
for _ in $(seq 1 600); do
  [ -f "$run/ready" ] && break
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.5
done
script=$(cat "/proc/$demo_init/task/$demo_init/children" 2>/dev/null)
script=${script%% *}
if [ -f "$run/ready" ] && [ -n "$script" ] && tr '\0' ' ' <"/proc/$script/cmdline" | grep "run\.sh" >/dev/null; then
  in_demo() { nsenter --target "$demo_init" --pid --mount --net "$@"; }
  kill -KILL "$script"
  for _ in $(seq 1 50); do
    [ -e "/proc/$script" ] || break
    sleep 0.1
  done
  started=$SECONDS
  in_demo env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ZEDI_DEMO_BUILD="$build" ZEDI_DEMO_RUN="$run" \
    timeout 60 bash "$src/scripts/run.sh" >"$scratch/run-refused.out" 2>&1
  code=$?
  took=$((SECONDS - started))
  advised=$(sed -n 's/^    \(kill .*\)$/\1/p' "$scratch/run-refused.out")
  sound=$(sed -n 's/^  \([0-9]*\): pulseaudio .*/\1/p' "$scratch/run-refused.out")
  if [ "$code" = 1 ] && [ "$took" -le 30 ] && [ ! -e "$run/ready" ] && [ "$(grep -c "^run.sh: " "$scratch/run-refused.out")" = 1 ] &&
    [ -n "$sound" ] && [ "${advised%"; kill $sound"}" != "$advised" ] && [ "${advised#kill }" != "$advised" ]; then
    pass "a start after the script was killed is refused in $took s with one command, the sound server last, and no run/ready left"
  else
    fail "a start after the script was killed: exit code $code in $took s, ready $(ls "$run/ready" 2>&1), console: $(cat "$scratch/run-refused.out")"
  fi
  started=$SECONDS
  [ -z "$advised" ] || in_demo timeout 120 bash -c "$advised"
  took=$((SECONDS - started))
  # What runs in the namespace but its first process, its wait and this look. A program the
  # command's kill -9 ended, and a child its parent's death signal ends with it, go only as the
  # kernel gets to them: looked for again, for a few seconds.
  for _ in $(seq 1 20); do
    left=$(in_demo bash -c 'for p in /proc/[0-9]*; do
        p=${p#/proc/}
        [ "$p" = 1 ] || [ "$p" = $$ ] || echo "$(tr "\0" " " <"/proc/$p/cmdline" 2>/dev/null)"
      done' | grep -v -e '^$' -e '^sleep 0\.5 $')
    [ -n "$left" ] || break
    sleep 0.25
  done
  if [ -n "$advised" ] && [ -z "$left" ] && [ "$took" -le 30 ] && grep -l "SYSTEM STOPPED" "$run"/pos[12]/zqv-terminal-server.out | wc -l | grep -x 2 >/dev/null &&
    ! grep -l "SYSTEM STOP did not finish" "$run"/pos*/zqv-terminal-server.out; then
    pass "the advised command ends every program of the killed script's demo in $took s, both terminal servers finishing their stop"
  else
    fail "the advised command ($advised) after $took s: left running: ${left:-none}; servers' ends: $(tail -qn 2 "$run"/pos[12]/zqv-terminal-server.out)"
  fi
else
  fail "the demo did not come up for the killed-script case; its console: $(tail -n 30 "$scratch/run-killed.out")"
fi
touch "$scratch/hold"
for _ in $(seq 1 60); do kill -0 "$demo" 2>/dev/null || break; sleep 0.5; done
if [ -s "$scratch/survivors-killed.txt" ]; then
  fail "programs of the killed script's demo outlived the advised command: $(head -n 5 "$scratch/survivors-killed.txt")"
fi

echo "--- console"
cat "$scratch/run.out"
echo "--- console of the second start"
cat "$scratch/run-again.out"

wait "$second"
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
  case "$guiroot" in /var/tmp/zedi-demo-gui.*) rm -rf "$guiroot" ;; esac
  case "$guiroot2" in /var/tmp/zedi-demo-gui.*) rm -rf "$guiroot2" ;; esac
fi
exit "$failures"
