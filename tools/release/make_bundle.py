#!/usr/bin/env python3
"""Makes the release bundle: a zip holding the shipping 32-bit exe and the
notices of the libraries linked into it.

    make_bundle.py --exe build-i686/bin/plov_kesto_Varnel.exe
                   --pins deps/third_party.txt --curl-source DIR
                   --zziplib-source DIR --zlib-header zlib.h --out dist/Varnel-1.0.0-win32.zip
                   (--no-codesign | --codesign-cert CERT [--codesign-key KEY]
                    --codesign-chain CA_PEM [--codesign-password-file FILE |
                    --codesign-password-env NAME] [--url URL]
                    [--timestamp-url URL] [--timestamp-chain PEM])

The licence texts are read from the libraries' sources as built. The exe is
checked first (a PE32 i686 file importing only system DLLs, naming no
environment variable of ours): a bundle is never made around any other.
Then it is signed (tools/release/codesign.py: the product name from its version
resource, the operator's address) and the bundle holds the signed file
exactly as verified; a signature that does not verify makes no bundle.
Arguments may come from a file named as @FILE, one a line.
"""
import argparse
import os
import re
import sys
import tempfile
import zipfile

sys.path[:0] = [os.path.dirname(os.path.abspath(__file__)),
                os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")]  # check_imports
import check_imports  # noqa: E402
import codesign  # noqa: E402
import pe_resources  # noqa: E402

EXE_NAME = "plov_kesto_Varnel.exe"
# Every environment seam of the program is named VARNEL_...: the address
# overrides and any other test seam compiled into the test and demo build. The
# shipping exe takes nothing from the environment, so it names none of them.
ENVIRONMENT_SEAM = re.compile(r"VARNEL_[A-Z0-9_]+")
NOTICES_NAME = "THIRD-PARTY-NOTICES.txt"


def read_pins(path):
    """{library: {version, tarball, sha256, tag, commit, repository}} of the pin list."""
    keys = ("version", "tarball", "sha256", "tag", "commit", "repository")
    pins = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if fields and not line.startswith("#"):
                pins[fields[0]] = dict(zip(keys, fields[1:]))
    return pins


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().strip() + "\n"


def zlib_notice(header):
    """The licence comment at the top of zlib.h, without its comment marks."""
    text = read_text(header)
    match = re.search(r"/\*(.*?)\*/", text, re.DOTALL)
    if not match or "Permission is granted" not in match.group(1):
        raise ValueError(f"{header} has no zlib licence comment")
    return "\n".join(line[2:] if line.startswith("  ") else line.strip()
                     for line in match.group(1).strip("\n").splitlines()) + "\n"


def source_of(pin):
    repository = pin["repository"].removesuffix(".git")
    return (f"release tag {pin['tag']} (commit {pin['commit']}) of {repository}, "
            f"unmodified; the release tarball {pin['tarball']} has the SHA-256 {pin['sha256']}")


def notices(pins, curl_source, zziplib_source, zlib_header):
    curl, zzip = pins["curl"], pins["zziplib"]
    rule = "=" * 78 + "\n"
    return "".join([
        f"Third-party software in {EXE_NAME}\n", rule,
        "The program contains these libraries, linked in statically.\n\n",
        rule, f"libcurl {curl['version']}\n", rule,
        f"Source: {source_of(curl)}.\n",
        "Licence: the curl license, whose notice follows (from the source's COPYING).\n\n",
        read_text(os.path.join(curl_source, "COPYING")), "\n",
        rule, f"zziplib {zzip['version']}\n", rule,
        f"Source: {source_of(zzip)}.\n",
        "zziplib is offered under the GNU LGPL 2.0 or later, or under the Mozilla Public\n"
        "License 1.1. This program uses it under the MPL-1.1 option, which allows static\n"
        "linking. The Source Code version of zziplib, which this program uses unchanged,\n"
        "is available under the terms of the MPL 1.1 at the place named above. The MPL\n"
        "1.1 follows (from the source's docs/COPYING.MPL).\n\n",
        read_text(os.path.join(zziplib_source, "docs", "COPYING.MPL")), "\n",
        rule, "zlib\n", rule,
        "Used through zziplib and libcurl; its licence (from zlib.h):\n\n",
        zlib_notice(zlib_header),
    ])


def exe_findings(objdump, exe):
    """Why `exe` is not the shipping exe (nothing when it is)."""
    problems = check_imports.findings(objdump, exe, "pei-i386")
    if os.path.isfile(exe):
        with open(exe, "rb") as f:
            seams = check_imports.names_in(f.read(), ENVIRONMENT_SEAM)
        problems += [f"reads the environment variable {name}" for name in seams]
    return problems


def product_name(exe):
    with open(exe, "rb") as f:
        version = pe_resources.version_info(f.read())
    if not version or not version["strings"].get("ProductName"):
        raise ValueError(f"{exe} has no product name in its version resource")
    return version["strings"]["ProductName"]


def signed_copy(args, folder):
    """The exe signed into `folder` and verified; (its path, the line about its signature)."""
    signed = os.path.join(folder, EXE_NAME)
    signing = codesign.signing_of(args, product_name(args.exe), args.url, prefix="codesign-")
    found = codesign.sign_verified(args.exe, signed, **signing)
    return signed, "code signature: " + codesign.describe(found, args.timestamp_url)


def make_bundle(args):
    """Writes the bundle; the line about the exe's signature."""
    problems = exe_findings(args.objdump, args.exe)
    if problems:
        raise ValueError(f"{args.exe}: " + "; ".join(problems))
    text = notices(read_pins(args.pins), args.curl_source, args.zziplib_source, args.zlib_header)
    folder = os.path.dirname(os.path.abspath(args.out))
    os.makedirs(folder, exist_ok=True)
    # Written beside the target and renamed: a failed run leaves no half zip.
    handle, partial = tempfile.mkstemp(suffix=".zip.part", dir=folder)
    os.close(handle)
    try:
        with tempfile.TemporaryDirectory(dir=folder) as signing_folder:
            if args.no_codesign:
                exe, line = args.exe, ("code signature: none (--no-codesign): Windows shows "
                                       "\"Unknown publisher\" and SmartScreen warns before it runs")
            else:
                exe, line = signed_copy(args, signing_folder)
            with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as bundle:
                bundle.write(exe, EXE_NAME)
                bundle.writestr(NOTICES_NAME, text.replace("\n", "\r\n"))
        os.replace(partial, args.out)
        return line
    finally:
        if os.path.exists(partial):
            os.remove(partial)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0], fromfile_prefix_chars="@")
    for name in ("--exe", "--pins", "--curl-source", "--zziplib-source", "--zlib-header", "--out"):
        parser.add_argument(name, required=True)
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--no-codesign", action="store_true")
    parser.add_argument("--url", help="the operator's address, named in the signature")
    codesign.add_arguments(parser, prefix="codesign-")
    args = parser.parse_args(argv)
    if args.no_codesign == bool(args.codesign_cert):
        parser.error("say how the exe is signed: --codesign-cert CERT ... or --no-codesign")
    try:
        line = make_bundle(args)
    except (OSError, ValueError, KeyError, codesign.SigningError) as error:
        print(f"make_bundle: {error}", file=sys.stderr)
        return 1
    print(args.out)
    print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
