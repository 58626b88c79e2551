#!/usr/bin/env bash
# Makes the Debian packages from the release build (installing what that needs):
# build/release/varnoke_<version>_amd64.deb and varnoke-gui_<version>_amd64.deb.
# Install them with: apt install ./build/release/varnoke*_amd64.deb
# The console package carries the web page too (/usr/share/doc/varnoke/web/varnoke.html),
# built first by the web preset.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh deb
bash scripts/install-deps.sh web
cmake --preset web >/dev/null
cmake --build --preset web
cmake --preset release >/dev/null
cmake --build --preset release
# Packages of an earlier version left here would be installed with these by the line above.
rm -f build/release/varnoke*_amd64.deb
(cd build/release && cpack -G DEB >cpack.log 2>&1) || { cat build/release/cpack.log; exit 1; }
ls build/release/varnoke*_amd64.deb
