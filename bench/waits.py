#!/usr/bin/env python3
"""The waits that tests bound only loosely ("at once" against "never"),
measured: WorkerThread::Sleep(100), a unit's back-off through three failed
turns (pauses of 0.2, 0.4 and 0.8 s), StopUnits with a reply under way
(trickling or stalled) and the manifest fetch's return after its
abandonment mid-reply, and a step retried on a held file after the window's
close. bench_waits.exe under Wine against the project's
package server on 127.0.0.1.

  ninja -C build bench_waits && bench/waits.py --build build [--runs 5]

Prints the median and the largest of each, in milliseconds."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "helpers"))
import package_server  # noqa: E402

CHUNK = 2 << 20
MANIFEST = b"res/mini,client.zip,1048576,0123456789abcdef0123456789abcdef"

# (label, the driver's case, served file, its size, the fault of each run)
CASES = [
    ("WorkerThread::Sleep(100)", "sleep", None, 0, None),
    ("back-off, three failed turns (1400 ms of pauses)", "backoff", "pkg/later.zip", CHUNK, "404*6"),
    ("StopUnits, reply trickling", "stop", "pkg/slow.zip", CHUNK, "rate:20000"),
    ("StopUnits, reply stalled", "stop", "pkg/stall.zip", CHUNK, "stall:60"),
    ("manifest fetch after its abandonment", "abandon", "Download.cfg", 0, "stall:60"),
    ("a held file's retries after the close", "held", None, 0, None),
]


def run_case(build, work, server, case, path, size, fault):
    root = f"http://127.0.0.1:{server.server_address[1]}/"
    args = [case]
    if path:
        with open(os.path.join(work, "www", path), "wb") as f:
            f.write(os.urandom(size) if size else MANIFEST)
        server.state.set_fault("/" + path, fault)
        folder, name = os.path.split(path)
        args += [root + path] if case == "abandon" else [root, folder, name, str(size)]
    run_dir = os.path.join(work, "run")
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    out = subprocess.run([os.path.join(build, "wine-run"), os.path.join(build, "bin", "bench_waits.exe"),
                          *args], cwd=run_dir, capture_output=True, text=True, timeout=300)
    if out.returncode != 0 or not out.stdout.startswith("ms="):
        raise SystemExit(f"bench_waits.exe {case} failed ({out.returncode})")
    return float(out.stdout.strip()[3:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.join(build, "bench-waits")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "www", "pkg"))
    server = package_server.start_server(os.path.join(work, "www"))
    try:
        print(f"{'wait':<50} {'median ms':>10} {'largest ms':>11}   ({args.runs} runs)")
        for label, case, path, size, fault in CASES:
            figures = [run_case(build, work, server, case, path, size, fault) for _ in range(args.runs)]
            print(f"{label:<50} {statistics.median(figures):10.1f} {max(figures):11.1f}", flush=True)
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
