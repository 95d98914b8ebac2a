#!/usr/bin/env bash
# Runs a Windows program of the cross-build under wine, in the build's own
# prefix, so the tests of the Windows build really run on Windows code.
#   wine-run.sh PROGRAM [ARGS...]   run one program
#   wine-run.sh --start BUILD_DIR   make the prefix and keep one wine server up
#   wine-run.sh --stop BUILD_DIR    end that server
set -euo pipefail

export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: the machine has no network for them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64

use_prefix_of() {
  export WINEPREFIX="${WINEPREFIX:-$(realpath "$1")/wineprefix}"
}

make_prefix() {
  # A prefix is ready once its set-up ran to the end. One whose first start
  # was killed half-way is made again (wine would take it as it is); a
  # prefix this script did not make is used as it is.
  local ready="$WINEPREFIX/.wendlow-ready" making="$WINEPREFIX/.wendlow-making"
  [ -f "$ready" ] && return 0
  mkdir -p "$WINEPREFIX"
  # Several programs may start at once: the first one makes the prefix.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$ready" ]; then
    if [ -f "$making" ]; then
      wineserver -k 2>/dev/null || true
      find "$WINEPREFIX" -mindepth 1 -delete
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      touch "$making"
      wineboot --init >/dev/null 2>&1 || true
      # A crashing program ends with wine's backtrace instead of waiting on a
      # crash dialog that nobody will close.
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
      wineserver --wait || true
    fi
    touch "$ready"
    rm -f "$making"
  fi
  flock -u 9
}

case "${1:-}" in
  --start)
    use_prefix_of "$2"
    make_prefix
    # One server for the whole run: programs that start while a server is
    # shutting down can otherwise hang.
    wineserver -p
    # Start wine's own services now, with no standard streams: started by a
    # test program they would hold its output pipe open after it ended.
    wineboot </dev/null >/dev/null 2>&1 || true
    exit 0
    ;;
  --stop)
    use_prefix_of "$2"
    wineserver -k 2>/dev/null || true
    exit 0
    ;;
esac

program="$(realpath "$1")"
shift
use_prefix_of "${WENDLOW_BINARY_DIR:-$(dirname "$program")}"
make_prefix

if [ -n "${DISPLAY:-}" ]; then
  exec wine "$program" "$@"
fi
exec xvfb-run -a wine "$program" "$@"
