#!/usr/bin/env python3
"""Where a launch of plov_kesto_Varnel.exe spends its time: the phases of one
launch from process start to hand-off, for a 256 MiB and a 1 GiB package
served by nginx on 127.0.0.1, each beside its ideal measured in the same run
(the download's design bound at curl's rate, `md5sum`, `unzip` of the same
zip, the window of a small Wine program); then the timer tick's cost during a
launch. The last line is "launch ratio: R": start to hand-off divided by
(download bound + md5sum + unzip), 256 MiB case; each table also gives the
ratio to (download bound + unzip), since the digests are computed while the
package arrives, and the time from the rename to the extraction's end beside
its goal (unzip + a tenth of md5sum), and the streamed install's tail (all
chunks in to the hand-off) beside its goal of 0.15 x unzip. With --signed each release is signed
and the program checks the package's SHA-256 too.

  bench/launch.py --build build [--sizes 256,1024] [--runs 3] [--signed]
      [--old-build OLD] [--small-files 40000] [--info-zip-entries 5]

Each table also gives process start to download started beside a small Wine
program's window + 0.4 s, and how many launches the log says were unpacked
as the package arrived. --old-build alternates each launch with one of an
earlier build's program and gives the two downloads' rates (the streamed
unpacking's goal: at least 0.98 of the rate without it); --small-files
builds the package from that many files of about 1 KiB and times the plain
Win32 loop writing them, the goal for the whole launch being at most
1.1 x (download bound + plain loop).

The phases are taken from outside the program (bench/timeline.py), so the
program runs as built, its log unchanged. Installs nginx-light and unzip if missing
(apt-get). Everything lives in BUILD/bench-launch; nginx is stopped by its
PID, the packages removed."""
import argparse
import contextlib
import getpass
import io
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "tools"), os.path.join(HERE, "..", "tools", "release")]
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import make_package  # noqa: E402
import release_key  # noqa: E402
import sign_release  # noqa: E402
import extract  # noqa: E402
import timeline  # noqa: E402
from demo import free_port, nginx_conf  # noqa: E402
from launcher_harness import (UNINSTALL_KEY, install_dir_of, shortcut_paths, unix_path,  # noqa: E402
                              windows_path)

PROGRAM = "plov_kesto_Varnel.exe"
PACKAGE = "client.zip"
DESKTOP_LINK = "登陆Quorrin.lnk"
CHUNK = timeline.CHUNK
RELEASE_KEY_ID = "bench-1"
STREAM_LINE = "Unpacking as the package arrives"  # the log's word that the install streams


