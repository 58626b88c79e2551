#!/usr/bin/env bash
# A file that replaces an existing one is flushed to disk before the rename, and its folder
# after it; a brand-new file needs no flush, and a small one is made under its own name, with
# no rename. Watched with strace.
#   durability_test.sh PROGRAM
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'abc' >a.bin
printf 'old' >b.bin
head -c 2097152 /dev/zero >big.bin
printf 'Copy a.bin b.bin\nCopy big.bin c.bin\nCopy a.bin d.bin\n' >batch.txt
# The leak checker of a sanitizer build can't work under strace.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
  strace -f -e trace=fsync,fdatasync,rename,renameat,renameat2,open,openat -o trace.txt \
  "$program" batch.txt \
  >/dev/null || { echo "FAIL: the batch failed"; exit 1; }
failed=0
# The calls in order, each as one word: sync, rename-b, rename-c, make-d (d.bin opened under
# its own name, exclusively).
calls=$(sed -nE -e 's/.*(fsync|fdatasync)\(.*/sync/p' \
             -e 's/.*rename[a-z0-9]*\(.*"[^"]*\/([bcd])\.bin".*/rename-\1/p' \
             -e 's/.*open[a-z]*\(.*"[^"]*\/d\.bin".*O_EXCL.*/make-d/p' trace.txt | tr '\n' ' ')
[ "$calls" = "sync rename-b sync rename-c make-d " ] ||
  { echo "FAIL: expected a flush, the rename of b.bin, the folder's flush, c.bin's rename without one, then d.bin made in place; got: $calls"; failed=1; }
[ "$(cat b.bin)" = abc ] || { echo "FAIL: b.bin was not replaced"; failed=1; }
[ "$(cat d.bin)" = abc ] || { echo "FAIL: d.bin was not written"; failed=1; }
cmp -s big.bin c.bin || { echo "FAIL: c.bin was not written"; failed=1; }
[ -z "$(ls -a | grep varnoke-)" ] || { echo "FAIL: a new file was left beside a target"; failed=1; }
[ "$failed" = 0 ] && echo "PASS durability"
exit "$failed"
