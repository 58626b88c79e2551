#!/usr/bin/env bash
# Varnoke without an argument starts VarnokeG: the one beside the program first, else the one on
# the search path, writing nothing and exiting 0; when there is none, it says so with the usage
# on standard error and exits 1.
#   start_gui_test.sh PROGRAM
set -u
program=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

fake_gui() {  # fake_gui FOLDER MARKER: a VarnokeG that records where it was started from
  mkdir -p "$1"
  printf '#!/bin/sh\necho "$0 $(readlink /proc/$$/fd/1)" > "%s"\n' "$2" >"$1/VarnokeG"
  chmod +x "$1/VarnokeG"
}
wait_for() { for _ in $(seq 50); do [ -f "$1" ] && return 0; sleep 0.1; done; return 1; }

# 1. Beside the program, even when another one is on the search path.
mkdir -p "$root/app"
cp "$program" "$root/app/Varnoke"
fake_gui "$root/app" "$root/beside.mark"
fake_gui "$root/path" "$root/path.mark"
out=$(cd "$root" && PATH="$root/path:$PATH" "$root/app/Varnoke" </dev/null); status=$?
[ "$status" = 0 ] || fail "exit status $status with VarnokeG beside the program"
[ -z "$out" ] || fail "wrote output: $out"
wait_for "$root/beside.mark" || fail "the VarnokeG beside the program was not started"
[ -f "$root/path.mark" ] && fail "the VarnokeG on the search path was started instead"
grep -q ' /dev/null$' "$root/beside.mark" || fail "VarnokeG inherited our output: $(cat "$root/beside.mark")"

# 2. On the search path when there is none beside the program.
rm -f "$root/app/VarnokeG" "$root/path.mark"
out=$(cd "$root" && PATH="$root/path:$PATH" "$root/app/Varnoke" </dev/null); status=$?
[ "$status" = 0 ] || fail "exit status $status with VarnokeG on the search path"
[ -z "$out" ] || fail "wrote output: $out"
wait_for "$root/path.mark" || fail "the VarnokeG on the search path was not started"

# 3. Nowhere: the reason and the usage on standard error, nothing on standard output, 1.
rm -rf "$root/path"
out=$(cd "$root" && PATH="/nonexistent" "$root/app/Varnoke" 2>"$root/err.txt" </dev/null); status=$?
[ "$status" = 1 ] || fail "exit status $status without any VarnokeG"
[ -z "$out" ] || fail "wrote to standard output without any VarnokeG: $out"
grep -q "VarnokeG could not be started" "$root/err.txt" || fail "no reason on standard error"
grep -q "^Usage: Varnoke" "$root/err.txt" || fail "no usage on standard error"

[ "$failed" = 0 ] && echo "PASS start_gui"
exit "$failed"
