#!/usr/bin/env bash
# Runs the injector benchmarks against their baselines, side by side.
#   bench/inject_run.sh BUILD_DIR [WORK_DIR]
# BUILD_DIR is a release build (cmake -DCMAKE_BUILD_TYPE=Release). WORK_DIR (default: a fresh
# folder under /tmp) must have room for about 3.2 GiB.
set -eu
build=$1
work=${2:-$(mktemp -d /tmp/varnoke-inject-bench-XXXXXX)}
mkdir -p "$work"
bench="$build/bench/injector_bench"

echo "== 100,000 BYTE/WORD statements"
"$bench" statements "$work"

echo "== 1 GiB image, 64 MiB include"
head -c $((1 << 30)) /dev/urandom >"$work/image.bin"
head -c $((64 << 20)) /dev/urandom >"$work/patch.bin"
sync
"$bench" image "$work"

# The same through the console program, when LoadFile is there: the batch against cp.
printf 'LoadFile image.bin\nLoadInject inject.txt\nRunInject target.bin\n' >"$work/batch.txt"
printf 'StartSeg $1000000\ninclude patch.bin\nEndSeg\n' >"$work/inject.txt"
echo "== Varnoke batch against cp"
/usr/bin/time -f "Varnoke: %e s, peak %M KiB" "$build/Varnoke" "$work/batch.txt" || true
/usr/bin/time -f "cp:      %e s, peak %M KiB" cp "$work/image.bin" "$work/cp.bin"
rm -f "$work/image.bin" "$work/patch.bin" "$work"/*.bin
