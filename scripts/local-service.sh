# Shared by run.sh and bench-idle.sh (sourced, not run): the local build
# that trusts the mock service's throw-away authority (and its Windows form,
# run under wine), the mock in its serving mode, the first-run settings file,
# and a virtual display with demo windows. The caller sets `top` and
# `helpers` (an array) and kills the helpers' pids on exit.

local_build="$top/build/local"
service_folder="$local_build/service"
demo_windows_program="$local_build/tests/fixtures/demo_windows/demo_windows"
local_program="$local_build/source/desktop/wendlow"
local_windows_build="$top/build/local-windows"
local_windows_program="$local_windows_build/source/desktop/wendlow.exe"
windows_demo_windows_program="$local_windows_build/tests/fixtures/demo_windows/demo_windows.exe"

# A settings file for a first run: $1 folder of the program, then key and
# JSON value pairs.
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

# The client and the demo windows, in a build of their own (never the
# ordinary build) that trusts only the stand-in's authority.
build_local() {
  mkdir -p "$service_folder"
  # The release configuration: built for size, the scan's code for speed.
  cmake -S "$top" -B "$local_build" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DWENDLOW_LOCAL_SERVICE_CA_FILE="$service_folder/ca.pem" "$@" >/dev/null
  cmake --build "$local_build" --target wendlow demo_windows -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
    >"$local_build/build.log" 2>&1 || { cat "$local_build/build.log"; return 1; }
}

# The same for Windows, cross-compiled: it reads the stand-in's authority
# through wine's drive Z:, which shows the whole file system.
build_local_windows() {
  mkdir -p "$service_folder"
  cmake -S "$top" -B "$local_windows_build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DWENDLOW_LOCAL_SERVICE_CA_FILE="Z:$service_folder/ca.pem" >/dev/null
  cmake --build "$local_windows_build" --target wendlow demo_windows -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
    >"$local_windows_build/build.log" 2>&1 || { cat "$local_windows_build/build.log"; return 1; }
}

# The mock in its serving mode on 127.0.0.1; sets `service_port`. Upload
# lines go to standard output.
start_local_service() {
  unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY
  export NO_PROXY=localhost,127.0.0.1 no_proxy=localhost,127.0.0.1
  rm -f "$service_folder/ports.json"
  setsid /usr/bin/python3 -I "$top/tests/fixtures/mock_service/mock_service.py" --work-dir "$service_folder" \
    --port-file "$service_folder/ports.json" --serve "$service_folder/uploads" --parent-pid $$ \
    --idle-limit 604800 --max-lifetime 604800 </dev/null &
  helpers+=($!)
  for _ in $(seq 200); do grep -q '"https_port"' "$service_folder/ports.json" 2>/dev/null && break; sleep 0.1; done
  grep -q '"https_port"' "$service_folder/ports.json" 2>/dev/null || {
    echo "the local service did not start:" >&2
    cat "$service_folder/ports.json" "$service_folder/mock.log" >&2 2>/dev/null || true
    return 1
  }
  service_port="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["https_port"])' "$service_folder/ports.json")"
}

# The client's data folder for the stand-in, and its first-run settings:
# a fresh sign-in every run (the stand-in's port changes), with a team key
# the stand-in accepts; activity files not yet uploaded stay for this run.
# Its one-client-per-session lock lives in a runtime folder of this build's
# own, so the stand-in's client of another tree on the machine is not taken
# for this one.
prepare_local_client() {
  export XDG_DATA_HOME="$local_build/data"
  mkdir -p "$XDG_DATA_HOME"
  export XDG_RUNTIME_DIR="$local_build/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  rm -f "$XDG_DATA_HOME/Wendlow/wendlowd.json"
  write_local_first_run_file "$(dirname "$local_program")"
}

# The first-run settings of the stand-in's client: $1 the program's folder.
write_local_first_run_file() {
  write_first_run_file "$1" \
    url "\"localhost:$service_port\"" api_url "\"localhost:$service_port\"" enterprise_team_key '"local-team-key"' \
    pull_initial_interval '"00:00:03"' pull_interval '"00:01:00"' \
    push_initial_interval '"00:00:20"' push_interval '"00:01:00"'
}

