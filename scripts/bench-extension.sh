#!/usr/bin/env bash
# Load on the extension server over loopback: CLIENTS extensions (32) each
# report an address RATE times a second (10) for SECONDS (60) while a scanner
# asks for the address every second. Prints the frames handled, the ask's
# latency, the server's CPU time and whether every client still got its
# block command, each beside its yardstick.
#   scripts/bench-extension.sh [SECONDS] [CLIENTS] [RATE]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
clients="${2:-32}"
rate="${3:-10}"
[ "$seconds" -ge 1 ] && [ "$seconds" -le 600 ] || { echo "SECONDS must be 1..600" >&2; exit 2; }
[ "$clients" -ge 1 ] && [ "$clients" -le 256 ] || { echo "CLIENTS must be 1..256" >&2; exit 2; }
[ "$rate" -ge 1 ] && [ "$rate" -le 100 ] || { echo "RATE must be 1..100" >&2; exit 2; }

unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
cmake -S "$top" -B "$top/build/linux" -DWENDLOW_TESTS=ON >/dev/null
cmake --build "$top/build/linux" --target extension_bench -j6 >/dev/null
bench="$top/build/linux/tests/extension_bench"

work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

key="bench-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
# The server scans a little longer than the clients report, so it sees all of it.
timeout $((seconds + 60)) "$bench" serve $((seconds + 4)) "$key" "$work/port" >"$work/server.txt" &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || { echo "the server did not report its port" >&2; exit 1; }
port="$(head -n 1 "$work/port")"

echo "extension server on 127.0.0.1:$port: $clients clients x $rate reports/s x ${seconds}s"
status=0
timeout $((seconds + 60)) "$bench" clients "$port" "$key" "$clients" "$rate" "$seconds" || status=1
wait "$server_pid" || status=1
server_pid=""
cat "$work/server.txt"
exit "$status"
