#!/usr/bin/env python3
"""End-to-end tests of links in the folders the elevated launcher writes:
a hard link under the name of a file it writes or deletes in the start folder
leads nowhere (the file outside keeps its bytes, the launch installs), a
linked folder in the install folder is never unpacked into, and the
uninstaller removes a link made there, never what it leads to; a linked
start-menu group is never written into. The real
plov_kesto_Varnel.exe under Wine and Xvfb, with the package servers on
127.0.0.1 and the message-box watcher.

Wine shows a hard link's count and a linked folder, but opens a symbolic
link to a file as its target and removes the target when asked to remove
the link (bench/probes/link_probe.sh): symbolic links stand for folders only
here, and only what they lead to is checked.

Usage: links_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (CLOSE, INSTALL_FAILED, PACKAGE_FOLDER, TITLE, Harness, run_e2e,  # noqa: E402
                              shortcut_paths)

BUILD = None


class LinksTest(unittest.TestCase):
    def setUp(self):
        self.harnesses = []

    def tearDown(self):
        for h in self.harnesses:
            h.cleanup()

    def harness(self, case=""):
        name = self.id().split(".")[-1] + (f"-{case}" if case else "")
        h = Harness(BUILD, os.path.join(BUILD, "e2e-links", name))
        self.harnesses.append(h)
        h.start_watcher()
        return h

    def outside_copy(self, h, path):
        """A copy of `path` outside the start folder, hard-linked in its place."""
        outside = os.path.join(h.work, "outside", os.path.basename(path))
        os.makedirs(os.path.dirname(outside), exist_ok=True)
        shutil.copyfile(path, outside)
        os.remove(path)
        os.link(outside, path)
        with open(outside, "rb") as f:
            return outside, f.read()

    def package_requests(self, h):
        return h.primary.state.counts.get("/" + PACKAGE_FOLDER + "/" + h.package_name, 0)

    def assert_installed(self, h, out, boxes_before=0):
        self.assertEqual(h.boxes()[boxes_before:], [])
        self.assertIsNotNone(h.wait_for_launcher_record(), "Launcher.exe was not started:\n" + out)
        self.assertIsNotNone(h.install_dir(), "no uninstall entry")
        self.assertEqual(h.installed_differences(), [])

    def games(self, h):
        return os.path.join(h.prefix, "drive_c", "CalvornWebGame")

    # ---- the start folder ------------------------------------------------------
    def test_a_hard_link_in_the_start_folder_is_never_written_through(self):
        # (name in the start folder, whether a cut download comes first)
        cases = (("partial", "{package}.tmp", True), ("table", "DownloadFileflg.cfg", True),
                 ("identity", "DownloadFileflg.id", True), ("package", "{package}", False))
        for case, pattern, cut_first in cases:
            with self.subTest(case):
                h = self.harness(case)
                package = h.make_package(size_mib=24, folder=PACKAGE_FOLDER)
                name = pattern.format(package=h.package_name)
                if cut_first:
                    h.kill_mid_download("/" + PACKAGE_FOLDER + "/" + h.package_name)
                else:  # the very package, outside the start folder
                    shutil.copyfile(package, os.path.join(h.start_dir, name))
                outside, before = self.outside_copy(h, os.path.join(h.start_dir, name))
                requests = self.package_requests(h)
                boxes = len(h.boxes())  # the cut run's are not this run's
                _, out = h.run()
                self.assert_installed(h, out, boxes)
                with open(outside, "rb") as f:
                    self.assertEqual(f.read(), before)
                if not cut_first:  # not taken for the package: downloaded
                    self.assertGreater(self.package_requests(h), requests)

    # ---- the install folder ----------------------------------------------------
    def test_a_linked_folder_in_the_install_folder_is_not_unpacked_into(self):
        # The folder the package's files go into, a link before the install:
        # one there, and one two levels down (reached through the held
        # folders above it).
        for level in ("game", "game/data"):
            with self.subTest(level):
                h = self.harness(level.replace("/", "-"))
                with open(os.path.join(h.programs, "Launcher.exe"), "rb") as f:
                    launcher = f.read()
                h.serve_entries([("Launcher.exe", launcher), ("game/", None), ("game/data/", None),
                                 ("game/data/level.pak", b"level"), ("game/readme.txt", b"hi")])
                elsewhere = os.path.join(h.work, "elsewhere")
                os.makedirs(elsewhere)
                with open(os.path.join(elsewhere, "keep.txt"), "wb") as f:
                    f.write(b"mine")
                install = os.path.join(self.games(h), "brisk-kesto")
                link = os.path.join(install, *level.split("/"))
                os.makedirs(os.path.dirname(link), exist_ok=True)
                os.symlink(elsewhere, link)
                try:
                    process = h.start()
                    h.wait_for(lambda: h.boxes(), what="the install-failure box")
                    h.window(TITLE, command=CLOSE)
                    process.wait(timeout=60)
                    self.assertEqual(h.box_texts(), [INSTALL_FAILED])
                    self.assertEqual(os.listdir(elsewhere), ["keep.txt"])
                    self.assertIsNone(h.uninstall_entry())
                    self.assertIsNone(h.launcher_record())
                finally:
                    shutil.rmtree(self.games(h), ignore_errors=True)

    def test_the_uninstaller_removes_a_link_made_after_the_install_not_its_target(self):
        h = self.harness()
        h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
        _, out = h.run()
        self.assert_installed(h, out)
        h.wait_quiet()
        folder = h.install_dir()
        elsewhere = os.path.join(h.work, "elsewhere")
        os.makedirs(os.path.join(elsewhere, "saves"))
        with open(os.path.join(elsewhere, "saves", "keep.txt"), "wb") as f:
            f.write(b"mine")
        link = h.unix_path(folder + "game\\linked")
        os.symlink(elsewhere, link)
        h.run_uninstaller()
        # The question, then stage B's last box. Windows removes the link
        # itself; Wine 8 cannot remove a linked folder that is not empty
        # (bench/probes/link_probe.sh), so the link's own fate is not asked.
        h.wait_for(lambda: len(h.boxes()) >= 2, timeout=120, what="stage B's box")
        h.wait_quiet()
        with open(os.path.join(elsewhere, "saves", "keep.txt"), "rb") as f:
            self.assertEqual(f.read(), b"mine")
        self.assertEqual(os.listdir(elsewhere), ["saves"])
        # Nothing else of the game is left but, where Wine kept it, the link.
        game = h.unix_path(folder + "game")
        left = set(os.listdir(game)) if os.path.isdir(game) else set()
        self.assertLessEqual(left, {"linked"})
        self.assertFalse(os.path.exists(h.unix_path(folder + "Launcher.exe")))

    # ---- the shortcuts ---------------------------------------------------------
    def test_a_linked_start_menu_group_is_never_written_into(self):
        h = self.harness()
        h.make_package(size_mib=3, folder=PACKAGE_FOLDER)
        group = next(p for p in shortcut_paths(h.prefix)
                     if p.endswith("Quorrin") and os.sep + "Public" + os.sep not in p)
        elsewhere = os.path.join(h.work, "elsewhere")
        os.makedirs(elsewhere)
        with open(os.path.join(elsewhere, "keep.txt"), "wb") as f:
            f.write(b"mine")
        os.makedirs(os.path.dirname(group), exist_ok=True)
        os.symlink(elsewhere, group)
        try:
            process = h.start()
            h.wait_for(lambda: h.boxes() or process.poll() is not None,
                       what="the end of the install")
            if process.poll() is None:  # a box: the window waits for its close
                h.window(TITLE, command=CLOSE)
            out = process.communicate(timeout=60)[0].decode(h.codec, "replace")
            self.assertEqual(os.listdir(elsewhere), ["keep.txt"])
            self.assertIn("Shortcut folder is a link : ", out)
        finally:
            os.remove(group)


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
