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
    # -p: the server stays when its last program ends, until it is told to go.
    # A server that is already running (a run before this one) fails the call; it is the same.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # The first program of a server starts Wine's own services: done here, once, so that no
    # test waits for it.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
