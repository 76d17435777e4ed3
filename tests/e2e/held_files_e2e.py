#!/usr/bin/env python3
"""End-to-end tests of files held by another program for a moment, as a
virus scanner holds a file it has just seen written: the real
plov_kesto_Varnel.exe under Wine, with lock_holder.exe holding a file with no
sharing until the program has logged its first retry, then letting go (or
never, to see the retries run out).

Usage: held_files_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (CLOSE, TITLE, UNINSTALLER, InstallTestCase, LiveOutput,  # noqa: E402
                              fresh_cases, run_e2e, windows_path)

BUILD = None
NOT_STARTED = ("WARNING!", "游戏启动失败,请重新运行程序")


class HeldFileTest(InstallTestCase):
    # ---- helpers -------------------------------------------------------------
    def setUp(self):
        super().setUp()
        self.holders = []  # and the programs started: none outlives its test

    def tearDown(self):
        for program in self.holders:
            if program.poll() is None:
                program.kill()
                program.wait()
        super().tearDown()

    def start(self):
        """The program, started; its log lines as they come."""
        process = self.h.start()
        self.holders.append(process)
        return LiveOutput(process)

    def install_folder(self):
        return os.path.join(self.h.prefix, "drive_c", "CalvornWebGame", "brisk-kesto")

    def serve_package(self):
        return self.h.serve_entries([("Launcher.exe", self.launcher_bytes()), ("game/", None),
                                     ("game/readme.txt", b"readme")])

    def hold(self, path, wait=False):
        """lock_holder.exe holding `path` with no sharing (with `wait`, as soon
        as it exists and is free); returns its process once it holds, or at
        once with `wait`."""
        holder = subprocess.Popen([self.h.wine_run, os.path.join(BUILD, "bin", "lock_holder.exe"),
                                   "--wait-file" if wait else "--file", windows_path(path), "600"],
                                  env=self.h.environment(), stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        self.holders.append(holder)
        if not wait:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
        return holder

    def let_go(self, holder):
        holder.kill()  # the holder's handle goes with its process
        holder.wait()

    def place_earlier_install(self, *paths):
        """Files of an earlier install at `paths` (Unix); the paths."""
        for path in paths:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(b"from an earlier install")
        return paths

    def assert_ridden_out(self, live, step, path_end):
        """The run handed off, with `step` on the file whose path ends with
        `path_end` retried and done."""
        self.assertEqual(live.finish(), 0, live.text())
        self.assertEqual(self.h.boxes(), [])
        self.assertIsNotNone(self.h.wait_for_launcher_record(), "Launcher.exe was not started")
        self.assertEqual(self.h.installed_differences(), [])
        retried = [line for line in live.lines
                   if f"{step} retry 1 of 4 : " in line and line.endswith(path_end)]
        self.assertEqual(len(retried), 1, live.text())
        self.assertEqual(live.count("given up"), 0, live.text())

    # ---- a short hold is ridden out ----------------------------------------------
    def test_a_held_package_name_is_ridden_out_at_the_rename(self):
        self.serve_package()
        package = self.in_start_folder(self.h.package_name)
        # Slow enough that the name can be taken before the download ends.
        self.h.primary.state.set_fault("/resource/client files/" + self.h.package_name,
                                       "rate:20000")
        live = self.start()
        self.h.wait_for(lambda: os.path.exists(self.in_start_folder("DownloadFileflg.cfg")),
                        what="the download")
        with open(package, "wb") as f:
            f.write(b"a scanner's view of it")
        holder = self.hold(package)
        live.wait_for("rename retry 1 of 4")
        self.let_go(holder)
        self.assert_ridden_out(live, "rename", "\\" + self.h.package_name + ".tmp")

    def test_a_held_file_of_an_earlier_install_is_ridden_out(self):
        with open(self.h.exe, "rb") as f:
            program = f.read()
        cases = [  # the file held, the step on it, the end of its path in the log, its bytes after
            (os.path.join(self.install_folder(), "game", "readme.txt"), "create",
             "\\brisk-kesto\\game\\readme.txt", b"readme"),
            (os.path.join(self.h.uninstaller_folder(), UNINSTALLER), "copy",
             "\\brisk-kesto\\" + UNINSTALLER, program),
        ]
        # Each case on fresh servers and a fresh start folder.
        for path, step, path_end, content in fresh_cases(self, cases):
            with self.subTest(step=step):
                self.serve_package()
                held, = self.place_earlier_install(path)
                holder = self.hold(held)
                live = self.start()
                live.wait_for(f"{step} retry 1 of 4")
                self.let_go(holder)
                self.assert_ridden_out(live, step, path_end)
                with open(held, "rb") as f:
                    self.assertEqual(f.read(), content)

    def test_a_freshly_unpacked_launcher_held_by_a_scanner_still_starts(self):
        self.serve_package()
        launcher = os.path.join(self.install_folder(), "Launcher.exe")
        holder = self.hold(launcher, wait=True)  # takes it the moment it is written
        live = self.start()
        live.wait_for("start retry 1 of 4")
        self.let_go(holder)
        self.assert_ridden_out(live, "start", "\\brisk-kesto\\Launcher.exe")

    # ---- a hold that outlasts the retries, and a close during one ------------------
    def test_a_launcher_held_beyond_the_retries_ends_as_before(self):
        self.serve_package()
        self.hold(os.path.join(self.install_folder(), "Launcher.exe"), wait=True)
        live = self.start()
        self.assertEqual(live.finish(timeout=240), 0, live.text())
        self.assertEqual(self.h.box_texts(), [NOT_STARTED])
        self.assertEqual([live.count(f"start retry {n} of 4") for n in (1, 2, 3, 4)], [1] * 4)
        self.assertEqual(live.count("given up"), 1, live.text())
        self.assertIsNone(self.h.launcher_record())

    def test_a_close_during_a_retry_ends_the_program_without_more_retries(self):
        self.serve_package()
        self.hold(os.path.join(self.install_folder(), "Launcher.exe"), wait=True)
        live = self.start()
        live.wait_for("start retry 1 of 4")
        self.assertIsNotNone(self.h.window(TITLE, command=CLOSE), "no window to close")
        self.assertEqual(live.finish(timeout=60), 0, live.text())
        # The retries stopped at the close: none after the next one's wait,
        # no box, nothing started.
        self.assertEqual(live.count("start retry 3 of 4"), 0, live.text())
        self.assertEqual(live.count("given up"), 0, live.text())
        self.assertEqual(self.h.boxes(), [])
        self.assertIsNone(self.h.launcher_record())


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
