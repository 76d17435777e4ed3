#!/usr/bin/env python3
"""Publishes a release into the folder the package servers serve: puts the
package zip in place, writes both manifests "Download.cfg" (the primary's and
the fallback's paths) from the package itself, and signs each of them.

  publish_release.py --package QuorrinClient.zip --served served \\
      [--folder resource/client] \\
      --key release-key.pem --keys release-keys.txt --id KEY_ID --release N \\
      (--expires 2027-06-30T00:00:00Z | --no-expiry) [--statement-version 2]

  publish_release.py --package QuorrinClient.zip --served served --unsigned

--unsigned is for an operator whose shipping exe has no release keys (built
with scripts/bundle.sh --unsigned): the manifests only, no statements.

Nothing in the served folder changes, and the exit code is 1 with one line
saying what to fix, when the package holds no Launcher.exe at its top, the
served folder already holds another file under the package's name, the key
is not the one the keys file names under KEY_ID, or the expiry is past.
Copy the served folder to both servers package first, manifests and
statements last (a player who meets a new manifest with an old statement is
refused for that start).
"""
import argparse
import filecmp
import os
import shutil
import sys
import zipfile

import sign_release
from make_package import FALLBACK_MANIFEST, PRIMARY_MANIFEST
from sign_release import ReleaseError

LAUNCHER = "Launcher.exe"


def check_package(package):
    """The launcher starts Launcher.exe from the top of the unpacked package."""
    try:
        with zipfile.ZipFile(package) as archive:
            names = archive.namelist()
    except (OSError, zipfile.BadZipFile) as error:
        raise ReleaseError(f"{package} is not a zip archive ({error})")
    if LAUNCHER not in names:
        raise ReleaseError(f"{package} holds no {LAUNCHER} at its top: the launcher would have "
                           "nothing to start")


def manifest_bytes(folder, package):
    """The manifest's one record, in the code page the players' systems read it in."""
    name = os.path.basename(package)
    text = (f"{folder},{name},{os.path.getsize(package)},"
            f"{sign_release.file_digest(package, 'md5')}")
    if "," in folder or "," in name:
        raise ReleaseError("a comma in the folder or the file name would split the manifest: "
                           "rename it")
    try:
        return text.encode("gbk")
    except UnicodeEncodeError:
        raise ReleaseError(f"{folder}/{name} cannot be written in code page 936, which the "
                           "players' systems read the manifest in: use other names")


def place_package(package, target):
    """Copies the package into the served folder, unless it is there already;
    never replaces another file of the same name (players mid-download of it
    would mix the two)."""
    if os.path.exists(target):
        if filecmp.cmp(package, target, shallow=False):
            return
        raise ReleaseError(f"{target} exists and is another file: give the new package a new "
                           "file name")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    partial = target + ".publishing"
    shutil.copyfile(package, partial)
    os.replace(partial, target)


def publish(args):
    """Checks everything first, then writes; returns the paths written."""
    check_package(args.package)
    folder = args.folder.strip("/")
    record = manifest_bytes(folder, args.package)
    if not args.unsigned:
        sign_release.check_key(sign_release.load_private_key(args.key), args.keys, args.id)
        if args.expires:
            sign_release.check_not_past(args.expires)
    target = os.path.join(args.served, folder, os.path.basename(args.package))
    place_package(args.package, target)
    written = [target]
    for manifest in (PRIMARY_MANIFEST, FALLBACK_MANIFEST):
        path = os.path.join(args.served, manifest)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".publishing", "wb") as f:
            f.write(record)
        if not args.unsigned:
            sign_release.sign(args.key, args.keys, args.id, path + ".publishing", target,
                              args.release, args.expires, out=path + ".sig.publishing",
                              version=sign_release.statement_version(args))
        # The manifest and its statement replace the old ones together.
        os.replace(path + ".publishing", path)
        written.append(path)
        if not args.unsigned:
            os.replace(path + ".sig.publishing", path + ".sig")
            written.append(path + ".sig")
    return written


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--package", required=True, help="the package zip to publish")
    parser.add_argument("--served", required=True, help="the folder the package servers serve")
    parser.add_argument("--folder", default="resource/client",
                        help="the package's folder under the served one (default resource/client)")
    parser.add_argument("--unsigned", action="store_true",
                        help="no statements: for a shipping exe without release keys")
    sign_release.add_signing_arguments(parser)
    args = parser.parse_args(argv)
    signing = [o for o in ("key", "keys", "id", "release", "expires", "statement_version")
               if getattr(args, o)]
    if args.unsigned:
        if signing or args.no_expiry:
            parser.error("--unsigned publishes no statement: drop the signing options")
    elif not signing and not args.no_expiry:
        parser.error("say how the shipping exe checks releases: sign (--key, --keys, --id, "
                     "--release, --expires or --no-expiry) or --unsigned")
    else:
        sign_release.require_signing_arguments(parser, args)
    try:
        for path in publish(args):
            print(path)
    except (ReleaseError, OSError) as error:
        print(f"publish_release.py: not published: {error}", file=sys.stderr)
        return 1
    if not args.unsigned:
        print(f"release {args.release} signed with key {args.id}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
