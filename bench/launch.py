#!/usr/bin/env python3
"""Start to hand-off of plov_kesto_Varnel.exe for a package from nginx on
127.0.0.1, against the sum of `curl` download + `md5sum` + `unzip` of the same
package, measured in the same run; and the timer tick's cost during a launch.

  bench/launch.py --build build [--size-mib 256] [--runs 3]

Installs nginx-light and unzip if missing (apt-get). Everything lives in
BUILD/bench-launch; nginx is stopped by its PID, the package removed."""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import make_package  # noqa: E402
from demo import NGINX_CONF, free_port  # noqa: E402
from launcher_harness import (UNINSTALL_KEY, install_dir_of, shortcut_paths, unix_path,  # noqa: E402
                              windows_path)


def ensure_tools():
    missing = [p for p, tool in (("nginx-light", "nginx"), ("unzip", "unzip")) if not shutil.which(tool)]
    if missing:
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", *missing], check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.work = os.path.join(self.build, "bench-launch")
        self.served = os.path.join(self.work, "served")
        self.prefix = os.path.join(self.build, "wineprefix")
        self.wine_run = os.path.join(self.build, "wine-run")

    def serve(self):
        os.makedirs(os.path.join(self.work, "tmp"), exist_ok=True)
        sys.argv = ["make_package", "--root", self.served, "--launcher",
                    os.path.join(self.build, "bin", "Launcher.exe"), "--name", "client.zip",
                    "--folder", "resource/client", "--size-mib", str(self.args.size_mib)]
        make_package.main()
        self.port = free_port()
        conf = os.path.join(self.work, "nginx.conf")
        with open(conf, "w") as f:
            f.write(NGINX_CONF.format(work=self.work, primary=self.port, fallback=free_port(),
                                      served=self.served, rate="0"))
        self.nginx = subprocess.Popen(["nginx", "-c", conf, "-p", self.work],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        self.root = f"http://127.0.0.1:{self.port}/"

    def fresh_start_dir(self):
        start = os.path.join(self.work, "start")
        shutil.rmtree(start, ignore_errors=True)
        os.makedirs(start)
        return start

    def uninstall_leftovers(self):
        out = subprocess.run([self.wine_run, "reg", "query", UNINSTALL_KEY, "/reg:32"],
                             capture_output=True).stdout.decode("utf-8", "replace")
        for line in out.splitlines():
            if "UninstallString" in line:
                folder = install_dir_of(line.split("REG_SZ", 1)[1].strip())
                if folder:
                    shutil.rmtree(unix_path(self.prefix, folder), ignore_errors=True)
        subprocess.run([self.wine_run, "reg", "delete", UNINSTALL_KEY, "/reg:32", "/f"],
                       capture_output=True)
        for link in shortcut_paths(self.prefix):
            if os.path.isdir(link):
                shutil.rmtree(link, ignore_errors=True)
            elif os.path.lexists(link):
                os.remove(link)

    def env(self):
        return dict(os.environ, VARNEL_PRIMARY_ROOT=self.root, VARNEL_FALLBACK_ROOT=self.root,
                    VARNEL_LOGIN_URL=self.root + "gamelogin_s.html", VARNEL_LAUNCHER_SECONDS="0",
                    VARNEL_LAUNCHER_RECORD=windows_path(os.path.join(self.work, "record.txt")))

    def run_ours(self, exe_name, copy=True):
        start = self.fresh_start_dir()
        exe = os.path.join(self.build, "bin", exe_name)
        if copy:
            shutil.copy(os.path.join(self.build, "bin", exe_name), start)
            exe = os.path.join(start, exe_name)
        began = time.monotonic()
        out = subprocess.run([self.wine_run, exe], cwd=start, env=self.env(), capture_output=True)
        took = time.monotonic() - began
        self.uninstall_leftovers()
        return took, out.stdout.decode("gbk", "replace")

    def run_peers(self):
        out = os.path.join(self.work, "peers")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        package = os.path.join(out, "client.zip")
        began = time.monotonic()
        subprocess.run(["curl", "-s", "-o", package, self.root + "resource/client/client.zip"], check=True)
        subprocess.run(["md5sum", package], check=True, capture_output=True)
        subprocess.run(["unzip", "-q", "-o", package, "-d", os.path.join(out, "game")], check=True)
        return time.monotonic() - began

    def stop(self):
        self.nginx.send_signal(signal.SIGTERM)
        self.nginx.wait(timeout=10)
        shutil.rmtree(self.work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    ensure_tools()
    bench = Bench(args)
    session = os.path.join(bench.build, "wine-session")
    subprocess.run([session, "start"], check=True, capture_output=True)
    bench.serve()
    try:
        ours = [bench.run_ours("plov_kesto_Varnel.exe")[0] for _ in range(args.runs)]
        peers = [bench.run_peers() for _ in range(args.runs)]
        ticks = [bench.run_ours("tick_bench.exe", copy=False)[1].strip() for _ in range(args.runs)]
        med_ours, med_peers = statistics.median(ours), statistics.median(peers)
        print(f"start to hand-off, {args.size_mib} MiB package, {args.runs} runs")
        print(f"  ours (whole process under Wine)   min {min(ours):7.2f} s  median {med_ours:7.2f} s")
        print(f"  curl + md5sum + unzip             min {min(peers):7.2f} s  median {med_peers:7.2f} s")
        print(f"  ratio ours/peers (median)         {med_ours / med_peers:.2f}")
        print("timer tick during the launch (FinalizePackage's tick left out):")
        for line in ticks:
            print("  " + line)
    finally:
        bench.stop()
        subprocess.run([session, "stop"])


if __name__ == "__main__":
    main()
