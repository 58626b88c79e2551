#!/usr/bin/env bash
# Runs one end-to-end case folder and compares what the program did with what it should do.
#
#   run_case.sh PROGRAM CASE_DIR WORK_ROOT [PREFIX]
#
# A case folder holds:
#   input/            copied into a fresh work folder, where the program runs
#   args              the program's arguments, one per line (default: batch.txt)
#   stdin             piped to the program (default: an empty input)
#   setup             bash commands run in the work folder before the program
#   unprivileged      run the program as an unprivileged user when the runner is root
#                     (so that permission-based cases mean the same for everybody)
#   expected_output   standard output, byte for byte (required); @WORK@ stands for the full path
#                     of the work folder, where the program ran
#   expected_status   exit status (default: 0)
#   expected/         files that must exist afterwards in the work folder, byte for byte
#   absent            names (one per line) that must not exist afterwards
#   check             bash commands run in the work folder after the program ("$(dirname "$0")"
#                     is the case folder); the case fails when they fail
#   expected_stderr   lines that standard error must hold, each somewhere in it (@WORK@ as
#                     in expected_output; on Windows its paths are written with '\')
#   input.windows/    copied over input/ for a Windows program (batch scripts whose Extern
#                     commands are cmd's)
#   posix_only        the case tests what only POSIX systems do (the file says why)
#   windows_only      the case tests what only Windows does (the file says why)
#   expected_output.windows   standard output of the Windows program, where it differs more
#                     than the path style
#   expected_stderr.windows   lines for the Windows program's standard error, in place of
#                     expected_stderr, where they differ
# PREFIX, when given, is a command the program is run through (an emulator, a wrapper).
#
# A program whose name ends in .exe is a Windows program (run under Wine on Linux): its line
# ends are CR LF, and its paths are Windows paths. Unless the case has expected_output.windows,
# its expected output is expected_output with every path that starts at @WORK@ written the
# Windows way (backslashes); @WORK@ then stands for the work folder as Windows names it
# (Wine's drive Z: is the Linux root).
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_dir=$(cd "$2" && pwd)
mkdir -p "$3"
work_root=$(cd "$3" && pwd)
prefix=${4:-}

name=$(basename "$case_dir")
windows=0
case "$program" in *.exe | *.EXE) windows=1 ;; esac
if [ "$windows" = 1 ] && [ -f "$case_dir/posix_only" ]; then
  echo "SKIP $name: POSIX only"
  exit 0
fi
if [ "$windows" = 0 ] && [ -f "$case_dir/windows_only" ]; then
  echo "SKIP $name: Windows only"
  exit 0
fi
run_as=()
if [ -f "$case_dir/unprivileged" ] && [ "$(id -u)" = 0 ]; then
  # The unprivileged user may not reach the build tree (a private temporary clone, say):
  # such a case runs in a folder of its own under /tmp, with its own copy of the program.
  work_root=$(mktemp -d /tmp/varnoke-case-XXXXXX)
  chmod 755 "$work_root"
  cp "$program" "$work_root/Varnoke"
  program="$work_root/Varnoke"
  trap 'chmod -R u+rwX "$work_root" 2>/dev/null; rm -rf "$work_root"' EXIT
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
work="$work_root/$name"
rm -rf "$work"
mkdir -p "$work"
if [ -d "$case_dir/input" ]; then
  cp -a "$case_dir/input/." "$work/"
fi
if [ "$windows" = 1 ] && [ -d "$case_dir/input.windows" ]; then
  cp -a "$case_dir/input.windows/." "$work/"
