# Debian packages that build, test and benchmark Quorvel, and a function that
# installs the ones missing (as root, or through sudo for a normal user).
QUORVEL_BUILD_PACKAGES="g++ cmake ninja-build pkg-config qt6-base-dev qt6-webengine-dev
  libqt6webenginecore6-bin libgl-dev nlohmann-json3-dev libpsl-dev publicsuffix
  libpcre2-dev lld"
# What the program needs at run time beyond its libraries: a font with the
# toolbar's lock and hourglass signs, which the common fonts lack.
QUORVEL_RUN_PACKAGES="fonts-symbola"
QUORVEL_TEST_PACKAGES="xvfb xauth chromium libbenchmark-dev xdotool desktop-file-utils
  openssl libnss3-tools"
# Sanitizer and fuzzing builds (tools/sanitize.sh, tools/fuzz.sh).
QUORVEL_HARDENING_PACKAGES="clang libclang-rt-dev"
# Debian package (cpack -G DEB).
QUORVEL_PACKAGING_PACKAGES="dpkg-dev fakeroot"

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
