#!/usr/bin/env bash
# Runs the Windows GUI driver under Wine on a virtual display of its own; both programs are
# on Wine's default desktop of that display, so the driver finds VarnokeG.exe's window.
#   wine_gui_test.sh WINE DRIVER PROGRAM-FOLDER EXAMPLES WORK
set -u
wine=$1
shift
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is missing (scripts/install-deps.sh test)"; exit 1; }
source "$(dirname "$0")/../../../scripts/virtual-display.sh"
trap stop_virtual_display EXIT
start_virtual_display || { echo "FAIL: Xvfb did not start"; exit 1; }
export WINEDEBUG=${WINEDEBUG:--all}
# The test wants a Wine without a browser (F1's box says the manual was not opened): a browser on
# the machine (the web page's tests bring Chromium) is not one for Wine.
"$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d none /f >/dev/null 2>&1
"$wine" "$@"
