#!/usr/bin/env bash
# Copy replaces a 64 MiB file and is stopped (SIGINT) or killed (SIGKILL) at a random moment,
# again and again for a few seconds. All the while a watcher looks at the target's name and
# kills the program the moment the name is missing or holds a file of neither size; it must
# never fire. After each run the target holds the old file or the whole new one, and the
# messages say which: a stop before the commit leaves the old file, a stop once the commit has
# begun lets the copy finish and says on standard error that the target was written in full.
#
#   replace_watch_test.sh PROGRAM [SECONDS]
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
seconds=${2:-4}
work=$(mktemp -d)
pid=
watcher=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
old_size=65536
new_size=$((64 << 20))
head -c "$old_size" /dev/urandom >old.bin
head -c "$new_size" /dev/urandom >new.bin
cp old.bin out.bin
printf 'Copy new.bin out.bin\r\n' >batch.txt
note="$(pwd -P)/out.bin was written in full before the stop took effect"
# The target goes back to the old file by a rename, so that its name is never missing.
reset() {
  cp old.bin reset.tmp && mv reset.tmp out.bin
}

cat >watch.py <<'PY'
import os, signal, sys
sizes = {int(sys.argv[1]), int(sys.argv[2])}
while not os.path.exists("watch.stop"):
    try:
        size = os.stat("out.bin").st_size
    except FileNotFoundError:
        size = None
    if size in sizes:
        continue
    try:
        os.kill(int(open("pid").read()), signal.SIGKILL)
    except (OSError, ValueError):
        pass
    with open("watch.fired", "w") as fired:
        fired.write("missing" if size is None else "%d bytes" % size)
    break
PY
python3 watch.py "$old_size" "$new_size" &
watcher=$!

# How long a run takes without a signal (the least of three): the signals are spread over that
# and a little beyond.
full_us=
for _ in 1 2 3; do
  start=$(date +%s%N)
  "$program" batch.txt >/dev/null 2>&1 </dev/null || { echo "FAIL: the copy failed"; exit 1; }
  took=$((($(date +%s%N) - start) / 1000))
  [ -z "$full_us" ] || [ "$took" -lt "$full_us" ] && full_us=$took
  cmp -s new.bin out.bin || { echo "FAIL: the copy is not the new file"; exit 1; }
  reset
done

failed=0
runs=0
declare -A seen
end=$((SECONDS + seconds))
while [ "$SECONDS" -lt "$end" ] && [ ! -e watch.fired ] && [ "$failed" = 0 ]; do
  runs=$((runs + 1))
  signal=$([ $((runs % 2)) = 0 ] && echo INT || echo KILL)
  delay_us=$(((RANDOM * 32768 + RANDOM) % (full_us * 11 / 10 + 1)))
  "$program" batch.txt >out.txt 2>err.txt </dev/null &
  pid=$!
  echo "$pid" >pid
  sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
  kill -"$signal" "$pid" 2>/dev/null
  { wait "$pid"; } 2>/dev/null  # the shell's own word on a killed job
  status=$?
  pid=
  what="run $runs, SIG$signal after ${delay_us} us"
  if cmp -s out.bin new.bin; then
    state=new
  elif cmp -s out.bin old.bin; then
    state=old
  else
    echo "FAIL $what: out.bin is neither the old file nor the whole new one"
    failed=1
    break
  fi
  stopped=$(grep -c "Batch stopped by the user" out.txt)
  written=$(grep -cF "$note" err.txt)
  case "$signal/$status" in
    */0) outcome=finished; [ "$state" = new ] && [ "$stopped" = 0 ] || failed=1 ;;
    INT/1) outcome="stopped with the $state file"
      [ "$stopped" = 1 ] || failed=1
      [ "$written" = "$([ "$state" = new ] && echo 1 || echo 0)" ] || failed=1 ;;
    INT/130) outcome="ended before the stop was set up"; [ "$state" = old ] || failed=1 ;;
    KILL/137) outcome="killed with the $state file"; rm -f ./*.varnoke-* ./.varnoke-* ;;
    *) outcome="ended with status $status"; failed=1 ;;
  esac
  seen[$outcome]=$((${seen[$outcome]:-0} + 1))
  if [ "$failed" != 0 ]; then
    echo "FAIL $what: $outcome, exit status $status; standard output and error:"
    cat out.txt err.txt
  elif [ "$signal" = INT ] && [ -n "$(ls -a | grep varnoke-)" ]; then
    echo "FAIL $what: a new file was left beside out.bin"
    failed=1
  fi
  reset
done
touch watch.stop
wait "$watcher"
watcher=
if [ -e watch.fired ]; then
  echo "FAIL: the watcher found out.bin $(cat watch.fired) (run $runs)"
  failed=1
fi
for outcome in "${!seen[@]}"; do echo "  ${seen[$outcome]} x $outcome"; done
[ "$failed" = 0 ] && echo "PASS replace_watch ($runs runs)"
exit "$failed"
