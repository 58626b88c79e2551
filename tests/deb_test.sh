#!/usr/bin/env bash
# The Debian packages, made by cpack from a build into a scratch folder.
#   deb_test.sh BUILD_DIR VERSION          what each package holds and declares, and the
#                                          unpacked console program running the example mod
#                                          cycle to the expected bytes
#   deb_test.sh BUILD_DIR VERSION lintian  lintian finds no error and no warning in either
#                                          (exit 77, a skip, where lintian is missing)
set -u
build=$(cd "$1" && pwd)
version=$2
mode=${3:-contents}
if [ "$mode" = lintian ] && ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is missing (scripts/install-deps.sh test installs it)"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB >cpack.log 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack"; exit 1; }
console=$scratch/varnoke_${version}_amd64.deb
gui=$scratch/varnoke-gui_${version}_amd64.deb
for deb in "$console" "$gui"; do
  [ -f "$deb" ] || { fail "cpack made no $(basename "$deb") (made: $(cd "$scratch" && echo *.deb))"; exit 1; }
done

if [ "$mode" = lintian ]; then
  # Informational tags are allowed; the ones left are listed in the decisions.
  lintian --fail-on error,warning "$console" "$gui" || fail "lintian (above)"
  [ "$failed" = 0 ] && echo "PASS lintian"
  exit "$failed"
fi

# What each package declares: its own name and version, the libraries its programs link and
# nothing more (the console program needs no Qt), the window program the console program of
# its own version; a description that apt shows as written.
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$console" Package) $(field "$console" Version)" = "varnoke $version" ] ||
  fail "the console package is $(field "$console" Package) $(field "$console" Version)"
[ "$(field "$gui" Package) $(field "$gui" Version)" = "varnoke-gui $version" ] ||
  fail "the window package is $(field "$gui" Package) $(field "$gui" Version)"
depends=$(field "$console" Depends)
# The CRC-32 of the patch formats comes from libdeflate on Linux.
for library in libc6 libedit2 libdeflate0 libstdc++6; do
  grep -q "$library" <<<"$depends" || fail "varnoke does not declare $library: $depends"
done
grep -qi qt <<<"$depends" && fail "varnoke depends on Qt: $depends"
depends=$(field "$gui" Depends)
grep -qF "varnoke (= $version)" <<<"$depends" || fail "varnoke-gui does not depend on varnoke $version: $depends"
grep -q libqt6widgets6 <<<"$depends" || fail "varnoke-gui does not declare Qt 6 Widgets: $depends"
for deb in "$console" "$gui"; do
  description=$(field "$deb" Description)
  [ "$(wc -l <<<"$description")" -ge 3 ] || fail "$(basename "$deb") has no long description"
  long=$(awk 'length > 80' <<<"$description")
  [ -z "$long" ] || fail "$(basename "$deb"): description lines longer than 80: $long"
  grep -q ';' <<<"$(head -n 1 <<<"$description")" && fail "$(basename "$deb"): a stray ';' in the synopsis"
done

console_root=$scratch/console
gui_root=$scratch/gui
dpkg-deb -x "$console" "$console_root"
dpkg-deb -x "$gui" "$gui_root"
for file in usr/bin/Varnoke usr/share/doc/varnoke/Varnoke.html usr/share/doc/varnoke/copyright \
            usr/share/doc/varnoke/changelog.gz usr/share/man/man1/Varnoke.1.gz \
            usr/share/man/man1/varnoke.1.gz usr/share/doc/varnoke/examples/split.txt \
            usr/share/doc/varnoke/images/varnoke-g-linux.png usr/share/doc-base/varnoke; do
  [ -e "$console_root/$file" ] || fail "$file is not in varnoke"
done
for file in usr/bin/VarnokeG usr/share/man/man1/VarnokeG.1.gz usr/share/applications/varnoke.desktop \
            usr/share/icons/hicolor/scalable/apps/varnoke.svg usr/share/doc/varnoke-gui/copyright \
            usr/share/doc/varnoke-gui/changelog.gz; do
  [ -e "$gui_root/$file" ] || fail "$file is not in varnoke-gui"
done
[ -e "$console_root/usr/bin/VarnokeG" ] && fail "varnoke holds VarnokeG"
[ -e "$gui_root/usr/bin/Varnoke" ] && fail "varnoke-gui holds Varnoke"
# Man pages and changelogs compressed, each changelog's newest entry this version.
for root in "$console_root" "$gui_root"; do
  find "$root/usr/share/man" -type f ! -name '*.gz' | grep . && fail "a man page not compressed (above)"
  for gz in $(find "$root" -name '*.gz' -type f); do
    gzip -t "$gz" || fail "$gz is not gzip"
  done
  for changelog in "$root"/usr/share/doc/*/changelog.gz; do
    newest=$(zcat "$changelog" | head -n 1)
    [[ "$newest" == "varnoke ($version) "* ]] || fail "$changelog starts with $newest"
  done
done
zcat "$console_root/usr/share/man/man1/varnoke.1.gz" | grep -q "^.TH VARNOKE 1 .*Varnoke $version" ||
  fail "man varnoke does not show Varnoke $version"
zcat "$gui_root/usr/share/man/man1/VarnokeG.1.gz" | grep -q "^.TH VARNOKEG 1 .*Varnoke $version" ||
  fail "man VarnokeG does not show Varnoke $version"

# The example cycle with the unpacked console program, which names the package's version.
program=$console_root/usr/bin/Varnoke
[ "$("$program" --version)" = "Varnoke v$version" ] || fail "Varnoke --version: $("$program" --version)"
cp -a "$console_root/usr/share/doc/varnoke/examples" "$scratch/example"
cd "$scratch/example" || exit 1
"$program" split.txt >/dev/null || fail "split.txt"
cp edits/prices.bin work/prices.bin
"$program" inject.txt >/dev/null || fail "inject.txt"
"$program" patch.txt >/dev/null || fail "patch.txt"
for file in out/demo.bin Report.txt out/demo.ips out/demo.bps; do
  cmp -s "$file" "expected/$(basename "$file")" || fail "$file differs from the expected one"
done
[ "$failed" = 0 ] && echo "PASS deb"
exit "$failed"
