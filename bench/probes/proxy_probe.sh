#!/usr/bin/env bash
# What Wine shows of the proxy settings the launcher reads, in the build's
# prefix: Internet Options written where Windows keeps them (the
# DefaultConnectionSettings value, here a configuration script), the
# environment's http_proxy in WinHttpGetDefaultProxyConfiguration (Wine's
# fallback, which Windows does not have), the script's answer for an
# address (run by Wine's jscript), and SSPI's NTLM and Negotiate logins for
# the current user. The value is removed again at the end.
# Usage: ninja -C build proxy_probe && bench/probes/proxy_probe.sh [build]
source "$(dirname "$0")/probe_start.sh"
fresh_work bench-probe-proxy www
cat > "$work/www/proxy.pac" <<'PAC'
function FindProxyForURL(url, host) {
  if (shExpMatch(host, "*.invalid")) return "PROXY 127.0.0.1:3128; PROXY 127.0.0.1:3129; DIRECT";
  return "DIRECT";
}
PAC
python3 tests/helpers/package_server.py --root "$work/www" --port-file "$work/port" --lifetime 120 &
server=$!
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections'
trap 'kill $server 2>/dev/null; "$build/wine-run" reg delete "$key" /v DefaultConnectionSettings /f >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
script=http://127.0.0.1:$(cat "$work/port")/proxy.pac
blob=$(python3 tests/helpers/proxy_settings.py internet-options --script "$script")
"$build/wine-run" reg add "$key" /v DefaultConnectionSettings /t REG_BINARY /d "$blob" /f >/dev/null
http_proxy=http://127.0.0.1:9/ "$build/wine-run" "$build/bin/proxy_probe.exe" "$script" \
  http://pkg.invalid/Download.cfg | tr -d '\r' | sed 's/^/  /'
