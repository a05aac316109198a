#!/bin/bash
# vela-localcloud beside nghttpd (Debian's nghttp2-server) serving the same bytes over HTTP/2 with
# TLS, both driven by h2load (nghttp2-client) in the same run, rounds taking turns. Prints per side
# the requests per second (h2load's own figure) and the server's CPU per request (user + system
# ticks of the server process from /proc), then the ratios against the peer. Then the resident
# memory of a fresh vela-localcloud over a long load run: at start, after a warm-up and at the end.
#
#   bench/localcloud_h2load.sh [BUILD_DIR]          (default build/default)
#   REQUESTS=200000 CLIENTS=16 STREAMS=10 ROUNDS=3 MEMORY_REQUESTS=1000000 WARMUP_REQUESTS=100000
# Exit status 1 when a side could not be started or h2load counted a failed request.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build/default}
exe=$build/localcloud/vela-localcloud
requests=${REQUESTS:-200000}
clients=${CLIENTS:-16}
streams=${STREAMS:-10}
rounds=${ROUNDS:-3}
memory_requests=${MEMORY_REQUESTS:-1000000}
warmup_requests=${WARMUP_REQUESTS:-100000}
host=versions.vela.example
path=/public/versions/cls-table
ticks_per_second=$(getconf CLK_TCK)

for tool in h2load nghttpd curl; do
    command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/packages.txt: nghttp2-client nghttp2-server curl)" >&2; exit 1; }
done
[ -x "$exe" ] || { echo "no $exe: build vela-localcloud first" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Starts vela-localcloud on a fresh state folder; sets cloud_pid and cloud_port.
start_cloud() {
    local state=$work/state-$1
    mkdir -p "$state"
    "$exe" --world "$source_dir/data/world" --state-dir "$state" > "$state/ready" 2> "$state/stderr" &
    cloud_pid=$!
    pids+=("$cloud_pid")
    for _ in $(seq 100); do
        [ -s "$state/ready" ] && break
        sleep 0.1
    done
    cloud_port=$(sed -n 's/.*"port": \([0-9]*\).*/\1/p' "$state/ready")
    [ -n "$cloud_port" ] || { echo "vela-localcloud did not start: $(cat "$state/stderr")" >&2; exit 1; }
    cloud_state=$state
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# Drives one server with h2load; prints "<requests per second> <CPU ticks of the server>".
drive() {
    local pid=$1 port=$2 count=$3 before after out
    before=$(cpu_ticks "$pid")
    out=$(h2load -n "$count" -c "$clients" -m "$streams" -H ":authority: $host" "https://127.0.0.1:$port$path")
    after=$(cpu_ticks "$pid")
    if ! grep -q "requests: $count total, $count started, $count done, $count succeeded, 0 failed, 0 errored" <<< "$out"; then
        echo "h2load counted failures against port $port:" >&2
        grep -E '^(requests|status codes):' <<< "$out" >&2
        exit 1
    fi
    echo "$(sed -n 's/^finished in [^,]*, \([0-9.]*\) req\/s.*/\1/p' <<< "$out") $((after - before))"
}

start_cloud ratio
mkdir -p "$work/doc$(dirname $path)"
curl -sS --cacert "$cloud_state/ca.pem" --connect-to "::127.0.0.1:$cloud_port" "https://$host$path" -o "$work/doc$path"
[ -s "$work/doc$path" ] || { echo "could not fetch $path from vela-localcloud" >&2; exit 1; }

# nghttpd with the same certificate and key, on the first free port it can bind.
peer_pid=
for _ in $(seq 20); do
    peer_port=$((20000 + RANDOM % 20000))
    nghttpd -d "$work/doc" "$peer_port" "$cloud_state/server-key.pem" "$cloud_state/server.pem" > /dev/null 2>&1 &
    peer_pid=$!
    sleep 0.3
    if kill -0 "$peer_pid" 2> /dev/null; then break; fi
    peer_pid=
done
[ -n "$peer_pid" ] || { echo "nghttpd did not start" >&2; exit 1; }
pids+=("$peer_pid")

echo "GET https://$host$path ($(wc -c < "$work/doc$path") bytes), h2load -n $requests -c $clients -m $streams, $rounds rounds"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
drive "$cloud_pid" "$cloud_port" 20000 > /dev/null  # both warmed up before the measured rounds
drive "$peer_pid" "$peer_port" 20000 > /dev/null
cloud_rates=() peer_rates=()
cloud_ticks=0 peer_ticks=0
for round in $(seq "$rounds"); do
    read -r rate ticks <<< "$(drive "$cloud_pid" "$cloud_port" "$requests")"
    cloud_rates+=("$rate")
    cloud_ticks=$((cloud_ticks + ticks))
    echo "round $round vela-localcloud: $rate req/s, $(awk -v t="$ticks" -v n="$requests" -v h="$ticks_per_second" 'BEGIN {printf "%.2f", t / h * 1e6 / n}') us CPU/request"
    read -r rate ticks <<< "$(drive "$peer_pid" "$peer_port" "$requests")"
    peer_rates+=("$rate")
    peer_ticks=$((peer_ticks + ticks))
    echo "round $round nghttpd:        $rate req/s, $(awk -v t="$ticks" -v n="$requests" -v h="$ticks_per_second" 'BEGIN {printf "%.2f", t / h * 1e6 / n}') us CPU/request"
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
cloud_rate=$(median "${cloud_rates[@]}")
peer_rate=$(median "${peer_rates[@]}")
total=$((requests * rounds))
awk -v cr="$cloud_rate" -v pr="$peer_rate" -v ct="$cloud_ticks" -v pt="$peer_ticks" -v n="$total" -v h="$ticks_per_second" 'BEGIN {
    cu = ct / h * 1e6 / n; pu = pt / h * 1e6 / n
    printf "vela-localcloud: %.0f req/s (median), %.2f us CPU/request\n", cr, cu
    printf "nghttpd (peer):  %.0f req/s (median), %.2f us CPU/request\n", pr, pu
    printf "requests per second / nghttpd: %.2f (goal >= 1)\n", cr / pr
    printf "CPU per request / nghttpd:     %.2f (goal <= 1.5)\n", (pu > 0 ? cu / pu : 0)
}'

# Memory over a long run, on a fresh server: resident set at start, after the warm-up, at the end.
start_cloud memory
start_rss=$(rss_kib "$cloud_pid")
drive "$cloud_pid" "$cloud_port" "$warmup_requests" > /dev/null
warm_rss=$(rss_kib "$cloud_pid")
left=$((memory_requests - warmup_requests))
while [ "$left" -gt 0 ]; do
    chunk=$((left < 300000 ? left : 300000))
    drive "$cloud_pid" "$cloud_port" "$chunk" > /dev/null
    left=$((left - chunk))
done
end_rss=$(rss_kib "$cloud_pid")
awk -v s="$start_rss" -v w="$warm_rss" -v e="$end_rss" -v n="$memory_requests" -v m="$warmup_requests" 'BEGIN {
    printf "vela-localcloud resident memory: %.1f MiB at start, %.1f MiB after %d requests, %.1f MiB after %d\n", s / 1024, w / 1024, m, e / 1024, n
    printf "resident memory at the end / after the warm-up: %.3f (goal <= 1.10)\n", e / w
}'