def timed(command, **kwargs):
    began = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
    return time.monotonic() - began


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.work = os.path.join(self.build, "bench-launch")
        self.served = os.path.join(self.work, "served")
        self.prefix = os.path.join(self.build, "wineprefix")
        self.wine_run = os.path.join(self.build, "wine-run")
        self.desktop = os.path.join(self.prefix, "drive_c", "users", getpass.getuser(), "Desktop")
        self.access_log = os.path.join(self.work, "access.log")
        self.record = os.path.join(self.work, "record.txt")
        self.output = os.path.join(self.work, "output.txt")  # the program's log lines
        self.keys_file = os.path.join(self.work, "trusted-keys.txt")
        with open(os.path.join(self.build, "xvfb.display")) as f:
            self.display = f.read().strip()

    def folder(self, size_mib):
        return f"resource/client{size_mib}"

    def make_package(self, size_mib, manifest_only=False):
        sys.argv = ["make_package", "--root", self.served, "--launcher",
                    os.path.join(self.build, "bin", "Launcher.exe"), "--name", PACKAGE,
                    "--folder", self.folder(size_mib), "--size-mib", str(size_mib)]
        if self.args.info_zip_entries and not manifest_only:
            self.make_info_zip_package(size_mib)
            manifest_only = True
        if self.args.small_files and not manifest_only:
            self.make_small_files_package(size_mib)
            manifest_only = True
        if manifest_only:
            sys.argv.append("--manifest-only")
        package = os.path.join(self.served, self.folder(size_mib), PACKAGE)
        with contextlib.redirect_stdout(io.StringIO()):
            make_package.main()
            if self.args.signed:
                # A later number each time: the prefix may have recorded one installed before.
                sign_release.main(["--key", self.release_key(), "--keys", self.keys_file,
                                   "--id", RELEASE_KEY_ID, "--release", str(int(time.time())),
                                   "--no-expiry",
                                   "--manifest", os.path.join(self.served, make_package.PRIMARY_MANIFEST),
                                   "--package", package])
        return package

    def release_key(self):
        """The bench's release key, made once; the program trusts it through
        VARNEL_RELEASE_KEYS."""
        key = os.path.join(self.work, "release-key.pem")
        if not os.path.exists(key):
            os.makedirs(self.work, exist_ok=True)
            with contextlib.redirect_stdout(io.StringIO()):
                release_key.main(["--id", RELEASE_KEY_ID, "--out", key, "--keys-file", self.keys_file])
        return key

    def make_info_zip_package(self, size_mib):
        """The package as Info-ZIP `zip` stores it: Launcher.exe and the given
        number of equal entries under game\\, stored, filled with random bytes."""
        count = self.args.info_zip_entries
        content = os.path.join(self.work, "content")
        shutil.rmtree(content, ignore_errors=True)
        os.makedirs(os.path.join(content, "game"))
        shutil.copy(os.path.join(self.build, "bin", "Launcher.exe"), content)
        block = os.urandom(1 << 20)
        each = (size_mib << 20) // count
        for part in range(count):
            with open(os.path.join(content, "game", f"part{part + 1}.pak"), "wb") as f:
                for offset in range(0, each, 1 << 20):
                    turn = (part + offset // (1 << 20)) % 997
                    f.write((block[turn:] + block[:turn])[:min(1 << 20, each - offset)])
        package = os.path.join(self.served, self.folder(size_mib), PACKAGE)
        os.makedirs(os.path.dirname(package), exist_ok=True)
        if os.path.exists(package):
            os.remove(package)
        subprocess.run(["zip", "-q", "-0", "-r", package, "Launcher.exe", "game"], cwd=content,
                       check=True)
        shutil.rmtree(content)

    def make_small_files_package(self, size_mib):
        """Launcher.exe and bench/extract.py's small files (about 1 KiB each,
        deflated, 100 to a folder) under game\."""
        package = os.path.join(self.served, self.folder(size_mib), PACKAGE)
        os.makedirs(os.path.dirname(package), exist_ok=True)
        with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.write(os.path.join(self.build, "bin", "Launcher.exe"), "Launcher.exe")
            for name, data in extract.files_of(self.args.small_files):
                archive.writestr(name, data)

    def plain_loop(self):
        """bench/extract.py's plain Win32 loop writing the same small files, seconds."""
        folder = os.path.join(self.work, "plain")
        os.makedirs(folder, exist_ok=True)
        extract.make_client(folder, self.args.small_files)
        listing, blob = (os.path.join(folder, f"{kind}-{self.args.small_files}.{ext}")
                         for kind, ext in (("list", "txt"), ("blob", "bin")))
        seconds = extract.timed_run(self.build, ["plain", extract.windows(listing),
                                                 extract.windows(blob)], os.path.join(folder, "dest"))
        shutil.rmtree(folder, ignore_errors=True)
        return seconds

    def serve(self):
        os.makedirs(os.path.join(self.work, "tmp"), exist_ok=True)
        self.port = free_port()
        conf = os.path.join(self.work, "nginx.conf")
        with open(conf, "w") as f:
            f.write(nginx_conf(self.work, f"""
    log_format timeline {timeline.NGINX_LOG_FORMAT};
    access_log {self.access_log} timeline;
    sendfile on;
    server {{ listen 127.0.0.1:{self.port}; root {self.served}; }}"""))
        self.nginx = subprocess.Popen(["nginx", "-c", conf, "-p", self.work],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        self.root = f"http://127.0.0.1:{self.port}/"

    def fresh_start_dir(self):
        start = os.path.join(self.work, "start")
        shutil.rmtree(start, ignore_errors=True)
        os.makedirs(start)
        return start

    def installed_folder(self):
        """The install folder the uninstall entry names, as a path here; None without an entry."""
        out = subprocess.run([self.wine_run, "reg", "query", UNINSTALL_KEY, "/reg:32"],
                             capture_output=True).stdout.decode("utf-8", "replace")
        for line in out.splitlines():
            if "UninstallString" in line:
                folder = install_dir_of(line.split("REG_SZ", 1)[1].strip())
                return unix_path(self.prefix, folder) if folder else None
        return None

    def install_steps(self, folder):
        """When the install thread's steps after the extraction ended, from file
        times: the uninstaller copy (its change time: a copy keeps the source's
        write time) and each shortcut."""
        game = os.path.join(folder, "game")
        steps = {}
        for label, path, stamp in (
                ("uninstaller copied", os.path.join(game, "brisk-kestoUninstall.exe"), "st_ctime"),
                ("game-folder shortcut", os.path.join(game, "卸载Quorrin.lnk"), "st_mtime"),
                *[(f"shortcut {os.path.basename(p) if p.endswith('.lnk') else 'group'}", p, "st_mtime")
                  for p in shortcut_paths(self.prefix) if getpass.getuser() in p]):
            if os.path.exists(path):
                steps[label] = getattr(os.stat(path), stamp)
        return steps

    def uninstall_leftovers(self):
        folder = self.installed_folder()
        if folder:
            shutil.rmtree(folder, ignore_errors=True)
        subprocess.run([self.wine_run, "reg", "delete", UNINSTALL_KEY, "/reg:32", "/f"],
                       capture_output=True)
        for link in shortcut_paths(self.prefix):
            if os.path.isdir(link):
                shutil.rmtree(link, ignore_errors=True)
            elif os.path.lexists(link):
                os.remove(link)

    def env(self):
        keys = {"VARNEL_RELEASE_KEYS": windows_path(self.keys_file)} if self.args.signed else {}
        return dict(os.environ, VARNEL_PRIMARY_ROOT=self.root, VARNEL_FALLBACK_ROOT=self.root,
                    VARNEL_LOGIN_URL=self.root + "gamelogin_s.html", VARNEL_LAUNCHER_SECONDS="0",
                    VARNEL_LAUNCHER_RECORD=windows_path(self.record), **keys)

    def place(self, exe_name, build=None):
        """A fresh start folder holding the exe of this build or of the given one."""
        start = self.fresh_start_dir()
        shutil.copy(os.path.join(build or self.build, "bin", exe_name), start)
        return start, os.path.join(start, exe_name)

    def run_measured(self, command, cwd):
        """Runs a Windows program to its end, sampling its resident memory."""
        with open(self.output, "wb") as out:
            process = subprocess.Popen(command, cwd=cwd, env=self.env(), stdout=out,
                                       stderr=subprocess.DEVNULL)
            memory = timeline.Memory(process.pid)
            process.wait()
        return memory.stop()

    def launch(self, build=None):
        """One whole launch of this build's program or of the given build's:
        its moments by name and the process's memory samples."""
        start, exe = self.place(PROGRAM, build)
        if os.path.exists(self.record):
            os.remove(self.record)
        # Each launch is a first install: an unsigned package is unpacked
        # while it downloads only into a new install folder.
        self.uninstall_leftovers()
        shutil.rmtree(os.path.join(self.prefix, "drive_c", "CalvornWebGame", "brisk-kesto"),
                      ignore_errors=True)
        maps = timeline.WindowMaps(self.display)
        files = timeline.FileEvents([start, self.desktop])
        began = time.time()
        memory = self.run_measured([self.wine_run, exe], cwd=start)
        ended = time.time()
        time.sleep(0.2)  # the last file events arrive
        files.stop()
        maps.stop()
        moments = timeline.collect(began, maps, files, self.access_log, PACKAGE, DESKTOP_LINK)
        moments["end"] = ended
        if os.path.exists(self.record):
            moments["launcher"] = os.stat(self.record).st_mtime
        folder = self.installed_folder()
        moments["install_steps"] = self.install_steps(folder) if folder else {}
        with open(self.output, "rb") as f:
            moments["streamed"] = STREAM_LINE in f.read().decode("gbk", "replace")
        self.uninstall_leftovers()
        return moments, memory

    def small_window(self):
        """Wine's own cost: process start to the window of the demo game's small
        Launcher.exe, and its largest resident sample (total, anonymous, file-backed MiB)."""
        maps = timeline.WindowMaps(self.display)
        began = time.time()
        memory = self.run_measured([self.wine_run, os.path.join(self.build, "bin", "Launcher.exe")],
                                   cwd=self.work)
        maps.stop()
        shown = maps.first_after(began)
        return (shown - began) if shown else float("nan"), memory.peak_between(began, time.time())

    def peers(self, package):
        out = os.path.join(self.work, "peers")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        copy = os.path.join(out, PACKAGE)
        url = self.root + os.path.relpath(package, self.served)
        curl = timed(["curl", "-s", "-o", copy, url])
        md5 = timed(["md5sum", copy])
        unzip = timed(["unzip", "-q", "-o", copy, "-d", os.path.join(out, "game")])
        shutil.rmtree(out, ignore_errors=True)
        return curl, md5, unzip

    def tick(self):
        start, exe = self.place("tick_bench.exe")
        out = subprocess.run([self.wine_run, exe], cwd=start, env=self.env(), capture_output=True)
        self.uninstall_leftovers()
        lines = out.stdout.decode("gbk", "replace").splitlines()
        return [line for line in lines if line.startswith(("ticks", "  part:", "  apart:", "  start:", "no "))] or ["no result"]

    def stop(self):
        self.nginx.send_signal(signal.SIGTERM)
        self.nginx.wait(timeout=10)
        shutil.rmtree(self.work, ignore_errors=True)


def median_run(runs):
    """The run whose start to hand-off is the median."""
    ordered = sorted(runs, key=lambda r: r[0].get("hand_off", math.inf) - r[0]["start"])
    return ordered[len(ordered) // 2], ordered


def print_table(size_mib, runs, curl, md5, unzip, window, size, signed, plain=None):
    (moments, memory), ordered = median_run(runs)
    rate = size / curl
    bound = timeline.design_bound(size, rate)
    ideals = {"shown": window, "renamed": bound, "verified": md5 / 10, "extracted": unzip}
    notes = {"shown": "a small Wine program's window",
             "renamed": f"design bound: {math.ceil(math.ceil(size / CHUNK) / 2)} turns x "
                           f"(2 MiB at {rate / 1e6:.0f} MB/s + 100 ms)",
             "verified": "a tenth of md5sum (the tail's allowance)", "extracted": "unzip"}
    kind = "signed" if signed else "unsigned"
    print(f"\nlaunch timeline, {size_mib} MiB package ({kind}): the median of {len(runs)} runs by "
          f"start to hand-off, ms")
    print(f"  {'phase':<48} {'ours':>7} {'ideal':>7} {'over':>7}  ideal is")
    for (label, key), took in zip(timeline.PHASES, timeline.phase_times(moments)):
        ideal = ideals.get(key, 0.0) * 1000.0
        text = "   n/a" if took is None else f"{took:7.0f}"
        over = "" if took is None else f"{took - ideal:+7.0f}"
        print(f"  {label:<48} {text} {ideal:7.0f} {over:>7}  {notes.get(key, '')}")
    total = moments.get("hand_off", math.nan) - moments["start"]
    ideal_total = bound + md5 + unzip
    print(f"  {'start to hand-off':<48} {total * 1000:7.0f} {ideal_total * 1000:7.0f} "
          f"{(total - ideal_total) * 1000:+7.0f}  download bound + md5sum + unzip; "
          f"ratio {total / ideal_total:.2f}")
    print(f"  {'':<48} {'':7} {(bound + unzip) * 1000:7.0f} "
          f"{(total - bound - unzip) * 1000:+7.0f}  download bound + unzip; "
          f"ratio {total / (bound + unzip):.2f}")
    if "renamed" in moments and "extracted" in moments:
        tail_goal = unzip + md5 / 10
        print(f"  renamed -> extracted: {(moments['extracted'] - moments['renamed']) * 1000:.0f} ms, "
              f"goal at most unzip + a tenth of md5sum = {tail_goal * 1000:.0f} ms "
              f"(md5sum alone {md5 * 1000:.0f} ms)")
    if "renamed" in moments and "hand_off" in moments:
        # The install unpacks while the package downloads: after the last
        # chunk (the rename follows it within a tick) only the check, the
        # last entries and the pointers remain.
        after = moments["hand_off"] - moments["renamed"]
        print(f"  streamed: all chunks in (renamed) -> hand-off: {after * 1000:.0f} ms, "
              f"goal at most 0.15 x unzip = {0.15 * unzip * 1000:.0f} ms "
              f"({after / unzip:.2f} x unzip)")
    if "first_range" in moments:
        before = moments["first_range"] - moments["start"]
        goal = window + 0.4
        print(f"  process start -> download started: {before * 1000:.0f} ms, goal at most a small "
              f"Wine program's window + 400 ms = {goal * 1000:.0f} ms ({before / goal:.2f} of it)")
    print(f"  unpacked as the package arrived (log: \"{STREAM_LINE}\"): "
          f"{sum(r[0]['streamed'] for r in ordered)} of {len(ordered)} runs")
    if plain is not None:
        goal = 1.1 * (bound + plain)
        print(f"  small files: start to hand-off {total:.2f} s, goal at most 1.1 x (download bound "
              f"{bound:.2f} s + plain Win32 loop {plain:.2f} s) = {goal:.2f} s ({total / goal:.2f} of it)")
    totals = [r[0].get("hand_off", math.nan) - r[0]["start"] for r in ordered]
    print(f"  start to hand-off of each run: {', '.join(f'{t:.2f}' for t in totals)} s")
    if "launcher" in moments:
        print(f"  hand-off -> Launcher.exe running: {(moments['launcher'] - moments['hand_off']) * 1000:.0f} ms; "
              f"hand-off -> process ended: {(moments['end'] - moments['hand_off']) * 1000:.0f} ms")
    if "output_file" in moments and "manifest" in moments:
        print(f"  manifest fetched -> output file created: "
              f"{(moments['output_file'] - moments['manifest']) * 1000:.0f} ms (100 ms of it the design's pause)")
    if "last_range" in moments and "renamed" in moments:
        print(f"  nginx served the last range {(moments['renamed'] - moments['last_range']) * 1000:.0f} ms "
              f"before the rename (its receipt, the copy into the view, the next tick)")
    gaps = moments.get("gaps_ms", [])
    if gaps:
        print(f"  a unit's turn, from one range served to its next request: median {statistics.median(gaps):.0f} ms, "
              f"p90 {gaps[len(gaps) * 9 // 10]:.0f} ms; the design's: 2 MiB at curl's rate "
              f"{CHUNK / rate * 1000:.0f} ms + 100 ms pause")
    steps = sorted(moments.get("install_steps", {}).items(), key=lambda kv: kv[1])
    if steps and "extracted" in moments:
        print("  after the extraction: " + ", ".join(
            f"{label} +{(t - moments['extracted']) * 1000:.0f} ms" for label, t in steps))
    if "first_range" in moments and "renamed" in moments:
        total_mib, anon, mapped = memory.peak_between(moments["first_range"], moments["renamed"])
        print(f"  resident while downloading: at most {total_mib:.1f} MiB ({anon:.1f} anonymous, "
              f"{mapped:.1f} file-backed: DLLs, libraries, views); whole run's peak {memory.peak:.1f} MiB")
    return total / ideal_total


def download_time(moments):
    """Download started -> all chunks in (the rename), seconds; NaN if unseen."""
    if "first_range" in moments and "renamed" in moments:
        return moments["renamed"] - moments["first_range"]
    return math.nan


def print_download_pairing(size_mib, runs, old_runs, size):
    """The download phase of the new build beside the old build's (no unpacking
    while the package arrives), launches alternating in the same run."""
    new = statistics.median(download_time(r[0]) for r in runs)
    old = statistics.median(download_time(r[0]) for r in old_runs)
    print(f"  download, {size_mib} MiB, {len(runs)} launches each, alternating: with the streamed "
          f"unpacking {new:.2f} s ({size / new / 1e6:.1f} MB/s), the old build without it {old:.2f} s "
          f"({size / old / 1e6:.1f} MB/s): rate with/without {old / new:.3f} (goal at least 0.98); "
          f"old build unpacked as it arrived in {sum(r[0]['streamed'] for r in old_runs)} runs")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--sizes", default="256,1024", help="package sizes in MiB; the first gives the ratio")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--signed", action="store_true",
                        help="sign each release and give the program the key: the check then "
                             "needs the package's SHA-256 too")
    parser.add_argument("--info-zip-entries", type=int, default=0,
                        help="build each package with Info-ZIP zip from Launcher.exe and this "
                             "many stored entries of equal size (3 GiB case: --sizes 3000 "
                             "--info-zip-entries 5)")
    parser.add_argument("--small-files", type=int, default=0,
                        help="build each package from Launcher.exe and this many files of about "
                             "1 KiB (bench/extract.py's), and time its plain Win32 loop writing them "
                             "(the size in --sizes then names the package's folder only)")
    parser.add_argument("--old-build",
                        help="a build folder of an earlier program: its launches alternate with "
                             "this build's, and each table ends with the two downloads' rates")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    timeline.ensure_tools(("nginx-light", "nginx"), ("unzip", "unzip"), ("zip", "zip"))
    session = os.path.join(os.path.abspath(args.build), "wine-session")
    subprocess.run([session, "start"], check=True, capture_output=True)
    bench = Bench(args)
    bench.serve()
    try:
        packages = {size: bench.make_package(size) for size in sizes}
        probe = [bench.small_window() for _ in range(args.runs)]
        window = statistics.median(p[0] for p in probe)
        ratios = []
        for size_mib in sizes:
            bench.make_package(size_mib, manifest_only=True)
            runs, old_runs = [], []
            for _ in range(args.runs):
                runs.append(bench.launch())
                if args.old_build:
                    old_runs.append(bench.launch(os.path.abspath(args.old_build)))
            peers = [bench.peers(packages[size_mib]) for _ in range(args.runs)]
            curl, md5, unzip = (statistics.median(p[i] for p in peers) for i in range(3))
            plain = (statistics.median(bench.plain_loop() for _ in range(args.runs))
                     if args.small_files else None)
            ratios.append(print_table(size_mib, runs, curl, md5, unzip, window,
                                      os.path.getsize(packages[size_mib]), args.signed, plain))
            if old_runs:
                print_download_pairing(size_mib, runs, old_runs, os.path.getsize(packages[size_mib]))
        total_mib, anon, mapped = max(p[1] for p in probe)
        print(f"\na small Wine program (the demo game's Launcher.exe): window after {window * 1000:.0f} ms, "
              f"resident {total_mib:.1f} MiB ({anon:.1f} anonymous, {mapped:.1f} file-backed)")
        bench.make_package(sizes[0], manifest_only=True)
        print("timer tick during the launch (FinalizePackage's tick left out):")
        for _ in range(args.runs):
            for line in bench.tick():
                print("  " + line)
        print(f"launch ratio: {ratios[0]:.2f}")
    finally:
        bench.stop()
        subprocess.run([session, "stop"])


if __name__ == "__main__":
    main()
