#!/usr/bin/env bash
# The Windows window flooded, against the console program on the same batch, under this
# repository's Wine (a warm server) on a virtual display. The floods:
#   (a) a command file `@for /L %%i in (1,1,N) do @echo %%i` (cmd writes each echo in two small
#       writes), N = N_ECHO (default 10000);
#   (b) a program printing 1..N through the C library, as seq does (large buffered writes),
#       N = N_PRINT (default 1000000);
#   (c) the same program with printf, which Wine's C library writes a line at a time into a
#       pipe, N = N_PRINTF (default 100000); not run unless FLOODS names it.
# Each run takes turns: Varnoke.exe with its output to a file, Varnoke.exe through a pipe read
# to its end, the same with a (hidden) console of its own as a console window gives it,
# VarnokeG.exe (bench/gui_flood_win32_driver.cc). Without a console cmd's writes take a shorter
# way under Wine; the window's cmd has one (hidden), as it must on Windows. Prints each run, the
# medians and the window's run-by-run ratios, the slowest answer of the window to a message sent
# every 20 ms during the flood, and the window's resident memory before and after the run.
#
#   bench/gui_flood_win32.sh [WORK_DIR]     RUNS (default 3), FLOODS (default "a b"),
#                                           WINDOW (another build's VarnokeG.exe)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/bench-wine-flood}
runs=${RUNS:-3}
floods=${FLOODS:-a b}
n_echo=${N_ECHO:-10000}
n_print=${N_PRINT:-1000000}
n_printf=${N_PRINTF:-100000}

echo "Building the mingw preset"
(cd "$root" && cmake --preset mingw >/dev/null &&
  cmake --build --preset mingw -j 4 --target Varnoke VarnokeG gui_flood_win32_driver \
    gui_flood_win32_print >/dev/null)
build=$root/build/mingw
wine_prefix=$build/wine
export WINEPREFIX=$wine_prefix WINEDEBUG=-all
# The display first: the programs the server starts with its first program take it.
source "$root/scripts/virtual-display.sh"
trap 'bash "$root/scripts/wine-session.sh" stop "$wine_prefix"; stop_virtual_display' EXIT
start_virtual_display || { echo "Xvfb did not start" >&2; exit 1; }
bash "$root/scripts/wine-session.sh" start "$wine_prefix"

mkdir -p "$work"
cd "$work"
cp "$build/tests/gui/gui_flood_win32_print.exe" print.exe
printf '@for /L %%%%i in (1,1,%d) do @echo %%%%i\r\n' "$n_echo" >echoes.cmd
printf "Print 'flood'\r\nExtern #batch\\\\echoes.cmd\r\n" >a.txt
printf "Print 'flood'\r\nExtern #batch\\\\print.exe %d\r\n" "$n_print" >b.txt
printf "Print 'flood'\r\nExtern #batch\\\\print.exe %d printf\r\n" "$n_printf" >c.txt
printf "Print 'warm'\r\nExtern #batch\\\\print.exe 3\r\n" >warm.txt
driver=$build/tests/gui/gui_flood_win32_driver.exe
console=$(winepath -w "$build/Varnoke.exe" 2>/dev/null)
window=$(winepath -w "${WINDOW:-$build/VarnokeG.exe}" 2>/dev/null)

median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# flood NAME BATCH LAST: RUNS turns of the four; prints each run and the medians.
flood() {
  local files=() pipes=() consoles=() windows=() slowests=() grown=() afters=()
  printf '\n%s\n' "$1"
  printf '%6s %8s %8s %8s %8s %7s %7s %7s %9s %7s %7s\n' run file pipe pipe+con window w/file \
    w/pipe w/p+con slowest "MB bef" "MB aft"
  for i in $(seq "$runs"); do
    local f p c w
    f=$(wine "$driver" file "$console" "$2")
    p=$(wine "$driver" pipe "$console" "$2")
    c=$(wine "$driver" pipe+console "$console" "$2")
    w=$(wine "$driver" window "$window" warm.txt "$2" "$3")
    read -r seconds slowest before after _ <<<"$w"
    files+=("$f") pipes+=("$p") consoles+=("$c") windows+=("$seconds") slowests+=("$slowest")
    grown+=("$(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.1f", a - b }')")
    afters+=("$after")
    printf '%6s %7ss %7ss %7ss %7ss %7s %7s %7s %7sms %7s %7s\n' "$i" "$f" "$p" "$c" "$seconds" \
      "$(ratio "$seconds" "$f")" "$(ratio "$seconds" "$p")" "$(ratio "$seconds" "$c")" \
      "$slowest" "$before" "$after"
  done
  local mf mp mc mw
  mf=$(median "${files[@]}")
  mp=$(median "${pipes[@]}")
  mc=$(median "${consoles[@]}")
  mw=$(median "${windows[@]}")
  printf '%6s %7ss %7ss %7ss %7ss %7s %7s %7s %7sms %7s %7s\n' median "$mf" "$mp" "$mc" "$mw" \
    "$(ratio "$mw" "$mf")" "$(ratio "$mw" "$mp")" "$(ratio "$mw" "$mc")" \
    "$(median "${slowests[@]}")" "" "$(median "${afters[@]}")"
  printf 'the window grew by %s MB (median; resident memory after the run less before)\n' \
    "$(median "${grown[@]}")"
}

# A first round, not counted: the server's desktop starts with the first window, and every
# program's files come into the cache.
wine "$driver" window "$window" warm.txt warm.txt 3 >/dev/null
wine "$driver" pipe "$console" warm.txt >/dev/null
echo "Running ($runs runs each, in turns)"
for name in $floods; do
  case "$name" in
    a) flood "(a) cmd's for /L echo, N = $n_echo" a.txt "$n_echo" ;;
    b) flood "(b) a program printing through the C library, N = $n_print" b.txt "$n_print" ;;
    c) flood "(c) a program printing with printf, N = $n_printf" c.txt "$n_printf" ;;
  esac
done
rm -f console-out.txt
