#!/usr/bin/env python3
"""End-to-end: the exe alone in its folder (libcurl, zziplib and zlib linked
in) downloads, checks and unpacks a package whose folder and file names are
Chinese, under Wine against the package server on 127.0.0.1.

Usage: libraries_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import Harness, run_e2e  # noqa: E402

BUILD = None


class SelfContainedExeTest(unittest.TestCase):
    def setUp(self):
        self.h = Harness(BUILD, os.path.join(BUILD, "e2e", self.id().split(".")[-1]))
        self.h.start_watcher()

    def tearDown(self):
        self.h.cleanup()

    def test_chinese_package_names_download_and_install_with_only_the_exe(self):
        self.assertEqual(os.listdir(self.h.start_dir), ["plov_kesto_Varnel.exe"])
        folder, name = "resource/微端 资源", "客户端 v1.zip"
        self.h.make_package(size_mib=5, name=name, folder=folder)
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.assertEqual(self.h.boxes(), [])
        self.assertIsNotNone(self.h.wait_for_launcher_record(), "Launcher.exe was not started:\n" + out)
        requested = self.h.primary.state.counts.get(f"/{folder}/{name}", 0)
        self.assertGreaterEqual(requested, 3)  # chunk requests by the percent-encoded UTF-8 name
        self.assertEqual(self.h.installed_differences(), [])
        self.assertNotIn(name, os.listdir(self.h.start_dir))  # the verified package is gone


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
