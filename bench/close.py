#!/usr/bin/env python3
"""How soon a close ends plov_kesto_Varnel.exe while it checks the package,
beside a plain Wine window closed the same way in the same run.

  bench/close.py --build build [--size-mib 1024] [--runs 3] [--after 0.5]

Each run of ours: a signed release's package of --size-mib found complete in
the start folder, so that the check reads all of it (MD5 and SHA-256, seconds
for 1 GiB); the program is started, and --after seconds after its log says
the check started, wintext.exe --close posts WM_CLOSE to its window. The time
is from wintext's end (the message posted) to the program's end; the run
counts only when the log says the close came during the check. The peer is
the demo game's Launcher.exe, a plain window, closed by the same wintext call
once it is shown. Under Wine on a display without a window manager, hiding a
shown window takes about 2 s whoever owns it (bench/probes/exit_probe.sh), so
the goal is ours at most the peer's time + 0.5 s.

Runs under the build's Wine session (started and stopped here), with the
package servers of the end-to-end tests on 127.0.0.1. Everything lives in
BUILD/bench-close and is removed at the end."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from launcher_harness import (TITLE, Harness, LiveOutput, make_release_keys,  # noqa: E402
                              windows_path)

KEY_ID = "bench-close-1"
CHECK_STARTED = "[NORMAL]:Package check started : "
CLOSED_IN_CHECK = "Run ended : closed by the player while checking the package"
DEMO_TITLE = "Quorrin"  # the demo game's Launcher.exe


def post_close(h, title):
    """WM_CLOSE to the window of that title through wintext.exe; the moment it returned."""
    subprocess.run([h.wine_run, os.path.join(h.programs, "wintext.exe"), "--title", title,
                    "--wait", "20", "--close", "1"], env=h.environment(), check=True,
                   capture_output=True, timeout=60)
    return time.monotonic()


def close_ours(h, after):
    """(seconds from the close to the end, whether the close came during the check)."""
    process = h.start()
    live = LiveOutput(process)
    try:
        live.wait_for(CHECK_STARTED, timeout=120)
        time.sleep(after)
        posted = post_close(h, TITLE)
        live.finish(timeout=120)
        ended = time.monotonic()
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return ended - posted, live.count(CLOSED_IN_CHECK) == 1


def close_plain_window(h, after):
    """The same for the demo game's Launcher.exe, once its window is shown."""
    launcher = subprocess.Popen([h.wine_run, os.path.join(h.programs, "Launcher.exe")],
                                env=h.environment({"VARNEL_LAUNCHER_SECONDS": "120"}),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if h.window(DEMO_TITLE, wait=20) is None:
            raise RuntimeError("the demo game's window did not appear")
        time.sleep(after)
        posted = post_close(h, DEMO_TITLE)
        launcher.wait(timeout=120)
        return time.monotonic() - posted
    finally:
        if launcher.poll() is None:
            launcher.kill()
            launcher.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--after", type=float, default=0.5,
                        help="seconds into the check at which the close comes")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = os.path.join(build, "bench-close")
    session = os.path.join(build, "wine-session")
    subprocess.run([session, "start"], check=True, capture_output=True)
    h = None
    try:
        h = Harness(build, work)
        keys_file, key = make_release_keys(os.path.join(work, "keys"), KEY_ID)
        h.extra_env = {"VARNEL_RELEASE_KEYS": windows_path(keys_file)}
        shutil.copy(h.make_package(size_mib=args.size_mib, sign=(key, KEY_ID)), h.start_dir)
        ours, plain, missed = [], [], 0
        for _ in range(args.runs):
            took, during_check = close_ours(h, args.after)
            if during_check:
                ours.append(took)
            else:
                missed += 1
            plain.append(close_plain_window(h, args.after))
    finally:
        if h:
            h.cleanup()
        subprocess.run([session, "stop"], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)
    if not ours:
        print(f"no close came during the check ({missed} runs): give a larger --size-mib")
        return 1
    ours_s, plain_s = statistics.median(ours), statistics.median(plain)
    print(f"close during the check of a signed {args.size_mib} MiB package, {args.after:.1f} s in; "
          f"medians of {len(ours)} and {len(plain)} runs, seconds from WM_CLOSE posted to the process's end")
    print(f"  ours                   {ours_s:6.2f}   (runs: {', '.join(f'{t:.2f}' for t in ours)})")
    print(f"  plain Wine window      {plain_s:6.2f}   (runs: {', '.join(f'{t:.2f}' for t in plain)})")
    print(f"  ours - plain window    {ours_s - plain_s:6.2f}   goal at most 0.50 "
          f"({'met' if ours_s - plain_s <= 0.5 else 'missed'})")
    if missed:
        print(f"  {missed} run(s) left out: the check had ended before the close")
    return 0


if __name__ == "__main__":
    sys.exit(main())
