#!/usr/bin/env python3
"""Extraction of many small files under Wine: is it linear in the entry
count, and how close is it to the floor of file creation?

  bench/extract.py --build build [--small 10000] [--large 40000] [--runs 3]

Builds two clients of about 1 KiB deflated files each (--small and --large
entries, 100 files per folder), unpacks each with ExtractArchive (the
install's code path, extract_bench.exe unpack), and writes the large one's
files with a plain Win32 loop from memory (CreateFile, WriteFile,
CloseHandle; extract_bench.exe plain), and unpacks the large one as the
install that unpacks while the package arrives walks it, every chunk in
(extract_bench.exe streamed). Prints the median seconds of each and three
ratios:
  per-entry ratio  = (large time / large count) / (small time / small count)
                     (goal: at most 1.2, linear)
  floor ratio      = large extraction / plain loop writing the same files
                     (goal: at most 2)
  streamed ratio   = the large one's streamed walk / its extraction"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import zipfile


def contents(index, rng):
    """About 1 KiB of text-like bytes, different for every file."""
    words = [b"quorrin", b"level", b"texture", b"%d" % index, b"map", b"npc", b"item"]
    out = bytearray()
    while len(out) < 1024:
        out += rng.choice(words) + b" "
    return bytes(out[:1000 + index % 48])


def files_of(count):
    rng = random.Random(count)
    return [(f"game/d{i // 100}/f{i}.dat", contents(i, rng)) for i in range(count)]


def make_client(folder, count):
    files = files_of(count)
    path = os.path.join(folder, f"client-{count}.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in files:
            archive.writestr(name, data)
    with open(os.path.join(folder, f"list-{count}.txt"), "w") as listing, \
            open(os.path.join(folder, f"blob-{count}.bin"), "wb") as blob:
        for name, data in files:
            listing.write(f"{name}\t{len(data)}\n")
            blob.write(data)
    return path


def windows(path):
    return "Z:" + path.replace("/", "\\")


def timed_run(build, args, dest):
    shutil.rmtree(dest, ignore_errors=True)
    os.makedirs(dest)
    command = [os.path.join(build, "wine-run"), os.path.join(build, "bin", "extract_bench.exe"),
               *args, windows(dest) + "\\"]
    out = subprocess.run(command, capture_output=True, check=True).stdout.decode("gbk", "replace")
    return float(out.split()[-1])


def median_of(runs, build, args, dest):
    return statistics.median(timed_run(build, args, dest) for _ in range(runs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--small", type=int, default=10000)
    parser.add_argument("--large", type=int, default=40000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    folder = os.path.join(build, "bench", "extract")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    dest = os.path.join(folder, "dest")
    zips = {count: make_client(folder, count) for count in (args.small, args.large)}
    session = os.path.join(build, "wine-session")
    subprocess.run([session, "start"], check=True, capture_output=True)
    try:
        unpack = {count: median_of(args.runs, build, ["unpack", windows(path)], dest)
                  for count, path in zips.items()}
        streamed = median_of(args.runs, build, ["streamed", windows(zips[args.large])], dest)
        plain = median_of(args.runs, build, ["plain", windows(os.path.join(
            folder, f"list-{args.large}.txt")), windows(os.path.join(
                folder, f"blob-{args.large}.bin"))], dest)
    finally:
        subprocess.run([session, "stop"], capture_output=True)
        shutil.rmtree(folder, ignore_errors=True)
    for count, seconds in unpack.items():
        print(f"extraction {count:6d} entries  {seconds:8.3f} s  "
              f"{seconds / count * 1e6:8.1f} us/entry")
    print(f"streamed   {args.large:6d} entries  {streamed:8.3f} s  "
          f"{streamed / args.large * 1e6:8.1f} us/entry")
    print(f"plain loop {args.large:6d} files    {plain:8.3f} s  "
          f"{plain / args.large * 1e6:8.1f} us/file")
    per_entry = (unpack[args.large] / args.large) / (unpack[args.small] / args.small)
    print(f"per-entry ratio {args.large} vs {args.small}: {per_entry:.2f} (goal <= 1.2)")
    print(f"floor ratio (extraction / plain loop): {unpack[args.large] / plain:.2f} (goal <= 2)")
    print(f"streamed ratio (streamed walk / extraction, {args.large}): "
          f"{streamed / unpack[args.large]:.2f}")


if __name__ == "__main__":
    main()
