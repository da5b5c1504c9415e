#!/bin/sh
# Builds the reader fuzz targets (fuzz/) with clang-14, libFuzzer, AddressSanitizer and UBSan, seeds them
# with the program's own writer output plus the kept cases of fuzz/corpus/, and runs each for a bounded
# time. Exits non-zero when a target crashes or the build fails; a crashing input is left under
# BUILD/artifacts/ (keep it in fuzz/corpus/ once fixed, where the CTest replay also reads it).
#
#   scripts/fuzz.sh            each target OXL_FUZZ_SECONDS (default 60) seconds, in parallel
#   OXL_FUZZ_BUILD=dir         build directory (default build-fuzz)
#   OXL_FUZZ_SEED=n            libFuzzer's random seed (default 1, so that a CI run can be repeated)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${OXL_FUZZ_BUILD:-$root/build-fuzz}
seconds=${OXL_FUZZ_SECONDS:-60}
targets="fuzz_preset_reader:preset fuzz_list_file:list fuzz_recipe:recipe fuzz_render_reply:reply fuzz_wav_reader:wav fuzz_target_reader:wav fuzz_dataset:dataset"

CC=clang-14 CXX=clang++-14 cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j8

rm -rf "$build/corpus" "$build/artifacts" "$build/logs"
mkdir -p "$build/corpus/dataset" "$build/artifacts" "$build/logs"
"$build/fuzz_seeds" "$build/corpus"

# Whole stacks, so that the suppressions of fuzz/lsan.supp find the library frames they name.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

pids=""
for entry in $targets; do
    target=${entry%%:*}
    kind=${entry#*:}
    kept=""
    [ -d "$root/fuzz/corpus/$kind" ] && kept="$root/fuzz/corpus/$kind"
    # New inputs go to the first (working) directory; the kept cases are only read. A reader that sizes
    # memory from a number in its input fails the malloc limit.
    "$build/$target" -seed="${OXL_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=512 -print_final_stats=1 \
        -dict="$root/fuzz/$kind.dict" -artifact_prefix="$build/artifacts/$target-" \
        "$build/corpus/$kind" $kept >"$build/logs/$target.log" 2>&1 &
    pids="$pids $!:$target"
done

status=0
for entry in $pids; do
    pid=${entry%%:*}
    target=${entry#*:}
    if wait "$pid"; then
        echo "$target: no crash ($(grep -m1 'stat::number_of_executed_units' "$build/logs/$target.log" || true))"
    else
        status=1
        echo "$target: FAILED; log $build/logs/$target.log" >&2
        tail -n 40 "$build/logs/$target.log" >&2
    fi
done
ls "$build/artifacts" | sed 's/^/artifact: /'
exit $status
