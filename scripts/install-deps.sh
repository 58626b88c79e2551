#!/usr/bin/env bash
# Installs what Varnoke needs from Debian's packages, only what is missing:
#   build    building the programs: Varnoke, and VarnokeG with Qt 6 Widgets
#   deb      that and the Debian packages (cpack's dependency scan: dpkg-shlibdeps, file)
#   package  the Windows zip and installer: the MinGW-w64 cross compiler, zip, NSIS
#   test     every test: the unit-test framework (and its sources for the MinGW-w64 build), Wine
#            that runs the Windows build's tests, a virtual display with its tools for the GUIs'
#            tests, clang and its sanitizer runtimes for the thread-sanitizer build, what the
#            packages' tests use (lintian, desktop-file-validate, NSIS), emscripten and Chromium
#            for the web page's build and its tests in a browser
#   bench    the benchmarks: GNU time for the peak memory
#   browser  a browser without a display (Chromium), that renders pages and pictures for tests and
#            the manual
#   web      the web page: emscripten, which builds the engine for WebAssembly (and zlib from
#            Debian's source), dpkg-dev for that source, and Chromium with Python for its tests
#   fresh    scripts/fresh-machine.sh: mmdebstrap, which bootstraps the fresh system
set -euo pipefail
what=${1:-build}
build=(g++ cmake ninja-build make libedit-dev qt6-base-dev zlib1g-dev libdeflate-dev)
deb=(dpkg-dev file)
windows=(g++-mingw-w64-x86-64 libz-mingw-w64-dev zip nsis)
case "$what" in
  build) packages=("${build[@]}") ;;
  deb) packages=("${build[@]}" "${deb[@]}") ;;
  package) packages=(cmake ninja-build make "${windows[@]}") ;;
  test) packages=("${build[@]}" "${deb[@]}" "${windows[@]}"
                  libgtest-dev libgmock-dev googletest clang libclang-rt-dev wine wine64 xvfb python3 strace perl
                  diffutils util-linux xdotool imagemagick lintian desktop-file-utils
                  emscripten chromium) ;;
  bench) packages=("${build[@]}" time xdelta3) ;;
  browser) packages=(chromium) ;;
  web) packages=(cmake ninja-build make emscripten dpkg-dev chromium python3) ;;
  fresh) packages=(mmdebstrap git) ;;
  *) echo "usage: install-deps.sh build|deb|package|test|bench|browser|web|fresh" >&2; exit 2 ;;
esac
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
