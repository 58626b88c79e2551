#!/usr/bin/env bash
# Makes the Debian packages from the release build (installing what that needs):
# build/release/varnoke_<version>_amd64.deb and varnoke-gui_<version>_amd64.deb.
# Install them with: apt install ./build/release/varnoke*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh deb
cmake --preset release >/dev/null
cmake --build --preset release
# Packages of an earlier version left here would be installed with these by the line above.
rm -f build/release/varnoke*_amd64.deb
(cd build/release && cpack -G DEB >cpack.log 2>&1) || { cat build/release/cpack.log; exit 1; }
ls build/release/varnoke*_amd64.deb
