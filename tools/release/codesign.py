#!/usr/bin/env python3
"""Authenticode signing of the shipping exe with osslsigncode (Debian's
package), and the check of the signature made.

    codesign.py --in EXE --out SIGNED --cert CERT [--key KEY] --chain CA_PEM
                [--password-file FILE | --password-env NAME]
                [--name TEXT] [--url URL] [--timestamp-url URL] [--timestamp-chain PEM]

CERT is a PEM certificate (with KEY, its PEM private key) or a PKCS#12 file
holding both. A password (of the PKCS#12 file or an encrypted key) comes from
a file or an environment variable and reaches osslsigncode on its standard
input: never on a command line, which every user of the machine can read.
The signature is SHA-256 and names the product and the operator's address;
with a time-stamp server (RFC 3161) it stays valid after the certificate
expires, without one it expires with the certificate. SIGNED is written
only when its signature verifies against CA_PEM (the issuer's chain up to
its root).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

OSSLSIGNCODE = "osslsigncode"


class SigningError(Exception):
    pass


def is_pem(path):
    with open(path, "rb") as f:
        return b"-----BEGIN " in f.read(4096)


def read_password(password_file=None, password_env=None):
    """The password from its file (its first line) or the environment; None when neither is named."""
    if password_file:
        with open(password_file, encoding="utf-8") as f:
            return f.readline().rstrip("\r\n")
    if password_env:
        if password_env not in os.environ:
            raise SigningError(f"the environment variable {password_env} is not set")
        return os.environ[password_env]
    return None


def _fetches_revocation_lists():
    """Whether this osslsigncode fetches CRL distribution points when it
    verifies (2.6 and later: they have -ignore-cdp; Debian 12's 2.5 has neither)."""
    result = subprocess.run([OSSLSIGNCODE, "verify", "--help"], capture_output=True, text=True)
    return "-ignore-cdp" in result.stdout + result.stderr


def _run(args, password=None):
    result = subprocess.run([OSSLSIGNCODE, *args], input=password, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def _reason(output):
    """osslsigncode's own words for a failure: its lines that are not OpenSSL's error stack."""
    lines = [line.strip() for line in output.splitlines()
             if line.strip() and not re.match(r"^[0-9A-F]{8,}:error:", line.strip())]
    return "; ".join(lines[-4:])


def sign(source, target, cert, key=None, password=None, name=None, url=None, timestamp_url=None):
    """Signs `source` into `target` (SHA-256); SigningError when osslsigncode refuses."""
    if is_pem(cert):
        if not key:
            raise SigningError(f"{cert} is a PEM certificate: give its private key too")
        identity = ["-certs", cert, "-key", key]
    else:
        if key and os.path.abspath(key) != os.path.abspath(cert):
            raise SigningError(f"{cert} is a PKCS#12 file, which holds the key: give no other key")
        identity = ["-pkcs12", cert]
    args = ["sign", *identity, "-h", "sha256", "-in", source, "-out", target]
    if password is not None:
        args += ["-readpass", "/dev/stdin"]  # osslsigncode 2.5 has no "-" for it
    if name:
        args += ["-n", name]
    if url:
        args += ["-i", url]
    if timestamp_url:
        args += ["-ts", timestamp_url]
    code, output = _run(args, None if password is None else password + "\n")
    if code != 0 or not os.path.isfile(target):
        if os.path.exists(target):
            os.remove(target)
        raise SigningError("osslsigncode did not sign: " + _reason(output))


def verify(exe, chain, timestamp_chain=None):
    """The signature of `exe` checked against the CA certificates in `chain`
    (no certificate revocation list fetched: the check is of what was just
    signed), and its time-stamp, if any, against `timestamp_chain` (else the
    system's certificates): {"signer", "expires", "time-stamped"};
    SigningError when either does not verify."""
    args = ["verify", "-in", exe, "-CAfile", chain]
    if _fetches_revocation_lists():
        args.append("-ignore-cdp")
    if timestamp_chain:
        args += ["-TSA-CAfile", timestamp_chain]
    code, output = _run(args)
    if code != 0 or "Signature verification: ok" not in output:
        raise SigningError(f"the signature of {exe} does not verify against {chain}: " +
                           _reason(output))
    # osslsigncode passes a signature whose time-stamp fails its own check.
    if "Timestamp Server Signature verification: failed" in output:
        raise SigningError(f"the time-stamp of {exe} does not verify against "
                           f"{timestamp_chain or 'the system certificates'}")
    signer = output.split("Signer's certificate:", 1)[-1]
    subject = re.search(r"Subject: *(.*)", signer)
    expires = re.search(r"notAfter *: *(.*)", signer)
    return {"signer": subject.group(1).strip() if subject else "?",
            "expires": expires.group(1).strip() if expires else "?",
            "time-stamped": "Timestamp is not available" not in output}


def sign_verified(source, target, chain, timestamp_chain=None, **signing):
    """sign() into a file beside `target`, then verify(); `target` appears
    only with a signature that verifies. Returns verify()'s findings."""
    folder = os.path.dirname(os.path.abspath(target))
    handle, partial = tempfile.mkstemp(suffix=".exe.part", dir=folder)
    os.close(handle)
    os.remove(partial)  # osslsigncode makes the file itself
    try:
        sign(source, partial, **signing)
        found = verify(partial, chain, timestamp_chain)
        if signing.get("timestamp_url") and not found["time-stamped"]:
            raise SigningError(f"{signing['timestamp_url']} gave no time-stamp")
        os.replace(partial, target)
        return found
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def describe(found, timestamp_url=None):
    """The line the operator reads about a signature verify() accepted."""
    line = f"signed by {found['signer']} (SHA-256), verified"
    if found["time-stamped"]:
        return line + f"; time-stamped by {timestamp_url}: it stays valid after the certificate expires"
    return line + (f"; not time-stamped: the signature expires with the certificate, "
                   f"on {found['expires']}")


def add_arguments(parser, prefix=""):
    """The signing options, named `prefix` + cert, key, chain, ... (make_bundle's
    are --codesign-cert and so on)."""
    parser.add_argument(f"--{prefix}cert")
    parser.add_argument(f"--{prefix}key")
    parser.add_argument(f"--{prefix}chain")
    password = parser.add_mutually_exclusive_group()
    password.add_argument(f"--{prefix}password-file")
    password.add_argument(f"--{prefix}password-env")
    parser.add_argument("--timestamp-url")
    parser.add_argument("--timestamp-chain")


def signing_of(args, name, url, prefix=""):
    """sign_verified()'s keywords from add_arguments()' options."""
    get = lambda option: getattr(args, (prefix + option).replace("-", "_"))  # noqa: E731
    if not get("chain"):
        raise SigningError(f"--{prefix}chain: the CA certificates the signature is checked against")
    return {"cert": get("cert"), "key": get("key"), "chain": get("chain"),
            "timestamp_chain": args.timestamp_chain, "timestamp_url": args.timestamp_url,
            "password": read_password(get("password-file"), get("password-env")),
            "name": name, "url": url}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--in", dest="source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--name")
    parser.add_argument("--url")
    add_arguments(parser)
    args = parser.parse_args(argv)
    if not args.cert:
        parser.error("--cert is required")
    try:
        found = sign_verified(args.source, args.out, **signing_of(args, args.name, args.url))
    except (OSError, SigningError) as error:
        print(f"codesign: {error}", file=sys.stderr)
        return 1
    print(describe(found, args.timestamp_url))
    return 0


if __name__ == "__main__":
    sys.exit(main())
