#!/usr/bin/env bash
# Installs what Varnoke needs from Debian's packages: `build` for building the programs (Qt 6
# Widgets for VarnokeG), `test` for building and running every test (the unit-test framework,
# its sources for the MinGW-w64 cross compiler that builds the Windows programs, Wine that runs
# the Windows build's tests, and a virtual display with its tools for the GUIs' tests and
# screenshots), `package` for the Windows release zip. Installs only what is missing.
set -euo pipefail
what=${1:-build}
packages=(g++ cmake ninja-build make libedit-dev qt6-base-dev zlib1g-dev)
if [ "$what" = test ]; then
  packages+=(libgtest-dev libgmock-dev googletest g++-mingw-w64-x86-64 wine wine64 xvfb python3 dpkg-dev strace libz-mingw-w64-dev
             perl diffutils util-linux xdotool imagemagick)
fi
if [ "$what" = package ]; then
  packages+=(g++-mingw-w64-x86-64 zip libz-mingw-w64-dev)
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
