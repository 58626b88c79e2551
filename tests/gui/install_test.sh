#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands where.
#   install_test.sh BUILD_DIR PREFIX
set -u
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
failed=0
for file in bin/Varnoke bin/VarnokeG; do
  [ -x "$prefix/$file" ] || { echo "FAIL: $file is not installed"; failed=1; }
done
for file in share/applications/varnoke.desktop share/icons/hicolor/scalable/apps/varnoke.svg \
            share/doc/varnoke/Varnoke.html share/doc/varnoke/examples/split.txt \
            share/doc/varnoke/examples/game/demo.bin share/doc/varnoke/copyright \
            share/doc/varnoke-gui/copyright share/man/man1/Varnoke.1.gz \
            share/man/man1/varnoke.1.gz share/man/man1/VarnokeG.1.gz; do
  [ -s "$prefix/$file" ] || { echo "FAIL: $file is not installed"; failed=1; }
done
desktop=$prefix/share/applications/varnoke.desktop
grep -qx 'Exec=VarnokeG %f' "$desktop" || { echo "FAIL: the menu entry does not start VarnokeG"; failed=1; }
grep -qx 'Icon=varnoke' "$desktop" || { echo "FAIL: the menu entry names no icon"; failed=1; }
command -v desktop-file-validate >/dev/null && { desktop-file-validate "$desktop" || failed=1; }
[ "$failed" = 0 ] && echo "PASS install"
exit "$failed"
