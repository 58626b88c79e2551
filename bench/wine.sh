#!/usr/bin/env bash
# Varnoke.exe under Wine against cmd's own copy under the same Wine, on the same 1 GiB file:
# Copy, and LoadFile + RunInject of a 64 MiB include into the image, each side by side with
# `cmd /c copy /b` of the file. Prints the median wall times and their ratios.
#
#   bench/wine.sh [WORK_DIR]
#
# WORK_DIR (default build/bench-wine) needs about 2.2 GiB free. RUNS (default 5) runs each,
# baseline and Varnoke taking turns so both see the same cache; SIZE_MIB (default 1024).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/bench-wine}
runs=${RUNS:-5}
size_mib=${SIZE_MIB:-1024}

echo "Building the mingw preset"
(cd "$root" && cmake --preset mingw >/dev/null && cmake --build --preset mingw --target Varnoke >/dev/null)
program=$root/build/mingw/Varnoke.exe
wine_prefix=$root/build/mingw/wine
bash "$root/scripts/wine-session.sh" start "$wine_prefix"
trap 'bash "$root/scripts/wine-session.sh" stop "$wine_prefix"' EXIT
export WINEPREFIX=$wine_prefix WINEDEBUG=-all

source "$root/bench/random-file.sh"
mkdir -p "$work"
cd "$work"
random_file big.bin "$size_mib"
random_file patch.bin 64
cat big.bin patch.bin >/dev/null  # into the page cache, for every contender alike
printf 'Copy big.bin out.bin\r\n' >copy.txt
printf 'LoadFile big.bin\r\nLoadInject inject.txt\r\nRunInject out.bin\r\n' >inject64.txt
printf 'StartSeg $1000000\r\ninclude patch.bin\r\nEndSeg\r\n' >inject.txt

# One run of a command: its wall time in seconds.
seconds_of() {
  rm -f out.bin Report.txt
  sync
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

# pair NAME BATCH: RUNS turns of cmd's copy and of Varnoke.exe BATCH; prints the row.
pair() {
  local base=() ours=()
  for _ in $(seq "$runs"); do
    base+=("$(seconds_of wine cmd /c copy /b big.bin out.bin)")
    ours+=("$(seconds_of wine "$program" "$2")")
  done
  local b o
  b=$(median "${base[@]}")
  o=$(median "${ours[@]}")
  printf '%-44s %8ss %8ss %7s\n' "$1" "$o" "$b" "$(awk -v a="$o" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
}

echo "Running ($runs runs each)"
printf '\n%-44s %9s %9s %7s\n' "under Wine (${size_mib} MiB)" "varnoke" "cmd copy" "ratio"
pair "Copy vs cmd /c copy /b" copy.txt
pair "LoadFile + RunInject (64 MiB) vs cmd copy" inject64.txt
rm -f out.bin Report.txt
