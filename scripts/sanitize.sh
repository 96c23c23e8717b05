#!/usr/bin/env bash
# Builds the core, its test suites and the program with AddressSanitizer and
# UndefinedBehaviorSanitizer (no widgets) and runs every suite, the fault
# sweep and the disk fault runs included. Any sanitizer report fails the run.
# Build directory: build-asan/ (or $MARLIX_ASAN_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARLIX_ASAN_BUILD_DIR:-$here/build-asan}"
"$here/scripts/deps.sh" postgresql libqt6sql6-psql libqt6sql6-sqlite

if [ ! -f "$build/build.ninja" ]; then
    # -O1 keeps the build short and the runs fast enough; -g1 gives the
    # reports their source lines at a quarter less build time than -g.
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DMARLIX_SANITIZE=ON -DMARLIX_WITH_UI=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" \
    --target marlix test_app test_reports test_instrument test_sim test_hardware_tests

# Stop at the first report, as a crash, so that ctest sees a failed test.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
