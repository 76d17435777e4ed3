#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: seeds.py [FUZZ_DIR]

Each target's seeds go to FUZZ_DIR/corpus/<target>/seed-<name> (FUZZ_DIR is
this script's folder by default): real manifests and the hostile ones the
unit tests try, resume tables and identities as a start folder holds them,
names, addresses and texts for the other parsers, small zips (a game
package, deep and same-named entries, and the hostile ones the extraction
tests make: names that leave the destination, lying sizes, unknown methods,
broken deflate data, a zip64 end, a cut archive), and release statements
"Download.cfg.sig" in and just out of their format. Files named finding-* are
inputs that once broke a target; this script leaves them alone.
"""
import argparse
import base64
import os
import struct
import zlib

DIGEST = "0123456789abcdef0123456789abcdef"
CHUNK = 2 * 1024 * 1024


def gbk(text):
    return text.encode("gbk")


MANIFESTS = {
    "package": "resource/kestoPLOV/DownLoad_Mini,client.zip,209715200," + DIGEST,
    "fallback": "resource/plov_kesto/DownLoad_Mini,client.zip,1048576," + DIGEST.upper() + "\r\n",
    "doubled-commas": ",,res/mini,,client.zip,,,1048576," + DIGEST + ",",
    "extra-fields": "a,b.zip,5," + DIGEST + ",extra,fields",
    "largest-size": "a,b.zip,4294967295," + DIGEST,
    "trail-byte-5c": "资源/乗车,乗车 包.zip,5," + DIGEST,
    "root-folder": "/,b.zip,5," + DIGEST,
    "error-page": "<html>500, internal, server, error</html>",
    "name-with-folder": "a,..\\..\\evil.exe,5," + DIGEST,
    "name-a-device": "a,NUL.zip,5," + DIGEST,
    "name-dot-at-end": "a,b.zip.,5," + DIGEST,
    "folder-goes-up": "a/../..,b.zip,5," + DIGEST,
    "folder-colon": "C:/a,b.zip,5," + DIGEST,
    "folder-control": "a/b\tc,b.zip,5," + DIGEST,
    "size-2pow32": "a,b.zip,4294967296," + DIGEST,
    "eleven-levels": "1/2/3/4/5/6/7/8/9/10/11,b.zip,5," + DIGEST,
}
MANIFEST_BYTES = {"cut-double-byte": b"a,b\x81,5," + DIGEST.encode()}

NAMES = ["client.zip", "乗车 包.zip", "CON", "com1.txt", "LPT\u00b9", "NUL .zip", "CONIN$",
         "a.", "b ", "..", ".", "a:b", "x\u0001y", "\u4e2d\u6587", "\ud800"]

ADDRESSES = [
    ("C:\\Users\\p\\Downloads", "http://game.example/DeDerar.azav?id=7&n=a b\t\"c\""),
    ("C:\\Program Files\\x", "http://game.example/login"),
    ("D:\\资源", "DeDerar.azav%20\"\"  "),
]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def manifests(out):
    for name, text in MANIFESTS.items():
        write(out, name, gbk(text))
    for name, data in MANIFEST_BYTES.items():
        write(out, name, data)


def splits(out):
    # limit byte, separator count - 1, separators, text
    for name, text in MANIFESTS.items():
        write(out, "comma-" + name, bytes([10, 0]) + b"," + gbk(text))
    write(out, "folder", bytes([10, 0]) + b"/" + b"/a//b/c/d/e/f/g/h/i/j/k/l")
    write(out, "entry", bytes([0, 1]) + b"/\\" + b"a\\..\\..\\x/./y")
    write(out, "empty", bytes([3, 0]) + b",")


def plain_names(out):
    for i, name in enumerate(NAMES):
        write(out, "name-%d" % i, name.encode("utf-16-le", "surrogatepass"))


def resume(out):
    table = bytearray(1024)
    for i in range(0, 1024, 3):
        table[i] = 1
    identity = gbk("resource/kestoPLOV/DownLoad_Mini,client.zip,209715200," + DIGEST)
    write(out, "table-100-chunks", struct.pack("<I", 100 * CHUNK) + bytes(table))
    write(out, "table-4gib", struct.pack("<I", 0xFFFFFFFF) + bytes(table))
    write(out, "table-short", struct.pack("<I", 5 * CHUNK + 1) + b"\x01\x01\x00\x01")
    write(out, "table-long", struct.pack("<I", 3 * CHUNK) + bytes(table) + b"\x01" * 16)
    write(out, "identity", struct.pack("<I", 209715200) + identity)


def launcher_parameters(out):
    for i, (folder, url) in enumerate(ADDRESSES):
        write(out, "address-%d" % i, gbk(folder) + b"\0" + gbk(url))


def md5(out):
    write(out, "empty", b"\x00")
    write(out, "abc", b"\x05abc")
    write(out, "blocks", b"\x3f" + bytes(range(256)) * 2)


def zip_bytes(entries, zip64_end=False):
    """A zip of (name, data, method, stated size or None, packed bytes or None)."""
    local, central = b"", b""
    for name, data, method, stated, packed in entries:
        name = name.encode("utf-8") if isinstance(name, str) else name
        if packed is None:
            packed = data if method != 8 else zlib.compress(data)[2:-4]
        usize = len(data) if stated is None else stated
        crc = zlib.crc32(data)
        head = struct.pack("<HHHHHIII", 20, 0, method, 0, 0, crc, len(packed), usize)
        offset = len(local)
        local += b"PK\x03\x04" + head + struct.pack("<HH", len(name), 0) + name + packed
        central += (b"PK\x01\x02" + struct.pack("<H", 20) + head +
                    struct.pack("<HHHHHII", len(name), 0, 0, 0, 0, 0, offset) + name)
    count = len(entries)
    tail = b""
    if zip64_end:
        at = len(local) + len(central)
        tail += (b"PK\x06\x06" + struct.pack("<QHHIIQQQQ", 44, 45, 45, 0, 0, count, count,
                                              len(central), len(local)))
        tail += b"PK\x06\x07" + struct.pack("<IQI", 0, at, 1)
        count = 0xFFFF
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, count, count, len(central), len(local), 0)
    return local + central + tail + end


def plain(name, text, method=0):
    return (name, text.encode(), method, None, None)


HOSTILE_NAMES = ["../x", "C:/x", "/x", "\\x", "a/../../x", "a\\..\\..\\x", "..", "a/.../x",
                 "ok:stream", "a/. ./x", ".", "a/./b/../../../x"]


def zips(out):
    game = [plain("Launcher.exe", "MZ launcher"), ("game/", b"", 0, None, None),
            plain("game/data.bin", "0123456789" * 50, 8), plain("game\\back.txt", "b")]
    write(out, "game", zip_bytes(game))
    write(out, "deep", zip_bytes([plain("1/2/3/4/5/6/7/8/9/10/ten.txt", "ten"),
                                  plain("a/b/c/d/e/f/g/h/i/j/k/eleven.txt", "eleven", 8)]))
    write(out, "same-name", zip_bytes([plain("Same.txt", "first"), plain("same.txt", "second")]))
    for i, name in enumerate(HOSTILE_NAMES):
        write(out, "leaves-%d" % i, zip_bytes([plain("first.txt", "1"), plain(name, "evil"),
                                                plain("z", "z")]))
    write(out, "size-too-large", zip_bytes([("a.txt", b"abc", 0, 10, None)]))
    write(out, "size-too-small", zip_bytes([("a.txt", b"abcdef", 8, 2, None)]))
    write(out, "size-2gib", zip_bytes([("a.txt", b"abc", 0, 0x80000000, None)]))
    write(out, "method-12", zip_bytes([("a.txt", b"abc", 12, None, b"abc")]))
    write(out, "corrupt-deflate", zip_bytes([("a.txt", b"abcdef", 8, None, b"\xff\xff\xff")]))
    write(out, "zip64-end", zip_bytes([plain("a.txt", "a"), plain("game/b.txt", "b", 8)], True))
    whole = zip_bytes(game)
    write(out, "truncated", whole[:len(whole) // 2])
    write(out, "empty", zip_bytes([]))


def statement(expires="expires 2027-06-30T00:00:00Z\n", size="209715200", key="release-2026",
              signature=None, manifest="ab" * 32, release="7", version="2", chunks=""):
    """A release statement in the signed format (the signature bytes are not a
    real ECDSA signature: the parser does not look at their value); `chunks`:
    version 3's chunk lines."""
    if signature is None:
        signature = base64.b64encode(bytes(range(64))).decode()
    number = "release %s\n" % release if release is not None else ""
    return ("varnel-release %s\n%smanifest-sha256 %s\npackage-size %s\npackage-sha256 %s\n%s"
            "%skey %s\nsignature %s\n" % (version, number, manifest, size, "0f" * 32, expires,
                                           chunks, key, signature)).encode()


