#!/usr/bin/env bash
# Builds the programs, Varnoke and VarnokeG (installing what the build needs), and runs the example mod cycle of examples/
# in a scratch folder, build/example: split the demo image, edit a piece, inject it back, make
# the patches of the modded image; then the translation of translation/: dump its texts through
# a table file, inject them back unchanged and translated, make the patches.
#
#   run-example.sh           the Linux program
#   run-example.sh --wine    Varnoke.exe (the mingw preset) under Wine, in build/example-wine;
#                            its results must be byte for byte those of the Linux program too
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-linux}
if [ "$mode" = --wine ]; then
  bash scripts/install-deps.sh test
  cmake --preset mingw >/dev/null
  cmake --build --preset mingw --target Varnoke
  wine_prefix=$PWD/build/mingw/wine
  bash scripts/wine-session.sh start "$wine_prefix"
  trap 'bash "$root/scripts/wine-session.sh" stop "$wine_prefix"' EXIT
  export WINEPREFIX=$wine_prefix WINEDEBUG=-all
  varnoke=(wine "$PWD/build/mingw/Varnoke.exe")
  scratch=build/example-wine
else
  bash scripts/install-deps.sh build
  cmake --preset release >/dev/null
  cmake --build --preset release
  varnoke=("$PWD/build/release/Varnoke")
  scratch=build/example
fi

rm -rf "$scratch"
cp -a examples "$scratch"
cd "$scratch"
echo "== 1. Split the game image"
"${varnoke[@]}" split.txt
echo "== 2. Edit a piece (here: a price table with every price doubled)"
cp edits/prices.bin work/prices.bin
echo "== 3. Inject the edited pieces back (with --map: the placement drawn in Report.svg too)"
"${varnoke[@]}" --map inject.txt
echo "== 4. Make the patches that turn the original image into the modded one"
"${varnoke[@]}" patch.txt
echo "== Report.txt"
cat Report.txt
if cmp -s out/demo.bin expected/demo.bin && cmp -s Report.txt expected/Report.txt &&
  cmp -s out/demo.ips expected/demo.ips && cmp -s out/demo.bps expected/demo.bps; then
  echo "The modded image, the report and the patches are exactly as expected ($scratch/out)."
  echo "The placement map: $scratch/Report.svg (open it in a web browser)."
else
  echo "The modded image, the report or a patch differs from examples/expected/." >&2
  exit 1
fi
echo "== 5. A translation (translation/): dump the texts through a table file, inject the dump"
echo "   unchanged (the original image again) and the translated texts, make the patches"
(cd translation && "${varnoke[@]}" dump.txt && "${varnoke[@]}" translate.txt &&
  "${varnoke[@]}" patch.txt)
translated_ok=true
cmp -s translation/out/unchanged.bin translation/game/story.bin || {
  echo "Injecting the dumped script unchanged did not give the original image back." >&2
  translated_ok=false
}
for f in work/story.inj out/story.bin out/story.ips out/story.bps Report.txt; do
  cmp -s "translation/$f" "expected/translation/${f##*/}" || {
    echo "translation/$f differs from examples/expected/translation/." >&2
    translated_ok=false
  }
done
$translated_ok || exit 1
echo "The dump, the translated image, its report and its patches are exactly as expected."
if [ "$mode" = --wine ] && [ -d ../example/out ]; then
  for f in out/demo.bin out/demo.ips out/demo.bps Report.txt Report.svg work/*.bin \
    translation/work/story.inj translation/out/story.bin translation/Report.txt; do
    cmp "$f" "../example/$f" || { echo "$f differs from the Linux run's" >&2; exit 1; }
  done
  echo "Every file is byte for byte the one the Linux program wrote (build/example)."
fi
