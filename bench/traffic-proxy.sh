#!/usr/bin/env bash
# The Traffic Inspector's proxy against its peers, in one run on loopback:
# an nginx origin, wrk straight to it, through a bare single-threaded epoll
# forwarder (bench/proxy/EpollForwarder.cpp: no parsing, no recording; the
# floor of any user-space proxy here), through Zentrol's proxy (the app's
# store recording every flow), through tinyproxy and through mitmdump.
# Reports requests/s and the p50 latency added over the direct run for
# 100-byte and 1 MiB responses, intercepted HTTPS on kept-alive connections
# (Zentrol and mitmdump decrypt; tinyproxy cannot), Zentrol's resident
# memory at its peak during the 1 MiB runs and after at least 100 000
# proxied requests, the CPU time of any program Zentrol started meanwhile,
# and the goals with their verdicts.
#
#   bench/traffic-proxy.sh [build-dir]     (default build/default)
#
# The peers come from Debian's packages and are installed here when missing;
# they are never dependencies of Zentrol. SECONDS_PER_RUN and CONNECTIONS
# change the load; ROUNDS runs every case that many times, the peers taking
# turns, and reports the medians, so a machine that slows down partway
# through weighs on every peer alike. CORES (a taskset list, say 5-7) runs
# the whole benchmark, peers and load included, on those cores only.
set -euo pipefail

if [ -n "${CORES:-}" ] && [ -z "${TRAFFIC_PROXY_PINNED:-}" ]; then
  TRAFFIC_PROXY_PINNED=1 exec taskset -c "$CORES" "$0" "$@"
fi

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build/default}"
seconds="${SECONDS_PER_RUN:-5}"
rounds="${ROUNDS:-3}"
connections="${CONNECTIONS:-64}"
threads=2

need=()
for p in wrk tinyproxy mitmproxy nginx-light; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

source "$repo/scripts/env.sh"
cmake --build "$build" --target zentrol-traffic-host zentrol-proxy-load zentrol-bench-forwarder networksetup route osascript \
  -j"${BUILD_JOBS:-4}" >/dev/null
