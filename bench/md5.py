#!/usr/bin/env python3
"""MD5 throughput of the package check (VerifyPackage's code path) on a 1 GiB
file, against `openssl md5` and `md5sum`, measured in the same run; then the
check of a signed release (MD5 and SHA-256 in one read pass) against
`md5sum` and `sha256sum` run one after the other on the same file.

  bench/md5.py --build build [--runs 3] [--size-mib 1024]

Prints min and median wall seconds per tool, MB/s, the ratio of our MD5
throughput to the faster peer's (goal: at least 0.9), and the ratio of our
verification pass's time to md5sum + sha256sum (goal: at most 1.3). Our
figure is timed inside the process (the file read and the digests), and also
as a whole process under Wine (with the prefix's wineserver already
running), whose start-up is included there.

Then the hashing a download does while its chunks arrive: the hashing
thread's work per MiB (each 2 MiB chunk read through a view of the file's
mapping into MD5, and SHA-256 for a signed release), and the download's
time with and without it (bench_download.exe, two units, a signed release's
two digests) unlimited and at 12 MB/s per connection, alternating, from the
servers of bench/download.py: the rate with it over the rate without it
(goal: at least 0.98), and the tail, from the last chunk's accounting to the
digests' being known. And the re-check of a resumed download's saved
chunks against their digests (every chunk saved), beside `sha256sum`.

  ninja -C build md5_bench bench_download && bench/md5.py --build build
      [--runs 3] [--size-mib 1024] [--download-mib 512] [--limited-mib 128]"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def timed(command, runs):
    times, out = [], ""
    for _ in range(runs):
        start = time.monotonic()
        out = subprocess.run(command, capture_output=True, check=True).stdout.decode()
        times.append(time.monotonic() - start)
    return times, out


def row(name, times, size_mib):
    print(f"{name:32s} min {min(times):7.3f} s  median {statistics.median(times):7.3f} s  "
          f"{size_mib / statistics.median(times):8.1f} MiB/s")


def verification_pass(exe, data, md5sum, md5sum_out, args):
    """A signed release's check (MD5 + SHA-256, one read) against md5sum then sha256sum."""
    both = exe + ["--sha256"]
    ours_process, out = timed(both, args.runs)
    inside = [float(timed(both, 1)[1].split()[2]) for _ in range(args.runs)]
    sha256sum, sha_out = timed(["sha256sum", data], args.runs)
    assert out.split()[:2] == [md5sum_out.split()[0], sha_out.split()[0]], "digests differ"
    peers = [m + s for m, s in zip(md5sum, sha256sum)]
    print(f"MD5 + SHA-256 of {args.size_mib} MiB (a signed release's check), {args.runs} runs each")
    row("ours, one pass, inside", inside, args.size_mib)
    row("ours, one pass, whole process", ours_process, args.size_mib)
    row("sha256sum", sha256sum, args.size_mib)
    row("md5sum + sha256sum", peers, args.size_mib)
    peer = statistics.median(peers)
    print(f"ratio ours/(md5sum + sha256sum) (time): inside {statistics.median(inside) / peer:.2f}, "
          f"whole process {statistics.median(ours_process) / peer:.2f} (goal <= 1.3)")


def in_flight(exe, data, args):
    """The hashing thread's work per MiB, MD5 alone and with SHA-256."""
    print(f"in-flight hashing of {args.size_mib} MiB on the hashing thread (views of the mapping), "
          f"{args.runs} runs each")
    for label, extra in (("MD5", []), ("MD5 + SHA-256", ["--sha256"])):
        inside = [float(timed(exe + ["--in-flight"] + extra, 1)[1].split()[-1])
                  for _ in range(args.runs)]
        row(f"ours, in flight, {label}", inside, args.size_mib)
        print(f"  {statistics.median(inside) * 1000 / args.size_mib:.2f} ms per MiB")


