#!/usr/bin/env bash
# Builds a static libcurl for this Linux machine from Debian's source
# package, once, with only what the client uses: HTTP and HTTPS (also
# through an HTTP proxy) over OpenSSL, and zlib. Debian's own libcurl brings
# LDAP, RTMP, SSH, GnuTLS and p11-kit into the process; this one brings
# OpenSSL and zlib alone. The result is kept in $WENDLOW_DEPS (default
# /opt/wendlow-deps) and reused by every later build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
deps="${WENDLOW_DEPS:-/opt/wendlow-deps}"
prefix="$deps/curl-linux"
[ -f "$prefix/lib/libcurl.a" ] && exit 0
# shellcheck source=curl-source.sh
. "$here/curl-source.sh"
install_missing_packages libssl-dev zlib1g-dev pkg-config

echo "setup: building libcurl for Linux (once)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prepare_curl_source "$work"
cd "$work/src"
# The certificate authorities are Debian's, where Debian's libcurl finds them.
# Position-independent code: the program is linked as a PIE.
./configure --prefix="$prefix" --with-pic \
  --with-openssl --with-zlib --without-gnutls --without-gssapi --disable-ntlm-wb \
  --with-ca-bundle=/etc/ssl/certs/ca-certificates.crt --with-ca-path=/etc/ssl/certs \
  --disable-ftp --disable-file --disable-dict --disable-gopher --disable-imap --disable-pop3 \
  --disable-smtp --disable-telnet --disable-tftp --disable-rtsp --disable-mqtt --disable-smb \
  "${curl_common_options[@]}" >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
make -C lib -j"$(curl_build_jobs)" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
install_curl lib/.libs/libcurl.a include/curl "$prefix"
