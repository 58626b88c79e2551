#!/usr/bin/env bash
# Runs the Windows GUI driver under Wine on a virtual display of its own; both programs are
# on Wine's default desktop of that display, so the driver finds VarnokeG.exe's window.
#   wine_gui_test.sh WINE DRIVER PROGRAM-FOLDER EXAMPLES WORK
set -u
wine=$1
shift
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is missing (scripts/install-deps.sh test)"; exit 1; }
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
read -r -t 30 number <&"$display_fd" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$number WINEDEBUG=${WINEDEBUG:--all}
"$wine" "$@"
