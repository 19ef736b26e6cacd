#!/usr/bin/env bash
# Installs the Debian 12 packages that the build and the tests need.
# Only missing packages are installed; a machine that has them all is left alone.
# "--fuzz" (what scripts/fuzz.sh passes for -DZEDI_FUZZ=ON) adds clang for the libFuzzer build.
set -euo pipefail
. "$(dirname "$0")/default-path.sh"

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache mold git libbenchmark-dev asn1c
  qtbase5-dev qtbase5-private-dev qttools5-dev qttools5-dev-tools libzip-dev zlib1g-dev
  iproute2 util-linux xvfb xauth xdotool at-spi2-core x11-utils fonts-dejavu-core
  libwebrtc-audio-processing-dev libpulse-dev
  libasound2-dev libspeexdsp-dev qtmultimedia5-dev libqt5multimedia5-plugins libasound2-plugins
  pulseaudio pulseaudio-utils
  libsofia-sip-ua-dev libsofia-sip-ua-glib-dev
  baresip-core tshark sip-tester
  firebird3.0-server-core firebird3.0-utils libqt5sql5-ibase firebird3.0-server
  libsnmp-dev snmpd snmp snmptrapd php-cli xz-utils python3
  libcups2-dev rsync
  ffmpeg stress-ng
  qtwebengine5-dev qtkeychain-qt5-dev gnome-keyring libsecret-tools dbus
)
for arg in "$@"; do
  case "$arg" in
    --fuzz) PACKAGES+=(clang) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
