#!/usr/bin/env bash
# Every benchmark in one run: the file commands and the injector run against the system's own
# tools on the same 1 GiB file, side by side, each ratio printed with its goal and the peak
# memory of every run; then the statement and placement benchmarks against their baselines.
#
#   bench/run.sh [WORK_DIR]
#
# WORK_DIR (default build/bench-work) needs about 5 GiB free. Each measurement is the median
# of RUNS runs (default 5), baseline and Varnoke taking turns so both see the same cache.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/bench-work}
runs=${RUNS:-5}
size_mib=${SIZE_MIB:-1024}

# GNU time gives the peak memory; Debian ships it as the package "time".
if ! /usr/bin/time -v true >/dev/null 2>&1; then
  echo "Installing GNU time (package: time)"
  apt-get install -y time >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y time >/dev/null; }
fi

echo "Building the release preset"
(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release --target Varnoke injector_bench planner_bench >/dev/null)
program=$root/build/release/Varnoke
bench_bin=$root/build/release/bench

mkdir -p "$work"
cd "$work"
if [ ! -f big.bin ] || [ "$(stat -c %s big.bin)" != $((size_mib << 20)) ]; then
  echo "Making a ${size_mib} MiB test file"
  head -c $((size_mib << 20)) /dev/urandom >big.bin
fi
if [ ! -f patch.bin ] || [ "$(stat -c %s patch.bin)" != $((64 << 20)) ]; then
  head -c $((64 << 20)) /dev/urandom >patch.bin
fi
if [ ! -f patch512.bin ] || [ "$(stat -c %s patch512.bin)" != $((512 << 20)) ]; then
  head -c $((512 << 20)) /dev/urandom >patch512.bin
fi
cat big.bin patch.bin patch512.bin >/dev/null  # into the page cache, for every contender alike

piece=$(((size_mib << 20) / 16))
{
  echo "LoadFile big.bin"
  for i in $(seq 0 15); do echo "Extract $((i * piece)) $piece part$i.bin"; done
} >extract16.txt
{
  echo "LoadFile big.bin"
  for i in $(seq 0 15); do echo "Extract $((i * piece)) $piece part$i.bin Swap16"; done
} >extract16_swap16.txt
echo "Copy big.bin out.bin" >copy.txt
echo "Copy big.bin out.bin Swap16" >copy_swap16.txt
echo "Copy big.bin out.bin Swap32" >copy_swap32.txt
# The injector: a 64 MiB include patched into the loaded image at 16 MiB, the image written out.
printf 'LoadFile big.bin\nLoadInject inject.txt\nRunInject out.bin\n' >inject64.txt
printf 'StartSeg $1000000\ninclude patch.bin\nEndSeg\n' >inject.txt
# A 512 MiB include at 256 MiB: its peak memory must not follow the include's size.
printf 'LoadFile big.bin\nLoadInject inject512.txt\nRunInject out.bin\n' >inject512run.txt
printf 'StartSeg $10000000\ninclude patch512.bin\nEndSeg\n' >inject512.txt

clean() { rm -f out.bin part*.bin Report.txt; }

# Runs a command once; prints "seconds peak_kib".
measure() {
  clean
  sync
  /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null
  cat time.txt
}

# run_pair NAME_A NAME_B "COMMAND_A|COMMAND_B": the two take turns RUNS times; keeps the
# median seconds and the largest peak memory of each.
declare -A seconds peak
run_pair() {
  local name_a=$1 name_b=$2
  shift 2
  local cmd_a cmd_b
  IFS='|' read -r cmd_a cmd_b <<<"$*"
  local ta=() tb=() pa=0 pb=0 t m
  for _ in $(seq "$runs"); do
    read -r t m < <(measure bash -c "$cmd_a"); ta+=("$t"); ((m > pa)) && pa=$m
    read -r t m < <(measure bash -c "$cmd_b"); tb+=("$t"); ((m > pb)) && pb=$m
  done
  seconds[$name_a]=$(printf '%s\n' "${ta[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
  seconds[$name_b]=$(printf '%s\n' "${tb[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
  peak[$name_a]=$pa
  peak[$name_b]=$pb
}

echo "Running ($runs runs each)"
run_pair cp extract16 "cp big.bin out.bin|$program extract16.txt"
run_pair cp2 copy "cp big.bin out.bin|$program copy.txt"
run_pair cp3 copy_swap16 "cp big.bin out.bin|$program copy_swap16.txt"
run_pair dd_swab copy_swap16b "dd if=big.bin of=out.bin bs=1M conv=swab status=none|$program copy_swap16.txt"
run_pair cp6 dd_plain "cp big.bin out.bin|dd if=big.bin of=out.bin bs=256K status=none"
run_pair cp4 copy_swap32 "cp big.bin out.bin|$program copy_swap32.txt"
run_pair cp5 extract16_swap16 "cp big.bin out.bin|$program extract16_swap16.txt"
run_pair cp7 inject64 "cp big.bin out.bin|$program inject64.txt"
run_pair cp8 inject512 "cp big.bin out.bin|$program inject512run.txt"
clean

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.01; printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { if (g == "-") print ""; else print (r <= g) ? "met" : "MISSED" }'; }

printf '\n%-48s %8s %8s %7s %6s %-7s %10s %10s\n' "run (${size_mib} MiB)" "varnoke" "base" "ratio" "goal" "" "peak KiB" "base KiB"
row() {  # label, varnoke key, baseline key, goal
  local r
  r=$(ratio "${seconds[$2]}" "${seconds[$3]}")
  printf '%-48s %7ss %7ss %7s %6s %-7s %10s %10s\n' "$1" "${seconds[$2]}" "${seconds[$3]}" "$r" "$4" \
    "$(verdict "$r" "$4")" "${peak[$2]}" "${peak[$3]}"
}
row "LoadFile + 16 Extracts vs cp" extract16 cp 1.5
row "Copy vs cp" copy cp2 1.2
row "Copy Swap16 vs cp" copy_swap16 cp3 2.0
row "Copy Swap16 vs dd conv=swab" copy_swap16b dd_swab 1.0
row "Copy Swap32 vs cp" copy_swap32 cp4 2.0
row "(context) dd read+write, no swap, vs cp" dd_plain cp6 -
row "LoadFile + 16 Extracts Swap16 vs cp" extract16_swap16 cp5 2.0
row "LoadFile + RunInject of a 64 MiB include vs cp" inject64 cp7 1.05
row "LoadFile + RunInject of a 512 MiB include vs cp" inject512 cp8 1.05
# An include stays in its file until the image is written: memory must not follow its size.
awk -v p="${peak[inject512]}" 'BEGIN { printf "%-48s %10s KiB, goal under 16384 KiB: %s\n",
  "Peak memory of RunInject of a 512 MiB include", p, (p < 16384) ? "met" : "MISSED" }'

echo
echo "== 100,000 BYTE/WORD statements (baseline: a bare token scan of the same script)"
"$bench_bin/injector_bench" statements "$work"
echo
echo "== Placement: best-fit search against the enumeration it replaces"
"$bench_bin/planner_bench"
rm -f "$work/statements.bin" "$work/Report.txt"
