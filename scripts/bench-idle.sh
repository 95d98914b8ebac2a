#!/usr/bin/env bash
# What the idle client costs: the main job running against the local
# stand-in of the service (as scripts/run.sh runs it) with one window in
# front whose title does not change, measured from /proc over SECONDS
# (default 120) after a short settling time:
#   - CPU time used, as a share of one core (target: at most 0.05 %);
#   - peak and steady resident memory (target: at most 12 MB);
#   - wake-ups per second (context switches of all its threads).
#
#   scripts/bench-idle.sh [SECONDS]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-120}"
settle=10
"$top/scripts/setup.sh"
# shellcheck source=local-service.sh
. "$top/scripts/local-service.sh"
helpers=()
client=""
cleanup() {
  [ -n "$client" ] && kill -TERM "$client" 2>/dev/null && wait "$client" 2>/dev/null || true
  stop_helpers
}
trap cleanup EXIT

build_local -DCMAKE_BUILD_TYPE=Release
start_local_service >/dev/null
prepare_local_client
work="$local_build/bench"
mkdir -p "$work"
# A display of its own, so that nothing else moves in front.
unset DISPLAY
start_virtual_display "$work" "$demo_windows_program" --windows 1 --period 86400

"$local_program" >"$work/client.out" 2>&1 &
client=$!
sleep "$settle"
kill -0 "$client" 2>/dev/null || { echo "bench-idle: the client ended:" >&2; cat "$work/client.out" >&2; exit 1; }

ticks_per_second="$(getconf CLK_TCK)"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$client/stat"; }
switches() {
  cat /proc/"$client"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { total += $2 } END { print total + 0 }'
}
status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$client/status"; }

start_cpu="$(cpu_ticks)"
start_switches="$(switches)"
start_time="$(date +%s.%N)"
rss_samples=()
for _ in $(seq "$seconds"); do
  sleep 1
  kill -0 "$client" 2>/dev/null || { echo "bench-idle: the client ended during the run" >&2; exit 1; }
  rss_samples+=("$(status_kb VmRSS)")
done
end_cpu="$(cpu_ticks)"
end_switches="$(switches)"
end_time="$(date +%s.%N)"
peak_kb="$(status_kb VmHWM)"
# Of the resident pages, the share of the shared libraries' and the
# process's own (anonymous) memory, for reading the resident figure.
anonymous_kb="$(status_kb RssAnon)"
proportional_kb="$(awk '$1 == "Pss:" { print $2 }' "/proc/$client/smaps_rollup")"
uploads="$(ls "$service_folder/uploads" 2>/dev/null | wc -l)"

python3 - "$start_cpu" "$end_cpu" "$ticks_per_second" "$start_time" "$end_time" "$start_switches" "$end_switches" \
  "$peak_kb" "$uploads" "$anonymous_kb" "$proportional_kb" "${rss_samples[@]}" <<'PY'
import statistics, sys
start_cpu, end_cpu, hz, start, end, start_sw, end_sw, peak_kb, uploads, anonymous_kb, pss_kb = sys.argv[1:12]
rss = [int(v) for v in sys.argv[12:] if v]
elapsed = float(end) - float(start)
cpu_seconds = (int(end_cpu) - int(start_cpu)) / int(hz)
share = 100.0 * cpu_seconds / elapsed
steady = statistics.median(rss[len(rss) // 2:]) if rss else 0
peak = int(peak_kb)
wakeups = (int(end_sw) - int(start_sw)) / elapsed
mb = lambda kb: kb / 1024.0
print("Idle client, %.0f s against the local service, one window in front (%s uploads meanwhile)" % (elapsed, uploads))
print("  CPU time:        %.3f s = %.4f %% of one core   (target: at most 0.05 %%) %s"
      % (cpu_seconds, share, "ok" if share <= 0.05 else "OVER"))
print("  resident, peak:  %.1f MB                      (target: at most 12 MB) %s"
      % (mb(peak), "ok" if mb(peak) <= 12 else "OVER"))
print("  resident, steady: %.1f MB (median of the second half)" % mb(steady))
print("    of which its own (anonymous) memory %.1f MB; proportional share with libraries counted once: %.1f MB"
      % (mb(int(anonymous_kb)), mb(int(pss_kb))))
print("  wake-ups:        %.1f per second (context switches of all threads)" % wakeups)
PY
