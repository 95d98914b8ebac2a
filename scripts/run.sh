#!/usr/bin/env bash
# Sets up, builds and runs the client's main job on this machine.
#
#   scripts/run.sh                      against a local stand-in of the service
#   scripts/run.sh --windows            the Windows client under wine against
#                                        the local stand-in
#   scripts/run.sh --service HOST       against the service at HOST (or set
#   WENDLOW_SERVICE=HOST scripts/run.sh  WENDLOW_SERVICE); WENDLOW_TEAM_KEY, when
#                                        set, signs in with that team key
#
# Local stand-in: the mock service (tests/fixtures/mock_service) runs in its
# serving mode on 127.0.0.1, keeps every uploaded activity file in
# build/local/service/uploads and prints a line per upload. The client is a
# build of its own (build/local) that trusts the mock's throw-away
# certificate authority and nothing else; its data folder is
# build/local/data, and each run signs in afresh with a team key the mock
# accepts. Shorter intervals come from the first-run settings file: first
# upload after 20 s, then every minute.
#
# Without a display it starts a virtual one (Xvfb) with a window manager
# and a few windows whose titles change. Ctrl+C stops the client in order.
#
# With --windows the client is the Windows program (build/local-windows,
# cross-compiled, trusting the same stand-in's authority) run under wine in
# a prefix of that build's own, with Windows demo windows under wine on the
# display (a virtual one without DISPLAY): its tray icon, balloons and
# windows show there, its console lines in the terminal. Quit in the tray
# menu or Ctrl+C stops it in order.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
service="${WENDLOW_SERVICE:-}"
windows=""
while [ $# -gt 0 ]; do
  case "$1" in
    --windows) windows=1; shift ;;
    --service) service="${2:?--service needs a host, e.g. www.example.com}"; shift 2 ;;
    --service=*) service="${1#--service=}"; shift ;;
    -h|--help) sed -n '2,28p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -n "$windows" ] && [ -n "$service" ]; then
  echo "run.sh: --windows runs against the local stand-in only" >&2
  exit 2
fi

"$top/scripts/setup.sh"
# shellcheck source=local-service.sh
. "$top/scripts/local-service.sh"
helpers=()
trap stop_helpers EXIT

# Nobody types on the virtual display: the demo windows move the pointer
# a little every 50 s, as a present user would, so the client keeps
# tracking for as long as it runs (it reads 5 minutes without input as away).
demo_options=(--windows 3 --period 4 --switch-every 3 --present-user 50)
say_virtual_display() {
  echo "run.sh: no display, so a virtual one ($DISPLAY) with three windows whose titles change every 4 s" \
    "and a present user who moves the pointer now and then"
}

# The client runs in the foreground: Ctrl+C reaches it (the helpers run in
# sessions of their own), and it stops in order.
if [ -n "$service" ]; then
  # The real service: the ordinary build, the ordinary data folder. The
  # address is taken on a first run (the settings file keeps its own after).
  "$top/scripts/build.sh" linux
  program="$top/build/linux/source/desktop/wendlow"
  pairs=(url "\"$service\"" api_url "\"$service\"")
  if [ -n "${WENDLOW_TEAM_KEY:-}" ]; then
    pairs+=(enterprise_team_key "$(python3 -c 'import json,sys; print(json.dumps(sys.argv[1]))' "$WENDLOW_TEAM_KEY")")
  fi
  write_first_run_file "$(dirname "$program")" "${pairs[@]}"
  if [ -z "${DISPLAY:-}" ]; then
    mkdir -p "$top/build/linux/run"
    start_virtual_display "$top/build/linux/run" "$top/build/linux/tests/fixtures/demo_windows/demo_windows" \
      "${demo_options[@]}"
    say_virtual_display
  fi
  "$program"
  exit $?
fi

if [ -n "$windows" ]; then
  build_local_windows
  start_local_service
  echo "run.sh: local stand-in of the service at https://localhost:$service_port (uploads kept in $service_folder/uploads)"
  if [ -z "${DISPLAY:-}" ]; then
    start_display_with_window_manager "$local_windows_build/run"
    echo "run.sh: no display, so a virtual one ($DISPLAY): the client's tray icon and windows show there" \
      "(xwd -root -display $DISPLAY | convert xwd:- screen.png takes a picture)"
  fi
  prepare_local_windows_client
  stop_windows_run() {
    stop_helpers
    "$top/scripts/wine-run.sh" --stop "$local_windows_build"
  }
  trap stop_windows_run EXIT
  start_windows_demo_windows "${demo_options[@]}"
  echo "run.sh: three Windows demo windows under wine whose titles change every 4 s, and a present user"
  "$top/scripts/wine-run.sh" "$local_windows_program"
  exit $?
fi

build_local
start_local_service
echo "run.sh: local stand-in of the service at https://localhost:$service_port (uploads kept in $service_folder/uploads)"
prepare_local_client
if [ -z "${DISPLAY:-}" ]; then
  start_virtual_display "$local_build" "$demo_windows_program" "${demo_options[@]}"
  say_virtual_display
fi
"$local_program"
