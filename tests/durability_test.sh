#!/usr/bin/env bash
# A file that replaces an existing one is flushed to disk before the rename, and its folder
# after it; a brand-new file needs no flush and takes its name without a rename, by a link of
# the file made without a name (or, where the file system can't make one, by a rename that
# replaces nothing). No file is ever created under a target's own name. Watched with strace.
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
  strace -f -e trace=fsync,fdatasync,rename,renameat,renameat2,open,openat,link,linkat -o trace.txt \
  "$program" batch.txt \
  >/dev/null || { echo "FAIL: the batch failed"; exit 1; }
failed=0
# The calls in order, each as one word: sync, rename-b, then link-c (c.bin linked in) or
# place-c (renamed there without replacing), and so on.
calls=$(sed -nE -e 's/.*(fsync|fdatasync)\(.*/sync/p' \
             -e '/RENAME_NOREPLACE/{s/.*"[^"]*\/([bcd])\.bin".*/place-\1/p;d}' \
             -e 's/.*rename[a-z0-9]*\(.*"[^"]*\/([bcd])\.bin".*/rename-\1/p' \
             -e 's/.*link[a-z]*\(.*"[^"]*\/([bcd])\.bin".*/link-\1/p' trace.txt | tr '\n' ' ')
if grep -q 'O_TMPFILE.*= [0-9]' trace.txt; then
  expected="sync rename-b sync link-c link-d "
else
  expected="sync rename-b sync place-c place-d "
fi
[ "$calls" = "$expected" ] ||
  { echo "FAIL: expected a flush, the rename of b.bin, the folder's flush, then c.bin and d.bin put in place without a flush or a replacing rename ($expected); got: $calls"; failed=1; }
if grep -E 'open[a-z]*\(.*"[^"]*/[bcd]\.bin".*O_CREAT' trace.txt; then
  echo "FAIL: a file was created under a target's own name"
  failed=1
fi
[ "$(cat b.bin)" = abc ] || { echo "FAIL: b.bin was not replaced"; failed=1; }
[ "$(cat d.bin)" = abc ] || { echo "FAIL: d.bin was not written"; failed=1; }
cmp -s big.bin c.bin || { echo "FAIL: c.bin was not written"; failed=1; }
[ -z "$(ls -a | grep varnoke-)" ] || { echo "FAIL: a new file was left beside a target"; failed=1; }
[ "$failed" = 0 ] && echo "PASS durability"
exit "$failed"