host="$build/Zentrol.app/Contents/MacOS/zentrol-traffic-host"
load="$build/bench/zentrol-proxy-load"
forwarder="$build/bench/zentrol-bench-forwarder"

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 200); do (echo >"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.05; done; return 1; }

# Origin: nginx with a 100-byte and a 1 MiB file, over HTTP and HTTPS
# (a certificate for localhost from a root of the benchmark's own).
mkdir -p "$work/www" "$work/nginx"
chmod 755 "$work" "$work/www"  # nginx's workers don't run as root
head -c 100 /dev/zero | tr '\0' 'a' >"$work/www/100b"
head -c 1048576 /dev/zero | tr '\0' 'b' >"$work/www/1m"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=Bench Origin Root" \
  -keyout "$work/origin-ca.key" -out "$work/origin-ca.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
  -keyout "$work/origin.key" -out "$work/origin.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost\n' >"$work/san.ext"
openssl x509 -req -in "$work/origin.csr" -CA "$work/origin-ca.pem" -CAkey "$work/origin-ca.key" -CAcreateserial \
  -days 2 -extfile "$work/san.ext" -out "$work/origin.pem" 2>/dev/null
http_port=$(free_port); https_port=$(free_port)
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log crit;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx; fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  server { listen 127.0.0.1:$http_port; root $work/www; }
  server {
    listen 127.0.0.1:$https_port ssl; root $work/www;
    ssl_certificate $work/origin.pem; ssl_certificate_key $work/origin.key;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
wait_port "$http_port"; wait_port "$https_port"

# Zentrol: the app's store in manual capture, decrypting localhost.
zentrol_port=$(free_port)
mkdir -p "$work/zentrol"
ZENTROL_HOME="$work/zentrol" "$host" --manual --port "$zentrol_port" --ssl-host localhost \
  --trusted-ca "$work/zentrol-ca.pem" --trust "$work/origin-ca.pem" --ready "$work/zentrol/ready" \
  >"$work/zentrol/out" 2>&1 &
zentrol_pid=$!
pids+=($zentrol_pid)
for _ in $(seq 200); do [ -s "$work/zentrol/ready" ] && break; sleep 0.05; done
[ "$(cat "$work/zentrol/ready")" = running ] || { echo "Zentrol didn't start: $(cat "$work/zentrol/ready")"; exit 1; }

forwarder_port=$(free_port)
"$forwarder" "$forwarder_port" "$http_port" >/dev/null &
pids+=($!)

tinyproxy_port=$(free_port)
cat >"$work/tinyproxy.conf" <<CONF
Port $tinyproxy_port
Listen 127.0.0.1
Timeout 60
MaxClients 1000
LogLevel Critical
DisableViaHeader Yes
Allow 127.0.0.1
ConnectPort $https_port
CONF
tinyproxy -d -c "$work/tinyproxy.conf" >/dev/null 2>&1 &
pids+=($!)

mitm_port=$(free_port)
mkdir -p "$work/mitm"
mitmdump -q --listen-host 127.0.0.1 -p "$mitm_port" --set confdir="$work/mitm" \
  --set ssl_verify_upstream_trusted_ca="$work/origin-ca.pem" >/dev/null 2>&1 &
pids+=($!)
wait_port "$tinyproxy_port"; wait_port "$mitm_port"; wait_port "$zentrol_port"; wait_port "$forwarder_port"

# CPU ticks of the programs Zentrol started and waited for (lsof, say): none
# may be started per request or connection.
child_ticks() { awk '{s=substr($0, index($0, ")") + 2); split(s, f, " "); print f[14] + f[15]}' "/proc/$zentrol_pid/stat"; }
children_before=$(child_ticks)
peak_kib=0
note_peak() {
  local hwm
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$zentrol_pid/status")
  ((hwm > peak_kib)) && peak_kib=$hwm
  return 0
}

zentrol_requests=0
cat >"$work/proxy.lua" <<'LUA'
local target = os.getenv("TARGET")
request = function() return wrk.format("GET", target) end
LUA

# wrk PROXY-PORT-or-empty PATH CONNECTIONS THREADS -> "rps p50us requests"
run_wrk() {
  local proxy=$1 path=$2 c=$3 t=$4 out
  if [ -z "$proxy" ]; then
    out=$(wrk -t"$t" -c"$c" -d"${seconds}s" --latency "http://127.0.0.1:$http_port$path")
  else
    out=$(TARGET="http://127.0.0.1:$http_port$path" wrk -t"$t" -c"$c" -d"${seconds}s" --latency \
      -s "$work/proxy.lua" "http://127.0.0.1:$proxy/")
  fi
  local rps p50 requests
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  p50=$(awk '/^ +50%/ {v=$2; if (v ~ /us$/) {sub("us","",v); print v} else if (v ~ /ms$/) {sub("ms","",v); print v*1000} else {sub("s","",v); print v*1000000}}' <<<"$out")
  echo "${rps:-0} ${p50:-0} ${requests:-0}"
}

# load PROXY-PORT-or-empty CAFILE CONNECTIONS THREADS -> "rps p50us requests"
run_https() {
  local proxy=$1 ca=$2 c=$3 t=$4 out
  local args=("https://localhost:$https_port/100b" --cafile "$ca" --connections "$c" --threads "$t" --seconds "$seconds")
  [ -n "$proxy" ] && args+=(--proxy "127.0.0.1:$proxy")
  out=$("$load" "${args[@]}")
  awk '{print $6, $8, $2}' <<<"$out"
}

names=()
declare -A rps_runs p50_runs
measure() {  # name kind proxy-port path-or-ca
  local name=$1 kind=$2 proxy=$3 arg=$4 thr lat
  if [ "$kind" = http ]; then
    thr=$(run_wrk "$proxy" "$arg" "$connections" "$threads")
    lat=$(run_wrk "$proxy" "$arg" 1 1)
  else
    thr=$(run_https "$proxy" "$arg" "$connections" "$threads")
    lat=$(run_https "$proxy" "$arg" 1 1)
  fi
  if [ "$proxy" = "$zentrol_port" ]; then
    zentrol_requests=$((zentrol_requests + $(cut -d' ' -f3 <<<"$thr") + $(cut -d' ' -f3 <<<"$lat")))
  fi
  [ -n "${rps_runs[$name]+set}" ] || names+=("$name")
  rps_runs[$name]+="$(cut -d' ' -f1 <<<"$thr") "
  p50_runs[$name]+="$(cut -d' ' -f2 <<<"$lat") "
}
median() { tr ' ' '\n' <<<"$1" | grep -v '^$' | sort -g | awk '{v[NR]=$1} END {print NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

for ((round = 1; round <= rounds; round++)); do
  for case in "1 MiB:/1m" "100 B:/100b"; do
    label=${case%%:*}; path=${case#*:}
    measure "$label direct" http "" "$path"
    measure "$label forwarder" http "$forwarder_port" "$path"
    measure "$label Zentrol" http "$zentrol_port" "$path"
    [ "$label" = "1 MiB" ] && note_peak
    measure "$label tinyproxy" http "$tinyproxy_port" "$path"
    measure "$label mitmdump" http "$mitm_port" "$path"
  done
  measure "HTTPS direct" https "" "$work/origin-ca.pem"
  measure "HTTPS Zentrol" https "$zentrol_port" "$work/zentrol-ca.pem"
  measure "HTTPS mitmdump" https "$mitm_port" "$work/mitm/mitmproxy-ca-cert.pem"
done

# At least 100 000 requests through Zentrol before its memory is read.
while [ "$zentrol_requests" -lt 100000 ]; do
  extra=$(run_wrk "$zentrol_port" /100b "$connections" "$threads")
  zentrol_requests=$((zentrol_requests + $(cut -d' ' -f3 <<<"$extra")))
done
rss_kib=$(awk '/VmRSS/ {print $2}' "/proc/$zentrol_pid/status")
hwm_kib=$(awk '/VmHWM/ {print $2}' "/proc/$zentrol_pid/status")
children_ticks=$(($(child_ticks) - children_before))

printf '\n%d rounds; medians (requests/s of each round in brackets).\n' "$rounds"
printf '\n| case | requests/s | p50 latency (µs) | added p50 (µs) |\n|---|---:|---:|---:|\n'
for name in "${names[@]}"; do
  rps=$(median "${rps_runs[$name]}")
  p50=$(median "${p50_runs[$name]}")
  base=$(median "${p50_runs[${name% *} direct]}")
  added=$(awk -v a="$p50" -v b="$base" 'BEGIN {printf "%.0f", a - b}')
  printf '| %s | %.0f [%s] | %.0f | %s |\n' "$name" "$rps" "$(awk '{for (i = 1; i <= NF; i++) printf "%s%.0f", (i > 1 ? " " : ""), $i}' <<<"${rps_runs[$name]}")" "$p50" "$added"
done
kill -TERM "$zentrol_pid"
wait "$zentrol_pid" 2>/dev/null || true
flows=$(awk '/^flows/ {print $2}' "$work/zentrol/out")
printf '\nZentrol after %d proxied requests: resident %.1f MiB (peak %.1f MiB), %s flows kept.\n' \
  "$zentrol_requests" "$(awk -v k="$rss_kib" 'BEGIN {print k/1024}')" "$(awk -v k="$hwm_kib" 'BEGIN {print k/1024}')" \
  "${flows:-?}"

# The goals, from the medians above.
rps() { median "${rps_runs[$1]}"; }
added() { awk -v a="$(median "${p50_runs[$1]}")" -v b="$(median "${p50_runs[${1% *} direct]}")" 'BEGIN {print a - b}'; }
verdict() { awk -v ok="$1" 'BEGIN {print (ok ? "met" : "NOT met")}'; }
z=$(rps "100 B Zentrol"); f=$(rps "100 B forwarder"); t=$(rps "100 B tinyproxy"); m=$(rps "100 B mitmdump")
za=$(added "100 B Zentrol"); fa=$(added "100 B forwarder")
printf '\n%d connections.\n\n| goal | measured | verdict |\n|---|---|---|\n' "$connections"
printf '| 100 B requests/s ≥ 0.6× the bare epoll forwarder | %.0f vs %.0f (%.2f×) | %s |\n' "$z" "$f" \
  "$(awk -v a="$z" -v b="$f" 'BEGIN {print (b ? a / b : 0)}')" "$(verdict "$(awk -v a="$z" -v b="$f" 'BEGIN {print (a >= 0.6 * b)}')")"
printf '| 100 B added p50 ≤ 2× the forwarder'"'"'s | %.0f vs %.0f µs (%.2f×) | %s |\n' "$za" "$fa" \
  "$(awk -v a="$za" -v b="$fa" 'BEGIN {print (b > 0 ? a / b : 0)}')" "$(verdict "$(awk -v a="$za" -v b="$fa" 'BEGIN {print (a <= 2 * b)}')")"
printf '| 100 B requests/s ≥ 1.3× tinyproxy | %.0f vs %.0f (%.2f×) | %s |\n' "$z" "$t" \
  "$(awk -v a="$z" -v b="$t" 'BEGIN {print (b ? a / b : 0)}')" "$(verdict "$(awk -v a="$z" -v b="$t" 'BEGIN {print (a >= 1.3 * b)}')")"
printf '| 100 B requests/s ≥ 25× mitmdump | %.0f vs %.0f (%.1f×) | %s |\n' "$z" "$m" \
  "$(awk -v a="$z" -v b="$m" 'BEGIN {print (b ? a / b : 0)}')" "$(verdict "$(awk -v a="$z" -v b="$m" 'BEGIN {print (a >= 25 * b)}')")"
printf '| no program started per request or connection | CPU of programs Zentrol started: %d ms | %s |\n' \
  "$((children_ticks * 1000 / $(getconf CLK_TCK)))" "$(verdict "$((children_ticks == 0))")"
printf '| resident memory ≤ 150 MiB at its peak during the 1 MiB runs | %.1f MiB | %s |\n' \
  "$(awk -v k="$peak_kib" 'BEGIN {print k/1024}')" "$(verdict "$(awk -v k="$peak_kib" 'BEGIN {print (k <= 150 * 1024)}')")"
