# Shared by the libcurl builds (sourced, not run): the packages a build from
# source needs, source entries mirroring the binary ones, and Debian's curl
# source unpacked with the library's own name.

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages named as arguments that are missing.
install_missing_packages() {
  local package status missing=()
  for package in "$@"; do
    status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
    [ "$status" = "install ok installed" ] || missing+=("$package")
  done
  [ "${#missing[@]}" -gt 0 ] || return 0
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Debian's curl source, unpacked into $1 and ready for configure.
prepare_curl_source() {
  local folder="$1"
  install_missing_packages dpkg-dev autoconf automake libtool make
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
  mkdir -p "$folder"
  (
    cd "$folder"
    apt-get source --download-only curl >/dev/null 2>&1
    dpkg-source --no-check -x curl_*.dsc src >/dev/null
    cd src
    # Debian renames the library for its NSS and GnuTLS flavours; undo that.
    # They are the last two of the series, so they come off in reverse order.
    patch -R -p1 -s < debian/patches/99_nss.patch
    patch -R -p1 -s < debian/patches/90_gnutls.patch
    autoreconf -fi >/dev/null 2>&1
  )
}

# Compile jobs: WENDLOW_BUILD_JOBS when set, else one per core.
curl_build_jobs() { echo "${WENDLOW_BUILD_JOBS:-$(nproc)}"; }

# The library $1 and the headers of folder $2 into prefix $3, which appears
# whole or not at all (a build that runs meanwhile never sees half of it).
install_curl() {
  local library="$1" headers="$2" prefix="$3" staging="$3.partial.$$"
  as_root rm -rf "$staging"
  as_root mkdir -p "$staging/lib" "$staging/include/curl"
  as_root cp "$library" "$staging/lib/"
  as_root cp "$headers"/*.h "$staging/include/curl/"
  as_root rm -rf "$prefix"
  as_root mv "$staging" "$prefix"
}

# What neither build uses: other protocols and the libraries that serve them.
curl_common_options=(
  --disable-shared --enable-static
  --without-libpsl --without-brotli --without-zstd --without-libidn2
  --without-nghttp2 --without-libssh2 --without-librtmp --disable-ldap --disable-ldaps
  --disable-manual --disable-docs
)
