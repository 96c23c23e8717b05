#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a bounded time:
#   scripts/fuzz.sh [seconds per target]      (default 45)
# Every kept regression input (fuzz/regressions/<target>/) is replayed first.
# A crash, a hang of over 10 s on one input, or a sanitizer report fails the
# run; the input that caused it is copied into fuzz/regressions/<target>/ to
# be kept with the fix. Build directory: build-fuzz/ (or $MARLIX_FUZZ_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-45}"
build="${MARLIX_FUZZ_BUILD_DIR:-$here/build-fuzz}"
targets=(leading_number number_forms command_line abus_reply profile scpi_lines)
"$here/scripts/deps.sh" clang libclang-rt-14-dev

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DMARLIX_FUZZ=ON -DMARLIX_WITH_UI=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=()

keep() {  # target, log: the failing inputs become regression cases
    local target="$1" log="$2" dest="$here/fuzz/regressions/$1" f
    tail -n 60 "$log" >&2
    mkdir -p "$dest"
    for f in "$work/artifacts/$target"-*; do
        [ -e "$f" ] || continue
        cp "$f" "$dest/$(basename "$f" | sed "s/^$target-//")"
        echo "kept $dest/$(basename "$f" | sed "s/^$target-//")" >&2
    done
}

mkdir -p "$work/artifacts"
for target in "${targets[@]}"; do
    binary="$build/fuzz_$target"
    regressions="$here/fuzz/regressions/$target"
    if compgen -G "$regressions/*" >/dev/null; then
        echo "== $target: replaying $(ls "$regressions" | wc -l) regression inputs"
        if ! "$binary" -timeout=10 "$regressions"/* >"$work/$target-replay.log" 2>&1; then
            echo "FAILED: a regression input of $target fails again" >&2
            tail -n 60 "$work/$target-replay.log" >&2
            failed+=("$target (regression)")
            continue
        fi
    fi
    echo "== $target: fuzzing for $seconds s"
    # New inputs go to a scratch corpus; the seeds in fuzz/corpus stay as they are.
    mkdir -p "$work/corpus/$target"
    if "$binary" -max_total_time="$seconds" -timeout=10 -max_len=4096 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" \
        "$work/corpus/$target" "$here/fuzz/corpus/$target" >"$work/$target.log" 2>&1; then
        grep -E "^stat::number_of_executed_units|^Done" "$work/$target.log" || true
    else
        echo "FAILED: fuzzing $target found a problem" >&2
        keep "$target" "$work/$target.log"
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing failed: ${failed[*]}" >&2
    exit 1
fi
echo "Fuzzing: no findings in ${#targets[@]} targets, $seconds s each."
