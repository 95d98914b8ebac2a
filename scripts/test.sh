#!/usr/bin/env bash
# Sets up, builds and runs every test: a Linux build, a Linux build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build
# with its test programs under wine. Exits non-zero when anything fails.
set -uo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh" || exit 1

# Tests talk to loopback only; no proxy of the machine may stand in between
# (the proxy tests set their own).
unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

failed=()

# The Windows programs share one X server and one wine server for the run.
xvfb_pid=""
start_windows_session() {
  local display_file="$top/build/windows/xvfb.display"
  rm -f "$display_file"
  Xvfb -displayfd 7 -nolisten tcp -screen 0 1280x1024x24 7>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  [ -s "$display_file" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$display_file")"
  "$top/scripts/wine-run.sh" --start "$top/build/windows"
}
stop_windows_session() {
  "$top/scripts/wine-run.sh" --stop "$top/build/windows"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  unset DISPLAY
}
run_configuration() {
  local name="$1"
  echo "=== $name: build"
  if ! "$top/scripts/build.sh" "$name" -DWENDLOW_TESTS=ON; then
    failed+=("$name (build)")
    return
  fi
  echo "=== $name: test"
  if [ "$name" = windows ]; then
    start_windows_session || { failed+=("$name (wine)"); return; }
  fi
  if ! ctest --test-dir "$top/build/$name" --output-on-failure -j"${WENDLOW_TEST_JOBS:-$(nproc)}"; then
    failed+=("$name (tests)")
  fi
  if [ "$name" = windows ]; then
    stop_windows_session
  fi
}

# The three builds compile at once; their tests then run one configuration
# after another so their output stays readable.
# The three share the machine's cores and memory.
share=$(( $(nproc) / 3 ))
[ "$share" -lt 1 ] && share=1
memory_share=$(( $(awk '/MemAvailable/ {print $2}' /proc/meminfo) / 1048576 / 3 ))
[ "$memory_share" -lt 1 ] && memory_share=1
[ "$memory_share" -lt "$share" ] && share="$memory_share"
# A machine shared with other work can ask for fewer.
[ -n "${WENDLOW_BUILD_JOBS:-}" ] && [ "$WENDLOW_BUILD_JOBS" -lt "$share" ] && share="$WENDLOW_BUILD_JOBS"
mkdir -p "$top/build"
for name in linux sanitize windows; do
  ( WENDLOW_BUILD_JOBS="$share" "$top/scripts/build.sh" "$name" -DWENDLOW_TESTS=ON >"$top/build/prebuild-$name.log" 2>&1 ) &
done
wait
for name in linux sanitize windows; do
  run_configuration "$name"
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All configurations passed."
