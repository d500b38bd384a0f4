#!/usr/bin/env bash
# ./test.sh: installs what is missing, builds, and runs the whole suite:
#   1. the Release build's tests;
#   2. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. each fuzz target for a bounded time under the same sanitizers.
# ./test.sh --quick runs step 1 only.
set -euo pipefail
source "$(dirname "$0")/scripts_common.sh"

quick=0
[ "${1:-}" = "--quick" ] && quick=1

kit_install_packages
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== Release build and tests"
kit_build build -DKIT_WARNINGS_AS_ERRORS=ON
ctest --test-dir "$KIT_ROOT/build" --output-on-failure --parallel "$jobs"
[ "$quick" -eq 1 ] && exit 0

echo "== Sanitizer build and tests"
kit_build build-asan -DKIT_SANITIZE=ON -DKIT_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$KIT_ROOT/.ci/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$KIT_ROOT/build-asan" --output-on-failure --parallel "$jobs"

echo "== Fuzz targets"
CC=clang CXX=clang++ KIT_BUILD_TARGET=fuzz_all kit_build build-fuzz -DKIT_FUZZ=ON -DKIT_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$KIT_ROOT/fuzz/run_all.sh" "$KIT_ROOT/build-fuzz" "${KIT_FUZZ_SECONDS:-60}"
