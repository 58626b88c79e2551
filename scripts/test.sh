#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test: the development build
# (warnings as errors) with the unit tests and the end-to-end cases, the same under the address
# and undefined-behaviour sanitizers, and a MinGW-w64 build of the engine library.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0

echo "== Engine library with the MinGW-w64 cross compiler"
{ cmake --preset mingw-engine >/dev/null && cmake --build --preset mingw-engine -j "$jobs"; } || status=1

for preset in dev asan; do
  echo "== Build and test: $preset"
  if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"; then
    ctest --preset "$preset" -j "$jobs" 2>&1 | tee -a "$log"
    [ "${PIPESTATUS[0]}" = 0 ] || status=1
  else
    echo "The $preset build failed."
    status=1
  fi
done

passed=0
failed=0
while read -r p f; do
  passed=$((passed + p))
  failed=$((failed + f))
done < <(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\2 \1/p' "$log" |
         awk '{ print $1 - $2, $2 }')
[ "$status" = 0 ] || [ "$failed" -gt 0 ] || failed=1
echo "$passed passed, $failed failed"
exit "$status"
