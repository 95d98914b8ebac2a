#!/usr/bin/env bash
# Sets up, builds and runs the client's main job on this machine.
#
#   scripts/run.sh                      against a local stand-in of the service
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
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
service="${WENDLOW_SERVICE:-}"
while [ $# -gt 0 ]; do
  case "$1" in
    --service) service="${2:?--service needs a host, e.g. www.example.com}"; shift 2 ;;
    --service=*) service="${1#--service=}"; shift ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

"$top/scripts/setup.sh"

helpers=()
cleanup() {
  local pid
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${helpers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# A settings file for a first run: the service's address and what else the
# run sets. $1 folder of the program, then key/value pairs (JSON values).
write_first_run_file() {
  local folder="$1"
  shift
  python3 - "$folder/base_config.json" "$@" <<'PY'
import json, sys
path, pairs = sys.argv[1], sys.argv[2:]
settings = {pairs[i]: json.loads(pairs[i + 1]) for i in range(0, len(pairs), 2)}
with open(path, "w") as f:
    json.dump(settings, f, indent="\t")
PY
}

start_virtual_display() {
  local work="$1" display_file="$1/xvfb.display"
  rm -f "$display_file"
  setsid Xvfb -displayfd 7 -nolisten tcp -screen 0 1280x800x24 7>"$display_file" >/dev/null 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$display_file")"
  setsid openbox >/dev/null 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  setsid "$2" --windows 3 --period 4 --switch-every 3 >"$work/demo_windows.out" 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do grep -q ready "$work/demo_windows.out" 2>/dev/null && break; sleep 0.1; done
  echo "run.sh: no display, so a virtual one ($DISPLAY) with three windows whose titles change every 4 s"
}

# The client in the foreground: Ctrl+C reaches it (the helpers run in
# sessions of their own), and it stops in order.
run_client() {
  local status=0
  "$1" || status=$?
  return "$status"
}

if [ -n "$service" ]; then
  # The real service: the ordinary build, the ordinary data folder. The
  # address is taken on a first run (the settings file keeps its own after).
  "$top/scripts/build.sh" linux
  program="$top/build/linux/source/desktop/wendlow"
  pairs=(url "\"$service\"" api_url "\"$service\"")
  [ -n "${WENDLOW_TEAM_KEY:-}" ] && pairs+=(enterprise_team_key "$(python3 -c 'import json,sys; print(json.dumps(sys.argv[1]))' "$WENDLOW_TEAM_KEY")")
  write_first_run_file "$(dirname "$program")" "${pairs[@]}"
  if [ -z "${DISPLAY:-}" ]; then
    cmake --build "$top/build/linux" --target demo_windows >/dev/null
    mkdir -p "$top/build/linux/run"
    start_virtual_display "$top/build/linux/run" "$top/build/linux/tests/fixtures/demo_windows/demo_windows"
  fi
  run_client "$program"
  exit $?
fi

# The local stand-in.
local_build="$top/build/local"
service_folder="$local_build/service"
mkdir -p "$service_folder"
cmake -S "$top" -B "$local_build" -DWENDLOW_LOCAL_SERVICE_CA_FILE="$service_folder/ca.pem" >/dev/null
cmake --build "$local_build" --target wendlow demo_windows -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  >"$local_build/build.log" 2>&1 || { cat "$local_build/build.log"; exit 1; }
program="$local_build/source/desktop/wendlow"

unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY
export NO_PROXY=localhost,127.0.0.1 no_proxy=localhost,127.0.0.1
rm -f "$service_folder/ports.json"
setsid /usr/bin/python3 -I "$top/tests/fixtures/mock_service/mock_service.py" --work-dir "$service_folder" \
  --port-file "$service_folder/ports.json" --serve "$service_folder/uploads" --parent-pid $$ \
  --idle-limit 604800 --max-lifetime 604800 </dev/null &
helpers+=($!)
for _ in $(seq 200); do grep -q '"https_port"' "$service_folder/ports.json" 2>/dev/null && break; sleep 0.1; done
grep -q '"https_port"' "$service_folder/ports.json" 2>/dev/null || {
  echo "run.sh: the local service did not start:" >&2
  cat "$service_folder/ports.json" "$service_folder/mock.log" >&2 2>/dev/null || true
  exit 1
}
port="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["https_port"])' "$service_folder/ports.json")"
echo "run.sh: local stand-in of the service at https://localhost:$port (uploads kept in $service_folder/uploads)"

# A fresh sign-in every run (the stand-in's port changes); activity files
# not yet uploaded stay and go out with this run.
export XDG_DATA_HOME="$local_build/data"
mkdir -p "$XDG_DATA_HOME"
rm -f "$XDG_DATA_HOME/Wendlow/wendlowd.json"
write_first_run_file "$(dirname "$program")" \
  url "\"localhost:$port\"" api_url "\"localhost:$port\"" enterprise_team_key '"local-team-key"' \
  pull_initial_interval '"00:00:03"' pull_interval '"00:01:00"' \
  push_initial_interval '"00:00:20"' push_interval '"00:01:00"'

if [ -z "${DISPLAY:-}" ]; then
  start_virtual_display "$local_build" "$local_build/tests/fixtures/demo_windows/demo_windows"
fi
run_client "$program"
