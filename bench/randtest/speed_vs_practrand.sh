#!/bin/bash
# randtest's rate beside PractRand's on the same 4 GiB of PCG32, in one sitting.
#
#   speed_vs_practrand.sh [--zoo PATH] [--randtest PATH] [--practrand PATH] [--runs N]
#                         [--file PATH]
#
# Writes 4 GiB of PCG32 (zoo_stream pcg32) to a file in memory (default /dev/shm), then times,
# N times each in turn: `randtest --run FILE`, `cat FILE | randtest --run -`, and PractRand's
# `RNG_test stdin32 -tlmax 4GB` fed by cat, single- and multithreaded. Prints each wall time
# and rate in GB/s (10^9 bytes a second), the load before and after, and the ratios of the
# best rates. Run it while the machine is quiet: the rates are only as good as the sitting.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zoo=${ZOO_STREAM:-$here/../../build/bin/zoo_stream}
randtest=$here/../../build/bin/randtest
practrand=RNG_test
runs=3
file=/dev/shm/speed_vs_practrand.pcg32
while (($#)); do
  case $1 in
    --zoo) zoo=$2; shift ;;
    --randtest) randtest=$2; shift ;;
    --practrand) practrand=$2; shift ;;
    --runs) runs=$2; shift ;;
    --file) file=$2; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "speed_vs_practrand.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

bytes=$((1 << 32))
trap 'rm -f "$file"' EXIT
"$zoo" pcg32 --seed 1 --count $((bytes / 4)) >"$file"

declare -A best
# Times "$2" (a shell command) as way "$1"; keeps the best rate of each way.
timed() {
  local way=$1 start end seconds rate
  start=$(date +%s.%N)
  bash -c "$2" >/dev/null 2>&1 || true  # randtest's exit code is its verdict
  end=$(date +%s.%N)
  seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  rate=$(awk -v n="$bytes" -v t="$seconds" 'BEGIN { print n / t / 1e9 }')
  printf '%-34s %7.2f s  %6.3f GB/s\n' "$way" "$seconds" "$rate"
  if [[ -z ${best[$way]:-} ]] || awk -v a="$rate" -v b="${best[$way]}" 'BEGIN { exit !(a > b) }'; then
    best[$way]=$rate
  fi
}

q() { printf '%q' "$1"; }
echo "load before: $(uptime)"
for ((run = 1; run <= runs; ++run)); do
  timed "randtest --run FILE" "$(q "$randtest") --run $(q "$file")"
  timed "randtest --run - (cat)" "cat $(q "$file") | $(q "$randtest") --run -"
  timed "PractRand, one thread" \
    "cat $(q "$file") | $(q "$practrand") stdin32 -tlmax 4GB -singlethreaded"
  timed "PractRand, multithreaded" \
    "cat $(q "$file") | $(q "$practrand") stdin32 -tlmax 4GB -multithreaded"
done
echo "load after: $(uptime)"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
echo "best rates: $(for way in "${!best[@]}"; do printf '%s %.3f GB/s; ' "$way" "${best[$way]}"; done)"
echo "randtest --run FILE / PractRand multithreaded: $(ratio "${best[randtest --run FILE]}" \
  "${best[PractRand, multithreaded]}")"
echo "randtest --run - / PractRand multithreaded: $(ratio "${best[randtest --run - (cat)]}" \
  "${best[PractRand, multithreaded]}")"
echo "randtest --run - / PractRand one thread: $(ratio "${best[randtest --run - (cat)]}" \
  "${best[PractRand, one thread]}")"
