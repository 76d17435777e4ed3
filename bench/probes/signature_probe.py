#!/usr/bin/env python3
"""What Wine's WinVerifyTrust answers of signed files, beside what Windows
answers (the expectations below, from Windows' documented codes): copies of
signature_probe.exe signed with osslsigncode by certificates of a test CA,
probed once with the CA unknown and once with it in the prefix's root store.

    ninja -C build signature_probe && python3 bench/probes/signature_probe.py [build]

Seen under Wine 8.0: Wine takes the digest seriously (a changed file is
TRUST_E_BAD_DIGEST, as on Windows) but not the chain: a signature by a CA it
does not trust, by an expired certificate or by one not made for code
signing is "valid" there, where Windows answers CERT_E_UNTRUSTEDROOT,
CERT_E_EXPIRED and CERT_E_WRONG_USAGE. Under Wine the first check of a
process took about 27 ms, the first of a signed file about 155 ms (loading
the providers and building the chain), later ones about 5 ms: the launcher
makes one, before its window shows.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "..", "tools", "release"), os.path.join(HERE, "..", "..", "tests", "e2e")]
import codesign  # noqa: E402
import tls_fixtures  # noqa: E402
from cryptography.hazmat.primitives import serialization  # noqa: E402
from cryptography.x509.oid import ExtendedKeyUsageOID  # noqa: E402

CODE_SIGNING = ExtendedKeyUsageOID.CODE_SIGNING

WINDOWS = {  # case: what Windows answers with the CA trusted
    "unsigned": "none",
    "signed": "valid",
    "changed after signing": "not valid (TRUST_E_BAD_DIGEST 0x80096010)",
    "expired certificate, no time-stamp": "not valid (CERT_E_EXPIRED 0x800B0101)",
    "certificate not for code signing": "not valid (CERT_E_WRONG_USAGE 0x800B0110)",
}


class Reg:
    def __init__(self, build):
        self.wine_run = os.path.join(build, "wine-run")

    def reg(self, *args):
        result = subprocess.run([self.wine_run, "reg", *args], capture_output=True)
        return result.returncode, result.stdout.decode("utf-8", "replace")


def signer_files(folder, ca, name, **certificate):
    """A signer's PEM certificate and key made by `ca` with _certificate's options."""
    key = tls_fixtures.rsa.generate_private_key(public_exponent=65537, key_size=3072)
    cert = tls_fixtures._certificate(name, key, ca.cert.subject, ca.key, ca=False, **certificate)
    paths = (os.path.join(folder, name + ".pem"), os.path.join(folder, name + "-key.pem"))
    with open(paths[0], "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(paths[1], "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return paths


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    probe = os.path.join(build, "bin", "signature_probe.exe")
    with tempfile.TemporaryDirectory(dir=build) as work:
        ca = tls_fixtures.TestCa("Varnel signature probe root")
        good = signer_files(work, ca, "good", days=30, usage=CODE_SIGNING)
        expired = signer_files(work, ca, "expired", days=-1, usage=CODE_SIGNING)
        wrong = signer_files(work, ca, "wrong-usage", days=30, host="not.for.code.test")
        files = {"unsigned": os.path.join(work, "unsigned.exe")}
        shutil.copy(probe, files["unsigned"])
        for case, (cert, key) in (("signed", good), ("expired certificate, no time-stamp", expired),
                                  ("certificate not for code signing", wrong)):
            files[case] = os.path.join(work, case.split()[0] + ".exe")
            codesign.sign(files["unsigned"], files[case], cert=cert, key=key)
        files["changed after signing"] = os.path.join(work, "changed.exe")
        with open(files["signed"], "rb") as f:
            data = bytearray(f.read())
        data[0x400 - 1] ^= 1  # the headers' zero padding
        with open(files["changed after signing"], "wb") as f:
            f.write(data)
        reg = Reg(build)
        for trusted in (False, True):
            if trusted:
                tls_fixtures.trust_in_prefix(reg, ca)
            out = subprocess.run([os.path.join(build, "wine-run"), probe,
                                  *("Z:" + p.replace("/", "\\") for p in files.values())],
                                 capture_output=True).stdout.decode("gbk", "replace")
            print(f"CA {'in the root store' if trusted else 'unknown'}:")
            for case, line in zip(files, out.splitlines()):
                _, ms, answer = line.rsplit(": ", 2)
                print(f"  {case:36} {ms:>9}  Wine: {answer.strip():66} Windows (CA trusted): "
                      f"{WINDOWS[case]}")
        tls_fixtures.distrust_in_prefix(reg, ca)


if __name__ == "__main__":
    main()
