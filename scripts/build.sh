#!/usr/bin/env bash
# Configures and builds one configuration: build.sh NAME [cmake options...]
# NAME is linux, sanitize or windows; the build goes to build/NAME.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
name="$1"
shift
dir="$top/build/$name"
options=()
case "$name" in
  linux) ;;
  sanitize) options+=(-DWENDLOW_SANITIZE=ON) ;;
  windows) options+=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake") ;;
  *) echo "unknown configuration: $name" >&2; exit 2 ;;
esac
# Compile jobs: WENDLOW_BUILD_JOBS when set, else one per core, but never
# more than the memory holds (a unit can take most of 1 GiB to compile).
if [ -n "${WENDLOW_BUILD_JOBS:-}" ]; then
  jobs="$WENDLOW_BUILD_JOBS"
else
  jobs="$(nproc)"
  memory_jobs=$(( $(awk '/MemAvailable/ {print $2}' /proc/meminfo) / 1048576 ))
  [ "$memory_jobs" -lt 1 ] && memory_jobs=1
  [ "$memory_jobs" -lt "$jobs" ] && jobs="$memory_jobs"
fi
cmake -S "$top" -B "$dir" "${options[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$jobs" -- --no-print-directory >"$dir/build.log" 2>&1 || {
  cat "$dir/build.log"
  echo "build of $name failed" >&2
  exit 1
}
# The compiler stops at a warning in test builds (-Werror through
# WENDLOW_TESTS or WENDLOW_WARNINGS_AS_ERRORS); any other build, and the
# linker's warnings, fail here.
if grep -q 'warning:' "$dir/build.log"; then
  grep -B2 -A6 'warning:' "$dir/build.log" | head -n 80
  echo "build of $name has warnings" >&2
  exit 1
fi
