#!/usr/bin/env bash
# Every benchmark in one run: the file commands and the injector run against the system's own
# tools on the same 1 GiB file, side by side, each ratio printed with its goal and the peak
# memory of every run; then the statement and placement benchmarks against their baselines.
#
#   bench/run.sh [WORK_DIR]
#
# WORK_DIR (default build/bench-work) needs about 8.5 GiB free. Baseline and Varnoke take turns
# RUNS times (default 5), so both see the same cache and the same load; each row gives the
# median of the run-by-run ratios with the least and the greatest, and the machine's load.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/bench-work}
runs=${RUNS:-5}
size_mib=${SIZE_MIB:-1024}

# GNU time gives the peak memory; xdelta3 is the BPS maker's baseline.
bash "$root/scripts/install-deps.sh" bench

echo "Building the bench preset"
(cd "$root" && cmake --preset bench >/dev/null &&
  cmake --build --preset bench --target Varnoke injector_bench planner_bench swap_loop_bench \
    diff_only_bps_bench gui_flood_bench >/dev/null)
program=$root/build/bench/Varnoke
bench_bin=$root/build/bench/bench

source "$root/bench/random-file.sh"
mkdir -p "$work"
cd "$work"
random_file big.bin "$size_mib"
random_file patch.bin 64
random_file patch512.bin 512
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

# MakePatch: the image with 64 stretches of 1 MiB changed, scattered over it, against an image
# that differs from it only in its last byte, which cmp -s reads wholly, both files, to the end.
if [ ! -f scattered.bin ] || [ "$(stat -c %s scattered.bin)" != $((size_mib << 20)) ]; then
  cp big.bin scattered.bin
  for i in $(seq 0 63); do
    dd if=patch.bin of=scattered.bin bs=1M count=1 skip="$i" seek=$((i * size_mib / 64 + 3)) \
      conv=notrunc status=none
  done
  cp big.bin last_byte.bin
  printf '\x5a' | dd of=last_byte.bin bs=1 seek=$(((size_mib << 20) - 1)) conv=notrunc status=none
fi
cat scattered.bin last_byte.bin >/dev/null
echo "MakePatch big.bin scattered.bin out.bps" >makepatch.txt
echo "MakePatch big.bin last_byte.bin out.bps" >makepatch_one.txt
# ApplyPatch: the scattered image's BPS patch applied to the image, against xdelta3 -d of the
# xdelta3 patch between the same two files (made once: it takes half a minute).
echo "MakePatch big.bin scattered.bin apply.bps" >makeapply.txt
"$program" makeapply.txt >/dev/null
if [ ! -f apply.vcdiff ] || [ apply.vcdiff -ot scattered.bin ]; then
  xdelta3 -e -f -s big.bin scattered.bin apply.vcdiff
fi
echo "ApplyPatch apply.bps big.bin out.bin" >applypatch.txt
cat apply.bps apply.vcdiff >/dev/null

