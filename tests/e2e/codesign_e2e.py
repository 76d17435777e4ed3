#!/usr/bin/env python3
"""End-to-end tests of the exe a player trusts: plov_kesto_Varnel.exe signed
(tools/release/codesign.py, as the bundle signs it) by a code-signing certificate
of a test CA, run under Wine. The uninstaller copy an install makes is the
signed file itself and verifies; the log's first lines say what
WinVerifyTrust answers of the running exe (signed, unsigned, changed after
signing) and which version runs; the uninstall entry carries what Apps &
Features shows, and the uninstall removes it with the entry.

Usage: codesign_e2e.py --build BUILD_DIR [unittest arguments]"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import InstallTestCase, run_e2e, windows_path  # noqa: E402
import codesign  # noqa: E402  (the harness put tools/release/ on the path)
import pe_resources  # noqa: E402
import tls_fixtures  # noqa: E402

BUILD = None
SIGNER = "Varnel Test Operator"
PACKAGE_GAME_FILE = "中文".encode("utf-8") * 700  # 4200 bytes: the size rounds up to whole KiB


def flip_header_padding(path):
    """Flips one byte of the zeros after the section table: the exe still runs,
    but its signed digest no longer matches."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    pe = int.from_bytes(data[0x3C:0x40], "little")
    size_of_headers = int.from_bytes(data[pe + 24 + 60:pe + 24 + 64], "little")
    assert data[size_of_headers - 1] == 0
    data[size_of_headers - 1] ^= 0x01
    with open(path, "wb") as f:
        f.write(data)


def uninstaller_of(uninstall_string):
    """The uninstaller's Windows path in the entry's command (quoted or not)."""
    command = uninstall_string.strip()
    if command.startswith('"'):
        return command[1:command.index('"', 1)]
    return command[:command.lower().rindex(".exe") + 4]


class CodesignTest(InstallTestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory()
        cls.ca = tls_fixtures.TestCa("Varnel test code-signing root")
        cls.signer = cls.ca.code_signer(cls.keys.name, SIGNER, "test password")

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def setUp(self):
        super().setUp()
        with open(self.h.exe, "rb") as f:
            self.version = pe_resources.version_info(f.read())
        tls_fixtures.trust_in_prefix(self.h, self.ca)  # as a bought certificate's root is trusted

    def tearDown(self):
        tls_fixtures.distrust_in_prefix(self.h, self.ca)
        super().tearDown()

    # ---- helpers -------------------------------------------------------------
    def sign_program(self):
        """Signs the program in the start folder in place (as the bundle does)."""
        signed = self.h.exe + ".signed"
        codesign.sign_verified(self.h.exe, signed, self.signer["chain"], cert=self.signer["cert"],
                               key=self.signer["key"], name="Quorrin")
        os.replace(signed, self.h.exe)

    def serve_package(self):
        self.launcher = self.launcher_bytes()
        self.h.serve_entries([("Launcher.exe", self.launcher), ("game/", None),
                              ("game/说明.txt", PACKAGE_GAME_FILE)])

    def launch(self):
        code, out = self.h.run()
        self.assertEqual(code, 0, out)
        self.assertIn("Run ended : handed off to the game's launcher", out)
        return [line[9:] for line in out.splitlines()]  # without the time

    def signature_line(self, lines):
        found = [line for line in lines[:6] if line.startswith("[NORMAL]:Signature : ")]
        self.assertEqual(len(found), 1, lines[:6])
        return found[0][len("[NORMAL]:Signature : "):]

    def verify(self, path):
        """osslsigncode's check of a file's signature against the test CA: None, or why not."""
        try:
            codesign.verify(path, self.signer["chain"])
            return None
        except codesign.SigningError as error:
            return str(error)

    # ---- the signed exe ------------------------------------------------------
    def test_a_signed_exe_installs_an_uninstaller_that_is_the_signed_file(self):
        self.sign_program()
        self.serve_package()
        lines = self.launch()
        self.assertEqual(self.signature_line(lines), "valid, signed by " + SIGNER)
        # The version it runs is the one its resources carry.
        self.assertEqual(lines[0].split(",")[0], "[NORMAL]:Varnel " +
                         self.version["strings"]["ProductVersion"])
        entry = self.h.uninstall_entry()
        uninstaller = self.h.unix_path(uninstaller_of(entry["UninstallString"][1]))
        self.assertIsNone(self.verify(uninstaller))
        with open(uninstaller, "rb") as copy, open(self.h.exe, "rb") as signed:
            self.assertEqual(copy.read(), signed.read())

    def test_the_log_says_whether_the_running_exe_is_signed(self):
        self.serve_package()
        cases = [  # how the start folder's exe is made, the log's answer
            ("unsigned", lambda: None, "none"),
            ("changed after signing", lambda: (self.sign_program(), flip_header_padding(self.h.exe)),
             "not valid (the file was changed after signing, 0x80096010)"),
        ]
        for name, make, answer in cases:
            with self.subTest(name):
                self.h.place_program(self.h.start_dir)
                make()
                self.assertEqual(self.signature_line(self.launch()), answer)
                self.h.wait_quiet()

    # ---- the uninstall entry -------------------------------------------------
    def test_the_uninstall_entry_shows_publisher_version_size_and_icon_until_the_uninstall(self):
        self.serve_package()
        self.launch()
        entry = self.h.uninstall_entry()
        folder = self.h.install_dir()
        uninstaller = uninstaller_of(entry["UninstallString"][1])
        strings = self.version["strings"]
        unpacked = len(self.launcher) + len(PACKAGE_GAME_FILE)
        expected = {
            "DisplayName": ("REG_SZ", "Quorrin"),  # the two values of before stay
            "UninstallString": entry["UninstallString"],
            "DisplayIcon": ("REG_SZ", uninstaller + ",0"),
            "DisplayVersion": ("REG_SZ", strings["ProductVersion"]),
            "Publisher": ("REG_SZ", strings["CompanyName"]),
            "InstallLocation": ("REG_SZ", folder),
            "EstimatedSize": ("REG_DWORD", hex((unpacked + 1023) // 1024)),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
        }  # and no URLInfoAbout: the test build names no operator's address
        self.assertEqual(entry, expected)
        self.assertTrue(os.path.isfile(self.h.unix_path(uninstaller)))
        self.h.wait_quiet()
        code, _ = self.h.run(args=["uninstall"], exe=uninstaller,
                             cwd=os.path.dirname(self.h.unix_path(uninstaller)))
        self.assertEqual(code, 0)
        self.h.wait_for(lambda: any(text == "卸载完成" for _, text in self.h.box_texts()),
                        timeout=120, what="卸载完成")
        self.h.wait_quiet()
        self.assertIsNone(self.h.uninstall_entry())  # every value gone with the key


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
