#!/usr/bin/env python3
"""End-to-end tests of the real plov_kesto_Varnel.exe on systems whose code
page is not 936: an English Windows (1252) and a Traditional-Chinese one
(950). The start folder's name cannot be spelled in either code page; the
program's own texts (boxes, status line, shortcut names) must read as on a
Chinese system, and its paths must reach every file and the game's launcher.

Usage: locales_e2e.py --build BUILD_DIR [unittest arguments]"""
import hashlib
import os
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import STATUS, TITLE, Harness, run_e2e, shortcut_paths, windows_path  # noqa: E402

BUILD = None
LOCALES = (("en_US.UTF-8", 1252), ("zh_TW.UTF-8", 950))
# A player's Downloads under a Chinese user name: in neither code page
# (no simplified character here is in Big5, no Chinese one in 1252).
START_FOLDER = "下载 张伟"
# Entry names as operators' tools store them: in code page 936 without the
# UTF-8 flag (淺 and 禱 end in the byte 0x5C; 丄 and 乤 differ only in a
# second byte that is "A" or "a"), and flagged UTF-8 (Hangul is in no
# Chinese code page).
CP936_NAMES = ("game/淺禱.txt", "game/丄.txt", "game/乤.txt")
UTF8_NAMES = ("game/한국어 说明.txt",)


# The package's folder and name in a manifest that starts with the UTF-8
# mark: read so on every system (in neither code page either).
PACKAGE_FOLDER_NAME = "资源/客户端"
PACKAGE_NAME = "客户端.zip"


class Cp936Entry(zipfile.ZipInfo):
    """An entry whose name is stored in code page 936, without the UTF-8 flag."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("gbk"), self.flag_bits


class LocalesTest(unittest.TestCase):
    # ---- helpers -------------------------------------------------------------
    def harness(self, locale):
        """A harness whose programs run in `locale`, the program placed in a
        start folder named START_FOLDER; cleaned up after the test."""
        h = Harness(BUILD, os.path.join(BUILD, "e2e", self.id().split(".")[-1], locale), locale=locale)
        self.addCleanup(h.cleanup)
        h.use_start_folder(START_FOLDER)
        h.start_watcher()
        return h

    def serve_named_package(self, h):
        """Serves a package with the game's launcher and the entries named
        above, under a Chinese folder and name in a UTF-8 manifest; {installed
        name: MD5 of its bytes}."""
        with open(os.path.join(h.programs, "Launcher.exe"), "rb") as f:
            launcher = f.read()
        files = {name: name.encode("utf-8") for name in CP936_NAMES + UTF8_NAMES}
        h.serve_entries([("Launcher.exe", launcher), ("game/", None)] +
                        [(Cp936Entry(name), files[name]) for name in CP936_NAMES] +
                        [(name, files[name]) for name in UTF8_NAMES],
                        name=PACKAGE_NAME, folder=PACKAGE_FOLDER_NAME, utf8_manifest=True)
        files["Launcher.exe"] = launcher
        return {name: hashlib.md5(data).hexdigest() for name, data in files.items()}

    def installed_files(self, h, folder, names):
        """{name: MD5 of its bytes} of the installed files of those names, where present."""
        found = {}
        for name in names:
            path = h.unix_path(folder + name.replace("/", "\\"))
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    found[name] = hashlib.md5(f.read()).hexdigest()
        return found

    def new_log(self, h, before):
        """The one log file written since `before`, as text."""
        logs = sorted(h.run_files(".log") - before)
        self.assertEqual(len(logs), 1, logs)
        with open(logs[0], "rb") as f:
            return f.read().decode("utf-8-sig")

    def status_text(self, h):
        return (h.window(TITLE) or {}).get(STATUS, (0, 0, 0, None))[3]

    @staticmethod
    def shortcut_names(h, folder):
        """The four shortcuts' names: desktop, start-menu group, game folder."""
        desktop, group = shortcut_paths(h.prefix)[:2]
        names = [os.path.basename(desktop)] if os.path.exists(desktop) else []
        names += sorted(os.listdir(group)) if os.path.isdir(group) else []
        game = h.unix_path(folder + "game")
        return names + sorted(n for n in os.listdir(game) if n.endswith(".lnk"))

    # ---- tests ---------------------------------------------------------------
    def test_a_start_folder_outside_the_code_page_installs_hands_off_and_uninstalls(self):
        for locale, code_page in LOCALES:
            with self.subTest(locale=locale):
                h = self.harness(locale)
                files = self.serve_named_package(h)
                logs_before = h.run_files(".log")
                code, out = h.run()
                self.assertEqual(code, 0, out)
                self.assertIn(f"System code page : {code_page}", out)
                log = self.new_log(h, logs_before)
                self.assertIn("Start folder : " + windows_path(h.start_dir), log,
                              "the log file keeps the characters the code page lacks")
                record = h.wait_for_launcher_record()
                self.assertIsNotNone(record, "Launcher.exe was not started")
                expected = "-del=" + windows_path(h.start_dir) + "\\plov_kesto_Varnel.exe"
                self.assertTrue(record["commandline"].endswith(" " + expected), record["commandline"])
                self.assertEqual(h.boxes(), [])
                folder = h.install_dir()
                self.assertIsNotNone(folder, "no uninstall entry")
                self.assertEqual(h.uninstall_entry()["DisplayName"], ("REG_SZ", "Quorrin"))
                self.assertEqual(self.installed_files(h, folder, files), files)
                self.assertEqual(os.listdir(h.start_dir), ["plov_kesto_Varnel.exe"])
                self.assertEqual(self.shortcut_names(h, folder),
                                 ["登陆Quorrin.lnk", "卸载Quorrin.lnk", "登陆Quorrin.lnk", "卸载Quorrin.lnk"])
                h.wait_quiet()
                code, out = h.run_uninstaller()
                self.assertEqual(code, 0, out)
                h.wait_for(lambda: "卸载完成" in [text for _, text in h.box_texts()], timeout=120,
                           what="卸载完成")
                h.wait_quiet()
                self.assertEqual([text for _, text in h.box_texts()], ["确定卸载游戏？", "卸载完成"])
                self.assertFalse(os.path.exists(h.unix_path(folder)))
                self.assertIsNone(h.uninstall_entry())
                self.assertEqual([p for p in shortcut_paths(h.prefix) if os.path.lexists(p)], [])

    def test_a_failed_verification_reads_as_on_a_chinese_system(self):
        for locale, _ in LOCALES:
            with self.subTest(locale=locale):
                h = self.harness(locale)
                h.make_package(size_mib=1, bad_md5=True)
                process = h.start()
                h.wait_for(h.boxes, what="the verification box")
                self.assertEqual(h.box_texts(), [("ERROR!", "文件验证错误")])
                h.wait_for(lambda: self.status_text(h) == "请选择进入游戏", what="the idle status")
                h.window(TITLE, command=2)  # the close button
                self.assertEqual(process.wait(timeout=60), 0)
                self.assertIsNone(h.uninstall_entry())


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