def saved_chunks(exe, data, args):
    """The re-check of every saved chunk before a resumed download of a release
    with chunk digests, against sha256sum of the same file."""
    inside = [float(timed(exe + ["--saved-chunks"], 1)[1].split()[-1]) for _ in range(args.runs)]
    sha256sum, _ = timed(["sha256sum", data], args.runs)
    print(f"re-check of the saved chunks of {args.size_mib} MiB before a resumed signed download, "
          f"{args.runs} runs each")
    row("ours, every chunk saved", inside, args.size_mib)
    row("sha256sum", sha256sum, args.size_mib)
    print(f"  ratio ours/sha256sum (time): {statistics.median(inside) / statistics.median(sha256sum):.2f}")


def download_with_and_without(args):
    """The download's time with the in-flight hashing and without it."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import download  # noqa: E402
    download.timeline.ensure_tools(("nginx-light", "nginx"))
    settings = argparse.Namespace(build=args.build, mib=args.download_mib, limited_mib=args.limited_mib)
    bench = download.Bench(settings)
    bench.prepare()
    bench.serve()
    cases = [("unlimited", bench.unlimited_root, "pkg", args.download_mib << 20),
             ("12 MB/s", bench.limited_root, "r12", args.limited_mib << 20)]
    try:
        print(f"the download with the in-flight hashing (MD5 + SHA-256) and without, "
              f"{args.runs} runs each, alternating")
        for name, root, folder, size in cases:
            without, with_hashing, tails = [], [], []
            for run in range(args.runs):
                without.append(bench.ours(root, folder, size, run == 0))
                with_hashing.append(bench.ours(root, folder, size, run == 0, "md5+sha256"))
                tails.append(float(bench.fields["tail_ms"]))
                assert bench.fields["md5"] == bench.digests[folder], "in-flight digest differs"
            ratio = statistics.median(without) / statistics.median(with_hashing)
            print(f"{name + ',':10s} {size >> 20} MiB: without {statistics.median(without):6.2f} s, "
                  f"with {statistics.median(with_hashing):6.2f} s: rate with/without {ratio:.3f} "
                  f"(goal >= 0.98); tail after the last chunk median {statistics.median(tails):.1f} ms")
    finally:
        bench.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--download-mib", type=int, default=512, help="the unlimited download's size")
    parser.add_argument("--limited-mib", type=int, default=128, help="the 12 MB/s download's size")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    data = os.path.join(build, "bench", "md5-input.bin")
    os.makedirs(os.path.dirname(data), exist_ok=True)
    with open(data, "wb") as f:
        block = os.urandom(1 << 20)
        for i in range(args.size_mib):
            f.write(block[i % 251:] + block[: i % 251])
    session = os.path.join(build, "wine-session")
    subprocess.run([session, "start"], check=True, capture_output=True)
    try:
        exe = [os.path.join(build, "wine-run"), os.path.join(build, "bin", "md5_bench.exe"),
               "Z:" + data.replace("/", "\\")]
        timed(exe, 1)  # warm the prefix and the page cache
        ours_process, out = timed(exe, args.runs)
        inside = [float(timed(exe, 1)[1].split()[1]) for _ in range(args.runs)]
        openssl, peer_out = timed(["openssl", "md5", data], args.runs)
        md5sum, sum_out = timed(["md5sum", data], args.runs)
        assert out.split()[0] == sum_out.split()[0], "digests differ"
        print(f"MD5 of {args.size_mib} MiB, {args.runs} runs each")
        row("ours, inside the process", inside, args.size_mib)
        row("ours, whole process under Wine", ours_process, args.size_mib)
        row("openssl md5", openssl, args.size_mib)
        row("md5sum", md5sum, args.size_mib)
        faster = min(statistics.median(openssl), statistics.median(md5sum))
        print(f"ratio ours/faster peer (throughput): inside {faster / statistics.median(inside):.2f}, "
              f"whole process {faster / statistics.median(ours_process):.2f} (goal >= 0.9)")
        verification_pass(exe, data, md5sum, sum_out, args)
        in_flight(exe, data, args)
        saved_chunks(exe, data, args)
    finally:
        os.remove(data)
        subprocess.run([session, "stop"])
    download_with_and_without(args)


if __name__ == "__main__":
    main()
