#!/usr/bin/env bash
# The scanner's cost per scan, in instructions counted by valgrind's
# callgrind (wall time on shared machines is too noisy to compare), over the
# scripted window in front, the fake clock and the fake idle time, so that
# the figures are the scan's own logic and not the system's answers:
#   - the same window again (the record goes on): target under 5,000;
#   - a new window at every scan (a record completes and one starts): target
#     at most 30,000;
#   - an idle scan;
#   - a new window at every scan during a focus session that blocks
#     applications, with 10 and with 10,000 entries in each block list:
#     target at most twice as much with 10,000 as with 10;
#   - FocusManager::shouldBlockURL (asked for every address a browser
#     reports) with 10 and 10,000 entries in each list, for an address that is
#     not blocked: target at most 20,000 with 10,000 entries; and for one
#     that is (the block page's address is made then), for information.
# The focus session's lists come from the mock web service on loopback.
#
#   scripts/bench-scanner.sh [ROUNDS]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-1000}"
"$top/scripts/setup.sh"
command -v valgrind >/dev/null || { echo "bench-scanner: valgrind is missing" >&2; exit 1; }
# The mock service is on loopback; no proxy may stand in between.
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY
export NO_PROXY=localhost,127.0.0.1 no_proxy=localhost,127.0.0.1

build="$top/build/bench"
cmake -S "$top" -B "$build" -DWENDLOW_TESTS=ON -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build "$build" --target scanner_bench -j"${CMAKE_BUILD_PARALLEL_LEVEL:-6}" >/dev/null
bench="$build/tests/scanner_bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Instructions per measured call of one case (counted only inside the calls).
per_call() {
  local name="$1" out="$work/$1"
  shift
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out.callgrind" "$bench" "$@" \
    >"$out.stdout" 2>"$out.stderr" || { cat "$out.stderr" >&2; return 1; }
  awk -v rounds="$2" '/^totals:/ { totals = $2 } /^summary:/ { summary = $2 }
    END { total = totals != "" ? totals : summary; printf "%d\n", (total + rounds / 2) / rounds }' "$out.callgrind"
}

same=$(per_call same same "$rounds")
new=$(per_call new new "$rounds")
idle=$(per_call idle idle "$rounds")
session_small=$(per_call session10 new-session "$rounds" 10)
session_large=$(per_call session10000 new-session "$rounds" 10000)
url_small=$(per_call url10 url-open "$rounds" 10)
url_large=$(per_call url10000 url-open "$rounds" 10000)
url_blocked=$(per_call blocked10000 url-blocked "$rounds" 10000)
grep -q "blocked=0" "$work/url10000.stdout" && grep -q "blocked=$rounds" "$work/blocked10000.stdout" \
  || { echo "bench-scanner: the blocking answers are not the expected ones" >&2; cat "$work"/url*.stdout "$work"/blocked*.stdout >&2; exit 1; }

verdict() { if [ "$1" -le "$2" ]; then echo "ok"; else echo "OVER"; fi; }
printf '%-58s %8s instructions per scan (target under 5,000) %s\n' "same window again (the record goes on)" "$same" \
  "$(verdict "$same" 4999)"
printf '%-58s %8s instructions per scan (target at most 30,000) %s\n' "new window (a record completes and one starts)" \
  "$new" "$(verdict "$new" 30000)"
printf '%-58s %8s instructions per scan\n' "idle beyond the threshold" "$idle"
printf '%-58s %8s instructions per scan\n' "new window in a focus session, 10 entries" "$session_small"
printf '%-58s %8s instructions per scan (target at most 2x the 10) %s\n' "new window in a focus session, 10,000 entries" \
  "$session_large" "$(verdict "$session_large" $(( 2 * session_small )))"
printf '%-58s %8s instructions per call\n' "shouldBlockURL, address not blocked, 10 entries" "$url_small"
printf '%-58s %8s instructions per call (target at most 20,000) %s\n' "shouldBlockURL, address not blocked, 10,000 entries" \
  "$url_large" "$(verdict "$url_large" 20000)"
printf '%-58s %8s instructions per call (for information)\n' "shouldBlockURL, address blocked, 10,000 entries" "$url_blocked"
