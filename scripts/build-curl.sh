#!/usr/bin/env bash
# Builds a static libcurl from Debian's source package, once per platform,
# with only what the client uses, and keeps it in $WENDLOW_DEPS (default
# /opt/wendlow-deps) for every later build:
#   build-curl.sh windows   x86_64-w64-mingw32 with Schannel (not packaged
#                           for Windows), into curl-mingw
#   build-curl.sh linux     this machine with OpenSSL: HTTP and HTTPS (also
#                           through an HTTP proxy) and zlib, into curl-linux;
#                           Debian's own libcurl brings LDAP, RTMP, SSH,
#                           GnuTLS and p11-kit into the process
set -euo pipefail

platform="${1:-}"
case "$platform" in
  windows) prefix="${WENDLOW_DEPS:-/opt/wendlow-deps}/curl-mingw" ;;
  linux) prefix="${WENDLOW_DEPS:-/opt/wendlow-deps}/curl-linux" ;;
  *) echo "usage: build-curl.sh windows|linux" >&2; exit 2 ;;
esac
[ -f "$prefix/lib/libcurl.a" ] && exit 0

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
need=(dpkg-dev autoconf automake libtool make)
[ "$platform" = linux ] && need+=(libssl-dev zlib1g-dev pkg-config)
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

echo "setup: building libcurl for $platform (once)"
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

# What neither build uses: other libraries and the protocols they serve.
options=(
  --prefix="$prefix" --disable-shared --enable-static
  --without-libpsl --without-brotli --without-zstd --without-libidn2
  --without-nghttp2 --without-libssh2 --without-librtmp --disable-ldap --disable-ldaps
  --disable-manual --disable-docs
)
if [ "$platform" = windows ]; then
  options+=(--host=x86_64-w64-mingw32 --with-schannel --without-openssl --with-zlib=/usr/x86_64-w64-mingw32)
else
  # The certificate authorities are Debian's, where Debian's libcurl finds
  # them; position-independent code, as the program is linked as a PIE.
  options+=(
    --with-pic --with-openssl --with-zlib --without-gnutls --without-gssapi --disable-ntlm-wb
    --with-ca-bundle=/etc/ssl/certs/ca-certificates.crt --with-ca-path=/etc/ssl/certs
    --disable-ftp --disable-file --disable-dict --disable-gopher --disable-imap --disable-pop3
    --disable-smtp --disable-telnet --disable-tftp --disable-rtsp --disable-mqtt --disable-smb
  )
fi
./configure "${options[@]}" >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
make -C lib -j"${WENDLOW_BUILD_JOBS:-$(nproc)}" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }

# The prefix appears whole or not at all: a build that runs meanwhile never
# sees half of it.
staging="$prefix.partial.$$"
as_root rm -rf "$staging"
as_root mkdir -p "$staging/lib" "$staging/include/curl"
as_root cp lib/.libs/libcurl.a "$staging/lib/"
as_root cp include/curl/*.h "$staging/include/curl/"
as_root rm -rf "$prefix"
as_root mv "$staging" "$prefix"
