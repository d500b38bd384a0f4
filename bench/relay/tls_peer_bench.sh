#!/usr/bin/env bash
# The relay's TLS port beside its plain one and beside the minimal relay, on the peer
# benchmark's ping-pong load, in one run:
#   minimal  the relay protocol with nothing else (shared/peer-bench's minimal_relay.cpp), the
#            floor of the protocol on this machine, port 3299
#   plain    our relayserver's plain port, 3210
#   tls      the same server's TLS port, 3211 (TLS 1.3, a P-256 certificate of its own)
# Usage: tls_peer_bench.sh BUILD_DIR [PAIRS] [SECONDS] [ROUNDS] [IDLE]
# The rounds alternate the three; the last lines give each one's median msgs/s and server CPU
# time per relayed message, the ratios tls/plain and plain/minimal, then the server's memory per
# idle TLS connection (IDLE clients logged in over TLS, silent) and per idle plain one.
# Run it in a network namespace of its own: unshare -n (loopback is brought up here).
set -u
build=$(cd "$1" && pwd) pairs=${2:-50} secs=${3:-4} rounds=${4:-3} idle=${5:-1000}
here=$(cd "$(dirname "$0")" && pwd)
load="$build/bin/tls_pingpong"
server="$build/bin/relayserver"
tmp=$(mktemp -d)
trap 'kill $mn $rs 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
ip link set lo up 2>/dev/null
g++ -O2 -std=c++20 -o "$tmp/minimal" "$here/minimal_relay.cpp" || exit 1
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost \
  -keyout "$tmp/key.pem" -out "$tmp/cert.pem" >/dev/null 2>&1 || exit 1
ulimit -n "$(ulimit -Hn)" 2>/dev/null
"$tmp/minimal" 3299 >/dev/null 2>&1 & mn=$!
QT_QPA_PLATFORM=offscreen "$server" --tls-cert "$tmp/cert.pem" --tls-key "$tmp/key.pem" \
  >/dev/null 2>"$tmp/relay.err" & rs=$!
sleep 1.5
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
one() {  # NAME MODE PORT PID
  local before after line rate
  before=$(ticks "$4")
  line=$(timeout 120 "$load" "$2" "$3" "$pairs" "$secs" 100)
  after=$(ticks "$4")
  rate=$(echo "$line" | sed -n 's/.*: \([0-9]*\) msgs.*/\1/p')
  awk -v n="$1" -v l="$line" -v t=$((after - before)) -v r="${rate:-0}" -v s="$secs" -v hz="$hz" \
    'BEGIN{sub(/^[a-z]+/, "", l); printf "%-8s%s, server cpu %.1f us/msg\n", n, l, (r > 0 ? t * 1e6 / hz / (r * s) : 0)}'
}
for round in $(seq "$rounds"); do
  one minimal plain 3299 $mn
  one plain plain 3210 $rs
  one tls tls 3211 $rs
done | tee "$tmp/runs"
median() { grep "^$1 " "$tmp/runs" | sed "s/$2/" | sort -n | awk '{a[NR]=$1} END{if(NR) print a[int((NR+1)/2)]; else print 0}'; }
rate='.*: \([0-9]*\) msgs.*/\1'
cpu='.*server cpu \([0-9.]*\) us.*/\1'
echo "median msgs/s: minimal $(median minimal "$rate") plain $(median plain "$rate") tls $(median tls "$rate")"
cm=$(median minimal "$cpu") cp=$(median plain "$cpu") ct=$(median tls "$cpu")
echo "median server cpu us/msg: minimal $cm plain $cp tls $ct"
awk -v m="$cm" -v p="$cp" -v t="$ct" 'BEGIN{printf "cpu ratios (lower is better): tls/plain %.2f plain/minimal %.2f\n", (p?t/p:0), (m?p/m:0)}'
RSS_PID=$rs timeout 300 "$load" tls 3211 1 0.5 100 "$idle" | head -1
