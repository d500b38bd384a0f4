#!/bin/bash
# How early randtest and a reference battery reject each generator of the zoo.
#
#   zoo_compare.sh [--zoo PATH] [--randtest PATH] [--practrand PATH] [--out DIR] [--jobs N]
#                  [--seed N] [--stall SECONDS] [NAME ...]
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
stall=120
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
    --stall) stall=$2; shift ;;
    --seed) seed=$2; shift ;;
    --one) one=$2; shift ;;  # internal: the column named by $2 for the one generator named
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "zoo_compare.sh: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1") ;;
  esac
  shift
done
mkdir -p "$out"

# shellcheck source=zoo_sources.sh
. "$here/zoo_sources.sh"

# One RNG_test run to 4 GB, ended at its first FAIL. Writes "SIZE<TAB>TEST" or "> 4 GB<TAB>".
# A run that reports nothing for $stall seconds (RNG_test can spin on a stream that repeats
# within its first sizes) is started again from the next size, and the test is marked so.
practrand_column() {
  local name=$1 first=12 note="" log pid quiet reported lines result
  log=$(mktemp)
  while :; do
    # Its own process group, so the whole pipeline ends at the first FAIL.
    setsid bash -c "$(source_command "$name") | $(printf '%q' "$practrand") stdin32 \
        -tlmin $(size_name "$first" | tr -d ' ') -tlmax 4GB -multithreaded" >"$log" 2>&1 &
    pid=$!
    quiet=0 reported=0
    while kill -0 "$pid" 2>/dev/null; do
      grep -q 'FAIL' "$log" && break
      lines=$(grep -c '^length=' "$log" || true)
      if ((lines > reported)); then reported=$lines quiet=0; else quiet=$((quiet + 1)); fi
      ((quiet < 2 * stall)) || break
      sleep 0.5
    done
    kill -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    grep -q 'FAIL' "$log" || ((quiet < 2 * stall)) || ((first + reported >= 32)) || {
      first=$((first + reported + 1))
      note=" (RNG_test reports nothing below $(size_name "$first"))"
      continue
    }
    break
  done
  result=$(awk '/^length=/ { match($0, /\(2\^[0-9]+ bytes\)/); e = substr($0, RSTART + 3, RLENGTH - 10) }
               /FAIL/ && !found { print e "\t" $1; found = 1 }' "$log")
  cp "$log" "$out/$name.practrand.log"
  rm -f "$log"
  if [[ -n $result ]]; then
    printf '%s\t%s%s\n' "$(size_name "${result%%$'\t'*}")" "${result#*$'\t'}" "$note"
  elif ! grep -q '^length=.*(2^32 bytes)' "$out/$name.practrand.log"; then
    printf 'error\tsee %s\n' "$name.practrand.log"  # it ended before 4 GB without a FAIL
  else
    printf '> 4 GB\t%s\n' "$note"
  fi
}

# randtest at 4 KB, 8 KB, ... 4 GB, each from the start of the stream, until it says "failed".
randtest_column() {
  local name=$1 e report
  for ((e = 12; e <= 32; ++e)); do
    report=$(bash -c "$(source_command "$name")" | "$randtest" --run - --count $((1 << (e - 2)))) || true
    if ! grep -q '^verdict: ' <<<"$report"; then
      printf '%s\n' "$report" >"$out/$name.randtest.log"
      printf 'error\tno verdict at %s\n' "$(size_name "$e")"
      return
    fi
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
      --practrand "${practrand:-none}" --out "$out" --stall "$stall" ${seed:+--seed "$seed"} --one {}
fi

# The table, in the zoo's order, of every result in DIR.
cell() {
  local text
  [[ -f $out/$1.$2 ]] || { echo "not run"; return; }
  text=$(cut -f"$3" "$out/$1.$2")
  echo "${text:-—}"
}
echo "| Generator | PractRand fails at | PractRand's test | randtest fails at | randtest's smallest p |"
echo "|---|---|---|---|---|"
mapfile -t all < <("$zoo" --list | awk '{ print $1 }')
all+=(aes-ctr urandom)
for name in "${all[@]}"; do
  [[ -f $out/$name.practrand || -f $out/$name.randtest ]] || continue
  echo "| $name | $(cell "$name" practrand 1) | $(cell "$name" practrand 2) |" \
       "$(cell "$name" randtest 1) | $(cell "$name" randtest 2) |"
done
