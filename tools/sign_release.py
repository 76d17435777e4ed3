#!/usr/bin/env python3
"""Signs a release: writes "Download.cfg.sig" beside a manifest.

  sign_release.py --key release-key.pem --id KEY_ID \\
      --manifest served/resource/kestoPLOV/DownLoad_Mini/Download.cfg \\
      --package "served/resource/client files/client.zip" \\
      [--expires 2027-06-30T00:00:00Z] [--out FILE]

The statement names the SHA-256 of the manifest's bytes exactly as they will
be served, the package's size and SHA-256, the optional expiry and the key
id, and ends with an ECDSA P-256 / SHA-256 signature (base64 of r||s) over
everything before its last line. Sign again after any change to the
manifest or the package; sign each server's manifest (the two may differ).
The output is the manifest's path + ".sig" unless --out names another.
Needs Python 3 with the cryptography package (Debian: python3-cryptography).
"""
import argparse
import base64
import hashlib
import re
import sys
from datetime import datetime, timezone

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature

KEY_ID = re.compile(r"^[!-~]{1,64}$")


def file_digest(path, algorithm):
    """Hex digest of a file's bytes, read in 1 MiB blocks."""
    digest = hashlib.new(algorithm)
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def check_expiry(text):
    """An expiry exactly as the statement writes it: 2027-06-30T00:00:00Z."""
    if datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=timezone.utc).year < 1970:
        raise ValueError("before 1970")
    if len(text) != 20:
        raise ValueError("not zero-padded")
    return text


def statement(manifest_bytes, package_size, package_sha256, key_id, private_key, expires=None):
    """The whole statement's bytes: the signed lines, then the signature line."""
    lines = ["varnel-release 1",
             f"manifest-sha256 {hashlib.sha256(manifest_bytes).hexdigest()}",
             f"package-size {package_size}",
             f"package-sha256 {package_sha256}"]
    if expires:
        lines.append(f"expires {expires}")
    lines.append(f"key {key_id}")
    signed = ("\n".join(lines) + "\n").encode("ascii")
    r, s = decode_dss_signature(private_key.sign(signed, ec.ECDSA(hashes.SHA256())))
    raw = r.to_bytes(32, "big") + s.to_bytes(32, "big")
    return signed + b"signature " + base64.b64encode(raw) + b"\n"


def load_private_key(path):
    with open(path, "rb") as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    if not isinstance(key, ec.EllipticCurvePrivateKey) or key.curve.name != "secp256r1":
        raise ValueError(f"{path} is not an ECDSA P-256 private key")
    return key


def sign(key_path, key_id, manifest, package, expires=None, out=None):
    """Writes the statement for `manifest` and `package`; returns its path."""
    with open(manifest, "rb") as f:
        manifest_bytes = f.read()
    with open(package, "rb") as f:
        size = f.seek(0, 2)
    text = statement(manifest_bytes, size, file_digest(package, "sha256"), key_id,
                     load_private_key(key_path), expires)
    target = out or manifest + ".sig"
    with open(target, "wb") as f:
        f.write(text)
    return target


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--key", required=True, help="private key file (tools/release_key.py)")
    parser.add_argument("--id", required=True, help="the key's id, as in the keys file")
    parser.add_argument("--manifest", required=True, help="the Download.cfg to be served")
    parser.add_argument("--package", required=True, help="the package zip it names")
    parser.add_argument("--expires", type=check_expiry, help="UTC time, e.g. 2027-06-30T00:00:00Z")
    parser.add_argument("--out", help="statement file (default: the manifest's path + .sig)")
    args = parser.parse_args(argv)
    if not KEY_ID.match(args.id):
        parser.error("a key id is 1 to 64 printable ASCII characters without blanks")
    print(sign(args.key, args.id, args.manifest, args.package, args.expires, args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
