#!/usr/bin/env python3
"""Makes a key pair for signed releases (ECDSA P-256).

  release_key.py --id KEY_ID --out release-key.pem

Writes the private key (PEM, PKCS#8, readable by its owner only) to --out
and prints the public line for the keys file that the build compiles in
(the CMake cache variable VARNEL_RELEASE_KEYS):

  KEY_ID <base64 of the 65-byte uncompressed point>

--keys-file FILE appends that line to FILE as well. Keep the private key
off the package servers; it signs releases (tools/release/sign_release.py).
Needs Python 3 with the cryptography package (Debian: python3-cryptography).
"""
import argparse
import base64
import os
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec

from sign_release import KEY_ID, public_point


def public_line(key_id, private_key):
    """The keys file's line of a key: its id and its public point."""
    return f"{key_id} {base64.b64encode(public_point(private_key)).decode()}"


def write_private_key(path, private_key):
    pem = private_key.private_bytes(serialization.Encoding.PEM,
                                    serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption())
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(descriptor, "wb") as f:
        f.write(pem)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--id", required=True, help="key id: 1 to 64 printable characters, no blank")
    parser.add_argument("--out", required=True, help="private key file to create (never overwritten)")
    parser.add_argument("--keys-file", help="keys file to append the public line to")
    args = parser.parse_args(argv)
    if not KEY_ID.match(args.id):
        parser.error("a key id is 1 to 64 printable ASCII characters without blanks")
    private_key = ec.generate_private_key(ec.SECP256R1())
    try:
        write_private_key(args.out, private_key)
    except FileExistsError:
        parser.error(f"{args.out} exists; a key file is never overwritten")
    line = public_line(args.id, private_key)
    if args.keys_file:
        with open(args.keys_file, "a", encoding="ascii", newline="\n") as f:
            f.write(line + "\n")
    print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
