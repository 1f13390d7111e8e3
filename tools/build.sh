#!/usr/bin/env bash
# Configures and builds everything (engine, plug-ins, fxhost, tests, benchmarks) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# LUMO_WERROR=ON (as tools/run-tests.sh sets it) makes any compiler warning an error.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_WERROR="${LUMO_WERROR:-OFF}" >/dev/null
cmake --build build
