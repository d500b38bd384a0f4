# Shared by the zoo's scripts (sourced): where each generator's values come from, and how a
# randtest report and a size are shown. Needs $zoo (zoo_stream) and $seed (may be empty).

# The command that writes generator $1's values to standard output: a generator of the zoo,
# aes-ctr or urandom.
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

# The p-value key nearest 0 or 1 in a randtest report (on standard input), with how many
# others are as near: "p-ones (1-2.5e-04)".
smallest_p_key() {
  awk -F': ' '/^p-/ && $2 != "n/a" {
      p = $2 + 0
      t = (p < 1 - p) ? p : 1 - p
      if (!seen || t < best) {
        best = t; key = $1; seen = 1; ties = 0
        shown = (p < 0.5) ? sprintf("%.2g", p) : sprintf("1-%.2g", t)
      } else if (t == best) ties++
    }
    END { if (ties) printf "%s and %d more at %s\n", key, ties, shown; else printf "%s (%s)\n", key, shown }'
}
