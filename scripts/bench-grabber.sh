#!/usr/bin/env bash
# The grabber's cost, in instructions counted by valgrind's callgrind (wall
# time on shared machines is too noisy to compare). On an Xvfb of its own,
# with a window manager and a real window in front, it counts:
#   - the client's scan: the questions the scanner asks every scan (process
#     id and window title, one look at the window in front), with the same
#     window and no X event, and after each change of the window's title;
#   - a bare Xlib read of _NET_ACTIVE_WINDOW, _NET_WM_PID and _NET_WM_NAME
#     plus one readlink, the least any reader can do without keeping answers;
#   - get-windows' activeWindow() (npm, installed into a temporary folder):
#     its first (cold) call, and its calls 2 to 21 (warmed) on average;
# and the round trips to the X server of a whole scan (writes to the
# server, each round trip starts with one), the idle query included. It
# prints the figures beside the targets: no round trip for the window when
# nothing changed (the idle query's one aside); after a title change at most
# the bare read's instructions; the same-window scan within 1.5 times the
# bare read and at least 500 times fewer than get-windows warmed. The
# questions of a scan that starts a record are printed too.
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
cmake -S "$top" -B "$build" -DWENDLOW_TESTS=ON -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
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
title_text='Benchmark = window (ü)'
"$bench" window "$title_text" >"$work/window.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -q 'window id # 0x[1-9a-f]' && grep -q ready "$work/window.out" && break
  sleep 0.1
done
grep -q ready "$work/window.out" || { echo "bench-grabber: the window did not show" >&2; cat "$work/window.out" >&2; xprop -root _NET_ACTIVE_WINDOW >&2; exit 1; }

# The instructions of all processes of one callgrind run. Each file is
# counted once: its "totals:" line, else its "summary:" line (node's files
# carry the full count on both).
instructions() {
  local out="$1"
  shift
  valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$out.%p" "$@" >"$out.stdout" 2>"$out.stderr" \
    || { cat "$out.stderr" >&2; return 1; }
  local total=0 file
  for file in "$out".[0-9]*; do total=$(( total + $(file_instructions "$file") )); done
  echo "$total"
}
file_instructions() {
  awk '/^totals:/ { totals = $2 } /^summary:/ { summary = $2 } END { print (totals != "" ? totals : summary) + 0 }' "$1"
}
# Of one run, the processes other than node itself, and their number.
spawned_instructions() {
  local out="$1" total=0 file
  for file in "$out".[0-9]*; do
    grep -q '^cmd: .*node ' "$file" && continue
    total=$(( total + $(file_instructions "$file") ))
  done
  echo "$total"
}
spawned_processes() {
  local out="$1" count=0 file
  for file in "$out".[0-9]*; do grep -q '^cmd: .*node ' "$file" || count=$(( count + 1 )); done
  echo "$count"
}
per_round() { echo $(( ($1 + $2 / 2) / $2 )); }

scan=$(per_round "$(instructions "$work/scan" --instr-atstart=no "$bench" scan "$rounds")" "$rounds")
title=$(per_round "$(instructions "$work/title" --instr-atstart=no "$bench" title "$rounds")" "$rounds")
record=$(per_round "$(instructions "$work/record" --instr-atstart=no "$bench" record "$rounds")" "$rounds")
bare=$(per_round "$(instructions "$work/bare" --instr-atstart=no "$bench" bare "$rounds")" "$rounds")
grep -q "title=$title_text" "$work/scan.stdout" || { echo "bench-grabber: the client read no window:" >&2; cat "$work/scan.stdout" >&2; exit 1; }
grep -q "mismatches=0" "$work/title.stdout" || { echo "bench-grabber: a scan missed a title change:" >&2; cat "$work/title.stdout" >&2; exit 1; }
# Round trips need no valgrind: the writes of whole scans, counted by the kernel.
"$bench" trips "$rounds" >"$work/trips.stdout"
read -r idle_trips same_trips renamed_trips < <(sed -E 's/^idle=([0-9.]+) same=([0-9.]+) renamed=([0-9.]+).*/\1 \2 \3/' "$work/trips.stdout")

# get-windows: the same node run with 0, 1 and 21 calls; the first call is
# cold (modules load, caches fill), calls 2 to 21 are warmed.
(cd "$work" && npm init -y >/dev/null && npm install --no-audit --no-fund --loglevel=error get-windows >/dev/null)
cat >"$work/active.mjs" <<'JS'
import {activeWindow} from 'get-windows';
const calls = Number(process.argv[2]);
let last;
for (let i = 0; i < calls; ++i) last = await activeWindow();
if (calls) console.log(`title=${last && last.title} pid=${last && last.owner.processId}`);
JS
warm=20
none=$(cd "$work" && instructions "$work/node0" node active.mjs 0)
one=$(cd "$work" && instructions "$work/node1" node active.mjs 1)
many=$(cd "$work" && instructions "$work/node$((warm + 1))" node active.mjs $((warm + 1)))
cold=$(( one - none ))
warmed=$(per_round $(( many - one )) "$warm")
cold_spawned=$(spawned_instructions "$work/node1")
warmed_spawned=$(per_round $(( $(spawned_instructions "$work/node$((warm + 1))") - cold_spawned )) "$warm")
started=$(( ( $(spawned_processes "$work/node$((warm + 1))") - $(spawned_processes "$work/node1") ) / warm ))

echo "window in front: $(cat "$work/scan.stdout")"
echo "get-windows read: $(cat "$work/node1.stdout")"
printf '%-52s %12s instructions\n' "client scan, same window, no X event" "$scan"
printf '%-52s %12s instructions   (target: at most the bare read)\n' "client scan after a title change" "$title"
printf '%-52s %12s instructions\n' "bare Xlib read + readlink" "$bare"
printf '%-52s %12s instructions\n' "get-windows activeWindow(), first call (cold)" "$cold"
printf '%-52s %12s instructions\n' "  of which in the processes it starts" "$cold_spawned"
printf '%-52s %12s instructions\n' "get-windows activeWindow(), calls 2 to $((warm + 1)) (warmed)" "$warmed"
printf '%-52s %12s instructions (%s processes a call)\n' "  of which in the processes it starts" "$warmed_spawned" "$started"
printf '%-52s %12s instructions (for information)\n' "client new record (all questions)" "$record"
awk -v idle="$idle_trips" -v same="$same_trips" -v renamed="$renamed_trips" 'BEGIN {
  printf "round trips of a whole scan, same window  = %5.2f   (the idle query alone: %.2f; target: no more)\n", same, idle
  printf "round trips of a whole scan, title changed = %5.2f   (the idle query and one for the title)\n", renamed
}'
awk -v scan="$scan" -v title="$title" -v bare="$bare" -v warmed="$warmed" -v cold="$cold" 'BEGIN {
  printf "client / bare, same window     = %6.2f   (target at most 1.5)\n", scan / bare
  printf "client / bare, title changed   = %6.2f   (target at most 1)\n", title / bare
  printf "get-windows warmed / client    = %6.0f   (target at least 500)\n", warmed / scan
  printf "get-windows cold / client      = %6.0f   (for information)\n", cold / scan
}'
