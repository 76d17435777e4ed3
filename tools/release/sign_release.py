#!/usr/bin/env python3
"""Signs a release: writes "Download.cfg.sig" beside a manifest.

  sign_release.py --key release-key.pem --keys release-keys.txt --id KEY_ID \\
      --release N --manifest served/resource/kestoPLOV/DownLoad_Mini/Download.cfg \\
      --package "served/resource/client files/client.zip" \\
      (--expires 2027-06-30T00:00:00Z | --no-expiry) [--statement-version 2] [--out FILE]

The statement names the release number, the SHA-256 of the manifest's bytes
exactly as they will be served, the package's size and SHA-256, the expiry
(if any), the SHA-256 of each 2 MiB chunk of the package and the key id, and
ends with an ECDSA P-256 / SHA-256 signature (base64 of r||s) over
everything before its last line. That is format version 3; launchers built
before it refuse it, so for a fleet still on them give --statement-version 2
(no chunk lines: the package is then checked only as a whole). The release number
starts at 1 and must rise with every publication: a launcher that installed
release N refuses every statement below N. Sign again after any change to
the manifest or the package; sign each server's manifest (the two may
differ). The output is the manifest's path + ".sig" unless --out names
another.

Nothing is signed, and the exit code is 1 with one line saying what to fix,
when the key is not the one the keys file (the file the exe was built with)
names under KEY_ID, the expiry is past, or the manifest does not name this
package by its file name, size and MD5. tools/release/publish_release.py writes the
manifests and signs them in one step.
Needs Python 3 with the cryptography package (Debian: python3-cryptography).
"""
import argparse
import base64
import hashlib
import os
import re
import sys
from datetime import datetime, timezone

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature

KEY_ID = re.compile(r"^[!-~]{1,64}$")
EXPIRY_FORM = "2027-06-30T00:00:00Z"
STATEMENT_VERSIONS = (2, 3)
DEFAULT_STATEMENT_VERSION = 3
CHUNK_SIZE = 2 * 1024 * 1024  # the launcher's download chunk (src/download/ChunkFlagTable.h)
MAX_CHUNKED_PACKAGE = 0xFFFFFFFF  # version 3's sizes: the launcher's 32-bit offsets


class ReleaseError(Exception):
    """A release that must not be signed; the text says what to fix."""


def file_digest(path, algorithm):
    """Hex digest of a file's bytes, read in 1 MiB blocks."""
    digest = hashlib.new(algorithm)
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


class PackageDigests:
    """A package's size, MD5, SHA-256 and each chunk's SHA-256, from one read
    of its bytes (so the statement and the checks speak of the same bytes)."""

    def __init__(self, path):
        md5, sha256, self.chunks, self.size = hashlib.md5(), hashlib.sha256(), [], 0
        with open(path, "rb") as f:
            for chunk in iter(lambda: f.read(CHUNK_SIZE), b""):
                md5.update(chunk)
                sha256.update(chunk)
                self.chunks.append(hashlib.sha256(chunk).hexdigest())
                self.size += len(chunk)
        self.md5, self.sha256 = md5.hexdigest(), sha256.hexdigest()


def check_expiry(text):
    """An expiry exactly as the statement writes it: 2027-06-30T00:00:00Z."""
    try:
        moment = datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ")
    except ValueError:
        moment = None
    if moment is None or len(text) != 20 or moment.year < 1970:
        raise argparse.ArgumentTypeError(
            f"{text!r} is not a UTC time of the form {EXPIRY_FORM} (zero-padded, from 1970 on)")
    return text


def check_release_number(text):
    """A release number: a decimal from 1 up, no sign, no leading zero."""
    if not re.fullmatch(r"[1-9][0-9]{0,18}", text):
        raise argparse.ArgumentTypeError(
            f"{text!r} is not a release number: a decimal from 1 up, such as 7, "
            "raised with every publication")
    return int(text)


def public_point(private_key):
    """The 65-byte uncompressed point of a key, as the keys file holds it."""
    return private_key.public_key().public_bytes(serialization.Encoding.X962,
                                                 serialization.PublicFormat.UncompressedPoint)


def statement(manifest_bytes, package, key_id, private_key, release, expires=None,
              version=DEFAULT_STATEMENT_VERSION):
    """The whole statement's bytes for a package's PackageDigests: the signed
    lines, then the signature line."""
    if version not in STATEMENT_VERSIONS:
        raise ReleaseError(f"statement version {version} is not one of {STATEMENT_VERSIONS}")
    if version == 3 and package.size > MAX_CHUNKED_PACKAGE:
        raise ReleaseError(f"the package has {package.size} bytes; the launcher takes at most "
                           f"{MAX_CHUNKED_PACKAGE}")
    lines = [f"varnel-release {version}",
             f"release {release}",
             f"manifest-sha256 {hashlib.sha256(manifest_bytes).hexdigest()}",
             f"package-size {package.size}",
             f"package-sha256 {package.sha256}"]
    if expires:
        lines.append(f"expires {expires}")
    if version == 3:
        lines += [f"chunk-sha256 {digest}" for digest in package.chunks]
    lines.append(f"key {key_id}")
    return with_signature(("\n".join(lines) + "\n").encode("ascii"), private_key)


def with_signature(signed, private_key):
    """`signed` followed by the signature line over it."""
    r, s = decode_dss_signature(private_key.sign(signed, ec.ECDSA(hashes.SHA256())))
    raw = r.to_bytes(32, "big") + s.to_bytes(32, "big")
    return signed + b"signature " + base64.b64encode(raw) + b"\n"


def load_private_key(path):
    with open(path, "rb") as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    if not isinstance(key, ec.EllipticCurvePrivateKey) or key.curve.name != "secp256r1":
        raise ReleaseError(f"{path} is not an ECDSA P-256 private key (tools/release/release_key.py makes one)")
    return key


