#!/usr/bin/env bash
# The Qt window flooded by a million lines of a program, against the console program on the
# same batch: the run time's ratio and the window's worst pause (bench/gui_flood_qt.cc).
#   bench/gui_flood_qt.sh [WORK_DIR]   (RUNS=5 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/bench-work}
runs=${RUNS:-5}
(cd "$root" && cmake --preset bench >/dev/null &&
  cmake --build --preset bench --target Varnoke gui_flood_qt >/dev/null)
mkdir -p "$work"
QT_QPA_PLATFORM=offscreen "$root/build/bench/bench/gui_flood_qt" "$root/build/bench/Varnoke" \
  "$work" "$runs"
rm -f "$work/flood-qt.txt" "$work/console-out.txt"
