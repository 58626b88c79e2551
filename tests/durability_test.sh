#!/usr/bin/env bash
# A file that replaces an existing one is flushed to disk before the rename, and its folder
# after it; a brand-new file needs no flush. Watched with strace.
#   durability_test.sh PROGRAM
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'abc' >a.bin
printf 'old' >b.bin
printf 'Copy a.bin b.bin\nCopy a.bin c.bin\n' >batch.txt
# The leak checker of a sanitizer build can't work under strace.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
  strace -f -e trace=fsync,fdatasync,rename,renameat,renameat2 -o trace.txt "$program" batch.txt \
  >/dev/null || { echo "FAIL: the batch failed"; exit 1; }
failed=0
# The calls in order, each as one word: sync, rename-b, rename-c.
calls=$(sed -nE -e 's/.*(fsync|fdatasync)\(.*/sync/p' \
             -e 's/.*rename[a-z0-9]*\(.*"[^"]*\/([bc])\.bin".*/rename-\1/p' trace.txt | tr '\n' ' ')
[ "$calls" = "sync rename-b sync rename-c " ] ||
  { echo "FAIL: expected a flush, the rename of b.bin, the folder's flush, then c.bin's rename without one; got: $calls"; failed=1; }
[ "$(cat b.bin)" = abc ] || { echo "FAIL: b.bin was not replaced"; failed=1; }
[ "$failed" = 0 ] && echo "PASS durability"
exit "$failed"
