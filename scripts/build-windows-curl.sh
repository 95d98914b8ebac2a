#!/usr/bin/env bash
# Builds a static libcurl for x86_64-w64-mingw32 (Schannel) from Debian's
# source package, once. The result is kept in $WENDLOW_DEPS (default
# /opt/wendlow-deps) and reused by every later build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
deps="${WENDLOW_DEPS:-/opt/wendlow-deps}"
prefix="$deps/curl-mingw"
[ -f "$prefix/lib/libcurl.a" ] && exit 0
# shellcheck source=curl-source.sh
. "$here/curl-source.sh"

echo "setup: building libcurl for Windows (once)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prepare_curl_source "$work"
cd "$work/src"
./configure --host=x86_64-w64-mingw32 --prefix="$prefix" \
  --with-schannel --without-openssl --with-zlib=/usr/x86_64-w64-mingw32 \
  "${curl_common_options[@]}" >/dev/null 2>&1
make -C lib -j"$(curl_build_jobs)" >/dev/null 2>&1
install_curl lib/.libs/libcurl.a include/curl "$prefix"
