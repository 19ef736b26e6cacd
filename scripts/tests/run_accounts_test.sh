#!/usr/bin/env bash
# scripts/run.sh on a run folder it may not take: one that another account's runs made (root's
# with sudo, then the user's without it, and the other way) and one whose programs still run
# after their script ended. Each start is refused before it changes anything, with a message that
# says what to do; once the programs have ended, a start goes past the check. And the scripts'
# search path: a caller's PATH without the sbin folders (a plain su) still finds the system's
# programs, the caller's folders first.
# Usage: run_accounts_test.sh <source folder>. Exit 77: skipped.
set -uo pipefail
src=$1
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
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$scratch"' EXIT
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
listing "$folder" >"$scratch/before.txt"
run_as root "$folder"
code=$?
if [ "$code" = 1 ] && grep -F "programs of an earlier demo, whose script has ended, still run from $folder" "$scratch/console.txt" >/dev/null &&
  grep -E "^  $holder: sleep 300" "$scratch/console.txt" >/dev/null && listing "$folder" | diff "$scratch/before.txt" - >/dev/null; then
  pass "a start while a program of an ended demo holds the folder is refused, naming it, and changes nothing"
else
  fail "a start beside a program left by an ended demo: exit code $code, console: $(cat "$scratch/console.txt")"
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
  grep -F "End them (kill $holder)" "$scratch/console.txt" >/dev/null && listing "$folder" | diff "$scratch/before.txt" - >/dev/null; then
  pass "a start beside a program of an ended demo that holds no lock is refused, naming it, and changes nothing"
else
  fail "a start beside a lockless program left by an ended demo: exit code $code, console: $(cat "$scratch/console.txt")"
fi
# Once it has ended (as after a crash), a start goes past the check: here to the missing build.
kill "$holder"
wait "$holder" 2>/dev/null
holder=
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
rm -rf "$scratch/checkout/build"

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
exit "$failures"
