#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test: the development build
# (warnings as errors) with the unit tests and the end-to-end cases, the same under the address
# and undefined-behaviour sanitizers, every test built with clang under the thread sanitizer
# (running the tests of work on threads: the GUI core, stops, patches), and the Windows build
# (MinGW-w64: Varnoke.exe and the unit tests) with the same tests under Wine, and the web page
# (the engine in WebAssembly) with its tests in headless Chromium.
#
# Quiet by default: a line per build and the summary; the output of a failing build or test in
# full. VERBOSE=1 shows everything as it goes.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test || exit 1
jobs=$(nproc 2>/dev/null || echo 2)
status=0
summary=()
passed=0
failed=0
skipped=0

# Wine for the Windows build: its prefix inside the build folder, its server kept running for
# the whole run and ended at the end; a virtual display (Xvfb) for the test of its dialogs.
wine_prefix=$PWD/build/mingw/wine
xvfb_pid=
source scripts/virtual-display.sh
trap 'bash scripts/wine-session.sh stop "$wine_prefix"; stop_virtual_display' EXIT

# Builds a preset and runs its tests; adds its counts to the totals.
run_preset() {
  local preset=$1 log
  log=$(mktemp)
  echo "== Build and test: $preset"
  if [ "$preset" = mingw ]; then
    [ -n "$xvfb_pid" ] || start_virtual_display || status=1
    # A server of an earlier run may know no display: this run starts its own.
    bash scripts/wine-session.sh stop "$wine_prefix"
    bash scripts/wine-session.sh start "$wine_prefix" || status=1
  fi
  local build_log=$log.build
  if cmake --preset "$preset" >"$build_log" 2>&1 &&
     cmake --build --preset "$preset" -j "$jobs" >>"$build_log" 2>&1; then
    [ "${VERBOSE:-0}" = 1 ] && cat "$build_log"
    # Wine now and then loses a program or a display under load: a Windows test that fails is
    # run once more, and fails only when it fails twice.
    local again=()
    [ "$preset" = mingw ] && again=(--repeat until-pass:2)
    if [ "${VERBOSE:-0}" = 1 ]; then
      ctest --preset "$preset" -j "$jobs" "${again[@]}" 2>&1 | tee "$log"
      [ "${PIPESTATUS[0]}" = 0 ] || status=1
    elif ! ctest --preset "$preset" -j "$jobs" "${again[@]}" >"$log" 2>&1; then
      status=1
      # The failing tests, each with its output.
      sed -n '/The following tests FAILED/,$p' "$log"
      ctest --preset "$preset" --rerun-failed --output-on-failure 2>&1 | tail -n 200
    fi
    local line total bad skip
    line=$(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -n 1)
    # ctest counts a skipped test as passed; it lists them as "(Skipped)".
    skip=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log")
    if [ -n "$line" ]; then
      read -r bad total <<<"$line"
      summary+=("$preset: $((total - bad - skip)) of $total tests passed, $skip skipped (they do not apply to this system)")
      passed=$((passed + total - bad - skip))
      failed=$((failed + bad))
      skipped=$((skipped + skip))
    else
      summary+=("$preset: ctest gave no result")
      status=1
    fi
  else
    tail -n 60 "$build_log"
    echo "The $preset build failed."
    summary+=("$preset: the build failed")
    status=1
  fi
  rm -f "$log" "$build_log"
  echo "${summary[${#summary[@]}-1]}"
}

# The web page: the web preset's build, then its tests in headless Chromium (opened from its
# folder and from a static host).
run_web() {
  local log
  log=$(mktemp)
  echo "== Build and test: web"
  if cmake --preset web >"$log" 2>&1 && cmake --build --preset web -j "$jobs" >>"$log" 2>&1; then
    [ "${VERBOSE:-0}" = 1 ] && cat "$log"
    if python3 tests/web/page_test.py build/web/page >"$log" 2>&1; then
      [ "${VERBOSE:-0}" = 1 ] && cat "$log"
    else
      status=1
      cat "$log"
    fi
    local total bad
    total=$(sed -nE 's/^Ran ([0-9]+) tests? in .*/\1/p' "$log" | tail -n 1)
    # "FAILED (failures=1, errors=2)": both count.
    bad=$(awk '/^FAILED \(/ { while (match($0, /(failures|errors)=[0-9]+/)) {
                 n += substr($0, RSTART + index(substr($0, RSTART, RLENGTH), "="), RLENGTH)
                 $0 = substr($0, RSTART + RLENGTH) } } END { print n + 0 }' "$log")
    bad=${bad:-0}
    if [ -n "$total" ]; then
      summary+=("web: $((total - bad)) of $total browser tests passed")
      passed=$((passed + total - bad))
      failed=$((failed + bad))
    else
      summary+=("web: the browser tests gave no result")
      status=1
    fi
  else
    tail -n 60 "$log"
    echo "The web build failed."
    summary+=("web: the build failed")
    status=1
  fi
  rm -f "$log"
  echo "${summary[${#summary[@]}-1]}"
}

presets=(dev asan tsan mingw)
for preset in "${presets[@]}"; do
  run_preset "$preset"
done
run_web
presets+=(web)

echo "== Results"
for line in "${summary[@]}"; do echo "$line"; done
names=$(printf " + %s" "${presets[@]}")
echo "Total: the test runs of the ${names:3} builds added up (a test counts once in each build it runs in):"
[ "$status" = 0 ] || [ "$failed" -gt 0 ] || failed=1
echo "$passed passed, $failed failed, $skipped skipped"
exit "$status"