# MakePatch .bps of data that moved: four kinds of change (bench/patch_kinds.py) at 4 and
# 64 MiB, each against xdelta3 on the same files; and the image with 1 MiB inserted near its
# start, against cat of both files.
patch_kinds=(inplace insert rewrite move)
for mib in 4 64; do
  if [ ! -f "kinds$mib/move.bin" ]; then
    mkdir -p "kinds$mib"
    python3 "$root/bench/patch_kinds.py" "$mib" "kinds$mib"
  fi
  for kind in "${patch_kinds[@]}"; do
    echo "MakePatch original.bin $kind.bin $kind.bps" >"kinds$mib/make_$kind.txt"
  done
  cat "kinds$mib"/*.bin >/dev/null
done
if [ ! -f inserted.bin ] || [ "$(stat -c %s inserted.bin)" != $(((size_mib + 1) << 20)) ]; then
  { head -c 4096 big.bin; head -c $((1 << 20)) patch.bin; tail -c +4097 big.bin; } >inserted.bin
fi
cat inserted.bin >/dev/null
echo "MakePatch big.bin inserted.bin out.bps" >makepatch_inserted.txt

clean() { rm -f out.bin out.bps part*.bin Report.txt; }

# Runs a command once; prints "seconds peak_kib".
measure() {
  clean
  sync
  /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null
  cat time.txt
}

# pair KEY "BASELINE|VARNOKE": the two take turns RUNS times. Keeps, under KEY, the median
# seconds of each side, the median, least and greatest of the run-by-run ratios
# (Varnoke / baseline), and the largest peak memory of each side.
declare -A base_s vk_s ratio_med ratio_min ratio_max base_kib vk_kib
pair() {
  local key=$1
  shift
  local cmd_b cmd_v
  IFS='|' read -r cmd_b cmd_v <<<"$*"
  local tb=() tv=() rs=() pb=0 pv=0 t1 m1 t2 m2
  for _ in $(seq "$runs"); do
    read -r t1 m1 < <(measure bash -c "$cmd_b")
    read -r t2 m2 < <(measure bash -c "$cmd_v")
    tb+=("$t1"); tv+=("$t2"); ((m1 > pb)) && pb=$m1; ((m2 > pv)) && pv=$m2
    rs+=("$(awk -v a="$t2" -v b="$t1" 'BEGIN { if (b <= 0) b = 0.01; printf "%.3f", a / b }')")
  done
  local mid=$(((runs + 1) / 2))
  base_s[$key]=$(printf '%s\n' "${tb[@]}" | sort -g | sed -n "${mid}p")
  vk_s[$key]=$(printf '%s\n' "${tv[@]}" | sort -g | sed -n "${mid}p")
  ratio_med[$key]=$(printf '%s\n' "${rs[@]}" | sort -g | sed -n "${mid}p")
  ratio_min[$key]=$(printf '%s\n' "${rs[@]}" | sort -g | head -n 1)
  ratio_max[$key]=$(printf '%s\n' "${rs[@]}" | sort -g | tail -n 1)
  base_kib[$key]=$pb
  vk_kib[$key]=$pv
}

# 10,000 Extracts of 1 KiB each, and the same done by a Python loop.
{
  echo "LoadFile big.bin"
  for i in $(seq 0 9999); do echo "Extract $((i * 1024)) 1024 part$i.bin"; done
} >extract10k.txt
cat >extract10k.py <<'PY'
with open("big.bin", "rb") as source:
    for i in range(10000):
        source.seek(i * 1024)
        with open("part%d.bin" % i, "wb") as out:
            out.write(source.read(1024))
PY

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Running ($runs runs each, the baseline and Varnoke taking turns)"
pair extract16 "cp big.bin out.bin|$program extract16.txt"
pair copy "cp big.bin out.bin|$program copy.txt"
pair copy_sync "cp big.bin out.bin && sync out.bin|$program copy.txt"
pair copy_swap16 "cp big.bin out.bin|$program copy_swap16.txt"
pair copy_swab "dd if=big.bin of=out.bin bs=1M conv=swab status=none|$program copy_swap16.txt"
pair copy_swap16_loop "$bench_bin/swap_loop_bench big.bin out.bin 2|$program copy_swap16.txt"
pair copy_swap32 "cp big.bin out.bin|$program copy_swap32.txt"
pair copy_swap32_loop "$bench_bin/swap_loop_bench big.bin out.bin 4|$program copy_swap32.txt"
pair dd_plain "cp big.bin out.bin|dd if=big.bin of=out.bin bs=256K status=none"
pair extract16_swap16 "cp big.bin out.bin|$program extract16_swap16.txt"
pair inject64 "cp big.bin out.bin|$program inject64.txt"
pair inject512 "cp big.bin out.bin|$program inject512run.txt"
pair extract10k "python3 extract10k.py|$program extract10k.txt"
pair makepatch "cmp -s big.bin last_byte.bin; true|$program makepatch.txt"
pair makepatch_cat "cat big.bin scattered.bin >/dev/null|$program makepatch.txt"
pair makepatch_one "cat big.bin last_byte.bin >/dev/null|$program makepatch_one.txt"
pair applypatch "xdelta3 -d -f -s big.bin apply.vcdiff out.bin|$program applypatch.txt"
$program makepatch.txt >/dev/null
patch_bytes=$(stat -c %s out.bps)
clean
for mib in 4 64; do
  for kind in "${patch_kinds[@]}"; do
    pair "bps_${kind}_$mib" "cd kinds$mib && xdelta3 -e -f -s original.bin $kind.bin $kind.vcdiff|cd kinds$mib && $program make_$kind.txt"
  done
done
# Twenty makes a side: one takes a few hundredths of a second, about what GNU time resolves.
pair bps_inplace_today "cd kinds4 && for i in \$(seq 20); do $bench_bin/diff_only_bps_bench original.bin inplace.bin today.bps; done|cd kinds4 && for i in \$(seq 20); do $program make_inplace.txt; done"
pair bps_inserted "cat big.bin inserted.bin >/dev/null|$program makepatch_inserted.txt"
$program makepatch_inserted.txt >/dev/null
inserted_bytes=$(stat -c %s out.bps)
clean
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

printf '\n%-46s %8s %8s %6s %13s %5s %-6s %9s %9s\n' "run (${size_mib} MiB)" "varnoke" "base" \
  "ratio" "(min-max)" "goal" "" "peak KiB" "base KiB"
row() {  # label, key, goal
  local r=${ratio_med[$2]} verdict=""
  [ "$3" != "-" ] && verdict=$(awk -v r="$r" -v g="$3" 'BEGIN { print (r <= g) ? "met" : "MISSED" }')
  printf '%-46s %7ss %7ss %6s %13s %5s %-6s %9s %9s\n' "$1" "${vk_s[$2]}" "${base_s[$2]}" "$r" \
    "(${ratio_min[$2]}-${ratio_max[$2]})" "$3" "$verdict" "${vk_kib[$2]}" "${base_kib[$2]}"
}
row "LoadFile + 16 Extracts vs cp" extract16 1.5
row "Copy vs cp" copy 1.2
row "Copy vs cp + sync of the copy" copy_sync -
row "Copy Swap16 vs cp" copy_swap16 2.0
row "Copy Swap16 vs dd conv=swab" copy_swab 1.0
row "Copy Swap16 vs an aligned C swap loop" copy_swap16_loop 1.1
row "Copy Swap32 vs cp" copy_swap32 2.0
row "Copy Swap32 vs an aligned C swap loop" copy_swap32_loop 1.1
row "(context) dd read+write, no swap, vs cp" dd_plain -
row "LoadFile + 16 Extracts Swap16 vs cp" extract16_swap16 2.0
row "LoadFile + RunInject of a 64 MiB include vs cp" inject64 1.05
row "LoadFile + RunInject of a 512 MiB include vs cp" inject512 1.05
row "10,000 Extracts of 1 KiB vs a Python loop" extract10k 1.0
row "MakePatch .bps, 64 MiB changed, vs cmp -s" makepatch 2.0
row "MakePatch .bps, 64 MiB changed, vs cat of both" makepatch_cat 1.5
row "MakePatch .bps, one byte changed, vs cat of both" makepatch_one 1.5
row "ApplyPatch .bps, 64 MiB changed, vs xdelta3 -d" applypatch 1.1
for mib in 4 64; do
  for kind in "${patch_kinds[@]}"; do
    row "MakePatch .bps $kind, $mib MiB, vs xdelta3" "bps_${kind}_$mib" 1.0
  done
done
row "MakePatch .bps inplace 4 MiB x20 vs maker before" bps_inplace_today 1.2
row "MakePatch .bps 1 MiB inserted vs cat of both" bps_inserted 4.0
# The web page (headless Chromium) applying a 256 MiB file's BPS patch, against the console
# program on the same files, taking turns (bench/web_apply.py).
if bash "$root/scripts/install-deps.sh" web >/dev/null &&
  (cd "$root" && cmake --preset web >/dev/null && cmake --build --preset web >/dev/null) &&
  web=$(python3 "$root/bench/web_apply.py" "$root/build/web/page" "$program" "$work" "$runs" 256); then
  read -r vk_s[web_apply] base_s[web_apply] ratio_med[web_apply] ratio_min[web_apply] \
    ratio_max[web_apply] <<<"$web"
  vk_kib[web_apply]=-
  base_kib[web_apply]=-
  row "ApplyPatch .bps 256 MiB: the page vs Varnoke" web_apply -
else
  echo "(the web page's benchmark failed)"
fi
echo "machine load (1, 5, 15 minutes): $load_before before, $load_after after"
# An include stays in its file until the image is written: memory must not follow its size.
awk -v p="${vk_kib[inject512]}" 'BEGIN { printf "%-46s %9s KiB, goal under 16384 KiB: %s\n",
  "Peak memory of RunInject of a 512 MiB include", p, (p < 16384) ? "met" : "MISSED" }'

awk -v p="${vk_kib[makepatch]}" -v b="$patch_bytes" 'BEGIN { printf "%-46s %9s KiB, goal under 16384 KiB: %s; patch %d bytes for 67108864 changed\n",
  "Peak memory of MakePatch of the scattered image", p, (p < 16384) ? "met" : "MISSED", b }'

awk -v p="${vk_kib[bps_inserted]}" -v b="$inserted_bytes" 'BEGIN { printf "%-46s %9s KiB, goal under 1572864 KiB: %s; patch %d bytes, goal under 1258291: %s\n",
  "Peak memory of MakePatch of 1 MiB inserted", p, (p < 1572864) ? "met" : "MISSED", b, (b < 1258291) ? "met" : "MISSED" }'

# Patch sizes: at most xdelta3's, and at 4 MiB at most 1.1 times a well-known BPS maker's in its
# default delta mode on the same kinds of change (fixed figures).
echo
printf '%-46s %10s %10s %10s %s\n' "BPS patch bytes" "varnoke" "xdelta3" "goal" ""
declare -A best_known=([inplace]=7560 [insert]=35 [rewrite]=75639 [move]=49)
for mib in 4 64; do
  for kind in "${patch_kinds[@]}"; do
    (cd "kinds$mib" && $program "make_$kind.txt" >/dev/null &&
      xdelta3 -e -f -s original.bin "$kind.bin" "$kind.vcdiff")
    bps=$(stat -c %s "kinds$mib/$kind.bps")
    vcdiff=$(stat -c %s "kinds$mib/$kind.vcdiff")
    goal=$vcdiff
    [ "$mib" = 4 ] && goal=$(awk -v x="$vcdiff" -v k="${best_known[$kind]}" \
      'BEGIN { g = int(k * 1.1); print (g < x) ? g : x }')
    printf '%-46s %10s %10s %10s %s\n' "$kind, $mib MiB" "$bps" "$vcdiff" "$goal" \
      "$( ((bps <= goal)) && echo met || echo MISSED)"
  done
done
rm -f kinds*/*.bps kinds*/*.vcdiff

echo
echo "== BYTE/WORD statements (processor time; baselines: a bare token scan, the same script"
echo "   with a label every 10 statements, a one-pass C reader of the same text)"
"$bench_bin/injector_bench" statements "$work" || echo "(some goal above was missed)"
echo
echo "== Floating segments with a pointer table to all of them"
"$bench_bin/injector_bench" segments "$work" || echo "(the segments benchmark failed)"
echo
echo "== A warning on every line (processor time; baseline: the same lines without the warning)"
"$bench_bin/injector_bench" diagnostics "$work" || echo "(some goal above was missed)"
echo
echo "== Placement: best-fit search against the enumeration it replaces"
"$bench_bin/planner_bench"
echo
echo "== The window flooded by a program's million lines, against the console program"
"$bench_bin/gui_flood_bench" "$program" "$work" "$runs" || echo "(the flood benchmark failed)"
echo
echo "== The Qt window itself flooded (its worst pause and the memory a run leaves)"
RUNS=$runs bash "$root/bench/gui_flood_qt.sh" "$work" 2>/dev/null ||
  echo "(the Qt flood benchmark failed, or Qt is not there)"
rm -f "$work/flood.txt" "$work/console-out.txt"
rm -f "$work/inject.bin" "$work/Report.txt" "$work/extract10k.txt" "$work/extract10k.py"
