#!/usr/bin/env bash
# Takes the screenshots of VarnokeG's windows for the manual: on a virtual display, each window
# after a run of the example's split script. The Linux window goes to
# docs/images/varnoke-g-linux.png (and at twice the scale to varnoke-g-linux-scale2.png); the
# Windows one (VarnokeG.exe under Wine) to docs/images/varnoke-g-windows.png.
# Then the placement window of each, after the example's whole mod cycle and after the 300 texts
# the map tests place (placement-map-{linux,windows}.png, placement-map-many-{linux,windows}.png),
# and the two Report.svg files as a browser without a display draws them
# (report-svg.png, report-svg-many.png).
#   scripts/gui-screenshots.sh [BUILD_DIR]   (default: the release build, built first)
# VarnokeG.exe is the mingw build's when it has one, else the mingw-release build's, built first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The virtual display and its tools, Wine and the cross compiler; the browser.
bash scripts/install-deps.sh test
bash scripts/install-deps.sh browser
for tool in Xvfb xdotool import compare wine chromium; do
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

# map_work WORK WORKLOAD: a scratch folder WORK with the batch script map.txt of a placement:
# "example", the example's whole mod cycle (split, the edited prices, inject), or "many", the
# 300 texts of many lengths that the map tests place into a 64 KiB image.
map_work() {
  local work=$1
  rm -rf "$work"
  case $2 in
    example)
      cp -a examples "$work"
      cp tests/cases/example_cycle/input/batch.txt "$work/map.txt"
      ;;
    many)
      mkdir -p "$work"
      (cd "$work" && bash "$root/tests/cases/map_many/setup")
      cp tests/cases/map_many/input/batch.txt "$work/map.txt"
      ;;
  esac
}

# shoot_map OUTPUT WORK WORKLOAD COMMAND...: the placement window the GUI command shows after
# the workload's batch script, run in WORK (where its Report.svg stays).
shoot_map() {
  local output=$1 work=$2 workload=$3 window pid
  shift 3
  map_work "$work" "$workload"
  (cd "$work" && exec "$@" map.txt) >/dev/null 2>&1 &
  gui_pid=$!
  wait_for xdotool search --name '^Placement$'
  window=$(xdotool search --name '^Placement$' | head -n1)
  settled_shot "$window" "$work" "$output"
  # The window's own process (under Wine, not the one started here).
  pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  kill "$gui_pid" 2>/dev/null || true
  wait "$gui_pid" 2>/dev/null || true
  gui_pid=
  wait_for sh -c "! xdotool search --name '^Placement\$'"
  echo "Wrote $output"
}

# shoot_svg OUTPUT SVG: the drawing as the browser shows it, at the size the drawing says.
shoot_svg() {
  local output=$1 svg=$2 size
  size=$(sed -n 's/^<svg [^>]*width="\([0-9]*\)" height="\([0-9]*\)".*/\1,\2/p' "$svg" | head -n1)
  [ -n "$size" ] || { echo "$svg says no size" >&2; exit 1; }
  rm -f "$root/$output"
  timeout 120 chromium --headless --disable-gpu --no-sandbox --hide-scrollbars \
    --window-size="$size" --screenshot="$root/$output" "file://$svg" >/dev/null 2>&1 || true
  [ -s "$root/$output" ] || { echo "chromium drew no $output" >&2; exit 1; }
  echo "Wrote $output"
}

shoot docs/images/varnoke-g-linux.png "$build/VarnokeG"
# The same window at twice the scale, as on a high-resolution screen.
shoot docs/images/varnoke-g-linux-scale2.png env QT_SCALE_FACTOR=2 "$build/VarnokeG"
shoot_map docs/images/placement-map-linux.png "$build/screenshot-map" example "$build/VarnokeG"
shoot_map docs/images/placement-map-many-linux.png "$build/screenshot-map-many" many \
  "$build/VarnokeG"
shoot_svg docs/images/report-svg.png "$build/screenshot-map/Report.svg"
shoot_svg docs/images/report-svg-many.png "$build/screenshot-map-many/Report.svg"

windows_gui=$root/build/mingw/VarnokeG.exe
if [ ! -f "$windows_gui" ]; then
  cmake --preset mingw-release >/dev/null
  cmake --build --preset mingw-release --target VarnokeG
  windows_gui=$root/build/mingw-release/VarnokeG.exe
fi
export WINEPREFIX=$(dirname "$windows_gui")/wine WINEDEBUG=-all
bash scripts/wine-session.sh start "$WINEPREFIX"
shoot docs/images/varnoke-g-windows.png wine "$windows_gui"
shoot_map docs/images/placement-map-windows.png "$build/screenshot-map-windows" example \
  wine "$windows_gui"
shoot_map docs/images/placement-map-many-windows.png "$build/screenshot-map-many-windows" many \
  wine "$windows_gui"
