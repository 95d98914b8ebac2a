#!/usr/bin/env bash
# The scanner's cost per scan, in instructions counted by valgrind's
# callgrind (wall time on shared machines is too noisy to compare), over the
# scripted window in front, the fake clock and the fake idle time, so that
# the figures are the scan's own logic and not the system's answers. Three
# cases: the same window again (the record goes on), a new window at every
# scan (a record completes and one starts), and an idle scan. The target is
# under 5,000 instructions for the same-window case.
#
#   scripts/bench-scanner.sh [ROUNDS]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-1000}"
"$top/scripts/setup.sh"
command -v valgrind >/dev/null || { echo "bench-scanner: valgrind is missing" >&2; exit 1; }

build="$top/build/bench"
cmake -S "$top" -B "$build" -DWENDLOW_TESTS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target scanner_bench -j"${CMAKE_BUILD_PARALLEL_LEVEL:-6}" >/dev/null
bench="$build/tests/scanner_bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Instructions per scan of one case (counted only inside the scans).
per_scan() {
  local mode="$1" out="$work/$1"
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out.callgrind" "$bench" "$mode" "$rounds" \
    >"$out.stdout" 2>"$out.stderr" || { cat "$out.stderr" >&2; return 1; }
  awk -v rounds="$rounds" '/^(summary|totals):/ { total = $2 } END { printf "%d\n", (total + rounds / 2) / rounds }' \
    "$out.callgrind"
}

same=$(per_scan same)
new=$(per_scan new)
idle=$(per_scan idle)
printf '%-52s %8s instructions per scan (target under 5000)\n' "same window again (the record goes on)" "$same"
printf '%-52s %8s instructions per scan\n' "new window (a record completes and one starts)" "$new"
printf '%-52s %8s instructions per scan\n' "idle beyond the threshold" "$idle"
[ "$same" -lt 5000 ] && echo "same-window scan: within the target" || echo "same-window scan: over the target"
