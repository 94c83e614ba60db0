#!/usr/bin/env bash
# Builds and runs every test: installs the Debian packages that are missing
# (see tools/setup-deps.sh), then configures, builds and runs the tests of
# each preset named (default: release; asan runs them under the address and
# undefined-behaviour sanitizers).
#
#   tools/run-tests.sh [PRESET]...
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup-deps.sh

presets=("$@")
if [ "${#presets[@]}" -eq 0 ]; then presets=(release); fi

qr_install_packages "${QR_BUILD_PACKAGES[@]}" "${QR_TEST_PACKAGES[@]}"
for preset in "${presets[@]}"; do
  echo "== tests: $preset"
  cmake --workflow --preset "$preset"
done
