#!/usr/bin/env python3
"""End-to-end tests of the install and the hand-off with the real
plov_kesto_Varnel.exe under Wine: which Launcher.exe is started, as whom,
and what a failed install, a missing launcher or a missing desktop user
leaves behind.

Usage: install_handoff_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (  # noqa: E402
    STATUS, TITLE, InstallTestCase, run_e2e, shortcut_paths, windows_path)

BUILD = None
NOT_STARTED = ("WARNING!", "游戏启动失败,请重新运行程序")
# A session's address as the login page completes it (made by the test
# build's VARNEL_TEST_COMPLETED_PAGE, Wine having no browser).
LOGGED_IN_PAGE = "http://127.0.0.1/DeDerar.azav?session=e2e-5f3c9a1d"


def desktop_shell():
    """The process id of the session's desktop shell (build/wine-session)."""
    with open(os.path.join(BUILD, "desktop-shell.txt")) as f:
        return int(f.read().split()[1])


class InstallHandOffTest(InstallTestCase):
    # ---- helpers -------------------------------------------------------------
    def status_text(self):
        return (self.h.window(TITLE) or {}).get(STATUS, (0, 0, 0, None))[3]

    # ---- the hand-off --------------------------------------------------------
    def test_the_installed_launcher_runs_not_a_stray_one_in_the_start_folder(self):
        self.h.make_package(size_mib=1)
        shutil.copy(os.path.join(BUILD, "bin", "Launcher.exe"), self.in_start_folder("Launcher.exe"))
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.assertIn(f"Game launcher started as the desktop's user (shell process {desktop_shell()})",
                      out)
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

    def test_a_chinese_start_folder_reaches_the_launcher_in_the_code_page_bytes_of_before(self):
        # Started with CreateProcessW: a launcher reading GetCommandLineA gets
        # the same text in code page 936 as when it was started narrow.
        self.h.use_start_folder("下载 张伟")
        self.h.make_package(size_mib=1)
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        record = self.h.wait_for_launcher_record()
        expected = "-del=" + windows_path(self.h.start_dir) + "\\plov_kesto_Varnel.exe"
        self.assertTrue(record["commandline"].endswith(" " + expected), record["commandline"])
        self.assertEqual(bytes.fromhex(record["ansicommandline"]), record["commandline"].encode("gbk"))

    def test_the_players_session_reaches_the_launcher_started_as_the_desktops_user(self):
        self.h.make_package(size_mib=1)
        self.h.extra_env = {"VARNEL_TEST_COMPLETED_PAGE": LOGGED_IN_PAGE}
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.assertIn(f"Game launcher started as the desktop's user (shell process {desktop_shell()})",
                      out)
        record = self.h.wait_for_launcher_record()
        folder = self.h.install_dir()
        expected = ("-del=" + windows_path(self.h.start_dir) + "\\plov_kesto_Varnel.exe"
                    "-DownLoadEnter-url=" + LOGGED_IN_PAGE)
        self.assertEqual(record["commandline"], '"' + folder + 'Launcher.exe" ' + expected)
        self.assertEqual(record["directory"].rstrip("\\") + "\\", folder)
        self.assertNotIn("e2e-5f3c9a1d", out)  # the session is no log's business

    def test_without_a_desktop_user_the_launcher_is_not_started_and_the_package_kept(self):
        # The elevated program never starts the launcher with its own token.
        cases = {  # VARNEL_TEST_SHELL_PROCESS, the log line
            "none": "Game launcher not started: no desktop shell to start it as the player",
            # a process that does not exist: its token cannot be had
            "4294967292": "Game launcher not started: the desktop shell's token was refused "
                          "(shell process 4294967292, error ",
        }
        self.h.make_package(size_mib=1)
        for shell, line in cases.items():
            with self.subTest(shell=shell):
                before = len(self.h.boxes())
                self.h.extra_env = {"VARNEL_TEST_SHELL_PROCESS": shell}
                code, out = self.h.run()
                self.assertIn(line, out)
                self.assertIn("Run ended : the game's launcher did not start", out)
                self.assertEqual(self.h.box_texts()[before:], [NOT_STARTED])
                self.assertIsNone(self.h.launcher_record())
                with open(self.h.package_path, "rb") as served, \
                        open(self.in_start_folder(self.h.package_name), "rb") as kept:
                    self.assertEqual(served.read(), kept.read(), "the verified package stays")

    def test_a_launcher_that_is_missing_or_does_not_start_is_reported_and_the_package_kept(self):
        cases = {"missing": [("game/", None), ("game/readme.txt", b"no launcher here")],
                 "not a program": [("Launcher.exe", b"plain text, not a program"), ("game/", None)]}
        for what, entries in cases.items():
            package = self.h.serve_entries(entries)
            before = len(self.h.boxes())
            self.h.run()
            self.h.wait_for(lambda: len(self.h.boxes()) > before, what="the hand-off box")
            self.assertEqual(self.h.box_texts()[before:], [NOT_STARTED], what)
            self.assertEqual(self.h.boxes()[before][1:3], ("warning", "ownerless"), what)
            self.assertIsNone(self.h.launcher_record(), what)
            with open(package, "rb") as served, open(self.in_start_folder(self.h.package_name), "rb") as kept:
                self.assertEqual(served.read(), kept.read(), what + ": the verified package stays")
            os.remove(self.in_start_folder(self.h.package_name))

    # ---- a failed install ----------------------------------------------------
    def test_a_failed_install_places_nothing_keeps_the_package_and_returns_to_idle(self):
        package = self.h.serve_entries([("Launcher.exe", self.launcher_bytes()), ("game/", None),
                                      ("game/readme.txt", b"readme"), ("../escape.txt", b"refused")])
        failure = ("WARNING!", "游戏安装失败,请检查磁盘空间后重新运行程序")
        downloads = None
        for run in (1, 2):  # downloaded, then the kept package again
            process = self.h.start()
            self.h.wait_for(lambda: len(self.h.boxes()) == run, what="the install failure box")
            self.assertEqual(self.h.box_texts(), [failure] * run)
            self.assertEqual(self.h.boxes()[-1][1:3], ("warning", "ownerless"))
            self.h.wait_for(lambda: self.status_text() == "请选择进入游戏", what="the idle status")
            self.h.window(TITLE, command=2)  # the close button
            self.assertEqual(process.wait(timeout=60), 0)
            self.assertIsNone(self.h.uninstall_entry())
            self.assertIsNone(self.h.launcher_record())
            self.assertEqual([p for p in shortcut_paths(self.h.prefix) if os.path.lexists(p)], [])
            with open(package, "rb") as served, open(self.in_start_folder(self.h.package_name), "rb") as kept:
                self.assertEqual(served.read(), kept.read(), "the verified package stays")
            self.assertFalse(os.path.exists(self.in_start_folder("DownloadFileflg.cfg")))
            if downloads is None:
                downloads = self.package_requests()
                self.assertGreater(downloads, 0)
        self.assertEqual(self.package_requests(), downloads, "the kept package is not downloaded again")

    def package_requests(self):
        return self.h.primary.state.counts.get("/resource/client files/" + self.h.package_name, 0)

if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
