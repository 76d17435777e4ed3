#!/usr/bin/env python3
"""Download benchmark: our DownloadManager (two units, under Wine, driven by
bench_download.exe) against `curl -o` and `aria2c -x2 -s2 -k2M`, all in the
same run, each beside the design's own bound:

- unlimited: a 1 GiB file from nginx on 127.0.0.1, and the same through
  Debian's tinyproxy on 127.0.0.1 (ours and curl, each beside its direct
  run): what a forward proxy on the way costs;
- 4 MB/s and 12 MB/s per connection: a smaller file from the project's
  package server (tests/helpers/package_server.py) with its rate fault, which holds
  per connection at every moment (each byte leaves when it is due, small send
  buffer), so a 2 MiB range cannot slip through faster than the rate.

The design bound: two units share the chunks; each turn fetches 2 MiB at the
per-connection rate (unlimited: curl's measured rate) and pauses 100 ms.

  ninja -C build bench_download && bench/download.py --build build [--runs 3]
      [--mib 1024] [--limited-mib 128]

Installs nginx-light, aria2 and tinyproxy with apt-get when they are missing. All files
live in BUILD/bench-download and are removed at the end; the servers are
stopped by their PIDs. Each aria2 run is checked in its log to have
fetched over two connections, none refused."""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path[:0] = [os.path.join(HERE, "..", "tools"), os.path.join(HERE, "..", "tools", "release")]
import timeline  # noqa: E402
from demo import free_port, nginx_conf  # noqa: E402
from sign_release import file_digest  # noqa: E402

RATES = (4_000_000, 12_000_000)  # bytes per second per connection



