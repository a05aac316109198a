#!/bin/bash
# vela-localcloud beside nghttpd (Debian's nghttp2-server) serving the same bytes over HTTP/2 with
# TLS, both driven by h2load (nghttp2-client) in the same run, rounds taking turns. Prints per side
# the requests per second (h2load's own figure) and the server's CPU per request (user + system
# ticks of the server process from /proc), then the ratios against the peer; with the machine's load
# and how busy h2load itself was (CPU time over wall time per h2load thread: near 100 % means the
# figure is h2load's limit rather than the server's). The same rounds are driven once with one h2load
# thread and once with H2LOAD_THREADS (2) for both sides. nghttpd runs as many worker threads as
# vela-localcloud runs event loops (nghttpd -n LOOPS; the script gives vela-localcloud --loops LOOPS),
# so that both serve on the same number of threads; nghttpd on its default single thread is measured
# beside for reference. Then the resident memory of a fresh vela-localcloud over a long load run: at
# start, after a warm-up and at the end.
#
#   bench/localcloud_h2load.sh [BUILD_DIR]          (default build/default)
#   REQUESTS=200000 CLIENTS=16 STREAMS=10 ROUNDS=3 H2LOAD_THREADS=2 MEMORY_REQUESTS=1000000 WARMUP_REQUESTS=100000
#   LOOPS=N (vela-localcloud's --loops and nghttpd's -n; default vela-localcloud's own: 2, 1 on one core)
# Exit status 1 when a side could not be started or h2load counted a failed request.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build/default}
exe=$build/localcloud/vela-localcloud
requests=${REQUESTS:-200000}
clients=${CLIENTS:-16}
streams=${STREAMS:-10}
rounds=${ROUNDS:-3}
loops=${LOOPS:-$(($(nproc) >= 2 ? 2 : 1))}
h2load_threads=${H2LOAD_THREADS:-2}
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
    "$exe" --world "$source_dir/data/world" --state-dir "$state" --loops "$loops" > "$state/ready" 2> "$state/stderr" &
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

# Drives one server with h2load (THREADS of it, default 1); prints "<requests per second> <CPU ticks
# of the server> <h2load's CPU per thread over wall time, percent>".
drive() {
    local pid=$1 port=$2 count=$3 threads=${THREADS:-1} before after out start_ns end_ns h2load_cpu
    before=$(cpu_ticks "$pid")
    start_ns=$(date +%s%N)
    out=$( { TIMEFORMAT='%U %S'; time h2load -t "$threads" -n "$count" -c "$clients" -m "$streams" -H ":authority: $host" "https://127.0.0.1:$port$path"; } 2>&1)
    end_ns=$(date +%s%N)
    after=$(cpu_ticks "$pid")
    h2load_cpu=$(tail -1 <<< "$out" | awk -v w="$(( (end_ns - start_ns) / 1000 ))" -v t="$threads" '{printf "%.0f", ($1 + $2) * 1e6 / w / t * 100}')
    if ! grep -q "requests: $count total, $count started, $count done, $count succeeded, 0 failed, 0 errored" <<< "$out"; then
        echo "h2load counted failures against port $port:" >&2
        grep -E '^(requests|status codes):' <<< "$out" >&2
        exit 1
    fi
    echo "$(sed -n 's/^finished in [^,]*, \([0-9.]*\) req\/s.*/\1/p' <<< "$out") $((after - before)) $h2load_cpu"
}

start_cloud ratio
mkdir -p "$work/doc$(dirname $path)"
curl -sS --cacert "$cloud_state/ca.pem" --connect-to "::127.0.0.1:$cloud_port" "https://$host$path" -o "$work/doc$path"
[ -s "$work/doc$path" ] || { echo "could not fetch $path from vela-localcloud" >&2; exit 1; }

