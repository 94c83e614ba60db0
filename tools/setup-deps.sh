# Installs the Debian packages the project needs, those missing only.
# Sourced by tools/run-demo.sh, tools/run-tests.sh and .ci/run:
#
#   . tools/setup-deps.sh
#   qr_install_packages "${QR_BUILD_PACKAGES[@]}" "${QR_TEST_PACKAGES[@]}"
#
# Packages already installed are skipped; the missing ones are named, then
# installed with apt-get (through sudo when not run as root), the package
# lists updated first. QR_SKIP_PACKAGES=1 skips the whole step (a machine
# set up by hand, or not Debian).

# Configure and build the release preset (tests and benchmarks included).
QR_BUILD_PACKAGES=(cmake ninja-build g++ make binutils
                   googletest libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev)
# Run every test: a resource compiler and two independent JPEG decoders the
# tests cross-check against.
QR_TEST_PACKAGES=(binutils-mingw-w64-x86-64 libjpeg-turbo-progs ffmpeg)
# Build and run the fuzz targets (tools/ci-extra.sh).
QR_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

qr_install_packages() {
  if [ "${QR_SKIP_PACKAGES:-0}" = "1" ]; then
    echo "setup: QR_SKIP_PACKAGES=1: no packages checked"
    return 0
  fi
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "setup: no dpkg-query or apt-get (not Debian?): install these yourself: $*" >&2
    return 0
  fi
  local missing=() p
  for p in "$@"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then
      missing+=("$p")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    echo "setup: all $# packages present"
    return 0
  fi
  local sudo=()
  if [ "$(id -u)" != "0" ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: missing packages: ${missing[*]}; run as root or install sudo" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
}
