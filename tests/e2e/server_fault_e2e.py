#!/usr/bin/env python3
"""End-to-end tests of failing package servers: the real plov_kesto_Varnel.exe
under Wine and Xvfb against a primary and a fallback package server on
127.0.0.1 that ignore ranges, go down or stall, with the message-box watcher.

Usage: server_fault_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import CHUNK, GIVE_UP_BOX, PACKAGE_FOLDER, TITLE, Harness, run_e2e  # noqa: E402

BUILD = None


class ServerFaultTest(unittest.TestCase):
    def setUp(self):
        self.h = Harness(BUILD, os.path.join(BUILD, "e2e", self.id().split(".")[-1]))
        self.h.start_watcher()

    def tearDown(self):
        self.h.cleanup()

    # ---- helpers -------------------------------------------------------------
    def package_on_both(self, size_mib):
        """The package and its manifest on the primary; the same bytes under
        the same folder and name on the fallback."""
        package = self.h.make_package(size_mib=size_mib, folder=PACKAGE_FOLDER)
        copy = os.path.join(self.h.fallback_served, PACKAGE_FOLDER, self.h.package_name)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy(package, copy)
        return package

    def package_path(self):
        return "/" + PACKAGE_FOLDER + "/" + self.h.package_name

    def requests(self, server):
        return server.state.counts.get(self.package_path(), 0)

    def resume_flags(self):
        resume = os.path.join(self.h.start_dir, "DownloadFileflg.cfg")
        return open(resume, "rb").read() if os.path.exists(resume) else b""

    def assert_installed(self):
        self.assertIsNotNone(self.h.wait_for_launcher_record(), "Launcher.exe was not started")
        self.assertIsNotNone(self.h.install_dir(), "no uninstall entry")
        self.assertEqual(self.h.boxes(), [])

    def take_down(self, server):
        server.shutdown()
        server.server_close()

    # ---- tests ---------------------------------------------------------------
    def test_fallback_serves_the_package_when_the_primary_ignores_ranges(self):
        package = self.package_on_both(size_mib=5)
        self.h.primary.state.set_fault(self.package_path(), "norange")
        code, out = self.h.run(timeout=180)
        self.assertEqual(code, 0, out)
        self.assert_installed()
        chunks = (os.path.getsize(package) + CHUNK - 1) // CHUNK
        self.assertGreaterEqual(self.requests(self.h.fallback), chunks)
        self.assertLessEqual(self.requests(self.h.primary), 4)
        self.assertEqual(out.count("Server ignores byte ranges : " + self.h.url(self.h.primary)), 1)

    def test_two_servers_ignoring_ranges_end_in_a_box_and_the_idle_status(self):
        self.package_on_both(size_mib=5)
        for server in (self.h.primary, self.h.fallback):
            server.state.set_fault(self.package_path(), "norange")
        started = time.monotonic()
        process = self.h.start()
        self.h.wait_for(lambda: self.h.boxes(), timeout=90, what="the download error box")
        self.assertLess(time.monotonic() - started, 90)
        self.assertEqual(self.h.box_texts(), [GIVE_UP_BOX])
        self.assertEqual(self.h.boxes()[0][1:3], ("warning", "ownerless"))
        # Few package requests before the box, and none after it.
        requests = self.requests(self.h.primary) + self.requests(self.h.fallback)
        self.assertLessEqual(requests, 60)
        time.sleep(3)
        self.assertEqual(self.requests(self.h.primary) + self.requests(self.h.fallback), requests)
        self.assertEqual(self.h.window(TITLE)[1035][3], "请选择进入游戏")
        self.assertTrue(os.path.exists(os.path.join(self.h.start_dir, self.h.package_name + ".tmp")))
        self.assertEqual(len(self.resume_flags()), 1024)
        self.h.window(TITLE, command=2)  # the close button
        self.assertEqual(process.wait(timeout=30), 0)
        self.assertIsNone(self.h.uninstall_entry())

    def test_a_primary_dying_mid_download_is_finished_from_the_fallback(self):
        self.package_on_both(size_mib=9)
        self.h.primary.state.set_fault(self.package_path(), "rate:1500000")
        process = self.h.start()
        self.h.wait_for(lambda: 1 in self.resume_flags(), timeout=90, what="a first chunk from the primary")
        self.h.primary.state.set_fault(self.package_path(), "down")
        self.take_down(self.h.primary)
        self.assertEqual(process.wait(timeout=150), 0)
        self.assert_installed()
        self.assertGreaterEqual(self.requests(self.h.fallback), 1)

    def test_a_single_server_down_for_twenty_seconds_and_back_completes(self):
        self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
        self.take_down(self.h.fallback)
        self.h.primary.state.set_fault(self.package_path(), "down")
        process = self.h.start()
        self.h.wait_for(lambda: self.requests(self.h.primary) >= 2, timeout=60, what="the first requests")
        time.sleep(20)
        self.h.primary.state.set_fault(self.package_path(), "")
        self.assertEqual(process.wait(timeout=150), 0)
        self.assert_installed()

    def test_a_close_ends_the_program_at_once_whatever_the_servers_do(self):
        """From the click on the close button to the end of the process, with
        the manifest or the package stalled mid-body, trickling, or refused.
        "At once" against "at the end of a wait": without the close reaching
        the transfers and pauses, the shortest wait that ends them is a unit's
        10 s pause (the stalls and trickles last minutes)."""
        self.package_on_both(size_mib=5)
        manifest = "/resource/kestoPLOV/DownLoad_Mini/Download.cfg"
        cases = [  # (what,                    path,                mode,         requests to wait for)
            ("package stalled mid-body",  self.package_path(), "stall:600",  2),
            ("package trickling",         self.package_path(), "rate:2000",  2),
            ("package server refusing",   self.package_path(), "down",       6),
            ("manifest stalled mid-body", manifest,            "stall:600",  1),
            ("manifest trickling",        manifest,            "rate:2",     1),
        ]
        for what, path, mode, requests in cases:
            with self.subTest(what):
                for name in (self.h.package_name + ".tmp", "DownloadFileflg.cfg"):
                    if os.path.exists(os.path.join(self.h.start_dir, name)):
                        os.remove(os.path.join(self.h.start_dir, name))
                self.h.primary.state.clear()
                self.h.primary.state.set_fault(path, mode)
                process = self.h.start()
                self.h.wait_for(lambda: self.h.primary.state.counts.get(path, 0) >= requests,
                                timeout=60, what="the requests of " + what)
                time.sleep(1.5)  # replies under way
                self.assertIsNotNone(self.h.window(TITLE, command=2), "no window to close")
                clicked = time.monotonic()
                try:
                    code = process.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    process.kill()
                    code = process.wait()
                seconds = time.monotonic() - clicked
                print(f"close to exit, {what}: {seconds:.2f} s", file=sys.stderr)  # the figure
                self.assertLess(seconds, 8.0, what)
                self.assertEqual(code, 0, what)
        self.assertEqual(self.h.boxes(), [])


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
