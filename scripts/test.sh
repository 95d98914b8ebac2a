#!/usr/bin/env bash
# Sets up, builds and runs every test: a Linux build, a Linux build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build
# with its test programs under wine. Exits non-zero when anything fails.
set -uo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh" || exit 1

# Tests talk to loopback only; no proxy may stand in between.
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY
export NO_PROXY=localhost,127.0.0.1 no_proxy=localhost,127.0.0.1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

failed=()
run_configuration() {
  local name="$1"
  echo "=== $name: build"
  if ! "$top/scripts/build.sh" "$name" -DWENDLOW_TESTS=ON; then
    failed+=("$name (build)")
    return
  fi
  echo "=== $name: test"
  if ! ctest --test-dir "$top/build/$name" --output-on-failure -j"$(nproc)"; then
    failed+=("$name (tests)")
  fi
}

# The three builds compile at once; their tests then run one configuration
# after another so their output stays readable.
for name in linux sanitize windows; do
  ( "$top/scripts/build.sh" "$name" -DWENDLOW_TESTS=ON >"/tmp/wendlow-prebuild-$name.log" 2>&1 ) &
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