def chunk_lines(count, digit="c"):
    return "".join("chunk-sha256 %s%04x\n" % (digit * 60, i) for i in range(count))


def chunked(size, count, **fields):
    """A version 3 statement for a package of `size` bytes with `count` chunk lines."""
    return statement(size=str(size), version="3", chunks=chunk_lines(count), **fields)


def signatures(out):
    write(out, "with-expiry", statement())
    write(out, "without-expiry", statement(expires=""))
    write(out, "leap-day", statement(expires="expires 2028-02-29T23:59:59Z\n"))
    write(out, "no-leap-day", statement(expires="expires 2027-02-29T00:00:00Z\n"))
    write(out, "expired", statement(expires="expires 1970-01-01T00:00:00Z\n"))
    write(out, "crlf", statement().replace(b"\n", b"\r\n"))
    write(out, "upper-hex", statement(manifest="AB" * 32))
    write(out, "leading-zero", statement(size="0209715200"))
    write(out, "size-2pow64", statement(size="18446744073709551616"))
    write(out, "key-blank", statement(key="release 2026"))
    write(out, "base64-unused-bits", statement(signature=base64.b64encode(bytes(64)).decode()[:-3] + "B=="))
    write(out, "short-signature", statement(signature=base64.b64encode(bytes(63)).decode()))
    write(out, "missing-line", statement().replace(b"package-size 209715200\n", b""))
    write(out, "extra-line", statement() + b"more\n")
    write(out, "first-version", statement(version="1", release=None))
    write(out, "release-zero", statement(release="0"))
    write(out, "release-leading-zero", statement(release="07"))
    write(out, "release-largest", statement(release="9999999999999999999"))
    chunk = 2 * 1024 * 1024
    write(out, "v3-chunks", chunked(100 * chunk, 100))
    write(out, "v3-last-chunk-shorter", chunked(2 * chunk + 1, 3))
    write(out, "v3-one-chunk-short", chunked(2 * chunk + 1, 2))
    write(out, "v3-one-chunk-more", chunked(2 * chunk + 1, 4))
    write(out, "v3-empty-package", chunked(0, 0, expires=""))
    write(out, "v3-largest-package", chunked(4294967295, 2048))
    write(out, "v3-above-32-bits", chunked(4294967296 + 3, 1))
    write(out, "v3-upper-hex-chunk", statement(size="3", version="3",
                                               chunks=chunk_lines(1, "C")))
    write(out, "v3-chunk-before-expiry", statement(size="3", version="3", expires="",
                                                   chunks=chunk_lines(1)
                                                   + "expires 2027-06-30T00:00:00Z\n"))
    write(out, "v2-with-chunk", statement(size="3", chunks=chunk_lines(1)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("fuzz_dir", nargs="?", default=os.path.dirname(os.path.abspath(__file__)))
    args = parser.parse_args()
    corpus = os.path.join(args.fuzz_dir, "corpus")
    for target, make in [("manifest_fuzz", manifests), ("split_fuzz", splits),
                         ("plain_name_fuzz", plain_names), ("resume_fuzz", resume),
                         ("launcher_parameters_fuzz", launcher_parameters), ("md5_fuzz", md5),
                         ("zip_walk_fuzz", zips), ("signature_fuzz", signatures)]:
        make(os.path.join(corpus, target))


if __name__ == "__main__":
    main()
