#!/usr/bin/env bash
# fuzz/run_all.sh BUILD_DIR SECONDS: runs every fuzz target built in BUILD_DIR for SECONDS each,
# starting from its seed corpus in fuzz/corpus/NAME when there is one. Fails on the first crash.
set -euo pipefail
build="$1"
seconds="$2"
here="$(cd "$(dirname "$0")" && pwd)"
shopt -s nullglob
targets=("$build"/bin/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets built"
  exit 0
fi
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  work="$build/corpus/$name"
  mkdir -p "$work"
  seeds=()
  [ -d "$here/corpus/$name" ] && seeds=("$here/corpus/$name")
  echo "-- $name for ${seconds}s"
  ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$target" -max_total_time="$seconds" -print_final_stats=1 "$work" "${seeds[@]}"
done
