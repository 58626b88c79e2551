#!/usr/bin/env bash
# Takes the screenshots of VarnokeG's windows for the manual: on a virtual display, each window
# after a run of the example's split script. The Linux window goes to
# docs/images/varnoke-g-linux.png (and at twice the scale to varnoke-g-linux-scale2.png); the
# Windows one (VarnokeG.exe under Wine, when the mingw build has it) to
# docs/images/varnoke-g-windows.png.
#   scripts/gui-screenshots.sh [BUILD_DIR]   (default: the release build, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh build
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: bash scripts/install-deps.sh test" >&2; exit 1; }
done
if [ $# -ge 1 ]; then
  build=$(cd "$1" && pwd)
else
  cmake --preset release >/dev/null
  cmake --build --preset release --target VarnokeG
  build=$root/build/release
fi
mkdir -p docs/images

source scripts/virtual-display.sh
gui_pid=
cleanup() {
  [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null
  stop_virtual_display
}
trap cleanup EXIT
start_virtual_display || { echo "Xvfb did not start" >&2; exit 1; }
unset QT_QPA_PLATFORM

# shoot OUTPUT COMMAND...: runs the GUI command on the split script in a scratch copy of the
# examples, waits for its window and the batch's last file, and writes the window's picture.
shoot() {
  local output=$1 work=$build/screenshot window
  shift
  rm -rf "$work"
  cp -a examples "$work"
  (cd "$work" && exec "$@" split.txt) >/dev/null 2>&1 &
  gui_pid=$!
  wait_for xdotool search --name '^Varnoke v11\.02\.24'
  window=$(xdotool search --name '^Varnoke v11\.02\.24' | head -n1)
  wait_for test -f "$work/work/tiles.bin"
  # The pane shows "End Batch!" a moment after the last file.
  settled_shot "$window" "$work" "$output"
  # The window's own process (under Wine, not the one started here).
  local pid
  pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  kill "$gui_pid" 2>/dev/null || true
  wait "$gui_pid" 2>/dev/null || true
  gui_pid=
  wait_for sh -c "! xdotool search --name '^Varnoke v11\\.02\\.24'"
  echo "Wrote $output"
}

# settled_shot WINDOW WORK OUTPUT: takes pictures of the window until two in a row are the
# same (it has drawn all it will), and keeps the last as OUTPUT.
settled_shot() {
  local window=$1 shot=$2/shot.png previous=$2/previous.png output=$3
  import -window "$window" "$previous"
  for _ in $(seq 100); do
    sleep 0.1
    import -window "$window" "$shot"
    if compare -metric AE "$shot" "$previous" /dev/null 2>/dev/null; then break; fi
    mv "$shot" "$previous"
  done
  cp "$shot" "$output"
}

# shoot_map OUTPUT: the placement window of the Linux program after the example's whole mod
# cycle (split, the edited prices, inject).
shoot_map() {
  local output=$1 work=$build/screenshot-map window
  rm -rf "$work"
  cp -a examples "$work"
  cp tests/cases/example_cycle/input/batch.txt "$work/cycle.txt"
  (cd "$work" && exec "$build/VarnokeG" cycle.txt) >/dev/null 2>&1 &
  gui_pid=$!
  wait_for xdotool search --name '^Placement$'
  window=$(xdotool search --name '^Placement$' | head -n1)
  settled_shot "$window" "$work" "$output"
  kill "$gui_pid" 2>/dev/null || true
  wait "$gui_pid" 2>/dev/null || true
  gui_pid=
  echo "Wrote $output"
}

shoot docs/images/varnoke-g-linux.png "$build/VarnokeG"
# The same window at twice the scale, as on a high-resolution screen.
shoot docs/images/varnoke-g-linux-scale2.png env QT_SCALE_FACTOR=2 "$build/VarnokeG"
shoot_map docs/images/placement-map-linux.png
windows_gui=$root/build/mingw/VarnokeG.exe
if [ -f "$windows_gui" ] && command -v wine >/dev/null; then
  export WINEPREFIX=$root/build/mingw/wine WINEDEBUG=-all
  bash scripts/wine-session.sh start "$WINEPREFIX"
  shoot docs/images/varnoke-g-windows.png wine "$windows_gui"
fi
