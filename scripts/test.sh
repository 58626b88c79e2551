#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test: the development build
# (warnings as errors) with the unit tests and the end-to-end cases, the same under the address
# and undefined-behaviour sanitizers, and the Windows build (MinGW-w64: Varnoke.exe and the unit
# tests) with the same tests under Wine.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
# Wine for the Windows build: its prefix inside the build folder, its server kept running for
# the whole run and ended at the end.
wine_prefix=$PWD/build/mingw/wine
trap 'bash scripts/wine-session.sh stop "$wine_prefix"; rm -f "$log"' EXIT
status=0

for preset in dev asan mingw; do
  echo "== Build and test: $preset"
  if [ "$preset" = mingw ]; then
    bash scripts/wine-session.sh start "$wine_prefix" || status=1
  fi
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
