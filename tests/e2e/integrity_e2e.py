#!/usr/bin/env python3
"""End-to-end tests of what keeps a launch whole: a manifest is checked before
anything is downloaded, a resumed download never mixes two packages, and one
launcher runs at a time. The real plov_kesto_Varnel.exe under Wine and Xvfb,
with the project's package servers on 127.0.0.1 and the message-box watcher.

Usage: integrity_e2e.py --build BUILD_DIR [unittest arguments]"""
import hashlib
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import CHUNK, MINIMIZE, PACKAGE_FOLDER, STATUS, TITLE, Harness, run_e2e  # noqa: E402
import make_package  # noqa: E402  (the harness put tools/release/ on the path)

BUILD = None


class IntegrityTest(unittest.TestCase):
    def setUp(self):
        self.h = Harness(BUILD, os.path.join(BUILD, "e2e-integrity", self.id().split(".")[-1]))
        self.h.start_watcher()

    def tearDown(self):
        self.h.cleanup()

    # ---- helpers -------------------------------------------------------------
    def serve_manifest(self, server_root, manifest, text):
        path = os.path.join(server_root, manifest)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text)

    def manifest_text(self, served_root, manifest):
        with open(os.path.join(served_root, manifest), "rb") as f:
            return f.read()

    def package_requests(self, server):
        return server.state.counts.get("/" + PACKAGE_FOLDER + "/" + self.h.package_name, 0)

    def iconic(self):
        """Whether the main window is minimised."""
        return (self.h.window(TITLE) or {}).get("minimised", False)

    def assert_handed_over(self):
        self.assertIsNotNone(self.h.wait_for_launcher_record(), "Launcher.exe was not started")
        self.assertIsNotNone(self.h.install_dir(), "no uninstall entry")

    # ---- a manifest is checked before anything is downloaded -------------------
    def test_an_error_page_from_the_primary_sends_the_launch_to_the_fallback(self):
        self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, fallback=True)
        # The primary answers its manifest path with a 500 page that has four
        # fields (the valid manifest's own text): it is no manifest.
        text = self.manifest_text(self.h.fallback_served, make_package.FALLBACK_MANIFEST)
        self.serve_manifest(self.h.served, make_package.PRIMARY_MANIFEST, text)
        self.h.primary.state.set_fault("/" + make_package.PRIMARY_MANIFEST, "status:500")
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.assertEqual(self.h.boxes(), [])
        self.assert_handed_over()
        self.assertEqual(self.h.primary.state.counts.get("/" + make_package.PRIMARY_MANIFEST), 1)
        self.assertEqual(self.package_requests(self.h.primary), 0)
        self.assertGreaterEqual(self.package_requests(self.h.fallback), 2)

    def test_manifests_failing_their_checks_on_both_servers_report_and_return_to_idle(self):
        # The primary names a file outside the start folder, and serves it
        # under that very name with its true size and digest: only the name
        # check stands between the manifest and a file two folders up.
        evil = b"EVIL!"
        name = "..\\..\\evil.exe"
        served = os.path.join(self.h.served, "res", name)  # one file, backslashes and all
        os.makedirs(os.path.dirname(served))
        with open(served, "wb") as f:
            f.write(evil)
        digest = hashlib.md5(evil).hexdigest().encode()
        self.serve_manifest(self.h.served, make_package.PRIMARY_MANIFEST,
                            b"res," + name.encode() + b",5," + digest)
        self.serve_manifest(self.h.fallback_served, make_package.FALLBACK_MANIFEST,
                            b"res,client.zip,0," + digest)
        # Where the name would land, from the start folder: as the partial
        # download (".tmp") and as the package, there and in the folders above.
        places = [os.path.join(folder, landed)
                  for folder in (self.h.start_dir, self.h.work, os.path.dirname(self.h.work))
                  for landed in ("evil.exe", "evil.exe.tmp")]
        for place in places:  # a faulty earlier run's file must not hide this run's
            if os.path.exists(place):
                os.remove(place)
        process = self.h.start()
        self.h.wait_for(lambda: self.h.boxes(), what="the manifest error box")
        self.assertEqual([p for p in places if os.path.exists(p)], [])
        self.assertEqual(self.h.box_texts(), [("WARNING!", "配置文件下载错误,请重新运行程序")])
        self.h.wait_for(lambda: (self.h.window(TITLE) or {}).get(STATUS, (0, 0, 0, ""))[3]
                        == "请选择进入游戏", what="the idle status")
        self.h.window(TITLE, command=2)  # the close button
        self.assertEqual(process.wait(timeout=60), 0)
        left = [n for n in os.listdir(self.h.start_dir)
                if n.endswith(".tmp") or n.startswith("DownloadFileflg")]
        self.assertEqual(left, [])
        self.assertEqual([p for p in places if os.path.exists(p)], [])
        self.assertEqual(self.h.primary.state.counts.get("/res/" + name, 0), 0)

    # ---- a resume never mixes two packages ---------------------------------------
    def test_a_package_changed_between_runs_is_downloaded_whole_instead_of_resumed(self):
        package = self.h.make_package(size_mib=24, folder=PACKAGE_FOLDER)
        size = os.path.getsize(package)
        chunks = (size + CHUNK - 1) // CHUNK
        table = self.h.kill_mid_download("/" + PACKAGE_FOLDER + "/" + self.h.package_name)
        self.assertEqual(len(table), 1024)  # the table's format is unchanged
        # The identity beside the table: the accepted manifest record, as is.
        with open(os.path.join(self.h.start_dir, "DownloadFileflg.id"), "rb") as f:
            self.assertEqual(f.read(), self.manifest_text(self.h.served, make_package.PRIMARY_MANIFEST))

        # The operator publishes other content under the same name and size.
        changed = self.h.make_package(size_mib=24, folder=PACKAGE_FOLDER, variant=1)
        self.assertEqual(os.path.getsize(changed), size)
        before = len(self.h.primary.state.requests)
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.assertEqual(self.h.boxes(), [])  # no verification box: nothing was mixed
        self.assert_handed_over()
        ranges = [r for _, r in self.h.primary.state.requests[before:] if r.startswith("bytes=")]
        starts = sorted({int(r[6:].split("-")[0]) // CHUNK for r in ranges})
        self.assertEqual(starts, list(range(chunks)))
        installed = self.h.unix_path(self.h.install_dir() + "game\\data\\pack000.dat")
        with open(installed, "rb") as f:
            self.assertEqual(f.read(64), make_package.data_block(0, 64, variant=1))
        left = [n for n in os.listdir(self.h.start_dir) if n.startswith("DownloadFileflg")]
        self.assertEqual(left, [])


    # ---- one launcher at a time -----------------------------------------------------
    def test_two_starts_at_once_make_one_download_one_install_one_hand_off(self):
        package = self.h.make_package(size_mib=6, folder=PACKAGE_FOLDER)
        chunks = (os.path.getsize(package) + CHUNK - 1) // CHUNK
        first, second = self.h.start(), self.h.start()
        codes = [first.wait(timeout=240), second.wait(timeout=240)]
        self.assertEqual(codes, [0, 0])
        self.assertEqual(self.h.boxes(), [])
        self.assert_handed_over()
        counts = self.h.primary.state.counts
        self.assertEqual(counts.get("/" + make_package.PRIMARY_MANIFEST), 1)
        self.assertEqual(self.package_requests(self.h.primary), chunks)
        self.assertEqual(self.h.launcher_starts(), 1)

    def test_a_second_start_from_another_folder_brings_the_running_window_to_the_front(self):
        self.h.make_package(size_mib=16, folder=PACKAGE_FOLDER)
        self.h.primary.state.set_fault("/" + PACKAGE_FOLDER + "/" + self.h.package_name,
                                       "rate:1500000")
        first = self.h.start()
        self.assertIsNotNone(self.h.window(TITLE, wait=60), "the first window")
        self.h.window(TITLE, command=MINIMIZE)
        self.h.wait_for(lambda: self.iconic(), timeout=20, what="the minimised window")
        other = os.path.join(self.h.work, "other folder")
        os.makedirs(other)
        self.h.place_program(other)
        second = self.h.start(cwd=other, exe=os.path.join(other, "plov_kesto_Varnel.exe"))
        self.assertEqual(second.wait(timeout=30), 0)
        self.assertFalse(self.iconic(), "the running window was not restored")
        self.assertEqual(first.wait(timeout=240), 0)
        self.assertEqual(self.h.boxes(), [])
        self.assert_handed_over()
        self.assertEqual(self.h.primary.state.counts.get("/" + make_package.PRIMARY_MANIFEST), 1)
        left = [n for n in os.listdir(other) if n.endswith(".tmp") or n.startswith("DownloadFileflg")]
        self.assertEqual(left, [])
        self.assertEqual(self.h.launcher_starts(), 1)


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
