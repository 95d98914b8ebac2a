#!/usr/bin/env bash
# Builds a static libcurl for x86_64-w64-mingw32 (Schannel) from Debian's
# source package, once. The result is kept in $WENDLOW_DEPS (default
# /opt/wendlow-deps) and reused by every later build.
set -euo pipefail

deps="${WENDLOW_DEPS:-/opt/wendlow-deps}"
prefix="$deps/curl-mingw"
[ -f "$prefix/lib/libcurl.a" ] && exit 0

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

need=(dpkg-dev autoconf automake libtool make)
missing=()
for package in "${need[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
export DEBIAN_FRONTEND=noninteractive
if [ "${#missing[@]}" -gt 0 ]; then
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Source entries mirroring the binary ones.
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | as_root tee /etc/apt/sources.list.d/wendlow-src.sources >/dev/null
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | as_root tee /etc/apt/sources.list.d/wendlow-src.list >/dev/null
  fi
  as_root apt-get update -qq
fi

echo "setup: building libcurl for Windows (once)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source --download-only curl >/dev/null 2>&1
dpkg-source --no-check -x curl_*.dsc src >/dev/null
cd src
# Debian renames the library for its NSS and GnuTLS flavours; undo that.
# They are the last two of the series, so they come off in reverse order.
patch -R -p1 -s < debian/patches/99_nss.patch
patch -R -p1 -s < debian/patches/90_gnutls.patch
autoreconf -fi >/dev/null 2>&1
./configure --host=x86_64-w64-mingw32 --prefix="$prefix" \
  --with-schannel --without-openssl --disable-shared --enable-static \
  --with-zlib=/usr/x86_64-w64-mingw32 \
  --without-libpsl --without-brotli --without-zstd --without-libidn2 \
  --without-nghttp2 --without-libssh2 --without-librtmp --disable-ldap \
  --disable-manual --disable-docs >/dev/null 2>&1
make -C lib -j"$(nproc)" >/dev/null 2>&1
as_root mkdir -p "$prefix/lib" "$prefix/include/curl"
as_root cp lib/.libs/libcurl.a "$prefix/lib/"
as_root cp include/curl/*.h "$prefix/include/curl/"
