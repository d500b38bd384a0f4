#!/bin/bash
# How early randtest and a reference battery reject each generator of the zoo.
#
#   zoo_compare.sh [--zoo PATH] [--randtest PATH] [--practrand PATH] [--out DIR] [--jobs N]
#                  [--seed N] [NAME ...]
#
# For each generator (all of `zoo_stream --list`, then aes-ctr and urandom, or the NAMEs given)
# it finds the first power-of-two size from 4 KB to 4 GB at which each tool given rejects it:
# PractRand's RNG_test (stdin32, one run reporting at every doubling, stopped at its first
# FAIL: the size and the test named) and randtest (`--run - --count N`, one run per size: the
# first size whose verdict is "failed", and the key of its smallest p-value of either tail).
# Each result goes to DIR/NAME.practrand or DIR/NAME.randtest, so the columns can be run at
# different times; then the Markdown table of everything in DIR is printed.
# --jobs runs that many generators at once (RNG_test -multithreaded uses several cores each:
# bound the whole with taskset when the machine is shared).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zoo=${ZOO_STREAM:-$here/../../build/bin/zoo_stream}
randtest=""
practrand=""
out=zoo-results
jobs=1
seed=""
one=""
names=()
while (($#)); do
  case $1 in
    --zoo) zoo=$2; shift ;;
    --randtest) randtest=$2; shift ;;
    --practrand) practrand=$2; shift ;;
    --out) out=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --seed) seed=$2; shift ;;
    --one) one=$2; shift ;;  # internal: the column named by $2 for the one generator named
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "zoo_compare.sh: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done
mkdir -p "$out"

# The command that writes generator $1's values to standard output.
source_command() {
  case $1 in
    # AES-128 in counter mode on zeros: a keystream indistinguishable from random.
    aes-ctr) printf 'openssl enc -aes-128-ctr -nosalt -K %032x -iv 0 -in /dev/zero 2>/dev/null' \
               "${seed:-0}" ;;
    urandom) echo 'cat /dev/urandom' ;;
    *) printf '%q %q%s' "$zoo" "$1" "${seed:+ --seed $seed}" ;;
  esac
}

# "4 KB" ... "4 GB" for 2^$1 bytes.
size_name() {
  local e=$1
  if ((e >= 30)); then echo "$((1 << (e - 30))) GB"
  elif ((e >= 20)); then echo "$((1 << (e - 20))) MB"
  else echo "$((1 << (e - 10))) KB"; fi
}

# One RNG_test run to 4 GB, ended at its first FAIL. Writes "SIZE<TAB>TEST" or "> 4 GB<TAB>".
practrand_column() {
  local name=$1 log pid
  log=$(mktemp)
  # Its own process group, so the whole pipeline ends at the first FAIL.
  setsid bash -c "$(source_command "$name") | $(printf '%q' "$practrand") stdin32 \
      -tlmin 4KB -tlmax 4GB -multithreaded" >"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if grep -q 'FAIL' "$log"; then
      kill -- "-$pid" 2>/dev/null || true
      break
    fi
    sleep 0.5
  done
  wait "$pid" 2>/dev/null || true
  local result
  result=$(awk '/^length=/ { match($0, /\(2\^[0-9]+ bytes\)/); e = substr($0, RSTART + 3, RLENGTH - 10) }
               /FAIL/ && !found { print e "\t" $1; found = 1 }' "$log")
  cp "$log" "$out/$name.practrand.log"
  rm -f "$log"
  if [[ -n $result ]]; then
    printf '%s\t%s\n' "$(size_name "${result%%$'\t'*}")" "${result#*$'\t'}"
  else
    printf '> 4 GB\t\n'
  fi
}

# The p-value key nearest 0 or 1 in a randtest report, with how many others are as near.
smallest_p_key() {
  awk -F': ' '/^p-/ && $2 != "n/a" {
      t = ($2 + 0 < 1 - $2) ? $2 + 0 : 1 - $2
      if (!seen || t < best) { best = t; key = $1; ties = 0; seen = 1 }
      else if (t == best) ties++
    }
    END { if (ties) printf "%s and %d more at %.2g\n", key, ties, best; else printf "%s (%.2g)\n", key, best }'
}

# randtest at 4 KB, 8 KB, ... 4 GB, each from the start of the stream, until it says "failed".
randtest_column() {
  local name=$1 e report
  for ((e = 12; e <= 32; ++e)); do
    report=$(bash -c "$(source_command "$name")" | "$randtest" --run - --count $((1 << (e - 2)))) || true
    if grep -q '^verdict: failed' <<<"$report"; then
      printf '%s\n' "$report" >"$out/$name.randtest.log"
      printf '%s\t%s\n' "$(size_name "$e")" "$(smallest_p_key <<<"$report")"
      return
    fi
  done
  printf '%s\n' "$report" >"$out/$name.randtest.log"
  printf '> 4 GB\t%s\n' "$(smallest_p_key <<<"$report")"
}

if [[ -n $one ]]; then
  column=${one%%:*}
  name=${one#*:}
  "${column}_column" "$name" >"$out/$name.$column.tmp"
  mv "$out/$name.$column.tmp" "$out/$name.$column"
  echo "$column $name: $(tr '\t' ' ' <"$out/$name.$column")" >&2
  exit 0
fi

if ((${#names[@]} == 0)); then
  mapfile -t names < <("$zoo" --list | awk '{ print $1 }')
  names+=(aes-ctr urandom)
fi

tasks=()
for name in "${names[@]}"; do
  [[ -n $practrand ]] && tasks+=("practrand:$name")
  [[ -n $randtest ]] && tasks+=("randtest:$name")
done
if ((${#tasks[@]})); then
  # The slowest (good) generators are listed last: start them first.
  printf '%s\n' "${tasks[@]}" | tac |
    xargs -P "$jobs" -I{} "$0" --zoo "$zoo" --randtest "${randtest:-none}" \
      --practrand "${practrand:-none}" --out "$out" ${seed:+--seed "$seed"} --one {}
fi

# The table, in the zoo's order, of every result in DIR.
cell() { [[ -f $out/$1.$2 ]] && cut -f"$3" "$out/$1.$2" || echo "not run"; }
echo "| Generator | PractRand fails at | PractRand's test | randtest fails at | randtest's smallest p |"
echo "|---|---|---|---|---|"
mapfile -t all < <("$zoo" --list | awk '{ print $1 }')
all+=(aes-ctr urandom)
for name in "${all[@]}"; do
  [[ -f $out/$name.practrand || -f $out/$name.randtest ]] || continue
  echo "| $name | $(cell "$name" practrand 1) | $(cell "$name" practrand 2) |" \
       "$(cell "$name" randtest 1) | $(cell "$name" randtest 2) |"
done
