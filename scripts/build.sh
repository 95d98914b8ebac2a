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
jobs="$(nproc)"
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
