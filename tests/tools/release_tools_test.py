#!/usr/bin/env python3
"""The operator's tools refuse what players would only see as "游戏版本无法验证":
a key id that is not the key's, an expiry in the past, a manifest that does
not name the package; and publish_release.py writes a release that checks
out (manifests from the package, statements over them) or nothing at all."""
import base64
import contextlib
import hashlib
import io
import os
import shutil
import sys
import tempfile
import types
import unittest
import zipfile

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import encode_dss_signature

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "release"))
import make_package  # noqa: E402
import publish_release  # noqa: E402
import release_key  # noqa: E402
import sign_release  # noqa: E402

KEY_ID = "operator-1"
FUTURE = "2099-06-30T00:00:00Z"
CHUNK = 2 * 1024 * 1024  # src/download/ChunkFlagTable.h


def chunk_lines(path):
    """The chunk lines a version 3 statement must hold for the file, read
    apart from the tool: the SHA-256 of each 2 MiB slice, the last shorter."""
    with open(path, "rb") as f:
        data = f.read()
    return [f"chunk-sha256 {hashlib.sha256(data[at:at + CHUNK]).hexdigest()}"
            for at in range(0, len(data), CHUNK)]


def run(main, argv):
    """(exit code, stdout, stderr) of a tool's main; argparse's exits included."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            code = main(argv)
        except SystemExit as leave:
            code = leave.code
    return code, out.getvalue(), err.getvalue()


def verify(statement, key_path):
    """The statement's lines, after checking its signature under the key."""
    signed, _, signature = statement.rpartition(b"signature ")
    raw = base64.b64decode(signature.strip())
    key = sign_release.load_private_key(key_path).public_key()
    key.verify(encode_dss_signature(int.from_bytes(raw[:32], "big"), int.from_bytes(raw[32:], "big")),
               signed, ec.ECDSA(hashes.SHA256()))
    return signed.decode("ascii").splitlines()


class ReleaseToolsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="release-tools-")
        cls.keys = os.path.join(cls.dir, "keys.txt")
        cls.key = os.path.join(cls.dir, "operator.pem")
        cls.stranger = os.path.join(cls.dir, "stranger.pem")
        for argv in (["--id", KEY_ID, "--out", cls.key, "--keys-file", cls.keys],
                     ["--id", "stranger-1", "--out", cls.stranger]):
            assert run(release_key.main, argv)[0] == 0
        cls.package = os.path.join(cls.dir, "QuorrinClient.zip")
        with zipfile.ZipFile(cls.package, "w") as archive:
            archive.writestr("Launcher.exe", b"MZ launcher")
            archive.writestr("game/readme.txt", b"Quorrin")
        # Two chunks and a shorter third: 2 MiB, 2 MiB, the rest.
        cls.big_package = os.path.join(cls.dir, "QuorrinBig.zip")
        with zipfile.ZipFile(cls.big_package, "w") as archive:
            archive.writestr("Launcher.exe", b"MZ launcher")
            archive.writestr("game/data.bin", os.urandom(2 * CHUNK + 12345))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def setUp(self):
        self.served = tempfile.mkdtemp(prefix="served-", dir=self.dir)
        self.manifest = os.path.join(self.served, "Download.cfg")
        self.write_manifest(os.path.getsize(self.package),
                            sign_release.file_digest(self.package, "md5"))

    def write_manifest(self, size, md5, name="QuorrinClient.zip"):
        with open(self.manifest, "wb") as f:
            f.write(f"resource/client,{name},{size},{md5}".encode("gbk"))

    def sign(self, *extra, key=None, key_id=KEY_ID, package=None):
        return run(sign_release.main, ["--key", key or self.key, "--keys", self.keys,
                                       "--id", key_id, "--manifest", self.manifest,
                                       "--package", package or self.package, *extra])

    def publish(self, *extra, package=None):
        return run(publish_release.main, ["--package", package or self.package,
                                          "--served", self.served, *extra])

    def served_files(self):
        return sorted(os.path.relpath(os.path.join(root, name), self.served)
                      for root, _, names in os.walk(self.served) for name in names)

    # ---- sign_release.py ------------------------------------------------------------
    def test_sign_writes_a_statement_with_the_release_that_verifies(self):
        code, out, _ = self.sign("--release", "7", "--expires", FUTURE)
        self.assertEqual(code, 0)
        with open(self.manifest + ".sig", "rb") as f:
            lines = verify(f.read(), self.key)
        with open(self.manifest, "rb") as f:
            manifest_digest = hashlib.sha256(f.read()).hexdigest()
        self.assertEqual(lines, [
            "varnel-release 3", "release 7", f"manifest-sha256 {manifest_digest}",
            f"package-size {os.path.getsize(self.package)}",
            f"package-sha256 {sign_release.file_digest(self.package, 'sha256')}",
            f"expires {FUTURE}", *chunk_lines(self.package), f"key {KEY_ID}"])
        code, _, _ = self.sign("--release", "8", "--no-expiry")
        self.assertEqual(code, 0)
        with open(self.manifest + ".sig", "rb") as f:
            self.assertNotIn("expires", " ".join(verify(f.read(), self.key)))

    def test_sign_writes_a_digest_per_chunk_or_the_version_2_lines_when_asked(self):
        self.write_manifest(os.path.getsize(self.big_package),
                            sign_release.file_digest(self.big_package, "md5"), "QuorrinBig.zip")
        whole = [f"package-size {os.path.getsize(self.big_package)}",
                 f"package-sha256 {sign_release.file_digest(self.big_package, 'sha256')}"]
        chunks = chunk_lines(self.big_package)
        self.assertEqual(len(chunks), 3)
        # (case, extra arguments, the statement's lines after its manifest line)
        cases = [
            ("version 3 by default", [], "varnel-release 3", [*whole, *chunks]),
            ("version 3 asked for", ["--statement-version", "3"], "varnel-release 3",
             [*whole, *chunks]),
            ("version 2 for older launchers", ["--statement-version", "2"], "varnel-release 2",
             whole),
        ]
        for case, extra, first, body in cases:
            with self.subTest(case):
                code, _, err = self.sign("--release", "7", "--no-expiry", *extra,
                                         package=self.big_package)
                self.assertEqual(code, 0, err)
                with open(self.manifest + ".sig", "rb") as f:
                    lines = verify(f.read(), self.key)
                self.assertEqual(lines[0], first)
                self.assertEqual(lines[3:], [*body, f"key {KEY_ID}"])

    def test_an_empty_package_has_no_chunk_line_and_a_version_3_size_has_32_bits(self):
        empty = types.SimpleNamespace(size=0, sha256=hashlib.sha256(b"").hexdigest(), chunks=[])
        key = sign_release.load_private_key(self.key)
        lines = sign_release.statement(b"m", empty, KEY_ID, key, 1).decode().splitlines()
        self.assertEqual([line for line in lines if line.startswith("chunk")], [])
        self.assertEqual(lines[3], "package-size 0")
        huge = types.SimpleNamespace(size=1 << 32, sha256="0" * 64, chunks=["0" * 64] * 2049)
        with self.assertRaisesRegex(sign_release.ReleaseError, "at most 4294967295"):
            sign_release.statement(b"m", huge, KEY_ID, key, 1)
        self.assertIn(b"package-size 4294967296",
                      sign_release.statement(b"m", huge, KEY_ID, key, 1, version=2))

    def test_sign_refuses_what_players_could_not_verify_and_says_what_to_fix(self):
        size, md5 = os.path.getsize(self.package), sign_release.file_digest(self.package, "md5")
        # (case, what to change, arguments, exit code, words the one line must hold)
        cases = [
            ("key id not in the keys file", None, dict(key_id="nobody"), 1, "not in"),
            ("another key under our id", None, dict(key=self.stranger), 1, "not the key"),
            ("expiry in the past", None, dict(expires="2020-01-01T00:00:00Z"), 1, "is past"),
            ("manifest of another size", (size + 1, md5), {}, 1, "names size"),
            ("manifest of another MD5", (size, "0" * 32), {}, 1, "names MD5"),
            ("manifest of another file", (size, md5, "other.zip"), {}, 1, "names file name"),
            ("date without time", None, dict(expires="2027-06-30"), 2, "2027-06-30T00:00:00Z"),
            ("release 0", None, dict(release="0"), 2, "from 1 up"),
            ("no release", None, dict(release=None), 2, "--release"),
            ("no expiry decision", None, dict(expires=None), 2, "--no-expiry"),
            ("a statement version that is none", None, dict(version="4"), 2, "invalid choice"),
        ]
        for case, manifest, options, expected_code, words in cases:
            with self.subTest(case):
                self.setUp()
                if manifest:
                    self.write_manifest(*manifest)
                release = options.get("release", "3")
                expires = options.get("expires", FUTURE)
                extra = (["--release", release] if release else []) + \
                        (["--expires", expires] if expires else []) + \
                        (["--statement-version", options["version"]] if "version" in options
                         else [])
                code, _, err = self.sign(*extra, key=options.get("key"),
                                         key_id=options.get("key_id", KEY_ID))
                self.assertEqual(code, expected_code, err)
                self.assertIn(words, err)
                self.assertFalse(os.path.exists(self.manifest + ".sig"))

    # ---- publish_release.py ---------------------------------------------------------
    def test_publish_writes_package_manifests_and_statements_that_match(self):
        code, out, err = self.publish("--key", self.key, "--keys", self.keys, "--id", KEY_ID,
                                      "--release", "4", "--expires", FUTURE)
        self.assertEqual(code, 0, err)
        self.assertIn("release 4 signed with key operator-1", out)
        manifests = (make_package.PRIMARY_MANIFEST, make_package.FALLBACK_MANIFEST)
        self.assertEqual(self.served_files(), sorted(
            ["Download.cfg", "resource/client/QuorrinClient.zip",
             *manifests, *(m + ".sig" for m in manifests)]))
        placed = os.path.join(self.served, "resource/client/QuorrinClient.zip")
        for manifest in manifests:
            path = os.path.join(self.served, manifest)
            with open(path, "rb") as f:
                text = f.read()
            self.assertEqual(text.decode("gbk"), "resource/client,QuorrinClient.zip,%d,%s" % (
                os.path.getsize(placed), sign_release.file_digest(placed, "md5")))
            with open(path + ".sig", "rb") as f:
                lines = verify(f.read(), self.key)
            self.assertIn("release 4", lines)
            self.assertIn("manifest-sha256 " + hashlib.sha256(text).hexdigest(), lines)
            self.assertEqual(lines[0], "varnel-release 3")
            self.assertEqual(lines[-1 - len(chunk_lines(placed)):-1], chunk_lines(placed))
        code, _, err = self.publish("--key", self.key, "--keys", self.keys, "--id", KEY_ID,
                                    "--release", "5", "--no-expiry", "--statement-version", "2")
        self.assertEqual(code, 0, err)
        with open(os.path.join(self.served, manifests[0]) + ".sig", "rb") as f:
            lines = verify(f.read(), self.key)
        self.assertEqual(lines[0], "varnel-release 2")
        self.assertFalse([line for line in lines if line.startswith("chunk-sha256")])

    def test_publish_unsigned_writes_the_manifests_only(self):
        code, _, err = self.publish("--unsigned")
        self.assertEqual(code, 0, err)
        self.assertFalse([f for f in self.served_files() if f.endswith(".sig")])
        self.assertIn(make_package.PRIMARY_MANIFEST, self.served_files())

    def test_publish_refuses_before_it_changes_anything(self):
        no_launcher = os.path.join(self.dir, "NoLauncher.zip")
        with zipfile.ZipFile(no_launcher, "w") as archive:
            archive.writestr("game/Launcher.exe", b"MZ")
        signing = ["--key", self.key, "--keys", self.keys, "--id", KEY_ID, "--release", "2"]
        cases = [
            ("no Launcher.exe at its top", dict(package=no_launcher),
             [*signing, "--no-expiry"], 1, "holds no Launcher.exe"),
            ("another file under the package's name", dict(taken=True),
             [*signing, "--no-expiry"], 1, "new file name"),
            ("another key under our id", {},
             ["--key", self.stranger, "--keys", self.keys, "--id", KEY_ID, "--release", "2",
              "--no-expiry"], 1, "not the key"),
            ("expiry in the past", {}, [*signing, "--expires", "2020-01-01T00:00:00Z"], 1,
             "is past"),
            ("no signing decision", {}, [], 2, "--unsigned"),
            ("unsigned with a key", {}, ["--unsigned", "--key", self.key], 2, "drop the signing"),
            ("unsigned with a statement version", {}, ["--unsigned", "--statement-version", "2"],
             2, "drop the signing"),
        ]
        for case, setup, argv, expected_code, words in cases:
            with self.subTest(case):
                self.setUp()
                if setup.get("taken"):
                    taken = os.path.join(self.served, "resource/client/QuorrinClient.zip")
                    os.makedirs(os.path.dirname(taken))
                    with open(taken, "wb") as f:
                        f.write(b"the release before")
                before = self.served_files()
                code, _, err = self.publish(*argv, package=setup.get("package"))
                self.assertEqual(code, expected_code, err)
                self.assertIn(words, err)
                self.assertEqual(self.served_files(), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
