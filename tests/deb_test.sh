#!/usr/bin/env bash
# The Debian package: made by cpack from a build, unpacked (dpkg-deb -x) into a scratch folder,
# its programs and examples where they belong, its dependencies declared, and the unpacked
# program running the example mod cycle to the expected bytes.
#   deb_test.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB >cpack.log 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack"; exit 1; }
deb=$(ls "$scratch"/varnoke_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { fail "no varnoke_<version>_amd64.deb"; exit 1; }
dpkg-deb -f "$deb" Depends | grep -q "libc6" || fail "the package declares no dependencies"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/Varnoke usr/share/doc/varnoke/Varnoke.html usr/share/man/man1/varnoke.1 \
            usr/share/doc/varnoke/examples/split.txt; do
  [ -e "$root/$file" ] || fail "$file is not in the package"
done

# The example cycle with the unpacked program.
cp -a "$root/usr/share/doc/varnoke/examples" "$scratch/example"
cd "$scratch/example" || exit 1
"$root/usr/bin/Varnoke" split.txt >/dev/null || fail "split.txt"
cp edits/prices.bin work/prices.bin
"$root/usr/bin/Varnoke" inject.txt >/dev/null || fail "inject.txt"
cmp -s out/demo.bin expected/demo.bin || fail "the modded image differs from the expected one"
cmp -s Report.txt expected/Report.txt || fail "Report.txt differs from the expected one"
[ "$failed" = 0 ] && echo "PASS deb"
exit "$failed"
