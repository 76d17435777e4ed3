#!/usr/bin/env python3
"""The release bundle: the shipping 32-bit exe and the notices, and no bundle
around any other exe: not another architecture's, not one that reads an
environment variable of ours (the test and demo build's seams). The exe in
it is signed by the operator's certificate (here a test CA's) and verifies,
or no bundle is made; both architectures' exes carry the version resource.

Usage: bundle_test.py --work DIR --i686-exe EXE --other-exe EXE --objdump OBJDUMP
                      --version VERSION --company NAME
                      [make_bundle source arguments] [-- unittest arguments]"""
import argparse
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "..", "tools", "release"), os.path.join(HERE, "..", "e2e")]
import codesign  # noqa: E402
import make_bundle  # noqa: E402
import pe_resources  # noqa: E402
import tls_fixtures  # noqa: E402

ARGS = None
SOURCES = []
# The seams of the test and demo build that read the environment.
SEAMS = ("VARNEL_PRIMARY_ROOT", "VARNEL_FALLBACK_ROOT", "VARNEL_LOGIN_URL", "VARNEL_RELEASE_KEYS")


class BundleCase(unittest.TestCase):
    """A work folder of its own per test, and make_bundle's answers."""

    def setUp(self):
        self.work = os.path.join(ARGS.work, self.id().split(".")[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.out = os.path.join(self.work, "Varnel-0.0.0-win32.zip")

    def make(self, exe, signing=("--no-codesign",)):
        return make_bundle.main(["--exe", exe, "--objdump", ARGS.objdump, "--out", self.out,
                                 *SOURCES, *signing])

    def refusal(self, exe, signing=("--no-codesign",)):
        """make_bundle's message for an exe it must refuse; no file is left."""
        message = io.StringIO()
        with contextlib.redirect_stderr(message):
            self.assertEqual(self.make(exe, signing), 1)
        self.assertEqual(os.listdir(self.work), [])
        return message.getvalue()


class BundleTest(BundleCase):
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


class SignedBundleTest(BundleCase):
    """Bundles signed with a test CA's code-signing certificate (RSA 3072)."""
    PASSWORD = "operator's secret"

    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.TemporaryDirectory()
        cls.ca = tls_fixtures.TestCa("Varnel bundle test root")
        cls.signer = cls.ca.code_signer(cls.keys.name, "Bundle Test Operator", cls.PASSWORD)
        other = tempfile.mkdtemp(dir=cls.keys.name)
        cls.other_signer = cls.ca.code_signer(other, "Someone Else", cls.PASSWORD)
        cls.other_chain = os.path.join(other, "another-ca.pem")
        with open(cls.other_chain, "wb") as f:
            f.write(tls_fixtures.TestCa("Varnel bundle test root (another)").pem())
        cls.wrong_password = os.path.join(other, "wrong-password.txt")
        with open(cls.wrong_password, "w", encoding="utf-8") as f:
            f.write("not the password\n")

    @classmethod
    def tearDownClass(cls):
        cls.keys.cleanup()

    def signing(self, *options, chain=None):
        return ("--codesign-chain", chain or self.signer["chain"],
                "--url", "https://operator.example.test/", *options)

    def signed_exe(self):
        """The exe out of the bundle, written beside it."""
        with zipfile.ZipFile(self.out) as bundle:
            data = bundle.read("plov_kesto_Varnel.exe")
        path = os.path.join(self.work, "bundled.exe")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def verify(self, path, chain=None):
        """None when the signature (and a time-stamp) verifies against the chain, else why not."""
        try:
            codesign.verify(path, chain or self.signer["chain"], chain or self.signer["chain"])
            return None
        except codesign.SigningError as error:
            return str(error)

    def test_the_bundled_exe_is_signed_in_each_form_a_certificate_comes_in(self):
        s = self.signer
        forms = {  # name: the signing options
            "PEM certificate and key": ("--codesign-cert", s["cert"], "--codesign-key", s["key"]),
            "PKCS#12, password from the environment": (
                "--codesign-cert", s["pkcs12"], "--codesign-password-env", "BUNDLE_TEST_PASSWORD"),
            "PEM with an encrypted key, password from a file": (
                "--codesign-cert", s["cert"], "--codesign-key", s["encrypted key"],
                "--codesign-password-file", s["password file"]),
        }
        os.environ["BUNDLE_TEST_PASSWORD"] = self.PASSWORD
        for form, options in forms.items():
            with self.subTest(form):
                output = io.StringIO()
                with contextlib.redirect_stdout(output):
                    self.assertEqual(self.make(ARGS.i686_exe, self.signing(*options)), 0)
                self.assertIn("code signature: signed by /CN=Bundle Test Operator (SHA-256), "
                              "verified; not time-stamped: the signature expires with the "
                              "certificate, on ", output.getvalue())
                exe = self.signed_exe()
                self.assertIsNone(self.verify(exe))
                self.assertIn("does not verify", self.verify(exe, self.other_chain))
                self.assertIn("does not verify", self.verify(ARGS.i686_exe))  # signed a copy
                os.remove(self.out)
                os.remove(exe)

    def test_the_signature_names_the_product_and_the_operator_and_one_changed_byte_breaks_it(self):
        s = self.signer
        self.assertEqual(self.make(ARGS.i686_exe, self.signing(
            "--codesign-cert", s["cert"], "--codesign-key", s["key"])), 0)
        exe = self.signed_exe()
        shown = subprocess.run(["osslsigncode", "verify", "-in", exe, "-CAfile", s["chain"]],
                               capture_output=True, text=True).stdout
        self.assertIn("Text description: Quorrin", shown)  # the version resource's product name
        self.assertIn("URL description: https://operator.example.test/", shown)
        self.assertRegex(shown, r"Message digest algorithm *: SHA256")
        with open(exe, "rb") as f:
            data = bytearray(f.read())
        data[len(data) // 3] ^= 0x01
        with open(exe, "wb") as f:
            f.write(data)
        self.assertIn("does not verify", self.verify(exe))

    def test_no_bundle_when_the_signature_cannot_be_made_or_does_not_verify(self):
        s, other = self.signer, self.other_signer
        cases = [  # what is wrong, the signing options, a piece of the message
            ("a key that is not the certificate's",
             self.signing("--codesign-cert", s["cert"], "--codesign-key", other["key"]),
             "osslsigncode did not sign"),
            ("the wrong password", self.signing("--codesign-cert", s["pkcs12"],
                                                "--codesign-password-file", self.wrong_password),
             "osslsigncode did not sign"),
            ("a PEM certificate without its key", self.signing("--codesign-cert", s["cert"]),
             "give its private key too"),
            ("a chain the certificate does not come from",
             self.signing("--codesign-cert", s["cert"], "--codesign-key", s["key"],
                          chain=self.other_chain),
             "does not verify against"),
        ]
        for what, signing, message in cases:
            with self.subTest(what):
                self.assertIn(message, self.refusal(ARGS.i686_exe, signing))

    def test_a_time_stamped_signature_outlives_the_certificate(self):
        """A time-stamp authority on 127.0.0.1 (openssl ts) with a certificate
        from the test CA; a time-stamp that does not verify makes no bundle."""
        tsa = self.ca.time_stamp_server(self.keys.name)
        try:
            url = f"http://127.0.0.1:{tsa.server_address[1]}/"
            signing = self.signing("--codesign-cert", self.signer["cert"], "--codesign-key",
                                   self.signer["key"], "--timestamp-url", url)
            self.assertIn("does not verify against " + self.other_chain, self.refusal(
                ARGS.i686_exe, (*signing, "--timestamp-chain", self.other_chain)))
            output = io.StringIO()
            with contextlib.redirect_stdout(output):
                self.assertEqual(self.make(ARGS.i686_exe, (*signing, "--timestamp-chain",
                                                           self.signer["chain"])), 0)
            self.assertIn(f"verified; time-stamped by {url}: it stays valid after the "
                          "certificate expires", output.getvalue())
            self.assertIsNone(self.verify(self.signed_exe()))
        finally:
            tsa.shutdown()
            tsa.server_close()

    def test_an_unsigned_bundle_says_so(self):
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            self.assertEqual(self.make(ARGS.i686_exe), 0)
        self.assertEqual(output.getvalue().splitlines()[-1],
                         "code signature: none (--no-codesign): Windows shows \"Unknown "
                         "publisher\" and SmartScreen warns before it runs")
        self.assertIn("does not verify", self.verify(self.signed_exe()))


class VersionResourceTest(unittest.TestCase):
    def test_both_architectures_carry_the_build_s_version_and_names(self):
        for exe in (ARGS.i686_exe, ARGS.other_exe):
            with self.subTest(exe=exe):
                with open(exe, "rb") as f:
                    data = f.read()
                version = pe_resources.version_info(data)
                self.assertEqual(version["file version"], ARGS.version + ".0")
                self.assertEqual(version["product version"], ARGS.version + ".0")
                self.assertEqual(version["strings"], {
                    "CompanyName": ARGS.company,
                    "FileDescription": "Quorrin launcher",
                    "FileVersion": ARGS.version,
                    "InternalName": "plov_kesto_Varnel",
                    "LegalCopyright": version["strings"]["LegalCopyright"],
                    "OriginalFilename": "plov_kesto_Varnel.exe",
                    "ProductName": "Quorrin",
                    "ProductVersion": ARGS.version,
                })
                self.assertRegex(version["strings"]["LegalCopyright"],
                                 r"^Copyright \(C\) 20\d\d " + ARGS.company + "$")
                self.assertEqual(pe_resources.manifest_version(data), ARGS.version + ".0")


class BundleScriptTest(unittest.TestCase):
    """bundle.sh refuses before it builds anything."""

    def test_the_operator_says_how_the_exe_is_signed_and_no_password_goes_on_the_command_line(self):
        script = os.path.join(HERE, "..", "..", "scripts", "bundle.sh")
        cases = [  # arguments, a piece of the reason
            (["--unsigned"], "say how the exe is signed"),
            (["--unsigned", "--no-codesign", "--codesign-password", "secret"],
             "no password on the command line"),
            (["--unsigned", "--codesign-cert", "/nonexistent/cert.pem"], "no such file"),
            (["--unsigned", "--no-codesign", "--company", 'A "quoted" name'], "the company is a name"),
            (["--unsigned", "--no-codesign", "--url", "ftp://example.test/"], "http:// or https://"),
        ]
        for arguments, reason in cases:
            with self.subTest(arguments=arguments):
                result = subprocess.run(["bash", script, *arguments], capture_output=True, text=True)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(reason, result.stderr)


def main():
    global ARGS, SOURCES
    parser = argparse.ArgumentParser()
    for name in ("--work", "--i686-exe", "--other-exe", "--objdump", "--version", "--company"):
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    split = rest.index("--") if "--" in rest else len(rest)
    SOURCES, tests = rest[:split], rest[split + 1:]
    unittest.main(argv=[sys.argv[0], *tests], verbosity=2)


if __name__ == "__main__":
    main()
