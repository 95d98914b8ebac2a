#!/usr/bin/env bash
# The UI tick's cost per tick, in instructions counted by valgrind's
# callgrind (wall time on shared machines is too noisy to compare): the
# windowed shell's real tick over the fake desktop, clock, idle time and
# console, signed in, with the default settings and log level. The target is under 5,000
# instructions for a tick in which nothing changes; the other cases show
# what the tick costs when it has work.
#
#   scripts/bench-ui-tick.sh [ROUNDS]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-400}"
"$top/scripts/setup.sh"
command -v valgrind >/dev/null || { echo "bench-ui-tick: valgrind is missing" >&2; exit 1; }

build="$top/build/bench"
cmake -S "$top" -B "$build" -DWENDLOW_TESTS=ON -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$build" --target ui_tick_bench -j"${CMAKE_BUILD_PARALLEL_LEVEL:-6}" >/dev/null
bench="$build/tests/ui_tick_bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Instructions per tick of one case (counted only inside the ticks).
per_tick() {
  local mode="$1" out="$work/$1"
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out.callgrind" "$bench" "$mode" "$rounds" \
    >"$out.stdout" 2>"$out.stderr" || { cat "$out.stderr" >&2; return 1; }
  awk -v rounds="$rounds" '/^(summary|totals):/ { total = $2 } END { printf "%d\n", (total + rounds / 2) / rounds }' \
    "$out.callgrind"
}

idle=$(per_tick idle)
support=$(per_tick support)
paused=$(per_tick paused)
schedule=$(per_tick schedule)
focus=$(per_tick focus)
page=$(per_tick page)
printf '%-60s %8s instructions per tick (target under 5000)\n' "nothing changes" "$idle"
printf '%-60s %8s instructions per tick (target under 5000)\n' "a pause runs (nothing changes)" "$paused"
printf '%-60s %8s instructions per tick (target under 5000)\n' "the logging schedule on (nothing changes)" "$schedule"
printf '%-60s %8s instructions per tick\n' "every fourth tick: the support text is rebuilt" "$support"
printf '%-60s %8s instructions per tick\n' "a focus session runs (the tray's progress moves on)" "$focus"
printf '%-60s %8s instructions per tick\n' "the page is shown, the logging schedule on" "$page"
for pair in "idle:$idle" "paused:$paused" "schedule:$schedule"; do
  name="${pair%%:*}" value="${pair##*:}"
  [ "$value" -lt 5000 ] && echo "$name tick: within the target" || echo "$name tick: over the target"
done
