#!/usr/bin/env bash
# Makes the Windows release zip, build/package/Varnoke-<version>-win64.zip: Varnoke.exe and
# VarnokeG.exe (with its icon), the user manual and its pictures, the examples and a README for
# Windows users, with Windows line ends in the texts people read.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package
cmake --preset mingw >/dev/null
targets=(Varnoke)
if grep -q 'add_executable(VarnokeG' CMakeLists.txt src/gui/CMakeLists.txt src/gui/*/CMakeLists.txt 2>/dev/null; then
  targets+=(VarnokeG)
fi
cmake --build --preset mingw --target "${targets[@]}"
version=$(sed -nE 's/^project\(Varnoke VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
name=Varnoke-$version-win64
stage=build/package/$name
rm -rf "$stage" "build/package/$name.zip"
mkdir -p "$stage"
for program in "${targets[@]}"; do
  cp "build/mingw/$program.exe" "$stage/"
  # Only system DLLs: the program must run from the unzipped folder alone.
  if x86_64-w64-mingw32-objdump -p "$stage/$program.exe" | sed -n 's/^\s*DLL Name: //p' |
       grep -viE '^(kernel32|user32|gdi32|shell32|comdlg32|ole32|msvcrt|advapi32|comctl32)\.dll$'; then
    echo "$program.exe needs a DLL that Windows does not have (above)" >&2
    exit 1
  fi
done
cp docs/Varnoke.html "$stage/"
[ -d docs/images ] && cp -a docs/images "$stage/images"
cp -a examples "$stage/examples"
sed 's/$/\r/' packaging/windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' examples/README.md >"$stage/examples/README.md"
(cd build/package && zip -q -r -X "$name.zip" "$name")
echo "build/package/$name.zip"
