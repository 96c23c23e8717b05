#!/usr/bin/env bash
# Configures (once) and builds incrementally into build/ (or $MARLIX_BUILD_DIR).
#   scripts/build.sh [target...]      (no target: everything, test suites included)
# Warnings are errors when MARLIX_WERROR=ON, and by default when CI=true.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARLIX_BUILD_DIR:-$here/build}"
if [ "${CI:-}" = true ]; then werror="${MARLIX_WERROR:-ON}"; else werror="${MARLIX_WERROR:-OFF}"; fi
if [ ! -f "$build/build.ninja" ] ||
   ! grep -qx "MARLIX_WERROR:BOOL=$werror" "$build/CMakeCache.txt" 2>/dev/null; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMARLIX_WERROR="$werror" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
