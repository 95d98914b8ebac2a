#!/usr/bin/env bash
# What the idle client costs, beside a minimal Python poller that does the
# same once a second (python3-xlib: the active window, its name, class and
# process id, and a readlink of the process's executable), and beside the
# floor of this machine: a C loop (xcb) that wakes once a second and asks
# only the idle time, one round trip. All run at once on one virtual display
# with one window in front whose title does not change, the client against
# the local stand-in of the service (as scripts/run.sh runs it); all are
# measured over the same SECONDS (default 120) after a short settling time:
#   - CPU time used (perf's task-clock of all threads), as a share of one
#     core (target: the client at most 0.03 % and at most a third of the
#     poller's);
#   - peak and steady resident memory (target: at most 12 MB), the
#     proportional share with shared libraries counted once (PSS, target: at
#     most 4 MB) and the memory of the process alone (USS);
#   - wake-ups per second (perf's context switches of all its threads;
#     target: at most 6 when nothing changes, 4 UI ticks and 1 scan);
#   - the libraries in the client's process: none of GnuTLS, p11-kit, LDAP
#     or RTMP;
#   - for information, each of the client's threads that lived through the
#     run: its CPU time and switches per second (the main thread runs the UI
#     tick; the scanning thread is the one with about two switches a second,
#     its wake-up and the idle query's reply).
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
poller=""
floor=""
cleanup() {
  [ -n "$client" ] && kill -TERM "$client" 2>/dev/null && wait "$client" 2>/dev/null || true
  [ -n "$poller" ] && kill -TERM "$poller" 2>/dev/null && wait "$poller" 2>/dev/null || true
  [ -n "$floor" ] && kill -TERM "$floor" 2>/dev/null && wait "$floor" 2>/dev/null || true
  stop_helpers
}
trap cleanup EXIT

build_local
start_local_service >/dev/null
prepare_local_client
work="$local_build/bench"
mkdir -p "$work"
# A display of its own, so that nothing else moves in front.
unset DISPLAY
start_virtual_display "$work" "$demo_windows_program" --windows 1 --period 86400

"$local_program" >"$work/client.out" 2>&1 &
client=$!
# The yardstick: Debian's Python with Debian's python3-xlib.
/usr/bin/python3 -I - >"$work/poller.out" 2>&1 <<'PY' &
import os, time
from Xlib import X, display
screen = display.Display()
root = screen.screen().root
active_atom = screen.intern_atom("_NET_ACTIVE_WINDOW")
name_atom = screen.intern_atom("_NET_WM_NAME")
pid_atom = screen.intern_atom("_NET_WM_PID")
utf8 = screen.intern_atom("UTF8_STRING")
while True:
    active = root.get_full_property(active_atom, X.AnyPropertyType)
    if active and len(active.value) and active.value[0]:
        window = screen.create_resource_object("window", active.value[0])
        name = window.get_full_property(name_atom, utf8)
        window_class = window.get_wm_class()
        pid = window.get_full_property(pid_atom, X.AnyPropertyType)
        if pid and len(pid.value):
            try:
                os.readlink("/proc/%d/exe" % pid.value[0])
            except OSError:
                pass
    time.sleep(1.0 - time.monotonic() % 1.0)
PY
poller=$!
cc -O2 -x c -o "$work/floor" - -lxcb -lxcb-screensaver <<'C'
#include <stdlib.h>
#include <time.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>
int main(void) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(NULL, &screen);
    if (xcb_connection_has_error(connection)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        struct timespec next = {now.tv_sec + 1, 0};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
        free(xcb_screensaver_query_info_reply(connection, xcb_screensaver_query_info(connection, root), NULL));
        if (xcb_connection_has_error(connection)) return 0;
    }
}
C
"$work/floor" &
floor=$!
sleep "$settle"
for pid in "$client" "$poller" "$floor"; do
  kill -0 "$pid" 2>/dev/null || { echo "bench-idle: a measured process ended:" >&2; cat "$work/client.out" "$work/poller.out" >&2; exit 1; }
done

status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }
# Each thread's time on the CPU (ns) and switches so far: "tid ns switches".
thread_counts() {
  local task
  for task in /proc/"$1"/task/*; do
    echo "${task##*/} $(awk '{ print $1 }' "$task/schedstat" 2>/dev/null || echo 0)" \
      "$(awk '/ctxt_switches:/ { total += $2 } END { print total + 0 }' "$task/status" 2>/dev/null || echo 0)"
  done
}
rollup_kb() { awk -v key="$2:" '$1 == key { total += $2 } END { print total + 0 }' "/proc/$1/smaps_rollup"; }

# CPU time and context switches, counted by the kernel for every thread
# (those that start and end meanwhile too), over the same seconds.
perf stat -x, -e task-clock,context-switches -o "$work/client.perf" -p "$client" -- sleep "$seconds" &
client_perf=$!
perf stat -x, -e task-clock,context-switches -o "$work/poller.perf" -p "$poller" -- sleep "$seconds" &
poller_perf=$!
perf stat -x, -e task-clock,context-switches -o "$work/floor.perf" -p "$floor" -- sleep "$seconds" &
floor_perf=$!
uploads_before="$(ls "$service_folder/uploads" 2>/dev/null | wc -l)"
start_time="$(date +%s.%N)"
thread_counts "$client" | sort >"$work/threads.start"
client_rss=(); poller_rss=()
for _ in $(seq "$seconds"); do
  sleep 1
  for pid in "$client" "$poller" "$floor"; do
    kill -0 "$pid" 2>/dev/null || { echo "bench-idle: a measured process ended during the run" >&2; exit 1; }
  done
  client_rss+=("$(status_kb "$client" VmRSS)"); poller_rss+=("$(status_kb "$poller" VmRSS)")
