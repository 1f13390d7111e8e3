#!/usr/bin/env bash
# Builds a second tree, build-sanitize/, with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, and runs every test in it.
# Any sanitizer report fails the test that triggered it.
#
#   tools/run-sanitizers.sh [--ci] [ctest arguments...]
#
# --ci leaves out the slowest picture tests (listed below), so that the run
# fits the CI machine's time after the ordinary suite; every test program
# still runs. Extra arguments go to ctest (for example -R WarpScene); JOBS
# limits the parallel jobs of the build and the tests (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."

# Several minutes each under the sanitizers (a render of many frames, or two
# plug-in files side by side, in programs the tests start); the ordinary
# suite runs them all.
slowest_pictures=(
    Fxhost.ARenderStopsOrRefusesWithoutWritingAFrame
    Fxhost.ProjectsReadBackToTheSameBytes
    Fxhost.BadInputIsRefusedWithItsReason
    TorvalenFile.TwoCopiesKeepTheirOwnValues
    QuessaryFile.BesideTorvalenEachKeepsItsOwnValues
    FxhostMovies.ProgramStreamFramesAreTheFramesFfmpegDecodes
)

ci=0
if [[ "${1:-}" == "--ci" ]]; then
    ci=1
    shift
fi
jobs="${JOBS:-$(nproc)}"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
# -O1 with line tables: reports name file and line, and the tree builds and
# runs faster than at the ordinary tree's -O2 -g.
opt="-O1 -g1 -DNDEBUG"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_WERROR=ON \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$flags" -DLUMO_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
leave_out=()
if ((ci)); then
    pattern=$(IFS='|'; echo "${slowest_pictures[*]}")
    leave_out=(-E "^(${pattern//./\\.})\$")
fi
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 900 "${leave_out[@]}" "$@"
