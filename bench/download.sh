#!/usr/bin/env bash
# Download benchmark: our DownloadManager (two units, under Wine) against
# curl -o and aria2c -x2 -s2 -k2M, fetching a 1 GiB file from nginx on
# 127.0.0.1, unlimited and with nginx's limit_rate 8m per connection.
# Usage: bench/download.sh [build folder] [runs per case, default 3]
# Needs the x86_64 build with bench_download (ninja -C build bench_download).
# Installs nginx-light and aria2 with apt-get when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-3}
size=$((${BENCH_MIB:-1024} * 1024 * 1024))  # BENCH_MIB: a smaller file for a quick try
driver=$build/bin/bench_download.exe
[ -x "$build/wine-run" ] && [ -f "$driver" ] || { echo "build bench_download first" >&2; exit 1; }

need=()
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
command -v aria2c >/dev/null || need+=(aria2)
command -v curl >/dev/null || need+=(curl)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)

work=$build/bench-download
rm -rf "$work"
mkdir -p "$work/www/pkg" "$work/out" "$work/tmp"
nginx_pid=
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"  # the 1 GiB source and every output
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user_line=; [ "$(id -u)" = 0 ] && user_line="user root;"
cat > "$work/nginx.conf" <<CONF
$user_line
worker_processes 1;
daemon on;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    location /limited/ { alias $work/www/; limit_rate 8m; }
  }
}
CONF
head -c "$size" /dev/urandom > "$work/www/pkg/client.bin"
"$nginx" -p "$work" -c "$work/nginx.conf"
for _ in $(seq 50); do [ -s "$work/nginx.pid" ] && break; sleep 0.1; done
nginx_pid=$(cat "$work/nginx.pid")
source_md5=$(md5sum < "$work/www/pkg/client.bin" | cut -d' ' -f1)
winwork="Z:$(echo "$work/out" | tr / '\\')"

now() { date +%s.%N; }
check() {  # the output must equal the source (first run of each tool only)
  [ "$2" = 1 ] || return 0
  [ "$(md5sum < "$1" | cut -d' ' -f1)" = "$source_md5" ] || { echo "wrong file from $1" >&2; exit 1; }
}
run_ours() {  # prints seconds; keeps the peak memory in $work/peak
  local line
  line=$("$build/wine-run" "$driver" "$winwork" "http://127.0.0.1:$port/$1" pkg client.bin "$size" | tr -d '\r')
  check "$work/out/client.bin.tmp" "$2"; rm -f "$work/out/client.bin.tmp"
  echo "$line" | sed 's/.*peak_mib=\([0-9.]*\) base_mib=\([0-9.]*\).*/\1 \2/' >> "$work/peak"
  echo "$line" | sed 's/seconds=\([0-9.]*\).*/\1/'
}
run_curl() {
  local t0; t0=$(now)
  curl -s -o "$work/out/curl.bin" "http://127.0.0.1:$port/$1pkg/client.bin"
  echo "$(now) - $t0" | bc; check "$work/out/curl.bin" "$2"; rm -f "$work/out/curl.bin"
}
run_aria() {
  local t0; t0=$(now)
  aria2c -q -x2 -s2 -k2M --file-allocation=none --allow-overwrite=true -d "$work/out" -o aria.bin \
    "http://127.0.0.1:$port/$1pkg/client.bin"
  echo "$(now) - $t0" | bc; check "$work/out/aria.bin" "$2"; rm -f "$work/out/aria.bin"
}
stats() {  # min and median of the numbers on stdin
  sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.2f %.2f", v[1], m}'
}

declare -A result
for mode in unlimited limited; do
  prefix=; [ $mode = limited ] && prefix=limited/
  for tool in ours curl aria; do
    times=()
    for run in $(seq "$runs"); do times+=("$(run_$tool "$prefix" "$run")"); done
    result[$mode.$tool]=$(printf '%s\n' "${times[@]}" | stats)
    echo "$mode $tool: ${times[*]}" >&2
  done
done

chunks=$((size / (2 * 1024 * 1024)))
median() { echo "${result[$1]}" | cut -d' ' -f2; }
# The design's own bound: each unit fetches half the chunks, each at the
# per-connection rate and followed by a 100 ms pause.
bound() { echo "($chunks / 2) * (2 * 1048576 / $1 + 0.1)" | bc -l; }
curl_rate=$(echo "$size / $(median unlimited.curl)" | bc -l)
bound_unlimited=$(bound "$curl_rate")
bound_limited=$(bound $((8 * 1048576)))

printf "\n%s MiB from nginx on 127.0.0.1, %s runs each (seconds)\n" "$((size / 1048576))" "$runs"
printf '%-10s %-8s %8s %8s %12s %12s\n' mode tool min median "ours/this" "vs bound"
for mode in unlimited limited; do
  b=$bound_unlimited; [ $mode = limited ] && b=$bound_limited
  for tool in ours curl aria; do
    read -r mn md <<< "${result[$mode.$tool]}"
    ratio=$(echo "$(median $mode.ours) / $md" | bc -l)
    vs=-; [ $tool = ours ] && vs=$(printf '%.2f' "$(echo "$md / $b" | bc -l)")
    printf '%-10s %-8s %8.2f %8.2f %12.2f %12s\n' $mode $tool "$mn" "$md" "$ratio" "$vs"
  done
  printf '%-10s %-8s %8s %8.2f\n' $mode bound - "$b"
done
echo "nginx counts limit_rate per request and sends the first second's worth (8 MiB) at once,"
echo "so each 2 MiB range request of ours goes unthrottled; the limited bound assumes 8 MiB/s."
read -r peak base <<< "$(sort -g -k1 "$work/peak" | tail -1)"
printf 'driver peak working set: %.1f MiB (%.1f MiB before the download; goal < 32 MiB for 1 GiB)\n' \
  "$peak" "$base"
