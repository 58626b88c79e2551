#!/usr/bin/env bash
# Ctrl-C (SIGINT), a termination request (SIGTERM) or a hang-up (SIGHUP) while a batch waits in
# Pause: the batch stops with "Batch stopped by the user" and exit status 1, and runs no further
# command.
#
#   stop_signal_test.sh PROGRAM
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  exec 3>&- 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
failed=0
for signal in INT TERM HUP; do
  rm -f batch.txt input out.txt err.txt
  printf 'Print start\r\nPause waiting\r\nPrint never\r\n' >batch.txt
  mkfifo input
  exec 3<>input  # held open, so the program's Pause waits for a byte that never comes
  "$program" batch.txt <input >out.txt 2>err.txt &
  pid=$!
  for _ in $(seq 1 200); do
    grep -q waiting out.txt 2>/dev/null && break
    sleep 0.05
  done
  grep -q waiting out.txt || { echo "FAIL: the batch never reached its Pause"; exit 1; }
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  pid=
  exec 3>&-
  expected=$'Varnoke v11.02.24\nstart\nwaiting\nBatch stopped by the user\n'
  actual=$(cat out.txt; echo .)
  actual=${actual%.}
  [ "$status" = 1 ] || { echo "FAIL SIG$signal: exit status $status, expected 1"; failed=1; }
  if [ "$actual" != "$expected" ]; then
    echo "FAIL SIG$signal: standard output differs:"
    diff <(printf '%s' "$expected") out.txt
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "PASS stop_signal"
exit "$failed"