def keys_file_points(path):
    """{key id: point} of a keys file: "<id> <base64 point>" lines, # comments."""
    points = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith("#") and len(fields) == 2:
                points[fields[0]] = base64.b64decode(fields[1])
    return points


def check_key(private_key, keys_path, key_id):
    """The key must be the one the exe's keys file trusts under `key_id`."""
    point = keys_file_points(keys_path).get(key_id)
    if point is None:
        raise ReleaseError(f"key id {key_id} is not in {keys_path}: use the id that "
                           "tools/release/release_key.py wrote there for this key")
    if point != public_point(private_key):
        raise ReleaseError(f"this private key is not the key {keys_path} names {key_id}: "
                           "sign with that key or give its own id")


def check_not_past(expires, now=None):
    moment = datetime.strptime(expires, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=timezone.utc)
    if moment <= (now or datetime.now(timezone.utc)):
        raise ReleaseError(f"the expiry {expires} is past: give a later --expires "
                           f"(form {EXPIRY_FORM}) or --no-expiry")


def manifest_fields(manifest_bytes):
    """(folder, file name, size, md5) of a manifest's record, or None."""
    for encoding in ("utf-8-sig", "gbk"):
        try:
            text = manifest_bytes.decode(encoding)
            break
        except UnicodeDecodeError:
            continue
    else:
        return None
    fields = [field for field in text.split(",") if field]
    return tuple(fields[:4]) if len(fields) >= 4 else None


def check_manifest_names_package(manifest_path, manifest_bytes, package, digests):
    """The manifest must name the package (its path and PackageDigests) by
    its file name, size and MD5."""
    fields = manifest_fields(manifest_bytes)
    if fields is None:
        raise ReleaseError(f"{manifest_path} is not a manifest \"folder,file name,size,md5\"")
    _, name, size, md5 = fields
    actual = (os.path.basename(package), str(digests.size), digests.md5)
    for what, stated, real in zip(("file name", "size", "MD5"), (name, size, md5.lower()), actual):
        if stated != real:
            raise ReleaseError(f"{manifest_path} names {what} {stated}, but {package} has {real}: "
                               "write the manifest from the package (tools/release/publish_release.py)")


def write_statement(key_path, key_id, manifest, package, release, expires=None, out=None,
                    version=DEFAULT_STATEMENT_VERSION, digests=None):
    """Writes the statement for `manifest` and `package` (its PackageDigests
    when already read) without any check (tests use it for statements the
    checks refuse); returns its path."""
    with open(manifest, "rb") as f:
        manifest_bytes = f.read()
    text = statement(manifest_bytes, digests or PackageDigests(package), key_id,
                     load_private_key(key_path), release, expires, version)
    target = out or manifest + ".sig"
    with open(target, "wb") as f:
        f.write(text)
    return target


def sign(key_path, keys_path, key_id, manifest, package, release, expires=None, out=None,
         version=DEFAULT_STATEMENT_VERSION):
    """Checks the release, then writes its statement; returns its path.
    Raises ReleaseError saying what to fix."""
    if not KEY_ID.match(key_id):
        raise ReleaseError("a key id is 1 to 64 printable ASCII characters without blanks")
    check_key(load_private_key(key_path), keys_path, key_id)
    if expires:
        check_not_past(expires)
    digests = PackageDigests(package)
    with open(manifest, "rb") as f:
        check_manifest_names_package(manifest, f.read(), package, digests)
    return write_statement(key_path, key_id, manifest, package, release, expires, out, version,
                           digests)


def add_signing_arguments(parser):
    """The options that sign_release.py and publish_release.py share."""
    parser.add_argument("--key", help="private key file (tools/release/release_key.py)")
    parser.add_argument("--keys", help="the keys file the shipping exe was built with")
    parser.add_argument("--id", help="the key's id, as in the keys file")
    parser.add_argument("--release", type=check_release_number,
                        help="this publication's number: 1 up, raised every time")
    expiry = parser.add_mutually_exclusive_group()
    expiry.add_argument("--expires", type=check_expiry, help=f"UTC time, e.g. {EXPIRY_FORM}")
    expiry.add_argument("--no-expiry", action="store_true",
                        help="the statement never expires (say so explicitly)")
    add_statement_version_argument(parser)


def add_statement_version_argument(parser):
    parser.add_argument("--statement-version", type=int, choices=STATEMENT_VERSIONS,
                        help=f"the statement's format (default {DEFAULT_STATEMENT_VERSION}, "
                        "with a digest per 2 MiB chunk); 2 for launchers built before "
                        "version 3, which refuse it")


def statement_version(args):
    return args.statement_version or DEFAULT_STATEMENT_VERSION


def require_signing_arguments(parser, args):
    for option in ("key", "keys", "id", "release"):
        if getattr(args, option) is None:
            parser.error(f"--{option} is required to sign")
    if not args.expires and not args.no_expiry:
        parser.error(f"give --expires {EXPIRY_FORM} (a time after the next release) "
                     "or --no-expiry")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    add_signing_arguments(parser)
    parser.add_argument("--manifest", required=True, help="the Download.cfg to be served")
    parser.add_argument("--package", required=True, help="the package zip it names")
    parser.add_argument("--out", help="statement file (default: the manifest's path + .sig)")
    args = parser.parse_args(argv)
    require_signing_arguments(parser, args)
    try:
        print(sign(args.key, args.keys, args.id, args.manifest, args.package, args.release,
                   args.expires, args.out, statement_version(args)))
    except (ReleaseError, OSError, ValueError) as error:
        print(f"sign_release.py: not signed: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
