#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test: the development build
# (warnings as errors) with the unit tests and the end-to-end cases, the same under the address
# and undefined-behaviour sanitizers, and a MinGW-w64 build of the engine library.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
status=0
summary=()
passed=0
failed=0

echo "== Engine library with the MinGW-w64 cross compiler"
if ! { cmake --preset mingw-engine >/dev/null && cmake --build --preset mingw-engine -j "$jobs"; }; then
  echo "The mingw-engine build failed."
  summary+=("mingw-engine: the build failed")
  status=1
fi

# Builds a preset and runs its tests; adds its counts to the totals.
run_preset() {
  local preset=$1 log
  log=$(mktemp)
  echo "== Build and test: $preset"
  if cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"; then
    ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
    [ "${PIPESTATUS[0]}" = 0 ] || status=1
    local line total bad
    line=$(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n 1)
    if [ -n "$line" ]; then
      read -r bad total <<<"$line"
      summary+=("$preset: $((total - bad)) of $total tests passed")
      passed=$((passed + total - bad))
      failed=$((failed + bad))
    else
      summary+=("$preset: ctest gave no result")
      status=1
    fi
  else
    echo "The $preset build failed."
    summary+=("$preset: the build failed")
    status=1
  fi
  rm -f "$log"
}

presets=(dev asan)
for preset in "${presets[@]}"; do
  run_preset "$preset"
done

echo "== Results"
for line in "${summary[@]}"; do echo "$line"; done
names=$(printf " + %s" "${presets[@]}")
echo "Total: the test runs of the ${names:3} builds added up (a test counts once in each build it runs in):"
[ "$status" = 0 ] || [ "$failed" -gt 0 ] || failed=1
echo "$passed passed, $failed failed"
exit "$status"
