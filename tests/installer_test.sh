#!/usr/bin/env bash
# The Windows installer, end to end under Wine:
#
#   installer_test.sh EXE_DIR BUILD_DIR
#
# Stages the programs of EXE_DIR (Varnoke.exe, VarnokeG.exe) with the manual and the examples,
# makes Varnoke-<version>-setup.exe with makensis (the version from BUILD_DIR's CMakeCache.txt),
# and in a Wine prefix of its own, made afresh in BUILD_DIR/installer-test/wine:
#   - installs silently for the current user into the default folder, checks the files, the
#     Start-menu shortcuts and the uninstall entry in HKCU, runs the installed Varnoke.exe
#     through the example mod cycle on a copy of the installed examples, and uninstalls with
#     the entry's QuietUninstallString: nothing of it may be left;
#   - installs silently for all users (/AllUsers: Wine's user is an administrator), checks the
#     same in Program Files and HKLM, and uninstalls: a file the user put into the installation
#     folder must stay, and only it.
# No display is needed (DISPLAY is unset): a silent installer opens no window.
# Exits 77 (skipped) when makensis or Wine is missing.
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 EXE_DIR BUILD_DIR" >&2
  exit 2
fi
exe_dir=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in makensis wine wineserver wineboot winepath; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (bash scripts/install-deps.sh test installs it)"
    exit 77
  fi
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [ -z "$version" ]; then
  echo "FAIL: no CMAKE_PROJECT_VERSION in $build/CMakeCache.txt"
  exit 1
fi

failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# check WHAT COMMAND...: PASS or FAIL by the command's status.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
# The prefix (some 700 MB) is kept only when a check failed, to look into.
finish() {
  if [ "$failures" -eq 0 ]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    echo "PASS: the installer (in $(( SECONDS - started )) s)"
    exit 0
  fi
  echo "FAIL: $failures check(s) of the installer failed; the Wine prefix is $WINEPREFIX"
  exit 1
}
started=$SECONDS

work=$build/installer-test
export WINEPREFIX=$work/wine WINEDEBUG=-all
# No menu entries of the Linux desktop for the shortcuts, no offer to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
unset DISPLAY WAYLAND_DISPLAY
# A server that an interrupted run left behind goes before its prefix does.
[ -d "$WINEPREFIX" ] && wineserver -k >/dev/null 2>&1
rm -rf "$work"
mkdir -p "$work"

# Staged and made as scripts/package-windows.sh does.
setup=$work/Varnoke-$version-setup.exe
if ! bash "$root/packaging/windows/stage.sh" "$exe_dir" "$work/stage" "$version"; then
  fail "staging the files from $exe_dir"
  finish
fi
if makensis -V2 -WX -DVERSION="$version" -DSTAGE="$work/stage" -DOUTFILE="$setup" \
     "$root/packaging/windows/varnoke.nsi" >"$work/makensis.log" 2>&1 && [ -f "$setup" ]; then
  pass "makensis made $(basename "$setup")"
else
  cat "$work/makensis.log"
  fail "makensis made no installer"
  finish
fi

# Wine's output goes to files, never into a pipe: the services a program starts inherit its
# standard handles and would hold a pipe open after the program has ended.
out=$work/wine.out
err=$work/wine.err
run_wine() { wine "$@" </dev/null >"$out" 2>"$err"; }
# The value of a Windows environment variable.
win_var() { run_wine cmd /c "echo %$1%" && tr -d '\r\n' <"$out"; }
# The Linux path of a Windows path.
unix_path() { winepath -u "$1" </dev/null >"$out" 2>"$err" && tr -d '\r\n' <"$out"; }

mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1' EXIT
if ! wineboot --init </dev/null >"$work/wineboot.log" 2>&1; then
  cat "$work/wineboot.log"
  fail "wineboot --init made no Wine prefix"
  finish
fi

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnoke'
# Another program's entry beside ours: the uninstaller must leave it.
neighbour_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnokeNeighbour'
run_wine reg add "$neighbour_key" /v DisplayName /d Neighbour /f

