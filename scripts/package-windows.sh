#!/usr/bin/env bash
# Makes the Windows packages in build/package/, from the mingw-release build (Varnoke.exe and
# VarnokeG.exe, no tests):
#   Varnoke-<version>-win64.zip    to unzip anywhere
#   Varnoke-<version>-setup.exe    the installer (NSIS): for the current user, or for all users
# Both hold the same files, staged by packaging/windows/stage.sh: the two programs, the user
# manual and its pictures, the examples, a README for Windows users and the licence, and the web
# page (web/varnoke.html, built by the web preset), which applies patches and runs mods in a
# browser.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh package
cmake --preset mingw-release >/dev/null
cmake --build --preset mingw-release --target Varnoke VarnokeG
# The version the programs were built with (the one their version line prints).
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/mingw-release/CMakeCache.txt)
[ -n "$version" ] || { echo "No CMAKE_PROJECT_VERSION in build/mingw-release/CMakeCache.txt" >&2; exit 1; }
name=Varnoke-$version-win64
stage=$root/build/package/$name
zip=$root/build/package/$name.zip
setup=$root/build/package/Varnoke-$version-setup.exe
rm -rf "$stage" "$zip" "$setup"
bash packaging/windows/stage.sh build/mingw-release "$stage" "$version"
bash scripts/install-deps.sh web
cmake --preset web >/dev/null
cmake --build --preset web
mkdir -p "$stage/web"
cp build/web/page/* "$stage/web/"
(cd build/package && zip -q -r -X "$name.zip" "$name")
# -WX: a warning (a page or file that does not come out as written) fails the build.
makensis -V2 -WX -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
  packaging/windows/varnoke.nsi
echo "build/package/$name.zip"
echo "build/package/Varnoke-$version-setup.exe"