# nghttpd with the same certificate and key and $1 worker threads, on the first free port it can
# bind; sets peer_pid and peer_port.
start_peer() {
    peer_pid=
    for _ in $(seq 20); do
        peer_port=$((20000 + RANDOM % 20000))
        nghttpd -n "$1" -d "$work/doc" "$peer_port" "$cloud_state/server-key.pem" "$cloud_state/server.pem" > /dev/null 2>&1 &
        peer_pid=$!
        sleep 0.3
        if kill -0 "$peer_pid" 2> /dev/null; then break; fi
        peer_pid=
    done
    [ -n "$peer_pid" ] || { echo "nghttpd did not start" >&2; exit 1; }
    pids+=("$peer_pid")
}
start_peer 1
single_pid=$peer_pid single_port=$peer_port
start_peer "$loops"

echo "GET https://$host$path ($(wc -c < "$work/doc$path") bytes), h2load -n $requests -c $clients -m $streams, $rounds rounds"
echo "vela-localcloud --loops $loops beside nghttpd -n $loops (and nghttpd -n 1 for reference)"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
drive "$cloud_pid" "$cloud_port" 20000 > /dev/null  # both warmed up before the measured rounds
drive "$peer_pid" "$peer_port" 20000 > /dev/null
drive "$single_pid" "$single_port" 20000 > /dev/null
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
per_request() { awk -v t="$1" -v n="$2" -v h="$ticks_per_second" 'BEGIN {printf "%.2f", t / h * 1e6 / n}'; }

# Rounds taking turns with $1 h2load threads against the peer $2 (its pid and port in $3, $4);
# prints the figures and the two goal ratios.
compare() {
    local threads=$1 name=$2 peer_pid=$3 peer_port=$4 rate ticks busy cloud_rates=() peer_rates=() cloud_ticks=0 peer_ticks=0 cloud_busy=() peer_busy=()
    echo "-- h2load -t $threads (both sides), beside $name, load $(cut -d' ' -f1-3 /proc/loadavg)"
    for round in $(seq "$rounds"); do
        read -r rate ticks busy <<< "$(THREADS=$threads drive "$cloud_pid" "$cloud_port" "$requests")"
        cloud_rates+=("$rate") cloud_busy+=("$busy")
        cloud_ticks=$((cloud_ticks + ticks))
        echo "round $round vela-localcloud: $rate req/s, $(per_request "$ticks" "$requests") us CPU/request (h2load at $busy % per thread)"
        read -r rate ticks busy <<< "$(THREADS=$threads drive "$peer_pid" "$peer_port" "$requests")"
        peer_rates+=("$rate") peer_busy+=("$busy")
        peer_ticks=$((peer_ticks + ticks))
        echo "round $round $name: $rate req/s, $(per_request "$ticks" "$requests") us CPU/request (h2load at $busy % per thread)"
    done
    awk -v cr="$(median "${cloud_rates[@]}")" -v pr="$(median "${peer_rates[@]}")" -v ct="$cloud_ticks" -v pt="$peer_ticks" \
        -v n="$((requests * rounds))" -v h="$ticks_per_second" -v t="$threads" \
        -v cb="$(median "${cloud_busy[@]}")" -v pb="$(median "${peer_busy[@]}")" -v name="$name" 'BEGIN {
        cu = ct / h * 1e6 / n; pu = pt / h * 1e6 / n
        printf "vela-localcloud: %.0f req/s (median), %.2f us CPU/request\n", cr, cu
        printf "%s (peer): %.0f req/s (median), %.2f us CPU/request\n", name, pr, pu
        printf "requests per second / %s (h2load -t %d): %.2f (goal >= 1)\n", name, t, cr / pr
        printf "CPU per request / %s (h2load -t %d):     %.2f (goal <= 1.5)\n", name, t, (pu > 0 ? cu / pu : 0)
        if (cb >= 90 || pb >= 90)
            printf "  h2load was the bottleneck here (%d %% / %d %% of a core per thread): these requests per second are its limit\n", cb, pb
    }'
}
compare 1 "nghttpd -n $loops" "$peer_pid" "$peer_port"
[ "$h2load_threads" -gt 1 ] && compare "$h2load_threads" "nghttpd -n $loops" "$peer_pid" "$peer_port"
if [ "$loops" -gt 1 ]; then
    echo "(for reference, nghttpd on its default single thread)"
    compare "$h2load_threads" "nghttpd -n 1" "$single_pid" "$single_port"
fi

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
