#!/usr/bin/env bash
# The main job: installs the Debian packages that are missing (see
# tools/setup-deps.sh), builds the library and its tools, and prints the
# sample page through the demo host: build/release/demo/ then holds the
# resource file, the sample image, the printer byte stream and its preview.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup-deps.sh

qr_install_packages "${QR_BUILD_PACKAGES[@]}"
cmake --preset release
cmake --build --preset release --target demo
echo "demo: build/release/demo/sample.ppm printed to build/release/demo/out.prn;" \
     "its preview is build/release/demo/preview.png"
