#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job: the bundled sample
# picture rendered by Torvalen, and a 1280 x 720 grid sheet by Quessary, both
# at best quality with their default settings.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
mkdir -p out
# fxhost prints nothing but results on standard output; errors go to
# standard error.
build/host/fxhost render build/effects/torvalen/Torvalen.so -i samples/torvalen_sample.png \
    --comp samples/torvalen_sample_comp.txt -o out/torvalen_sample.png
build/host/fxhost render build/effects/quessary/Quessary.so --size 1280x720 -o out/quessary_sample.png
echo out/torvalen_sample.png
echo out/quessary_sample.png
