#!/usr/bin/env bash
# Ctrl-C (SIGINT), a termination request (SIGTERM) or a hang-up (SIGHUP) while a batch waits in
# Pause: the batch stops with "Batch stopped by the user" and exit status 1, and runs no further
# command.
# Then SIGINT at a given system call of a Copy (strace delivers it as the call starts): during
# the copy the target stays as it was; during the final flush, the link or the rename (the
# commit has begun) the copy finishes, the batch stops after it, and standard error says that
# the target was written in full.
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

rm -f batch.txt input out.txt err.txt
head -c 3000000 /dev/urandom >big.bin
printf 'Copy big.bin out.bin\r\nPrint never\r\n' >batch.txt
# The system calls, whether out.bin is there before, and whether the copy is then in place.
while read -r calls existing replaced; do
  rm -f out.bin
  [ "$existing" = yes ] && printf 'old\n' >out.bin
  # The leak checker of a sanitizer build can't work under strace.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -o /dev/null -e trace="$calls" -e inject="$calls":signal=SIGINT:when=1 \
    "$program" batch.txt >out.txt 2>err.txt </dev/null
  status=$?
  what="SIGINT at $calls (out.bin there before: $existing)"
  [ "$status" = 1 ] || { echo "FAIL $what: exit status $status, expected 1"; failed=1; }
  expected=$'Varnoke v11.02.24\nBatch stopped by the user\n'
  actual=$(cat out.txt; echo .)
  [ "${actual%.}" = "$expected" ] || { echo "FAIL $what: standard output:"; cat out.txt; failed=1; }
  note="$(pwd -P)/out.bin was written in full before the stop took effect"
  if [ "$replaced" = yes ]; then
    cmp -s big.bin out.bin || { echo "FAIL $what: out.bin is not the whole copy"; failed=1; }
    grep -qF "$note" err.txt || { echo "FAIL $what: no note that out.bin was written:"; cat err.txt; failed=1; }
  else
    [ "$(cat out.bin)" = old ] || { echo "FAIL $what: out.bin was changed"; failed=1; }
    ! grep -q "written in full" err.txt || { echo "FAIL $what: standard error says it was written"; failed=1; }
  fi
  [ -z "$(ls -a | grep varnoke-)" ] || { echo "FAIL $what: a new file was left beside out.bin"; failed=1; }
done <<'CASES'
copy_file_range yes no
fsync yes yes
rename yes yes
linkat,renameat2 no yes
CASES
[ "$failed" = 0 ] && echo "PASS stop_signal"
exit "$failed"
