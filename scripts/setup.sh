#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12. Idempotent: when
# everything is present it prints nothing and returns at once.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

packages=(
  # native build
  cmake g++ make pkg-config
  libcurl4-openssl-dev zlib1g-dev nlohmann-json3-dev libasio-dev libwebsocketpp-dev
  libgtest-dev libssl-dev libx11-dev libxss-dev
  # tests: the mock web service and its throw-away certificates
  python3 openssl
  # tests: the built-in Assistant page in a real browser
  chromium chromium-driver python3-selenium
  # Windows build, and running its tests
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 xvfb xauth
  # the Windows shell's tests: screenshots of the X screen (import), and the
  # icons' generator (resources/icons/make_icons.sh)
  imagemagick
  # the grabber benchmark (scripts/bench-grabber.sh): instruction counts, a
  # window manager that marks the active window, xprop for get-windows
  valgrind openbox x11-utils
)

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$package")
done

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# libcurl for the Windows build is not packaged: build it once from Debian's
# own source package and keep it.
"$here/build-windows-curl.sh"
