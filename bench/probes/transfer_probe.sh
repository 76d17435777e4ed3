#!/usr/bin/env bash
# One unit's transfer alone: 2 MiB ranges one after another over one
# connection from the package server on 127.0.0.1, through libcurl under
# Wine (transfer_probe.exe) and through the native curl program, the same
# ranges from the same server: what Wine's sockets add to a unit's turn.
# Usage: ninja -C build transfer_probe && bench/probes/transfer_probe.sh [build] [chunks, default 64]
source "$(dirname "$0")/probe_start.sh"
chunks=${2:-64}
fresh_work bench-probe-transfer www
head -c $((chunks * 2097152)) /dev/urandom > "$work/www/chunks.bin"
python3 tests/helpers/package_server.py --root "$work/www" --port-file "$work/port" --lifetime 300 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
url=http://127.0.0.1:$(cat "$work/port")/chunks.bin
echo "under Wine:"
"$build/wine-run" "$build/bin/transfer_probe.exe" "$url" "$chunks" | tr -d '\r' | sed 's/^/  /'
echo "natively, the curl program (one connection, --next per range):"
args=()
for ((i = 0; i < chunks; i++)); do
  [ $i -gt 0 ] && args+=(--next)
  args+=(-s -o /dev/null -r "$((i * 2097152))-$(((i + 1) * 2097152 - 1))" -w '%{time_total}\n' "$url")
done
curl "${args[@]}" | sort -n | awk '{ t[NR] = $1 * 1000 } END {
  printf "  %-38s median %7.3f ms  p95 %7.3f ms  (%d)\n", "2 MiB range, curl program", t[int(NR / 2) + 1], t[int(NR * 95 / 100) + 1], NR }'