done
wait "$client_perf" "$poller_perf" "$floor_perf"
end_time="$(date +%s.%N)"
thread_counts "$client" | sort >"$work/threads.end"
threads="$(join "$work/threads.start" "$work/threads.end" | awk -v main="$client" -v seconds="$seconds" '{
  printf "%s%s %.0f us/s %.1f sw/s; ", ($1 == main ? "main " : "thread "), $1, ($4 - $2) / 1000 / seconds, ($5 - $3) / seconds }')"
# task-clock milliseconds, context switches, peak resident, PSS and USS (kB).
figures() {
  local pid="$1" counts="$2"
  echo "$(awk -F, '$3 ~ /^task-clock/ { print $1 }' "$counts") $(awk -F, '$3 ~ /^context-switches/ { print $1 }' "$counts")" \
    "$(status_kb "$pid" VmHWM) $(rollup_kb "$pid" Pss) $(( $(rollup_kb "$pid" Private_Clean) + $(rollup_kb "$pid" Private_Dirty) ))"
}
client_figures="$(figures "$client" "$work/client.perf")"
poller_figures="$(figures "$poller" "$work/poller.perf")"
floor_figures="$(figures "$floor" "$work/floor.perf")"
uploads=$(( $(ls "$service_folder/uploads" 2>/dev/null | wc -l) - uploads_before ))
tracked="$(grep -m1 'Tracking:' "$work/client.out" || true)"
libraries="$(awk '$6 ~ /\.so/ { n = split($6, part, "/"); print part[n] }' "/proc/$client/maps" | sort -u | tr '\n' ' ')"
# Where the client's PSS and USS lie (kB): the program, each library, the
# heap, and the other anonymous memory (the threads' stacks, malloc arenas).
memory_by_mapping="$(awk '
  /^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "anonymous" : $6); if (name ~ /\//) { n = split(name, part, "/"); name = part[n] } next }
  $1 == "Pss:" { pss[name] += $2 }
  $1 == "Private_Clean:" || $1 == "Private_Dirty:" { uss[name] += $2 }
  END { for (name in pss) if (pss[name] >= 64) printf "%s %d %d\n", name, pss[name], uss[name] }' "/proc/$client/smaps" |
  sort -k2,2nr | head -8 | awk '{ printf "%s %.2f/%.2f MB; ", $1, $2 / 1024, $3 / 1024 }')"

python3 - "$seconds" "$start_time" "$end_time" "$uploads" "$client_figures" "$poller_figures" \
  "${client_rss[*]}" "${poller_rss[*]}" "$tracked" "$libraries" "$threads" "$floor_figures" "$memory_by_mapping" <<'PY'
import re, statistics, sys
seconds, start, end, uploads, client, poller, client_rss, poller_rss, tracked, libraries, threads, floor, memory = sys.argv[1:14]
elapsed = float(seconds)
mb = lambda kb: kb / 1024.0

def read(figures, rss):
    milliseconds, switches, peak, pss, uss = (float(v) for v in figures.split())
    rss = [int(v) for v in rss.split() if v]
    return {
        "cpu": 100.0 * milliseconds / 1000.0 / elapsed,
        "wakeups": switches / elapsed,
        "peak": mb(peak),
        "steady": mb(statistics.median(rss[len(rss) // 2:])) if rss else 0.0,
        "pss": mb(pss),
        "uss": mb(uss),
    }

c, p, f = read(client, client_rss), read(poller, poller_rss), read(floor, "")
mark = lambda good: "ok" if good else "OVER"
print("Idle client beside a minimal Python poller, %.0f s, one window in front (%s uploads meanwhile)" % (elapsed, uploads))
print("  the client: %s" % (tracked.strip() or "tracked nothing"))
print("  %-30s %12s %12s %12s   %s" % ("", "client", "poller", "floor", "target for the client"))
print("  %-30s %10.4f %% %10.4f %% %10.4f %%   at most 0.03 %% %s, at most a third of the poller's %s"
      % ("CPU, share of one core", c["cpu"], p["cpu"], f["cpu"], mark(c["cpu"] <= 0.03), mark(c["cpu"] * 3 <= p["cpu"])))
print("  %-30s %9.2f MB %9.2f MB   at most 12 MB %s" % ("resident, peak", c["peak"], p["peak"], mark(c["peak"] <= 12)))
print("  %-30s %9.2f MB %9.2f MB" % ("resident, steady (median)", c["steady"], p["steady"]))
print("  %-30s %9.2f MB %9.2f MB   at most 4 MB %s" % ("proportional (PSS)", c["pss"], p["pss"], mark(c["pss"] <= 4)))
print("  %-30s %9.2f MB %9.2f MB" % ("its own alone (USS)", c["uss"], p["uss"]))
print("  the client's PSS/USS by mapping (64 kB and more): %s" % memory.strip().rstrip(";"))
print("  %-30s %12.1f %12.1f %12.1f   at most 6 %s (4 of them the UI tick's)"
      % ("wake-ups per second", c["wakeups"], p["wakeups"], f["wakeups"], mark(c["wakeups"] <= 6)))
unwanted = [name for name in libraries.split() if re.search(r"gnutls|p11-kit|ldap|lber|rtmp", name)]
print("  libraries in the client: %s" % libraries.strip())
print("  GnuTLS, p11-kit, LDAP, RTMP in the client: %s" % (", ".join(unwanted) if unwanted else "none (ok)"))
print("  the client's threads: %s" % threads.strip().rstrip(";"))
PY
