#!/usr/bin/env bash
# Configures and builds everything (engine, plug-ins, fxhost, tests, benchmarks) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# One set of flags for the main job and the tests, warnings as errors, so that
# either command after the other reuses every object.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_WERROR=ON >/dev/null
cmake --build build
