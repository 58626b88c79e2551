#!/usr/bin/env bash
# Builds Varnoke (installing what the build needs) and runs the example mod cycle of examples/
# in a scratch folder, build/example: split the demo image, edit a piece, inject it back.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target Varnoke
varnoke=$PWD/build/release/Varnoke

rm -rf build/example
cp -a examples build/example
cd build/example
echo "== 1. Split the game image"
"$varnoke" split.txt
echo "== 2. Edit a piece (here: a price table with every price doubled)"
cp edits/prices.bin work/prices.bin
echo "== 3. Inject the edited pieces back"
"$varnoke" inject.txt
echo "== Report.txt"
cat Report.txt
if cmp -s out/demo.bin expected/demo.bin && cmp -s Report.txt expected/Report.txt; then
  echo "The modded image and the report are exactly as expected (build/example/out/demo.bin)."
else
  echo "The modded image or the report differs from examples/expected/." >&2
  exit 1
fi
