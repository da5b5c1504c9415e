#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. OXL_SANITIZE=1 runs it under ASan and UBSan;
# OXL_ARCH=i386 builds and runs the 32-bit program's suite in build-i386.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
[ "${OXL_SANITIZE:-0}" = "1" ] && build="$here/build-sanitize"
if [ -n "${OXL_ARCH:-}" ]; then
  [ "${OXL_SANITIZE:-0}" = "1" ] && { echo "OXL_ARCH and OXL_SANITIZE do not go together" >&2; exit 2; }
  build="$here/build-$OXL_ARCH"
fi
"$here/scripts/setup.sh" "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$(nproc)"
