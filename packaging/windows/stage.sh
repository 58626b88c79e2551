#!/usr/bin/env bash
# Puts into a folder what the Windows zip and the Windows installer both ship, so that the two
# cannot drift apart:
#
#   stage.sh BUILD_DIR STAGE_DIR VERSION
#
# BUILD_DIR holds Varnoke.exe and VarnokeG.exe (a MinGW-w64 build). STAGE_DIR must not exist or
# be empty; it gets the two programs, the manual Varnoke.html with its images, the examples,
# README.txt (with VERSION filled in), LICENSE.txt and LICENSE-libdeflate.txt (the licence of the
# library the programs contain, which the build puts beside them). The texts people open in
# Notepad get Windows line ends.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_DIR STAGE_DIR VERSION" >&2
  exit 2
fi
build=$1 stage=$2 version=$3
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ -e "$stage" ] && [ -n "$(ls -A "$stage")" ]; then
  # Not cleared here: a wrong argument must not cost anybody a folder.
  echo "$stage is not empty" >&2
  exit 1
fi
for source in "$root/docs/Varnoke.html" "$root/LICENSE" "$root/packaging/windows/README.txt" \
  "$build/LICENSE-libdeflate.txt"; do
  [ -f "$source" ] || { echo "$source is missing" >&2; exit 1; }
done
mkdir -p "$stage"

for program in Varnoke VarnokeG; do
  [ -f "$build/$program.exe" ] || { echo "$build/$program.exe is missing (build it first)" >&2; exit 1; }
  cp "$build/$program.exe" "$stage/"
  # Only system DLLs: the program must run from the installed or unzipped folder alone.
  if x86_64-w64-mingw32-objdump -p "$stage/$program.exe" | sed -n 's/^\s*DLL Name: //p' |
       grep -viE '^(kernel32|user32|gdi32|shell32|comdlg32|ole32|msvcrt|advapi32|comctl32)\.dll$'; then
    echo "$program.exe needs a DLL that Windows does not have (above)" >&2
    exit 1
  fi
done

# Windows line ends, whatever the line ends of the source (a CR already there is not doubled).
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }

cp "$root/docs/Varnoke.html" "$stage/"
[ -d "$root/docs/images" ] && cp -a "$root/docs/images" "$stage/images"
cp -a "$root/examples" "$stage/examples"
crlf "$root/examples/README.md" "$stage/examples/README.md"
sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' "$root/packaging/windows/README.txt" \
  >"$stage/README.txt"
crlf "$root/LICENSE" "$stage/LICENSE.txt"
crlf "$build/LICENSE-libdeflate.txt" "$stage/LICENSE-libdeflate.txt"
