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
passed=0

# run_ctest DIR: runs one build's tests and adds them to the count of passed tests.
run_ctest() {
  local log
  log="$(mktemp)"
  ctest --test-dir "$1" --output-on-failure --parallel "$jobs" | tee "$log"
  passed=$((passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")))
  rm -f "$log"
}

echo "== Release build and tests"
kit_build build -DKIT_WARNINGS_AS_ERRORS=ON
run_ctest "$KIT_ROOT/build"
if [ "$quick" -eq 1 ]; then
  echo "suite: $passed passed, 0 failed"
  exit 0
fi

echo "== Sanitizer build and tests"
kit_build build-asan -DKIT_SANITIZE=ON -DKIT_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$KIT_ROOT/.ci/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  run_ctest "$KIT_ROOT/build-asan"

echo "== Fuzz targets"
CC=clang CXX=clang++ KIT_BUILD_TARGET=fuzz_all kit_build build-fuzz -DKIT_FUZZ=ON -DKIT_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$KIT_ROOT/fuzz/run_all.sh" "$KIT_ROOT/build-fuzz" "${KIT_FUZZ_SECONDS:-60}"
fuzzers=$(find "$KIT_ROOT/build-fuzz/bin" -maxdepth 1 -name '*_fuzz' -type f | wc -l)

# Every stage stops the script at its first failure, so reaching here means all passed: the
# count is the tests of both builds plus the fuzz targets.
echo "suite: $((passed + fuzzers)) passed, 0 failed"