# The Windows client's run under wine: a wine prefix of the local Windows
# build's own (its one-instance names and its data folder, the prefix's
# local application data, belong to it alone), with a wine server kept up
# for the run, and a fresh sign-in as on Linux.
prepare_local_windows_client() {
  export WENDLOW_BINARY_DIR="$local_windows_build"
  export WINEPREFIX="$local_windows_build/wineprefix"
  "$top/scripts/wine-run.sh" --start "$local_windows_build"
  rm -f "$WINEPREFIX"/drive_c/users/*/AppData/Local/Wendlow/wendlowd.json
  write_local_first_run_file "$(dirname "$local_windows_program")"
}

# The Windows demo windows under wine (options as demo_windows'), once they
# show.
start_windows_demo_windows() {
  local out="$local_windows_build/demo_windows.out"
  setsid "$top/scripts/wine-run.sh" "$windows_demo_windows_program" "$@" >"$out" 2>&1 </dev/null &
  helpers+=($!)
  for _ in $(seq 600); do grep -q ready "$out" 2>/dev/null && return 0; sleep 0.1; done
  echo "the Windows demo windows did not show" >&2
  return 1
}

# Xvfb with a window manager (openbox): $1 a work folder. Sets DISPLAY.
start_display_with_window_manager() {
  local display_file="$1/xvfb.display"
  mkdir -p "$1"
  rm -f "$display_file"
  setsid Xvfb -displayfd 7 -nolisten tcp -screen 0 1280x800x24 7>"$display_file" >/dev/null 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$display_file")"
  setsid openbox >/dev/null 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

# Xvfb with a window manager (openbox) and demo windows: $1 a work folder,
# $2 the demo_windows program, then its options. Sets DISPLAY.
start_virtual_display() {
  local work="$1" program="$2"
  shift 2
  start_display_with_window_manager "$work"
  setsid "$program" "$@" >"$work/demo_windows.out" 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do grep -q ready "$work/demo_windows.out" 2>/dev/null && break; sleep 0.1; done
  grep -q ready "$work/demo_windows.out" || { echo "the demo windows did not show" >&2; return 1; }
  # The windows have asked to come to the front, but the window manager may
  # not have brought one there yet (then the client would first track the
  # window manager): wait until the active window is a demo window, asking
  # again for the newest one now and then.
  local round
  for round in $(seq 100); do
    demo_window_in_front && return 0
    [ $(( round % 20 )) -eq 0 ] && bring_demo_window_to_front
    sleep 0.1
  done
  echo "no demo window came to the front" >&2
  return 1
}

# Whether _NET_ACTIVE_WINDOW names a window of the demo program.
demo_window_in_front() {
  local active
  active="$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')"
  [ -n "$active" ] && [ "$active" != 0x0 ] && xprop -id "$active" WM_CLASS 2>/dev/null | grep -q '"DemoWindows"'
}

# Asks the window manager to activate the newest demo window, as a pager
# would (Debian's python3-xlib).
bring_demo_window_to_front() {
  /usr/bin/python3 -I - <<'PY' 2>/dev/null || true
from Xlib import X, display, protocol
screen = display.Display()
root = screen.screen().root
demo = [w for w in root.query_tree().children if (w.get_wm_class() or (None, None))[1] == "DemoWindows"]
for frame in root.query_tree().children:
    demo += [w for w in frame.query_tree().children if (w.get_wm_class() or (None, None))[1] == "DemoWindows"]
if demo:
    window = max(demo, key=lambda w: w.id)
    active = screen.intern_atom("_NET_ACTIVE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=active, data=(32, [2, X.CurrentTime, 0, 0, 0]))
    root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    screen.sync()
PY
}

stop_helpers() {
  local pid
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${helpers[@]}"; do wait "$pid" 2>/dev/null || true; done
}
