#!/usr/bin/env bash
# Builds a second tree, build-sanitize/, with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, and runs every test in it.
# Any sanitizer report fails the test that triggered it.
# Extra arguments go to ctest (for example -R WarpScene); JOBS limits the
# parallel jobs of the build and the tests (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$flags" -DLUMO_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 900 "$@"
