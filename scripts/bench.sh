#!/usr/bin/env bash
# Builds Oxlumen in Release and runs every benchmark of bench/, offscreen.
# Usage: scripts/bench.sh [--short] [BUILD_DIR]
#   --short  a quick pass for CI: tiny minimum times and one repetition (well under a minute in all).
# Without it each benchmark runs for at least two seconds of timed work. Comparisons alternate their two sides
# within one run, write to fresh files and report the median and the minimum of each side, and their ratios.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

short=0
build="$here/build-bench"
for arg in "$@"; do
  case "$arg" in
    --short) short=1 ;;
    -*) echo "unknown option: $arg" >&2; exit 2 ;;
    *) build="$arg" ;;
  esac
done

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOXL_BUILD_TESTS=ON -DOXL_BUILD_BENCH=ON \
  >/dev/null
cmake --build "$build" -j "${OXL_JOBS:-8}"

if [ "$short" = 1 ]; then
  run_options=(--benchmark_min_time=0.01 --benchmark_repetitions=1)
  # Benchmarks whose one run takes long read this and shrink their work.
  export OXL_BENCH_SHORT=1
else
  run_options=(--benchmark_min_time=2)
fi

export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="qt.qpa.*=false"
shopt -s nullglob
programs=("$build"/bench/bench_*)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no benchmark was built (is libbenchmark-dev installed?)" >&2
  exit 1
fi
for program in "${programs[@]}"; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  # In a home of its own, as the tests run: the real plug-ins write their settings there, not the user's.
  "$here/tests/support/own-home.sh" "$program" "${run_options[@]}"
done
