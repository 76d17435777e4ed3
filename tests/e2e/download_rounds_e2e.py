#!/usr/bin/env python3
"""End-to-end tests of download rounds: the real plov_kesto_Varnel.exe under
Wine and Xvfb against a primary and a fallback package server on 127.0.0.1
that answer ranges wrongly (a stale shorter copy, 416, a Content-Range off the
range), and a download that cannot start. Whatever happens, the window ends
idle with Start enabled, and Start begins a new round.

Usage: download_rounds_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (  # noqa: E402
    CHUNK, GIVE_UP_BOX, IDLE, PACKAGE_FOLDER, START, STATUS, TITLE, Harness, run_e2e)

BUILD = None
MANIFEST = "/resource/kestoPLOV/DownLoad_Mini/Download.cfg"
# Wrong replies in a row that make the program leave a server (the
# download's bound), and the requests of the other unit under way then.
WRONG_REPLIES_TO_LEAVE = 8


class DownloadRoundsTest(unittest.TestCase):
    def setUp(self):
        self.harnesses = []
        self.processes = []

    def tearDown(self):
        # A program left running by a failure would hold the one-launcher
        # lock, and every later start would only bring its window forward.
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        for harness in self.harnesses:
            harness.cleanup()

    # ---- helpers -------------------------------------------------------------
    def harness(self, name):
        h = Harness(BUILD, os.path.join(BUILD, "e2e", self.id().split(".")[-1], name))
        self.harnesses.append(h)
        h.start_watcher()
        return h

    @staticmethod
    def package_on_both(h, size_mib):
        """The package and its manifest on the primary; the same bytes under
        the same folder and name on the fallback."""
        package = h.make_package(size_mib=size_mib, folder=PACKAGE_FOLDER)
        copy = os.path.join(h.fallback_served, PACKAGE_FOLDER, h.package_name)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy(package, copy)
        return package

    @staticmethod
    def package_path(h):
        return "/" + PACKAGE_FOLDER + "/" + h.package_name

    def start(self, h):
        process = h.start()
        self.processes.append(process)
        return process

    def requests(self, h, server):
        return server.state.counts.get(self.package_path(h), 0)

    def assert_idle_with_start_enabled(self, h):
        controls = h.window(TITLE)
        self.assertIsNotNone(controls, "no main window")
        self.assertEqual(controls[STATUS][3], IDLE)
        self.assertTrue(controls[START][1], "Start is not enabled")

    def assert_installed(self, h, process, boxes):
        self.assertEqual(process.wait(timeout=180), 0)
        h.wait_for(h.launcher_record, timeout=30, what="the launcher's record")
        self.assertIsNotNone(h.install_dir(), "no uninstall entry")
        self.assertEqual(h.box_texts(), boxes)

    # ---- tests ---------------------------------------------------------------
    def test_wrong_replies_from_the_primary_are_left_for_the_fallback(self):
        cases = [  # (what,                 fault on the primary)
            ("stale shorter copy",       "stale:{half}"),
            ("416 to every range",       "416"),
            ("Content-Range off by 7",   "crange:7"),
        ]
        for what, fault in cases:
            with self.subTest(what):
                h = self.harness(fault.split(":")[0])
                package = self.package_on_both(h, size_mib=7)
                h.primary.state.set_fault(self.package_path(h),
                                          fault.format(half=os.path.getsize(package) // 2))
                process = self.start(h)
                self.assert_installed(h, process, [])
                self.assertLessEqual(self.requests(h, h.primary), WRONG_REPLIES_TO_LEAVE + 1)
                chunks = (os.path.getsize(package) + CHUNK - 1) // CHUNK
                self.assertGreaterEqual(self.requests(h, h.fallback), chunks)
                out = process.stdout.read().decode("gbk", "replace")
                self.assertEqual(out.count("Server answers ranges wrongly : " + h.url(h.primary)), 1)
                self.assertNotIn("Download given up", out)

    def test_start_after_a_give_up_begins_a_new_round_that_a_mended_server_completes(self):
        h = self.harness("rounds")
        package = self.package_on_both(h, size_mib=9)
        # A first chunk arrives from the primary; then both servers go wrong.
        h.primary.state.set_fault(self.package_path(h), "rate:1500000")
        process = self.start(h)
        resume = os.path.join(h.start_dir, "DownloadFileflg.cfg")
        h.wait_for(lambda: os.path.exists(resume) and open(resume, "rb").read(1) == b"\1",
                   timeout=90, what="the first chunk")
        h.primary.state.set_fault(self.package_path(h), f"stale:{os.path.getsize(package) // 2}")
        h.fallback.state.set_fault(self.package_path(h), "416")
        h.wait_for(h.boxes, timeout=90, what="the download error box")
        self.assertEqual(h.box_texts(), [GIVE_UP_BOX])
        self.assert_idle_with_start_enabled(h)
        requests = self.requests(h, h.primary) + self.requests(h, h.fallback)
        # The primary is mended; Start begins a new round from the manifest on.
        h.primary.state.mend()
        logged = len(h.primary.state.requests)
        self.assertEqual(h.primary.state.counts.get(MANIFEST), 1)
        h.window(TITLE, command=START)
        self.assert_installed(h, process, [GIVE_UP_BOX])
        self.assertEqual(h.primary.state.counts.get(MANIFEST), 2)
        self.assertGreater(self.requests(h, h.primary) + self.requests(h, h.fallback), requests)
        # The round resumed: the chunk in the file was not asked for again.
        ranges = [r for p, r in h.primary.state.requests[logged:] if p.endswith(".zip")]
        self.assertTrue(ranges)
        self.assertNotIn(f"bytes=0-{CHUNK - 1}", ranges)

    def test_a_download_that_cannot_start_returns_to_idle_and_starts_again(self):
        h = self.harness("blocked")
        self.package_on_both(h, size_mib=3)
        # A folder where the partial file belongs: the output file cannot be opened.
        blocker = os.path.join(h.start_dir, h.package_name + ".tmp")
        os.makedirs(blocker)
        process = self.start(h)
        h.wait_for(h.boxes, timeout=90, what="the output file's box")
        self.assertEqual(h.box_texts(), [("ERROR!", "打开文件失败")])
        h.wait_for(lambda: (h.window(TITLE) or {}).get(STATUS, (0, 0, 0, ""))[3] == IDLE,
                   timeout=30, what="the idle status")
        self.assert_idle_with_start_enabled(h)
        self.assertEqual(self.requests(h, h.primary), 0)
        os.rmdir(blocker)
        h.window(TITLE, command=START)
        self.assert_installed(h, process, [("ERROR!", "打开文件失败")])
        self.assertEqual(h.primary.state.counts.get(MANIFEST), 2)


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
