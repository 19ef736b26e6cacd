#!/usr/bin/env bash
# scripts/run.sh on a run folder it may not take: one that another account's runs made (root's
# with sudo, then the user's without it, and the other way) and one whose programs still run
# after their script ended. Each start is refused before it changes anything (but for a stale
# ready file of an ended demo), with one message that says everything to do: both folders after a
# sudo run, one command that ends the leftovers with the sound server last, which works when run
# (also beside a program that hangs in its stop), an installation left running to be waited for;
# once the programs have ended, a start goes past the check. And the scripts'
# search path: a caller's PATH without the sbin folders (a plain su) still finds the system's
# programs, the caller's folders first.
# And the stop of a demo started without sudo on the user's display (one that outlives the demo):
# Ctrl-C at its console ends every program on its signal, and the script exits 0 within seconds.
# Usage: run_accounts_test.sh <source folder> [<build folder>]. Exit 77: skipped.
set -uo pipefail
src=$1
build=${2:-}
# The test's own programs (setsid, runuser, Xvfb) search the path the scripts search: under env -i
# bash finds runuser for itself but exports no PATH, and setsid then found no runuser.
. "$src/scripts/default-path.sh"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root (runs the script as root and as nobody)"; exit 77; }
command -v runuser >/dev/null || { echo "SKIP: runuser is missing"; exit 77; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# A checkout every account can read: the scripts only (nothing is built: each start below is
# refused, or stops at the missing build).
scratch=$(mktemp -d /tmp/zedi-run-accounts.XXXXXX)
holder=
demo= desktop=
# A demo still running when the test ends is stopped (its script's own stop), then the desktop's
# X server.
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null
  if [ -n "$demo" ] && kill -0 "$demo" 2>/dev/null; then kill -TERM "$demo_group" 2>/dev/null; wait "$demo"; fi
  [ -z "$desktop" ] || kill "$desktop" 2>/dev/null
  rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir -p "$scratch/checkout/scripts"
cp "$src/scripts/run.sh" "$src/scripts/default-path.sh" "$scratch/checkout/scripts/"
su_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games

# run_as ACCOUNT FOLDER: the script started by ACCOUNT on the run folder, as from a plain su.
run_as() {
  runuser -u "$1" -- env -i PATH="$su_path" ZEDI_DEMO_BUILD="$scratch/nobuild" ZEDI_DEMO_RUN="$2" \
    timeout 60 bash "$scratch/checkout/scripts/run.sh" >"$scratch/console.txt" 2>&1
}
listing() { find "$1" -printf '%p %u %m %s %T@\n' | sort; }
# A run folder as a demo leaves it: the positions' folders and the lock, owned by the account.
made_folder() {
  mkdir -p "$1/pos1/agent" "$1/pos2"
  : >"$1/run.lock"
  echo "ready" >"$1/ready"
  chown -R "$2" "$1"
}

# made by, started by, what the message must say
while read -r owner starter says; do
  folder="$scratch/run-$owner"
  made_folder "$folder" "$owner"
  listing "$folder" >"$scratch/before.txt"
  run_as "$starter" "$folder"
  code=$?
  if [ "$code" = 1 ] && grep -F "holds the demo of $owner's runs, and this start runs as $starter" "$scratch/console.txt" >/dev/null &&
    grep -F -- "$says" "$scratch/console.txt" >/dev/null && grep -F "delete $folder" "$scratch/console.txt" >/dev/null; then
    pass "a start as $starter on the demo of $owner's runs says what to do: $(tr '\n' ' ' <"$scratch/console.txt")"
  else
    fail "a start as $starter on the demo of $owner's runs: exit code $code, console: $(cat "$scratch/console.txt")"
  fi
  if listing "$folder" | diff "$scratch/before.txt" - >/dev/null; then
    pass "the refused start as $starter changed nothing"
  else
    fail "the refused start as $starter changed the folder: $(listing "$folder" | diff "$scratch/before.txt" -)"
  fi
done <<'CASES'
root nobody as root (sudo
nobody root as nobody (
CASES

# A program of a demo whose script was killed still holds the folder's lock: refused, naming it.
folder="$scratch/run-left"
made_folder "$folder" root
(cd "$folder" && exec 9<run.lock && flock -n 9 && exec sleep 300) &
holder=$!
for _ in $(seq 1 50); do
  [ "$(readlink "/proc/$holder/exe")" = "$(readlink -f "$(command -v sleep)")" ] && break
  sleep 0.1
done
# What a refusal beside an ended demo may change: only its stale ready file goes (and with it the
# folder's own time).
listing_but_ready() { listing "$1" | grep -v -e "^$1/ready " -e "^$1 "; }
# advice PIDS [SOUND]: the command a refusal gives to end the programs, the sound server last.
advice() {
  echo "kill $1; for i in \$(seq 15); do kill -0 $1 2>/dev/null || break; sleep 1; done; kill -9 $1 2>/dev/null${2:+; kill $2}"
}
listing_but_ready "$folder" >"$scratch/before.txt"
run_as root "$folder"
code=$?
if [ "$code" = 1 ] && grep -F "programs of an earlier demo, whose script has ended, still run from $folder" "$scratch/console.txt" >/dev/null &&
  grep -E "^  $holder: sleep 300" "$scratch/console.txt" >/dev/null && grep -xF "    $(advice "$holder")" "$scratch/console.txt" >/dev/null &&
  listing_but_ready "$folder" | diff "$scratch/before.txt" - >/dev/null && [ ! -e "$folder/ready" ]; then
  pass "a start while a program of an ended demo holds the folder is refused, naming it, and changes nothing but its stale ready file"
else
  fail "a start beside a program left by an ended demo: exit code $code, ready $(ls "$folder/ready" 2>&1), console: $(cat "$scratch/console.txt")"
fi
# A program that closed the descriptors it inherited (the daemons, PulseAudio) holds no lock but
# carries the demo's mark: refused too, naming it, after a console closed under its script.
kill "$holder"
wait "$holder" 2>/dev/null
(cd "$folder" && ZEDI_DEMO_OF="$folder" exec sleep 301) &
holder=$!
for _ in $(seq 1 50); do
  [ "$(readlink "/proc/$holder/exe")" = "$(readlink -f "$(command -v sleep)")" ] && break
  sleep 0.1
done
run_as root "$folder"
code=$?
if [ "$code" = 1 ] && grep -E "^  $holder: sleep 301" "$scratch/console.txt" >/dev/null &&
  grep -xF "    $(advice "$holder")" "$scratch/console.txt" >/dev/null && listing_but_ready "$folder" | diff "$scratch/before.txt" - >/dev/null; then
  pass "a start beside a program of an ended demo that holds no lock is refused, naming it, and changes nothing"
else
  fail "a start beside a lockless program left by an ended demo: exit code $code, console: $(cat "$scratch/console.txt")"
fi
kill "$holder"
wait "$holder" 2>/dev/null
holder=
# A terminal server and the sound server left, as a killed script leaves them: one command, which
# the refusal gives whole, ends them in an order that works: the sound server once the server has
# ended (a server whose sound server ends under it hangs in its stop); a server that hangs in its
# stop all the same is ended by SIGKILL after 15 s, as the script's own stop does, so that the
# command returns.
mkdir -p "$scratch/bin"
cp "$(command -v sleep)" "$scratch/bin/pulseaudio"
cat >"$scratch/bin/zqv-terminal-server" <<'SERVER'
#!/bin/bash
# Ends a second after SIGTERM, noting whether the sound server still ran until then; with
# "--hang", never.
if [ "$1" = --hang ]; then
  trap '' TERM
else
  trap 'sleep 1; if kill -0 "$(cat pulse.pid)" 2>/dev/null; then echo "stopped beside its sound server"; else echo "its sound server had gone"; fi >server.end; exit 0' TERM
fi
while :; do sleep 0.1; done
SERVER
chmod 755 "$scratch/bin/zqv-terminal-server"
for how in --run --hang; do
  (cd "$folder" && ZEDI_DEMO_OF="$folder" exec "$scratch/bin/pulseaudio" 302) &
  pulse=$!
  echo "$pulse" >"$folder/pulse.pid"
  (cd "$folder" && ZEDI_DEMO_OF="$folder" exec "$scratch/bin/zqv-terminal-server" "$how") &
  server=$!
  for _ in $(seq 1 50); do
    grep -qF "zqv-terminal-server" "/proc/$server/cmdline" 2>/dev/null && [ "$(readlink "/proc/$pulse/exe")" = "$scratch/bin/pulseaudio" ] && break
    sleep 0.1
  done
  echo "ready" >"$folder/ready"
  run_as root "$folder"
  code=$?
  advised=$(sed -n 's/^    \(kill .*\)$/\1/p' "$scratch/console.txt")
  if [ "$code" = 1 ] && [ ! -e "$folder/ready" ] && [ "$(grep -c "^    kill " "$scratch/console.txt")" = 1 ] &&
    [ "$advised" = "$(advice "$server" "$pulse")" ]; then
    pass "beside a terminal server ($how) and the sound server left the refusal gives one command, the sound server last: $advised"
  else
    fail "beside a terminal server ($how) and the sound server left: exit code $code, ready $(ls "$folder/ready" 2>&1), console: $(cat "$scratch/console.txt")"
  fi
  # The advised command as the user runs it: both end, the server before its sound server.
  started=$SECONDS
  (cd "$folder" && timeout 60 bash -c "$advised")
  took=$((SECONDS - started))
  left=
  for p in "$server" "$pulse"; do
    # A child of this test ended but not yet waited for is no program left.
    state=$(ps -o stat= -p "$p" 2>/dev/null)
    [ -z "$state" ] || [ "${state#Z}" != "$state" ] || left="$left $p"
  done
  if [ "$how" = --hang ]; then
    ended=$([ "$took" -le 20 ] && echo "ended by SIGKILL")
  else
    ended=$(cat "$folder/server.end" 2>/dev/null)
  fi
  if [ -z "$left" ] && { [ "$ended" = "stopped beside its sound server" ] || [ "$ended" = "ended by SIGKILL" ]; }; then
    pass "the advised command ends the terminal server ($how: $ended, $took s), then the sound server"
  else
    fail "the advised command ($advised) after $took s: still running:${left:- none}, the server: $(cat "$folder/server.end" 2>&1)"
    kill -KILL "$server" "$pulse" 2>/dev/null
  fi
  wait "$server" "$pulse" 2>/dev/null
  rm -f "$folder/pulse.pid" "$folder/server.end"
done
# The installation a script killed during it left running (its package tool holding the lock) is
# waited for, not ended: the refusal names it and gives no command that ends it.
cp "$(command -v sleep)" "$scratch/bin/dpkg"
(cd "$folder" && exec 9<run.lock && ZEDI_DEMO_OF="$folder" exec "$scratch/bin/dpkg" 303) &
installer=$!
for _ in $(seq 1 50); do
  [ "$(readlink "/proc/$installer/exe")" = "$scratch/bin/dpkg" ] && break
  sleep 0.1
done
run_as root "$folder"
code=$?
if [ "$code" = 1 ] && grep -E "^  $installer: .*dpkg 303" "$scratch/console.txt" >/dev/null &&
  grep -F "The installation of its packages still runs ($installer): let it end" "$scratch/console.txt" >/dev/null &&
  ! grep -E "^    kill .*\b$installer\b" "$scratch/console.txt" >/dev/null && kill -0 "$installer" 2>/dev/null; then
  pass "a start beside the installation of a killed script is refused, to be started again once it has ended"
else
  fail "a start beside a left installation: exit code $code, console: $(cat "$scratch/console.txt")"
fi
kill "$installer" 2>/dev/null
wait "$installer" 2>/dev/null
# Once it has ended (as after a crash), a start goes past the check: here to the missing build.
run_as root "$folder"
if grep -F "$scratch/nobuild" "$scratch/console.txt" >/dev/null && ! grep -F "Nothing was changed" "$scratch/console.txt" >/dev/null; then
  pass "a start after the programs ended is not refused"
else
  fail "a start after the programs ended: $(cat "$scratch/console.txt")"
fi

# After sudo ./scripts/run.sh the build folder is root's: the user's own start (run/ deleted as
# advised, no finished build named) is refused before it builds, saying what to do; and the other
# way round. The checkout's scripts only: a start that went past the check would fail at once.
while read -r owner starter says; do
  rm -rf "$scratch/checkout/build" "$scratch/run-build"
  mkdir -p "$scratch/checkout/build/CMakeFiles"
  chown -R "$owner" "$scratch/checkout/build"
  listing "$scratch/checkout" >"$scratch/before.txt"
  runuser -u "$starter" -- env -i PATH="$su_path" ZEDI_DEMO_RUN="$scratch/run-build" \
    timeout 60 bash "$scratch/checkout/scripts/run.sh" >"$scratch/console.txt" 2>&1
  code=$?
  if [ "$code" = 1 ] && grep -F "the build folder $scratch/checkout/build was made by $owner's runs, and this start runs as $starter" \
    "$scratch/console.txt" >/dev/null && grep -F -- "$says" "$scratch/console.txt" >/dev/null &&
    [ ! -e "$scratch/run-build" ] && listing "$scratch/checkout" | diff "$scratch/before.txt" - >/dev/null; then
    pass "a start as $starter on $owner's build folder is refused, says what to do and changes nothing: $(tr '\n' ' ' <"$scratch/console.txt")"
  else
    fail "a start as $starter on $owner's build folder: exit code $code, console: $(cat "$scratch/console.txt")"
  fi
done <<'CASES'
root nobody as root (sudo
nobody root as nobody (
CASES
# After sudo ./scripts/run.sh both folders are root's: the user's start names both in one
# message (it was refused for one, then for the other), and the other way round.
# made by, started by, how the deletion begins ("-": plain rm), what the message must say
while read -r owner starter delete says; do
  [ "$delete" != - ] || delete=
  [ -z "$delete" ] || delete="$delete "
  rm -rf "$scratch/checkout/build" "$scratch/run-both"
  mkdir -p "$scratch/checkout/build/CMakeFiles"
  chown -R "$owner" "$scratch/checkout/build"
  made_folder "$scratch/run-both" "$owner"
  listing "$scratch/checkout" >"$scratch/before.txt"
  listing "$scratch/run-both" >>"$scratch/before.txt"
  runuser -u "$starter" -- env -i PATH="$su_path" ZEDI_DEMO_RUN="$scratch/run-both" \
    timeout 60 bash "$scratch/checkout/scripts/run.sh" >"$scratch/console.txt" 2>&1
  code=$?
  text=$(tr '\n' ' ' <"$scratch/console.txt" | tr -s ' ')
  if [ "$code" = 1 ] && [ "$(grep -c "^run.sh: " "$scratch/console.txt")" = 1 ] &&
    [[ "$text" == *"the build folder $scratch/checkout/build was made by $owner's runs and $scratch/run-both holds the demo of $owner's runs, and this start runs as $starter"* ]] &&
    [[ "$text" == *"$says"* ]] && [[ "$text" == *"(${delete}rm -rf $scratch/checkout/build $scratch/run-both"* ]] &&
    [ "$( (listing "$scratch/checkout"; listing "$scratch/run-both") | diff "$scratch/before.txt" - >/dev/null && echo same)" = same ]; then
    pass "a start as $starter on $owner's build and run folders names both in one message and changes nothing: $text"
  else
    fail "a start as $starter on $owner's build and run folders: exit code $code, console: $(cat "$scratch/console.txt")"
  fi
done <<'CASES'
root nobody sudo as root (sudo
nobody root - as nobody (
CASES
rm -rf "$scratch/checkout/build" "$scratch/run-both"

# The scripts' search path: the caller's folders first, the system's (sbin too) after them.
# caller's PATH ("-" none), what the script's PATH begins with
while read -r given begins; do
  if [ "$given" = - ]; then
    got=$(env -i bash -c '. "$0"; echo "$PATH"; command -v runuser' "$src/scripts/default-path.sh")
  else
    got=$(env -i PATH="$given" /bin/bash -c '. "$0"; echo "$PATH"; command -v runuser' "$src/scripts/default-path.sh")
  fi
  path=$(echo "$got" | head -n 1)
  case "$path" in
  "$begins"*) found=1 ;;
  *) found= ;;
  esac
  if [ -n "$found" ] && [ "$(echo "$got" | sed -n 2p)" = /usr/sbin/runuser ] && [[ ":$path:" == *:/sbin:* ]]; then
    pass "with the caller's PATH $given the scripts search $path"
  else
    fail "with the caller's PATH $given the scripts search $path and find runuser at: $(echo "$got" | sed -n 2p)"
  fi
done <<CASES
$su_path $su_path:/usr/local/sbin:/usr/sbin:/sbin
/opt/zedi/bin:/usr/bin /opt/zedi/bin:/usr/bin:/usr/local/sbin
- /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
CASES
# The demo as a user starts it without sudo, from a desktop session: the GUIs open on the
# session's display, whose X server outlives the demo (a headless demo's own X servers end on the
# Ctrl-C and take the GUIs with them, so only a lasting display shows whether a GUI ends on its
# signal). In a private network (its fixed ports), as nobody, from the checkout's demo files.
demo_stop() {
  if [ -z "$build" ] || [ ! -x "$build/control-gui/control-gui" ]; then
    echo "SKIP (the demo's stop): no finished build given"
    return
  fi
  if ! runuser -u nobody -- test -r "$build/control-gui/control-gui"; then
    echo "SKIP (the demo's stop): nobody cannot read the build folder $build"
    return
  fi
  for tool in Xvfb unshare ip; do
    command -v "$tool" >/dev/null || { echo "SKIP (the demo's stop): $tool is missing"; return; }
  done
  unshare -n true 2>/dev/null || { echo "SKIP (the demo's stop): unshare -n is refused here"; return; }
  local scale=${ZEDI_TEST_TIMEOUT_SCALE:-1} files f n run="$scratch/run-demo" started code elapsed bound left
  files="scripts/run.sh scripts/default-path.sh Terminal/Server/demo/ed137-radio-site.xml agent/demo/status-agent.conf
    terminal-gui/demo/uiConfiguration.ui"
  for f in $files; do
    mkdir -p "$(dirname "$scratch/checkout/$f")"
    cp "$src/$f" "$scratch/checkout/$f"
  done
  chmod -R a+rX "$scratch/checkout"
  mkdir -p "$run" "$scratch/home"
  chown nobody "$run" "$scratch/home"
  n=$((200 + RANDOM % 300))
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((200 + RANDOM % 300)); done
  setsid runuser -u nobody -- Xvfb ":$n" -screen 0 1280x1024x24 -ac -nolisten tcp >"$scratch/desktop.out" 2>&1 &
  desktop=$!
  for _ in $(seq 1 100); do [ -S "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  # Its own process group, as a shell's job: Ctrl-C reaches the group (SIGINT back to its
  # default, which a background job here would have ignored).
  unshare -n sh -c 'ip link set lo up && exec "$@"' sh runuser -u nobody -- env -i PATH="$su_path" HOME="$scratch/home" \
    DISPLAY=":$n" ZEDI_DEMO_BUILD="$build" ZEDI_DEMO_RUN="$run" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    env --default-signal=INT setsid bash "$scratch/checkout/scripts/run.sh" >"$scratch/demo.txt" 2>&1 &
  demo=$!
  demo_group=
  for _ in $(seq 1 100); do
    demo_group=$(pgrep -P "$demo" -f "scripts/run.sh" | head -n 1)
    [ -n "$demo_group" ] && break
    sleep 0.1
  done
  for _ in $(seq 1 $((800 * scale))); do
    [ -f "$run/ready" ] && break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.5
  done
  if [ ! -f "$run/ready" ] || [ -z "$demo_group" ]; then
    fail "the demo started without sudo did not come up: $(tail -n 30 "$scratch/demo.txt")"
    return
  fi
  kill -INT -- -"$demo_group"
  started=$(date +%s%N)
  wait "$demo"
  code=$?
  elapsed=$((($(date +%s%N) - started) / 1000000))
  # Every program ends on its signal within a second or two. The bound grows with the machine's
  # slowness, but stays below the 15 s after which the script kills what still runs: a stop that
  # needed the kill fails, however slow the machine.
  bound=$((4000 * scale))
  [ "$bound" -le 12000 ] || bound=12000
  if [ "$code" = 0 ] && [ "$elapsed" -lt "$bound" ]; then
    pass "Ctrl-C stops the demo started without sudo on a lasting display in $elapsed ms, exit code 0"
  else
    fail "Ctrl-C stopped the demo started without sudo on a lasting display in $elapsed ms (bound $bound ms), exit code $code: $(tail -n 20 "$scratch/demo.txt")"
  fi
  if grep "connection shutdown" "$run/gui/control/control-gui.out" >/dev/null 2>&1; then
    fail "the control GUI lost its database to the signal: $(grep -m 3 "connection shutdown" "$run/gui/control/control-gui.out")"
  fi
  left=$(ps -o pid=,args= -g "$demo_group"; grep -lxzF "ZEDI_DEMO_OF=$run" /proc/[0-9]*/environ 2>/dev/null)
  if [ -n "$left" ]; then
    fail "programs of the demo are left after its stop: $left"
  else
    pass "nothing of the demo is left after its stop"
  fi
  demo=
  kill "$desktop" 2>/dev/null
  wait "$desktop" 2>/dev/null
  desktop=
}
demo_stop
exit "$failures"
