#!/usr/bin/env bash
# Installs what Varnoke needs from Debian's packages: `build` for building the programs (Qt 6
# Widgets for VarnokeG), `test` for building and running every test (the unit-test framework,
# the MinGW-w64 cross compiler that checks the engine builds for Windows, and a virtual display
# with its tools for the GUI's screenshots and start-up check). Installs only what is missing.
set -euo pipefail
what=${1:-build}
packages=(g++ cmake ninja-build make qt6-base-dev)
if [ "$what" = test ]; then
  packages+=(libgtest-dev libgmock-dev g++-mingw-w64-x86-64 diffutils util-linux xvfb xdotool imagemagick)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" = 0 ]; then
  apt_get=(apt-get)
else
  apt_get=(sudo apt-get)
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -q
"${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