fi
if [ ${#run_as[@]} -gt 0 ]; then
  chmod -R a+rwX "$work"
fi

if [ -f "$case_dir/setup" ]; then
  (cd "$work" && bash "$case_dir/setup") || { echo "FAIL $name: setup failed"; exit 1; }
fi

args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done <"$case_dir/args"
else
  args=(batch.txt)
fi
stdin_file=/dev/null
[ -f "$case_dir/stdin" ] && stdin_file="$case_dir/stdin"

# shellcheck disable=SC2086
(cd "$work" && "${run_as[@]}" $prefix "$program" "${args[@]}" <"$stdin_file" >"$work_root/$name.stdout" 2>"$work_root/$name.stderr")
status=$?

# The work folder's full path in the output is written as @WORK@, so cases need not know it.
actual="$work_root/$name.stdout"
text=$(cat "$actual"; echo .)
text=${text%.}
text=${text//"$(cd "$work" && pwd -P)"/@WORK@}
text=${text//"$work"/@WORK@}
expected_output=$case_dir/expected_output
if [ "$windows" = 1 ]; then
  windows_work="Z:${work//\//\\}"
  text=${text//"$windows_work"/@WORK@}
  text=${text//$'\r\n'/$'\n'}
  expected_output=$work_root/$name.expected
  if [ -f "$case_dir/expected_output.windows" ]; then
    cp "$case_dir/expected_output.windows" "$expected_output"
  else
    perl -pe 's{\@WORK\@(\S*)}{my $p = $1; $p =~ tr|/|\\|; "\@WORK\@$p"}ge' \
      "$case_dir/expected_output" >"$expected_output"
  fi
fi
printf '%s' "$text" >"$work_root/$name.normalized"

failed=0
expected_status=0
[ -f "$case_dir/expected_status" ] && expected_status=$(tr -d ' \r\n' <"$case_dir/expected_status")
if [ "$status" != "$expected_status" ]; then
  echo "FAIL $name: exit status $status, expected $expected_status"
  failed=1
fi
if ! cmp -s "$expected_output" "$work_root/$name.normalized"; then
  echo "FAIL $name: standard output differs (expected, then actual):"
  diff <(cat -A "$expected_output") <(cat -A "$work_root/$name.normalized") | head -n 40
  failed=1
fi
if [ -d "$case_dir/expected" ]; then
  while IFS= read -r -d '' file; do
    rel=${file#"$case_dir/expected/"}
    if [ ! -f "$work/$rel" ]; then
      echo "FAIL $name: $rel was not written"
      failed=1
    elif ! cmp -s "$file" "$work/$rel"; then
      echo "FAIL $name: $rel differs from the expected bytes:"
      cmp -l "$file" "$work/$rel" | head -n 10
      failed=1
    fi
  done < <(find -L "$case_dir/expected" -type f -print0)
fi
if [ -f "$case_dir/absent" ]; then
  while IFS= read -r rel || [ -n "$rel" ]; do
    [ -z "$rel" ] && continue
    if [ -e "$work/$rel" ]; then
      echo "FAIL $name: $rel exists but should not"
      failed=1
    fi
  done <"$case_dir/absent"
fi
if [ -f "$case_dir/check" ]; then
  if ! (cd "$work" && bash "$case_dir/check"); then
    echo "FAIL $name: the check failed"
    failed=1
  fi
fi
stderr_lines=$case_dir/expected_stderr
[ "$windows" = 1 ] && [ -f "$case_dir/expected_stderr.windows" ] &&
  stderr_lines=$case_dir/expected_stderr.windows
if [ -f "$stderr_lines" ]; then
  errors=$(cat "$work_root/$name.stderr"; echo .)
  errors=${errors%.}
  errors=${errors//$'\r\n'/$'\n'}
  errors=${errors//"$(cd "$work" && pwd -P)"/@WORK@}
  errors=${errors//"$work"/@WORK@}
  [ "$windows" = 1 ] && errors=${errors//"$windows_work"/@WORK@}
  while IFS= read -r want || [ -n "$want" ]; do
    [ -z "$want" ] && continue
    [ "$windows" = 1 ] && want=$(printf '%s' "$want" | perl -pe 's{\@WORK\@(\S*)}{my $p = $1; $p =~ tr|/|\\|; "\@WORK\@$p"}ge')
    if [[ "$errors" != *"$want"* ]]; then
      echo "FAIL $name: standard error lacks: $want"
      failed=1
    fi
  done <"$stderr_lines"
  [ "$failed" = 0 ] || { echo "standard error was:"; head -n 20 "$work_root/$name.stderr"; }
elif [ -s "$work_root/$name.stderr" ]; then
  echo "note: the program wrote to standard error:"
  head -n 20 "$work_root/$name.stderr"
fi
[ "$failed" = 0 ] && echo "PASS $name"
exit "$failed"
