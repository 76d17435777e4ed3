#!/usr/bin/env python3
"""The release bundle: the shipping 32-bit exe and the notices, and no bundle
around any other exe: not another architecture's, not one that reads an
environment variable of ours (the test and demo build's seams).

Usage: bundle_test.py --work DIR --i686-exe EXE --other-exe EXE --objdump OBJDUMP
                      [make_bundle source arguments] [-- unittest arguments]"""
import argparse
import contextlib
import io
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import make_bundle  # noqa: E402

ARGS = None
SOURCES = []
# The seams of the test and demo build that read the environment.
SEAMS = ("VARNEL_PRIMARY_ROOT", "VARNEL_FALLBACK_ROOT", "VARNEL_LOGIN_URL", "VARNEL_RELEASE_KEYS")


class BundleTest(unittest.TestCase):
    def setUp(self):
        self.work = os.path.join(ARGS.work, self.id().split(".")[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.out = os.path.join(self.work, "Varnel-0.0.0-win32.zip")

    def make(self, exe):
        return make_bundle.main(["--exe", exe, "--objdump", ARGS.objdump, "--out", self.out,
                                 *SOURCES])

    def refusal(self, exe):
        """make_bundle's message for an exe it must refuse; no file is left."""
        message = io.StringIO()
        with contextlib.redirect_stderr(message):
            self.assertEqual(self.make(exe), 1)
        self.assertEqual(os.listdir(self.work), [])
        return message.getvalue()

    def test_holds_the_shipping_exe_and_the_library_notices(self):
        self.assertEqual(self.make(ARGS.i686_exe), 0)
        with zipfile.ZipFile(self.out) as bundle:
            self.assertEqual(bundle.namelist(), ["plov_kesto_Varnel.exe", "THIRD-PARTY-NOTICES.txt"])
            exe = bundle.read("plov_kesto_Varnel.exe")
            text = bundle.read("THIRD-PARTY-NOTICES.txt").decode("utf-8")
        with open(ARGS.i686_exe, "rb") as f:
            self.assertEqual(exe, f.read())
        unpacked = os.path.join(self.work, "unpacked.exe")
        with open(unpacked, "wb") as f:
            f.write(exe)
        header = subprocess.run([ARGS.objdump, "-f", unpacked], capture_output=True, text=True).stdout
        self.assertIn("file format pei-i386", header)
        self.assertIn("architecture: i386", header)
        for expected in ("libcurl 8.21.0", "COPYRIGHT AND PERMISSION NOTICE",  # curl's COPYING
                         "zziplib 0.13.80", "under the MPL-1.1 option",
                         "commit f58313c1f65f46bf73f3526d1afd4d6bb46cc4ae",
                         "MOZILLA PUBLIC LICENSE", "Version 1.1",
                         "Permission is granted to anyone to use this software"):  # zlib's
            self.assertIn(expected, text)

    def test_no_bundle_around_an_exe_that_is_not_the_32_bit_build(self):
        self.assertEqual(self.make(ARGS.other_exe), 1)
        self.assertEqual(os.listdir(self.work), [])  # neither the zip nor a partial one

    def test_no_bundle_around_the_test_build_with_its_address_overrides(self):
        message = self.refusal(ARGS.other_exe)
        for name in SEAMS[:3]:
            self.assertIn(f"reads the environment variable {name}", message)

    def test_no_bundle_around_a_32_bit_exe_naming_any_seam(self):
        with open(ARGS.i686_exe, "rb") as f:
            shipping = f.read()
        for name in SEAMS:
            for encoding in ("ascii", "utf-16-le"):
                with self.subTest(name=name, encoding=encoding):
                    crafted = os.path.join(ARGS.work, f"crafted-{name}-{encoding}.exe")
                    with open(crafted, "wb") as f:  # the name in the data after the image
                        f.write(shipping + b"\0" + name.encode(encoding) + b"\0")
                    message = self.refusal(crafted)
                    self.assertIn(f"reads the environment variable {name}", message)
                    self.assertNotIn("file format", message)  # refused for the name alone


def main():
    global ARGS, SOURCES
    parser = argparse.ArgumentParser()
    for name in ("--work", "--i686-exe", "--other-exe", "--objdump"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    split = rest.index("--") if "--" in rest else len(rest)
    SOURCES, tests = rest[:split], rest[split + 1:]
    unittest.main(argv=[sys.argv[0], *tests], verbosity=2)


if __name__ == "__main__":
    main()
