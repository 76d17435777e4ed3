#!/usr/bin/env python3
"""End-to-end tests of signed releases: the real plov_kesto_Varnel.exe under
Wine and Xvfb, trusting only a key made by tools/release/release_key.py (through
VARNEL_RELEASE_KEYS, which the test build honours), against package servers
on 127.0.0.1 whose releases tools/release/sign_release.py signed (or that an
attacker changed).

Usage: signed_release_e2e.py --build BUILD_DIR [unittest arguments]"""
import hashlib
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from launcher_harness import (  # noqa: E402
    CHECK_FAILED, CLOSE, PACKAGE_FOLDER, STATUS, TITLE, Harness, make_release_keys, run_e2e,
    windows_path)
import make_package  # noqa: E402  (the harness put tools/ on the path)
import release_key  # noqa: E402
import sign_release  # noqa: E402

BUILD = None
KEY_ID = "operator-1"
NOT_VERIFIED = ("WARNING!", "游戏版本无法验证,请稍后重新运行程序")


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class SignedReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        keys = os.path.join(BUILD, "e2e-signed", "keys")
        cls.keys_file, cls.key = make_release_keys(keys, KEY_ID)
        cls.stranger = os.path.join(keys, "stranger.pem")  # in no keys file
        release_key.main(["--id", "stranger-1", "--out", cls.stranger])

    def setUp(self):
        self.new_harness(self.id().split(".")[-1])

    def new_harness(self, name):
        self.h = Harness(BUILD, os.path.join(BUILD, "e2e-signed", name))
        self.h.extra_env = {"VARNEL_RELEASE_KEYS": windows_path(self.keys_file)}
        self.h.start_watcher()

    def tearDown(self):
        self.h.cleanup()

    # ---- helpers -------------------------------------------------------------
    def primary_manifest(self):
        return os.path.join(self.h.served, make_package.PRIMARY_MANIFEST)

    def package_requests(self, server):
        return server.state.counts.get("/" + PACKAGE_FOLDER + "/" + self.h.package_name, 0)

    def run_until_box(self):
        """Starts the program, waits for its box and then for the idle
        status, closes the window; returns the program's log."""
        process = self.h.start()
        self.h.wait_for(lambda: self.h.boxes(), timeout=180, what="a message box")
        self.h.wait_for(lambda: (self.h.window(TITLE) or {}).get(STATUS, (0, 0, 0, ""))[3]
                        == "请选择进入游戏", what="the idle status")
        self.h.window(TITLE, command=CLOSE)
        out, _ = process.communicate(timeout=60)
        return out.decode("gbk", "replace")

    def assert_not_installed(self):
        self.assertIsNone(self.h.launcher_record(), "Launcher.exe was started")
        self.assertIsNone(self.h.install_dir(), "an uninstall entry was written")

    # ---- a verified release installs --------------------------------------------
    def test_a_release_signed_with_a_trusted_key_installs_and_hands_off(self):
        # Version 3 (a digest per 2 MiB chunk, the last chunk shorter) and
        # version 2 (none), as the operator's tools write them.
        for version in (3, 2):
            with self.subTest(version=version):
                if version != 3:
                    self.h.cleanup()
                    self.new_harness(f"version-{version}")
                self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, sign=(self.key, KEY_ID))
                sign_release.write_statement(self.key, KEY_ID, self.primary_manifest(),
                                             self.h.package_path, 1, version=version)
                with open(self.primary_manifest() + ".sig", "rb") as f:
                    lines = f.read().decode("ascii").splitlines()
                size = os.path.getsize(self.h.package_path)
                self.assertEqual(lines[0], f"varnel-release {version}")
                self.assertNotEqual(size % sign_release.CHUNK_SIZE, 0)
                self.assertEqual(len([line for line in lines if line.startswith("chunk-sha256 ")]),
                                 -(-size // sign_release.CHUNK_SIZE) if version == 3 else 0)
                code, out = self.h.run()
                self.assertEqual(code, 0)
                self.assertEqual(self.h.boxes(), [])
                self.assertIsNotNone(self.h.launcher_record(), "Launcher.exe was not started")
                self.assertIsNotNone(self.h.install_dir(), "no uninstall entry")
                self.assertIn("Signed releases only: 1 release key(s)", out)
                self.assertIn("Release verified with key " + KEY_ID, out)
                self.assertEqual(self.h.primary.state.counts.get(
                    "/" + make_package.PRIMARY_MANIFEST + ".sig"), 1)

    def test_a_refused_primary_release_sends_the_launch_to_the_fallbacks_signed_one(self):
        self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, sign=(self.key, KEY_ID))
        self.h.make_package(size_mib=3, folder=PACKAGE_FOLDER, fallback=True,
                            sign=(self.key, KEY_ID))
        os.remove(self.primary_manifest() + ".sig")
        code, out = self.h.run()
        self.assertEqual(code, 0)
        self.assertEqual(self.h.boxes(), [])
        self.assertIsNotNone(self.h.launcher_record(), "Launcher.exe was not started")
        self.assertIn("Release not verified (missing)", out)
        self.assertEqual(self.package_requests(self.h.primary), 0)
        self.assertGreaterEqual(self.package_requests(self.h.fallback), 1)

    # ---- no rollback --------------------------------------------------------------
    def test_no_signed_release_older_than_the_installed_one_installs(self):
        # Release 5 installs and is recorded; the same number installs again.
        for run in range(2):
            self.h.make_package(size_mib=1, folder=PACKAGE_FOLDER, sign=(self.key, KEY_ID),
                                release=5)
            code, _ = self.h.run()
            self.assertEqual(code, 0)
            self.assertEqual(self.h.boxes(), [], f"run {run}")
            self.h.wait_for(lambda: self.h.launcher_starts() == run + 1, what="the hand-off")
            self.h.wait_quiet()  # the game's launcher holds its file until it ends
            self.assertEqual(self.h.installed_release(), 5)
        # Release 4, validly signed, is what an attacker could still serve.
        self.h.make_package(size_mib=1, folder=PACKAGE_FOLDER, sign=(self.key, KEY_ID), release=4,
                            variant=1)
        requests = self.package_requests(self.h.primary)
        out = self.run_until_box()
        self.assertEqual(self.h.box_texts(), [NOT_VERIFIED])
        self.assertIn("Release not verified (rollback) : ", out)
        self.assertIn("Release 4 is older than the installed release 5", out)
        self.assertEqual(self.package_requests(self.h.primary), requests)
        self.assertEqual(self.h.launcher_starts(), 2)
        self.assertEqual(self.h.installed_release(), 5)

    # ---- a release that does not verify ----------------------------------------------
    def test_each_release_that_does_not_verify_installs_nothing_and_says_so(self):
        def missing():
            os.remove(self.primary_manifest() + ".sig")

        def tampered_manifest():
            with open(self.primary_manifest(), "ab") as f:
                f.write(b",x")  # a field the program ignores, but other bytes

        def expired():
            self.sign(self.key, KEY_ID, "2020-01-01T00:00:00Z")

        def unknown_key():
            self.sign(self.stranger, "stranger-1")

        def other_key_same_id():
            self.sign(self.stranger, KEY_ID)

        def crlf_line_ends():
            path = self.primary_manifest() + ".sig"
            with open(path, "rb") as f:
                text = f.read()
            with open(path, "wb") as f:
                f.write(text.replace(b"\n", b"\r\n"))
        def first_format():  # validly signed, but in the format without a release number
            self.sign(self.key, KEY_ID, version=2)
            path = self.primary_manifest() + ".sig"
            with open(path, "rb") as f:
                text = f.read()
            signed = text[:text.index(b"signature ")].replace(b"varnel-release 2\nrelease 1\n",
                                                             b"varnel-release 1\n")
            with open(path, "wb") as f:
                f.write(sign_release.with_signature(signed, sign_release.load_private_key(self.key)))

        def oversized():  # longer than any statement (160,171 bytes): refused as it arrives
            with open(self.primary_manifest() + ".sig", "ab") as f:
                f.write(b"#" * 200000)

        def chunk_line_dropped():  # validly signed, but a chunk line fewer than the size has
            path = self.primary_manifest() + ".sig"
            with open(path, "rb") as f:
                text = f.read()
            signed = text[:text.index(b"signature ")]
            first = signed.index(b"chunk-sha256 ")
            signed = signed[:first] + signed[signed.index(b"\n", first) + 1:]
            with open(path, "wb") as f:
                f.write(sign_release.with_signature(signed, sign_release.load_private_key(self.key)))
        # What changed after signing, and the reason the log must name.
        cases = [
            (missing, "missing"),
            (tampered_manifest, "manifest digest"),
            (expired, "expired"),
            (unknown_key, "unknown key"),
            (other_key_same_id, "bad signature"),
            (crlf_line_ends, "malformed"),
            (oversized, "malformed"),
            (first_format, "malformed"),
            (chunk_line_dropped, "malformed"),
        ]
        for index, (change, reason) in enumerate(cases):
            with self.subTest(reason=reason):
                if index:  # each case on fresh servers and a fresh start folder
                    self.h.cleanup()
                    self.new_harness(f"refused-{index}")
                self.h.make_package(size_mib=1, folder=PACKAGE_FOLDER, sign=(self.key, KEY_ID))
                change()
                out = self.run_until_box()
                self.assertEqual(self.h.box_texts(), [NOT_VERIFIED])
                self.assertIn(f"Release not verified ({reason}) : ", out)
                self.assertEqual(self.package_requests(self.h.primary), 0)
                # the fallback was asked (it serves nothing here)
                self.assertEqual(
                    self.h.fallback.state.counts.get("/" + make_package.FALLBACK_MANIFEST), 1)
                self.assert_not_installed()

    def sign(self, key, key_id, expires=None, version=sign_release.DEFAULT_STATEMENT_VERSION):
        """A statement the operator's checks would refuse to write (an expired
        one, a stranger's key under our id): what an attacker can serve."""
        sign_release.write_statement(key, key_id, self.primary_manifest(), self.h.package_path, 1,
                                     expires, version=version)

    # ---- a package that is not the signed one ----------------------------------------
    def test_a_package_with_the_manifests_md5_but_not_the_signed_sha256_is_refused(self):
        # The statement signs package A, but the manifest's MD5 is that of
        # package B, which is what lies in the start folder and is served:
        # only the SHA-256 tells them apart.
        signed = self.h.make_package(size_mib=2, folder=PACKAGE_FOLDER)
        signed_copy = os.path.join(self.h.work, "signed.zip")
        shutil.copy(signed, signed_copy)
        served = self.h.make_package(size_mib=2, folder=PACKAGE_FOLDER, variant=1)
        self.assertEqual(os.path.getsize(served), os.path.getsize(signed_copy))
        sign_release.write_statement(self.key, KEY_ID, self.primary_manifest(), signed_copy, 1)
        shutil.copy(served, os.path.join(self.h.start_dir, self.h.package_name))
        out = self.run_until_box()
        self.assertEqual(self.h.box_texts(), [CHECK_FAILED])
        self.assertIn("Package refused by its SHA-256 check : expected " + sha256_of(signed_copy) +
                      ", found " + sha256_of(served) + " : ", out)
        self.assertFalse(any(n.startswith("DownloadFileflg") for n in os.listdir(self.h.start_dir)))
        self.assertIn("Release verified with key " + KEY_ID, out)
        self.assertIn("Package does not match the manifest, downloading again", out)
        self.assertGreaterEqual(self.package_requests(self.h.primary), 1)
        self.assertFalse(os.path.exists(os.path.join(self.h.start_dir, self.h.package_name)))
        self.assert_not_installed()


if __name__ == "__main__":
    run_e2e(sys.modules[__name__])
