#!/usr/bin/env bash
# A Wine of our own for the Windows build's tests: a prefix inside the build folder, made once
# (wineboot --init), and a server kept running for the whole test run, so that each program
# starts in tens of milliseconds instead of seconds.
#
#   wine-session.sh start PREFIX    makes PREFIX if needed and starts its server
#   wine-session.sh stop PREFIX     ends the server of PREFIX
#
# ctest --preset mingw uses the prefix build/mingw/wine (the preset sets WINEPREFIX).
set -euo pipefail
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all
case "$action" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "Making the Wine prefix $WINEPREFIX"
      mkdir -p "$WINEPREFIX"
      wineboot --init >/dev/null 2>&1
      wineserver -w
    fi
    # -p: the server stays when its last program ends, until it is told to go. A server of
    # this prefix that runs already (exit status 2) is as good.
    wineserver -p </dev/null >/dev/null 2>&1 || [ $? = 2 ]
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
