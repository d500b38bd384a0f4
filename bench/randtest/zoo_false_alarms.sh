#!/bin/bash
# Whether randtest ever rejects a good generator: each good generator of the zoo (and aes-ctr,
# urandom) under several seeds, one run of N values each.
#
#   zoo_false_alarms.sh [--zoo PATH] [--randtest PATH] [--count N] [--seeds "S ..."]
#                       [--jobs N] [--out DIR] [NAME ...]
#
# Defaults: 10^9 values, seeds 1 2 3 4, one run at a time. Prints a Markdown table (generator,
# seed, verdict, the smallest p-value of either tail and its key) and a count of each verdict;
# each full report is kept in DIR/NAME.SEED.report.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zoo=${ZOO_STREAM:-$here/../../build/bin/zoo_stream}
randtest=$here/../../build/bin/randtest
count=1000000000
seeds="1 2 3 4"
jobs=1
out=zoo-false-alarms
one=""
names=()
while (($#)); do
  case $1 in
    --zoo) zoo=$2; shift ;;
    --randtest) randtest=$2; shift ;;
    --count) count=$2; shift ;;
    --seeds) seeds=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --out) out=$2; shift ;;
    --one) one=$2; shift ;;  # internal: NAME:SEED
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "zoo_false_alarms.sh: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done
mkdir -p "$out"
seed=""
# shellcheck source=zoo_sources.sh
. "$here/zoo_sources.sh"

if [[ -n $one ]]; then
  name=${one%%:*}
  seed=${one#*:}
  bash -c "$(source_command "$name")" | "$randtest" --run - --count "$count" \
    >"$out/$name.$seed.report.tmp" || true  # the exit code is the verdict, read below
  mv "$out/$name.$seed.report.tmp" "$out/$name.$seed.report"
  echo "$name $seed: $(grep '^verdict:' "$out/$name.$seed.report")" >&2
  exit 0
fi

if ((${#names[@]} == 0)); then
  mapfile -t names < <("$zoo" --list | awk '$2 == "good" { print $1 }')
  names+=(aes-ctr urandom)
fi
for name in "${names[@]}"; do
  for s in $seeds; do echo "$name:$s"; done
done | xargs -P "$jobs" -I{} "$0" --zoo "$zoo" --randtest "$randtest" --count "$count" \
         --out "$out" --one {}

echo "| Generator | Seed | Verdict | Smallest p (either tail) |"
echo "|---|---|---|---|"
declare -A verdicts
for name in "${names[@]}"; do
  for s in $seeds; do
    report=$out/$name.$s.report
    verdict=$(awk -F': ' '/^verdict:/ { print $2 }' "$report")
    verdict=${verdict:-none}  # randtest ended without a verdict: see the report
    verdicts[$verdict]=$((${verdicts[$verdict]:-0} + 1))
    echo "| $name | $s | $verdict | $(smallest_p_key <"$report") |"
  done
done
echo
for verdict in "${!verdicts[@]}"; do printf '%s: %d  ' "$verdict" "${verdicts[$verdict]}"; done
echo
