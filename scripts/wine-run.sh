#!/usr/bin/env bash
# Runs a Windows program of the cross-build under wine, in the build's own
# prefix, so the tests of the Windows build really run on Windows code.
set -euo pipefail

program="$1"
shift
build_dir="${WENDLOW_BINARY_DIR:-$(dirname "$program")}"
export WINEPREFIX="${WINEPREFIX:-$build_dir/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: the machine has no network for them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Several tests may start at once: the first creates the prefix.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
  fi
  flock -u 9
fi

if [ -n "${WENDLOW_WINE_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
  exec wine "$program" "$@"
fi
exec xvfb-run -a wine "$program" "$@"