def check_two_connections(log):
    """aria2 must have fetched over two connections, none of them refused
    (it drops a connection whose reply it finds wrong, e.g. a 206 without a
    Content-Range, and goes on over one)."""
    with open(log, encoding="utf-8", errors="replace") as f:
        text = f.read()
    requesting = set(re.findall(r"(CUID#\d+) - Requesting:", text))
    if len(requesting) < 2 or "Download aborted" in text:
        raise SystemExit(f"aria2 did not download over two connections (see {log})")


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.work = os.path.join(self.build, "bench-download")
        self.out = os.path.join(self.work, "out")
        self.servers = []
        self.digests = {}
        self.fields = {}

    def prepare(self):
        shutil.rmtree(self.work, ignore_errors=True)
        for folder in ("www/pkg", "www/r4", "www/r12", "out", "tmp"):
            os.makedirs(os.path.join(self.work, folder))
        big = os.path.join(self.work, "www/pkg/client.bin")
        with open(big, "wb") as f:
            for _ in range(self.args.mib):
                f.write(os.urandom(1 << 20))
        small = os.path.join(self.work, "www/r4/client.bin")
        with open(big, "rb") as src, open(small, "wb") as dst:
            dst.write(src.read(self.args.limited_mib << 20))
        os.link(small, os.path.join(self.work, "www/r12/client.bin"))
        self.digests = {"pkg": file_digest(big, "md5"), "r4": file_digest(small, "md5"), "r12": file_digest(small, "md5")}

    def serve(self):
        nginx_port, limited_port = free_port(), free_port()
        conf = os.path.join(self.work, "nginx.conf")
        with open(conf, "w") as f:
            f.write(nginx_conf(self.work, f"""
    access_log off;
    sendfile on;
    server {{ listen 127.0.0.1:{nginx_port}; root {self.work}/www; }}"""))
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        self.servers.append(subprocess.Popen([nginx, "-c", conf, "-p", self.work],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        faults = [f"--fault=/r{rate // 1_000_000}/client.bin=rate:{rate}" for rate in RATES]
        self.servers.append(subprocess.Popen(
            [sys.executable, os.path.join(HERE, "..", "tests", "helpers", "package_server.py"), "--root",
             os.path.join(self.work, "www"), "--port", str(limited_port), "--lifetime", "7200", *faults],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1.0)
        self.unlimited_root = f"http://127.0.0.1:{nginx_port}/"
        self.limited_root = f"http://127.0.0.1:{limited_port}/"

    def check(self, path, folder):
        if file_digest(path, "md5") != self.digests[folder]:
            raise SystemExit(f"wrong file from {path}")
        os.remove(path)

    def proxy(self):
        """tinyproxy on 127.0.0.1, started here and stopped by its PID."""
        port = free_port()
        conf = os.path.join(self.work, "tinyproxy.conf")
        with open(conf, "w") as f:
            f.write(f"Port {port}\nListen 127.0.0.1\nTimeout 600\nMaxClients 16\n"
                    f"LogLevel Critical\nAllow 127.0.0.1\nDisableViaHeader Yes\n")
        tinyproxy = shutil.which("tinyproxy") or "/usr/bin/tinyproxy"
        self.servers.append(subprocess.Popen([tinyproxy, "-d", "-c", conf],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1.0)
        self.proxy_url = f"http://127.0.0.1:{port}"

    def ours_proxied(self, root, folder, size, first):
        return self.ours(root, folder, size, first, proxy=self.proxy_url)

    def curl_proxied(self, root, folder, size, first):
        path = os.path.join(self.out, "curl.bin")
        return self.peer(["curl", "-s", "-x", self.proxy_url, "-o", path, f"{root}{folder}/client.bin"],
                         path, folder, first)

    def ours(self, root, folder, size, first, hashing=None, proxy=None):
        """Seconds of our download; `hashing` ("md5" or "md5+sha256") computes
        the digests while it arrives. The driver's fields stay in `fields`."""
        driver = os.path.join(self.build, "bin", "bench_download.exe")
        began = time.time()
        process = subprocess.Popen([os.path.join(self.build, "wine-run"), driver,
                                    "Z:" + self.out.replace("/", "\\"), root, folder, "client.bin", str(size),
                                    *([hashing] if hashing else []),
                                    *([f"proxy={proxy}"] if proxy else [])],
                                   stdout=subprocess.PIPE, text=True)
        memory = timeline.Memory(process.pid)  # wine-run execs Wine: the same process
        line = process.communicate()[0].strip()
        memory.stop()
        if process.returncode != 0:
            raise SystemExit(f"bench_download.exe failed ({process.returncode})")
        fields = self.fields = dict(item.split("=") for item in line.split())
        self.memory = memory.peak_between(began, time.time()), float(fields["peak_mib"]), \
            float(fields["base_mib"])
        path = os.path.join(self.out, "client.bin.tmp")
        if first:
            self.check(path, folder)
        else:
            os.remove(path)
        return float(fields["seconds"])

    def peer(self, command, path, folder, first):
        began = time.monotonic()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        took = time.monotonic() - began
        if first:
            self.check(path, folder)
        else:
            os.remove(path)
        return took

    def curl(self, root, folder, size, first):
        path = os.path.join(self.out, "curl.bin")
        return self.peer(["curl", "-s", "-o", path, f"{root}{folder}/client.bin"], path, folder, first)

    def aria(self, root, folder, size, first):
        path = os.path.join(self.out, "aria.bin")
        log = os.path.join(self.work, "aria.log")
        took = self.peer(["aria2c", "-q", "-x2", "-s2", "-k2M", "--file-allocation=none",
                          "--allow-overwrite=true", "-d", self.out, "-o", "aria.bin",
                          f"--log={log}", "--log-level=info",
                          f"{root}{folder}/client.bin"], path, folder, first)
        check_two_connections(log)
        os.remove(log)
        return took

    def stop(self):
        for server in self.servers:
            server.send_signal(signal.SIGTERM)
            server.wait(timeout=10)
        shutil.rmtree(self.work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--mib", type=int, default=1024, help="size of the unlimited case")
    parser.add_argument("--limited-mib", type=int, default=128, help="size of the rate-limited cases")
    args = parser.parse_args()
    timeline.ensure_tools(("nginx-light", "nginx"), ("aria2", "aria2c"), ("curl", "curl"),
                          ("tinyproxy", "tinyproxy"))
    bench = Bench(args)
    bench.prepare()
    bench.serve()
    bench.proxy()
    size, limited = args.mib << 20, args.limited_mib << 20
    cases = [("unlimited", bench.unlimited_root, "pkg", size, None)] + \
            [(f"{rate // 1_000_000} MB/s", bench.limited_root, f"r{rate // 1_000_000}", limited, rate)
             for rate in RATES]
    try:
        results = {}
        for name, root, folder, case_size, rate in cases:
            for tool in ("ours", "curl", "aria"):
                times = [getattr(bench, tool)(root, folder, case_size, run == 0) for run in range(args.runs)]
                results[name, tool] = times
                print(f"{name} {tool}: {' '.join(f'{t:.2f}' for t in times)}", file=sys.stderr)
                if name == "unlimited" and tool == "ours":
                    memory = bench.memory
        proxied = {}
        for tool in ("ours", "curl"):
            method = getattr(bench, tool + "_proxied")
            proxied[tool] = [method(bench.unlimited_root, "pkg", size, run == 0) for run in range(args.runs)]
            print(f"unlimited {tool} through the proxy: {' '.join(f'{t:.2f}' for t in proxied[tool])}",
                  file=sys.stderr)
        print(f"\nfrom 127.0.0.1, {args.runs} runs each, seconds; ratio = the design bound's time / "
              f"this one's (above 1: faster than the bound)")
        print(f"{'case':<20} {'tool':<6} {'min':>8} {'median':>8} {'bound/this':>11} {'ours/this':>10}")
        for name, root, folder, case_size, rate in cases:
            medians = {tool: statistics.median(results[name, tool]) for tool in ("ours", "curl", "aria")}
            bound = timeline.design_bound(case_size, rate or case_size / medians["curl"])
            label = f"{name}, {case_size >> 20} MiB"
            for tool in ("ours", "curl", "aria"):
                print(f"{label:<20} {tool:<6} {min(results[name, tool]):8.2f} {medians[tool]:8.2f} "
                      f"{bound / medians[tool]:11.2f} {medians['ours'] / medians[tool]:10.2f}")
            basis = "curl's rate" if rate is None else "the per-connection rate"
            print(f"{label:<20} {'bound':<6} {'':>8} {bound:8.2f}   ({basis}, 100 ms after every turn)")
        (total, anon, mapped), peak, base = memory
        direct = {tool: statistics.median(results["unlimited", tool]) for tool in ("ours", "curl")}
        print(f"\nthrough tinyproxy on 127.0.0.1, {size >> 20} MiB, {args.runs} runs each, "
              f"against the direct runs above")
        print(f"{'tool':<8} {'min':>8} {'median':>8} {'MB/s':>8} {'direct MB/s':>12} {'proxy/direct':>13}")
        for tool in ("ours", "curl"):
            times = proxied[tool]
            median = statistics.median(times)
            print(f"{tool:<8} {min(times):8.2f} {median:8.2f} {size / median / 1e6:8.1f} "
                  f"{size / direct[tool] / 1e6:12.1f} {direct[tool] / median:13.2f}")
        print(f"ours, unlimited, resident while downloading: at most {total:.1f} MiB as Linux counts the "
              f"Wine process ({anon:.1f} anonymous, {mapped:.1f} file-backed: Wine's DLLs and libraries, views); "
              f"peak working set as Windows reports it {peak:.1f} MiB, {base:.1f} MiB before the download")
    finally:
        bench.stop()


if __name__ == "__main__":
    main()
