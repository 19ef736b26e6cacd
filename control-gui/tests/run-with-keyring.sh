#!/bin/sh
# Runs a test program under a private D-Bus session with an unlocked keyring of its own, in a
# scratch home, so that nothing of the machine's or the user's keyrings is touched.
# Without dbus-run-session or gnome-keyring-daemon the program runs as it is.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  exec "$@"
fi
home=$(mktemp -d)
mkdir -p "$home/run" && chmod 700 "$home/run"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
  dbus-run-session -- sh -c 'printf zedi | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' sh "$@"
rc=$?
rm -rf "$home"
exit $rc
