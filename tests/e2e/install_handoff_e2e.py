#!/usr/bin/env python3
"""End-to-end tests of the install and the hand-off with the real
plov_kesto_Varnel.exe under Wine: which Launcher.exe is started, and what a
failed install or a missing launcher leaves behind.

Usage: install_handoff_e2e.py --build BUILD_DIR [unittest arguments]"""
import argparse
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import Harness, windows_path  # noqa: E402
import make_package  # noqa: E402  (the harness put tools/ on the path)

BUILD = None
TITLE = "Quorrin登录器"
STATUS = 1035  # the status line's control id


class InstallHandOffTest(unittest.TestCase):
    def setUp(self):
        self.h = Harness(BUILD, os.path.join(BUILD, "e2e", self.id().split(".")[-1]))
        self.h.start_watcher()

    def tearDown(self):
        self.h.cleanup()

    # ---- helpers -------------------------------------------------------------
    def serve_package(self, entries):
        """Serves a package of (name, bytes) entries (bytes None: a folder
        entry) with a manifest that matches it; returns the package's path."""
        path = self.h.make_package(size_mib=0)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
            for name, data in entries:
                if data is None:
                    archive.writestr(zipfile.ZipInfo(name), b"")
                else:
                    archive.writestr(name, data)
        sys.argv = ["make_package", "--root", self.h.served, "--launcher", "unused",
                    "--name", self.h.package_name, "--folder", "resource/client files",
                    "--manifest", make_package.PRIMARY_MANIFEST, "--manifest-only"]
        make_package.main()
        return path

    def launcher_bytes(self):
        with open(os.path.join(BUILD, "bin", "Launcher.exe"), "rb") as f:
            return f.read()

    def in_start_folder(self, name):
        return os.path.join(self.h.start_dir, name)

    def status_text(self):
        args = [self.h.wine_run, os.path.join(BUILD, "bin", "wintext.exe"), "--title", TITLE,
                "--wait", "10"]
        result = subprocess.run(args, env=self.h.environment(), capture_output=True, timeout=60)
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            parts = line.split("\t")
            if len(parts) >= 6 and parts[0] == str(STATUS):
                return parts[5]
        return None

    # ---- the hand-off --------------------------------------------------------
    def test_the_installed_launcher_runs_not_a_stray_one_in_the_start_folder(self):
        self.h.make_package(size_mib=1)
        shutil.copy(os.path.join(BUILD, "bin", "Launcher.exe"), self.in_start_folder("Launcher.exe"))
        self.h.run()
        self.h.wait_for(self.h.launcher_record, what="the launcher's record")
        record = self.h.launcher_record()
        self.assertEqual(self.h.launcher_starts(), 1)
        folder = self.h.install_dir()
        self.assertIsNotNone(folder, "no uninstall entry")
        self.assertEqual(record["module"].lower(), (folder + "Launcher.exe").lower())
        self.assertEqual(record["directory"].rstrip("\\") + "\\", folder)
        expected = "-del=" + windows_path(self.h.start_dir) + "\\plov_kesto_Varnel.exe"
        self.assertTrue(record["commandline"].endswith(" " + expected), record["commandline"])
        self.assertFalse(os.path.exists(self.in_start_folder(self.h.package_name)))
        self.assertEqual(self.h.boxes(), [])

    def test_a_package_without_launcher_is_reported_and_kept(self):
        package = self.serve_package([("game/", None), ("game/readme.txt", b"no launcher here")])
        code, _ = self.h.run()
        self.h.wait_for(self.h.boxes, what="the hand-off box")
        self.assertEqual(self.h.box_texts(), [("WARNING!", "游戏启动失败,请重新运行程序")])
        self.assertEqual(self.h.boxes()[0][1:3], ("warning", "ownerless"))
        self.assertIsNone(self.h.launcher_record())
        with open(package, "rb") as served, open(self.in_start_folder(self.h.package_name), "rb") as kept:
            self.assertEqual(served.read(), kept.read(), "the verified package stays")


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args, rest = parser.parse_known_args()
    BUILD = os.path.abspath(args.build)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
