#!/usr/bin/env python3
"""Package maker for the demo, the end-to-end tests and the benchmarks.

Builds a client package (a zip holding Launcher.exe at its top and a game/
folder with data files) inside a served folder, and writes the manifest
"Download.cfg" that names it:

  make_package.py --root DIR --launcher Launcher.exe --name client.zip \
      --folder "resource/client files" --size-mib 200 \
      --manifest resource/kestoPLOV/DownLoad_Mini/Download.cfg [--manifest ...]

The manifest text is "folder,name,size,md5" with nothing after the digest,
in code page 936, or with --utf8-manifest in UTF-8 after its byte-order mark
(read as UTF-8 on every system).
--bad-md5 writes a wrong digest; --manifest-only rewrites the manifests of an
existing package; --variant N fills the data files with other bytes of the
same length (a changed package of the same name and size). With
--sign-key KEY.pem --key-id ID [--release N] [--expires TIME] [--statement-version 2] each manifest
gets its signed release statement "Download.cfg.sig" beside it, written as
the tests need it, without the operator's checks (tools/release/sign_release.py).
Prints the package's path, size and MD5.
"""
import argparse
import hashlib
import os
import zipfile

import sign_release

PRIMARY_MANIFEST = "resource/kestoPLOV/DownLoad_Mini/Download.cfg"
FALLBACK_MANIFEST = "resource/plov_kesto/DownLoad_Mini/Download.cfg"


def data_block(index, size, variant=0):
    """Incompressible but reproducible bytes, so the package has a real size."""
    out = bytearray()
    counter = 0
    seed = f"{variant}:{index}" if variant else f"{index}"
    while len(out) < size:
        out += hashlib.sha256(f"{seed}:{counter}".encode()).digest() * 64
        counter += 1
    return bytes(out[:size])


# Every entry's time: packages made from the same inputs are the same bytes
# whenever they are made (a primary's and a fallback's, built a second apart).
ENTRY_TIME = (2026, 1, 1, 0, 0, 0)


def entry(name, compress_type=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, date_time=ENTRY_TIME)
    info.compress_type = compress_type
    info.external_attr = 0o644 << 16
    return info


def build_zip(path, launcher, size_mib, variant=0):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        with open(launcher, "rb") as f:
            archive.writestr(entry("Launcher.exe"), f.read())
        archive.writestr(entry("game/", zipfile.ZIP_STORED), b"")  # folders stored, as zip tools do
        archive.writestr(entry("game/readme.txt"), "Quorrin demo client\r\n")
        archive.writestr(entry("game/config/settings.ini"), "[game]\r\nserver=127.0.0.1\r\n")
        remaining = size_mib * 1024 * 1024
        index = 0
        while remaining > 0:
            piece = min(remaining, 16 * 1024 * 1024)
            info = entry(f"game/data/pack{index:03d}.dat", zipfile.ZIP_STORED)
            archive.writestr(info, data_block(index, piece, variant))
            remaining -= piece
            index += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--name", default="client.zip")
    parser.add_argument("--folder", default="resource/client")
    parser.add_argument("--size-mib", type=int, default=8)
    parser.add_argument("--manifest", action="append", help="manifest path under the root (repeatable)")
    parser.add_argument("--bad-md5", action="store_true")
    parser.add_argument("--variant", type=int, default=0, help="other data bytes, same sizes")
    parser.add_argument("--manifest-only", action="store_true")
    parser.add_argument("--utf8-manifest", action="store_true")
    parser.add_argument("--sign-key", help="private key: sign each manifest's release")
    parser.add_argument("--key-id", help="the signing key's id (with --sign-key)")
    parser.add_argument("--release", type=sign_release.check_release_number, default=1,
                        help="the signed statements' release number (default 1)")
    parser.add_argument("--expires", type=sign_release.check_expiry,
                        help="the signed statements' expiry, e.g. 2027-06-30T00:00:00Z")
    sign_release.add_statement_version_argument(parser)
    args = parser.parse_args()
    if args.sign_key and not args.key_id:
        parser.error("--sign-key needs --key-id")

    package = os.path.join(args.root, args.folder, args.name)
    if not args.manifest_only:
        build_zip(package, args.launcher, args.size_mib, args.variant)
    size = os.path.getsize(package)
    digest = sign_release.file_digest(package, "md5")
    written = "0" * 32 if args.bad_md5 else digest
    for manifest in args.manifest or [PRIMARY_MANIFEST]:
        target = os.path.join(args.root, manifest)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        text = f"{args.folder},{args.name},{size},{written}"
        with open(target, "wb") as f:
            f.write(b"\xef\xbb\xbf" + text.encode("utf-8") if args.utf8_manifest else text.encode("gbk"))
        if args.sign_key:
            sign_release.write_statement(args.sign_key, args.key_id, target, package,
                                         args.release, args.expires,
                                         version=sign_release.statement_version(args))
    print(f"{package}\t{size}\t{digest}")


if __name__ == "__main__":
    main()
