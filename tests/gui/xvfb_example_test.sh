#!/usr/bin/env bash
# On a virtual display: Varnoke without an argument opens VarnokeG's window; File > Run Batch on
# the example's split script, chosen in the dialog by typing its path, writes the same files as
# the console program does; File > Exit ends the program.
#   xvfb_example_test.sh VARNOKE EXAMPLES_DIR WORK_DIR
set -u
varnoke=$1
examples=$2
work=$3
failed=0
fail() { echo "FAIL: $*"; failed=1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh test)"; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
cp -a "$examples" "$work/console"
(cd "$work/console" && "$varnoke" split.txt >/dev/null) || fail "the console program failed"

# A display of our own.
source "$(dirname "$0")/../../scripts/virtual-display.sh"
gui_pid=
cleanup() {
  [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null
  stop_virtual_display
}
trap cleanup EXIT
start_virtual_display || { echo "FAIL: Xvfb did not start"; exit 1; }
unset QT_QPA_PLATFORM

# Opens the File menu and presses the item's key. On a loaded machine the key may come before
# the menu is up, so the caller tries again when nothing happened.
file_menu() {
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --window "$window" Escape
  xdotool mousemove --window "$window" 300 200 click 1
  xdotool key --window "$window" alt+f
  sleep 0.3
  xdotool key "$1"
}
# Waits up to about 6 s for a command to succeed.
wait_briefly() {
  for _ in $(seq 60); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
dialog_up() { xdotool search --name '^Please select the batch file\.$'; }
gui_ended() { ! kill -0 "$gui_pid" 2>/dev/null; }
# Found by its title, the window may not have its final size yet.
has_width() {
  xdotool getwindowgeometry --shell "$window" | grep -qx 'WIDTH=668'
}

# One try of the window: opens it, runs the batch from the menu, exits, compares the files.
attempt() {
  rm -rf "$work/gui"
  cp -a "$examples" "$work/gui"
  (cd "$work/gui" && "$varnoke" </dev/null) || fail "Varnoke without an argument failed"
  wait_for xdotool search --name '^Varnoke v11\.02\.24' || { fail "no VarnokeG window"; return; }
  window=$(xdotool search --name '^Varnoke v11\.02\.24' | head -n1)
  wait_for xdotool getwindowpid "$window" || { fail "the window tells no process"; return; }
  gui_pid=$(xdotool getwindowpid "$window")
  wait_briefly has_width
  read -r width height < <(xdotool getwindowgeometry --shell "$window" |
                           sed -n 's/^WIDTH=//p; s/^HEIGHT=//p' | tr '\n' ' ')
  [ "$width" = 668 ] || fail "window width $width"

  # File > Run Batch through the keyboard, then the dialog: type the path, press Return.
  for _ in 1 2 3 4 5; do
    file_menu r
    wait_briefly dialog_up && break
  done
  dialog_up >/dev/null || fail "no Run Batch dialog"
  dialog=$(xdotool search --name '^Please select the batch file\.$' | head -n1)
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool key ctrl+a  # a key from a menu try that came late may stand in the name field
  xdotool type --delay 5 "$work/gui/split.txt"
  xdotool key Return

  expected=(work/pointers.bin work/texts.bin work/prices.bin work/tiles.bin)
  for file in "${expected[@]}"; do
    wait_for test -f "$work/gui/$file" || fail "the GUI run wrote no $file"
  done
  # The last file is complete once the batch has ended; Exit waits for a running batch anyway.
  for _ in 1 2 3 4 5; do
    file_menu e
    wait_briefly gui_ended && break
  done
  if gui_ended 2>/dev/null; then gui_pid=; else fail "File > Exit did not end VarnokeG"; fi
  for file in "${expected[@]}"; do
    cmp -s "$work/console/$file" "$work/gui/$file" || fail "$file differs from the console program's"
  done
}

# Keys sent to a window on a loaded machine now and then go astray: a failed try is shown and
# made once more, and the test fails only when both fail.
attempt
if [ "$failed" != 0 ]; then
  echo "(the first try failed; once more)"
  if [ -n "$gui_pid" ]; then
    kill "$gui_pid" 2>/dev/null
    wait_for gui_ended
  fi
  gui_pid=
  failed=0
  attempt
fi
[ "$failed" = 0 ] && echo "PASS xvfb_example"
exit "$failed"
