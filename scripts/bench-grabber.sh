#!/usr/bin/env bash
# The grabber's cost, in instructions counted by valgrind's callgrind (wall
# time on shared machines is too noisy to compare). On an Xvfb of its own,
# with a window manager and a real window in front, it counts:
#   - the client's scan: the questions the scanner asks every scan (process
#     id and window title, one look at the window in front);
#   - a bare Xlib read of _NET_ACTIVE_WINDOW, _NET_WM_PID and _NET_WM_NAME
#     plus one readlink, the least any reader can do;
#   - get-windows' activeWindow() (npm, installed into a temporary folder);
# and prints the three figures and the two ratios beside the targets: the
# scan within 1.5 times the bare read, and at least 500 times fewer than
# get-windows. The questions of a scan that starts a record are printed too.
#
#   scripts/bench-grabber.sh [ROUNDS]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-200}"
"$top/scripts/setup.sh"
for tool in valgrind Xvfb openbox node npm; do
  command -v "$tool" >/dev/null || { echo "bench-grabber: $tool is missing" >&2; exit 1; }
done

build="$top/build/bench"
cmake -S "$top" -B "$build" -DWENDLOW_TESTS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target grabber_bench -j"${CMAKE_BUILD_PARALLEL_LEVEL:-6}" >/dev/null
bench="$build/tests/grabber_bench"

work="$(mktemp -d)"
pids=()
cleanup() {
  # The clients first, the X server last.
  local index
  for (( index=${#pids[@]}-1; index>=0; index-- )); do kill "${pids[index]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X server, a window manager and a window in front.
Xvfb -displayfd 7 -nolisten tcp -screen 0 1024x768x24 7>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "bench-grabber: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
title='Benchmark = window (ü)'
"$bench" window "$title" >"$work/window.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -q 'window id # 0x[1-9a-f]' && grep -q ready "$work/window.out" && break
  sleep 0.1
done
grep -q ready "$work/window.out" || { echo "bench-grabber: the window did not show" >&2; exit 1; }

# The instructions of all processes of one callgrind run.
instructions() {
  local out="$1"
  shift
  valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$out.%p" "$@" >"$out.stdout" 2>"$out.stderr" \
    || { cat "$out.stderr" >&2; return 1; }
  awk '/^(summary|totals):/ { total += $2 } END { printf "%d\n", total }' "$out".[0-9]*
}
# Of the last run, the processes other than node itself.
spawned_instructions() {
  local out="$1" total=0 file
  for file in "$out".[0-9]*; do
    grep -q '^cmd: .*node ' "$file" && continue
    total=$(( total + $(awk '/^(summary|totals):/ { print $2; exit }' "$file") ))
  done
  echo "$total"
}
per_round() { echo $(( ($1 + $2 / 2) / $2 )); }

scan=$(per_round "$(instructions "$work/scan" --instr-atstart=no "$bench" scan "$rounds")" "$rounds")
record=$(per_round "$(instructions "$work/record" --instr-atstart=no "$bench" record "$rounds")" "$rounds")
bare=$(per_round "$(instructions "$work/bare" --instr-atstart=no "$bench" bare "$rounds")" "$rounds")
grep -q "title=$title" "$work/scan.stdout" || { echo "bench-grabber: the client read no window:" >&2; cat "$work/scan.stdout" >&2; exit 1; }

# get-windows: the same node run with 0 and with K calls; the difference
# over K is one call with the processes it starts.
(cd "$work" && npm init -y >/dev/null && npm install --no-audit --no-fund --loglevel=error get-windows >/dev/null)
cat >"$work/active.mjs" <<'JS'
import {activeWindow} from 'get-windows';
const calls = Number(process.argv[2]);
let last;
for (let i = 0; i < calls; ++i) last = await activeWindow();
if (calls) console.log(`title=${last && last.title} pid=${last && last.owner.processId}`);
JS
calls=3
idle=$(cd "$work" && instructions "$work/node0" node active.mjs 0)
busy=$(cd "$work" && instructions "$work/node$calls" node active.mjs "$calls")
get_windows=$(per_round $(( busy - idle )) "$calls")
spawned=$(per_round "$(spawned_instructions "$work/node$calls")" "$calls")
started=$(( ( $(ls "$work/node$calls".[0-9]* | wc -l) - $(ls "$work/node0".[0-9]* | wc -l) ) / calls ))

echo "window in front: $(cat "$work/scan.stdout")"
echo "get-windows read: $(cat "$work/node$calls.stdout")"
printf '%-44s %12s instructions\n' "client scan (process id, title)" "$scan"
printf '%-44s %12s instructions\n' "bare Xlib read + readlink" "$bare"
printf '%-44s %12s instructions\n' "get-windows activeWindow()" "$get_windows"
printf '%-44s %12s instructions\n' "  of which in the $started processes it starts" "$spawned"
printf '%-44s %12s instructions (for information)\n' "client new record (all questions)" "$record"
awk -v scan="$scan" -v bare="$bare" -v gw="$get_windows" 'BEGIN {
  printf "client / bare        = %6.2f   (target at most 1.5)\n", scan / bare
  printf "get-windows / client = %6.0f   (target at least 500)\n", gw / scan
}'