# The values of a registry key, in the array values (name -> data); false when it is missing.
declare -A values
read_key() {
  values=()
  run_wine reg query "$1" || return 1
  local line
  while IFS= read -r line; do
    line=${line%$'\r'}
    if [[ $line =~ ^\ {4}([^ ]+)\ {4}REG_[A-Z_]+\ {4}(.*)$ ]]; then
      values[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    fi
  done <"$out"
}
key_exists() { run_wine reg query "$1"; }
# Every line of the file ends in CR LF (and there is a line).
crlf_only() { [ -s "$1" ] && ! grep -q $'[^\r]$' "$1" && ! grep -qx '' "$1"; }
names_version() { grep -qF "$version" "$1" && ! grep -q @VERSION@ "$1"; }
key_missing() { ! key_exists "$1"; }

# Every staged file installed as it is, and Uninstall.exe; nothing else.
check_files() {
  local inst=$1 where=$2
  if ! diff <(cd "$work/stage" && { find . -type f; echo ./Uninstall.exe; } | LC_ALL=C sort) \
            <(cd "$inst" && find . -type f | LC_ALL=C sort) >"$work/files.diff"; then
    cat "$work/files.diff"
    fail "$where: the installed files are the staged ones and Uninstall.exe"
    return
  fi
  local f bad=0
  while IFS= read -r f; do
    cmp -s "$work/stage/$f" "$inst/$f" || { echo "differs: $f"; bad=1; }
  done < <(cd "$work/stage" && find . -type f)
  check "$where: the installed files are the staged ones and Uninstall.exe, byte for byte" \
    [ "$bad" = 0 ]
}

# The two shortcuts, each naming its target.
check_shortcuts() {
  local menu=$1 inst_win=$2 where=$3
  check "$where: Start-menu shortcut VarnokeG to $inst_win\\VarnokeG.exe" \
    grep -aqF "$inst_win\\VarnokeG.exe" "$menu/VarnokeG.lnk"
  check "$where: Start-menu shortcut to the manual $inst_win\\Varnoke.html" \
    grep -aqF "$inst_win\\Varnoke.html" "$menu/Varnoke manual.lnk"
}

# The uninstall entry: every value as Windows' list of programs reads it.
check_entry() {
  local key=$1 inst=$2 inst_win=$3 where=$4
  if ! read_key "$key"; then
    fail "$where: the uninstall entry $key exists"
    return
  fi
  pass "$where: the uninstall entry $key exists"
  local -A want=(
    [DisplayName]=Varnoke
    [DisplayVersion]=$version
    [Publisher]="The Varnoke developers"
    [DisplayIcon]="$inst_win\\VarnokeG.exe,0"
    [InstallLocation]=$inst_win
    [UninstallString]="\"$inst_win\\Uninstall.exe\""
    [QuietUninstallString]="\"$inst_win\\Uninstall.exe\" /S"
    [NoModify]=0x1
    [NoRepair]=0x1
  )
  local name
  for name in "${!want[@]}"; do
    check "$where: $name is ${want[$name]}" [ "${values[$name]-}" = "${want[$name]}" ]
  done
  # The size of what was installed, in KiB (rounded either way).
  local bytes kib
  bytes=$(find "$inst" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  kib=$(( ${values[EstimatedSize]:-0} ))
  local off=$(( kib * 1024 - bytes ))
  check "$where: EstimatedSize $kib KiB is the installed files' $(( bytes / 1024 )) KiB" \
    [ "${off#-}" -lt 4096 ]
}

# Runs the entry's QuietUninstallString and waits until the uninstaller has finished.
# The Uninstall.exe that is started copies itself to %TEMP%, starts the copy and ends at once
# (so that its own file can be deleted), and the copy removes the entry as its last step. So
# the entry's going is the sign that it is done: looked for every 0.1 s, for up to 60 s. (With
# _?= the uninstaller would run in place and be waited for, but could not delete itself: not
# the way the list of programs runs it.)
uninstall() {
  local key=$1 where=$2
  read_key "$key"
  local command=${values[QuietUninstallString]-}
  if ! [[ $command =~ ^\"([^\"]+)\"\ (.*)$ ]]; then
    fail "$where: a QuietUninstallString to run (got: $command)"
    return 1
  fi
  # shellcheck disable=SC2086 # the switches are words
  if ! run_wine "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]}; then
    cat "$err"
    fail "$where: $command started"
    return 1
  fi
  local tries
  for (( tries = 0; tries < 600; tries++ )); do
    key_missing "$key" && break
    sleep 0.1
  done
  check "$where: the uninstaller finished (its entry is gone) within 60 s" key_missing "$key"
}

# --- For the current user, into the default folder ----------------------------------------
local_app_data=$(win_var LOCALAPPDATA)
app_data=$(win_var APPDATA)
inst_win="$local_app_data\\Programs\\Varnoke"
inst=$(unix_path "$inst_win")
menu=$(unix_path "$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\Varnoke")
if [ -z "$local_app_data" ] || [ -z "$inst" ] || [ -z "$menu" ]; then
  fail "the prefix's %LOCALAPPDATA% and %APPDATA% ($local_app_data, $app_data)"
  finish
fi

if run_wine "$setup" /S; then
  pass "current user: $(basename "$setup") /S ended with status 0"
else
  fail "current user: $(basename "$setup") /S ended with status $?"
  cat "$err"
fi
check_files "$inst" "current user"
# The texts people open in Notepad: Windows line ends on every line, the version filled in.
for f in README.txt LICENSE.txt LICENSE-libdeflate.txt examples/README.md; do
  check "current user: $f has CR LF line ends" crlf_only "$inst/$f"
done
check "current user: README.txt names version $version, no placeholder" \
  names_version "$inst/README.txt"
check "current user: LICENSE-libdeflate.txt holds libdeflate's licence and names its version" \
  grep -qE '^The programs contain libdeflate [0-9.]+ .*Permission is hereby granted' \
  <(tr '\r\n' '  ' <"$inst/LICENSE-libdeflate.txt")
check_shortcuts "$menu" "$inst_win" "current user"
check_entry "HKCU\\$uninstall_key" "$inst" "$inst_win" "current user"
check "current user: no entry in HKLM" key_missing "HKLM\\$uninstall_key"

# The installed program through the example mod cycle, on a copy of the installed examples
# (as README.txt tells the user to do).
cp -a "$inst/examples" "$work/example"
cycle_ok=1
(
  cd "$work/example" || exit 1
  run_wine "$inst_win\\Varnoke.exe" split.txt || exit 1
  # Standard output is in text mode: CR LF.
  [ "$(head -n 1 "$out")" = "Varnoke v$version"$'\r' ] || { echo "version line: $(head -n 1 "$out")"; exit 1; }
  cp edits/prices.bin work/prices.bin
  run_wine "$inst_win\\Varnoke.exe" inject.txt || exit 1
  run_wine "$inst_win\\Varnoke.exe" patch.txt || exit 1
) || { cycle_ok=0; cat "$out" "$err"; }
check "current user: the installed Varnoke.exe ran split.txt, inject.txt and patch.txt" \
  [ "$cycle_ok" = 1 ]
for f in out/demo.bin Report.txt out/demo.ips out/demo.bps; do
  check "current user: $f is byte for byte examples/expected/$(basename "$f")" \
    cmp "$work/example/$f" "$root/examples/expected/$(basename "$f")"
done

# Not looked at: the uninstaller's own copy in %TEMP%\~nsu*.tmp, which cannot delete itself;
# NSIS leaves it to be deleted when Windows starts next.
if uninstall "HKCU\\$uninstall_key" "current user"; then
  check "current user: no installation folder left ($inst_win)" [ ! -e "$inst" ]
  check "current user: no Start-menu folder left" [ ! -e "$menu" ]
fi
check "current user: the neighbouring uninstall entry is still there" key_exists "$neighbour_key"

# --- For all users ------------------------------------------------------------------------
program_files=$(win_var ProgramFiles)
program_data=$(win_var ProgramData)
inst_win="$program_files\\Varnoke"
inst=$(unix_path "$inst_win")
menu=$(unix_path "$program_data\\Microsoft\\Windows\\Start Menu\\Programs\\Varnoke")
if [ -z "$program_files" ] || [ -z "$inst" ] || [ -z "$menu" ]; then
  fail "the prefix's %ProgramFiles% and %ProgramData% ($program_files, $program_data)"
  finish
fi

if run_wine "$setup" /S /AllUsers; then
  pass "all users: $(basename "$setup") /S /AllUsers ended with status 0"
else
  fail "all users: $(basename "$setup") /S /AllUsers ended with status $?"
  cat "$err"
fi
check_files "$inst" "all users"
check_shortcuts "$menu" "$inst_win" "all users"
check_entry "HKLM\\$uninstall_key" "$inst" "$inst_win" "all users"
check "all users: no entry in HKCU" key_missing "HKCU\\$uninstall_key"
run_wine "$inst_win\\Varnoke.exe" --version
check "all users: the installed Varnoke.exe prints Varnoke v$version" \
  [ "$(head -n 1 "$out")" = "Varnoke v$version"$'\r' ]

# A file of the user's in the installation folder stays, with the folders that hold it.
echo "my notes" >"$inst/examples/notes.txt"
if uninstall "HKLM\\$uninstall_key" "all users"; then
  check "all users: only the user's examples\\notes.txt is left in $inst_win" \
    [ "$(cd "$inst" 2>/dev/null && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')" = \
      "./examples ./examples/notes.txt " ]
  check "all users: no Start-menu folder left" [ ! -e "$menu" ]
fi
check "all users: the neighbouring uninstall entry is still there" key_exists "$neighbour_key"

finish
