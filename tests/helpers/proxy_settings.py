#!/usr/bin/env python3
"""The registry's binary proxy settings, in the form Windows keeps them, for
tests and probes to write with `reg add ... /t REG_BINARY /d <hex>`:

  internet-options  HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet
                    Settings\\Connections, value DefaultConnectionSettings, as
                    the Internet Options dialog writes it
  winhttp           HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet
                    Settings\\Connections, value WinHttpSettings, as
                    `netsh winhttp set proxy` writes it

Both: a 32-bit version, a counter, flags (1 direct, 2 named proxy, 4 script,
8 automatic detection), then length-prefixed texts (proxy, bypass list and,
for Internet Options, the script's address and 32 more bytes).

Usage: proxy_settings.py internet-options [--proxy P] [--bypass B] [--script U] [--detect]
       proxy_settings.py winhttp [--proxy P] [--bypass B]"""
import argparse
import struct
import sys

INTERNET_OPTIONS_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"
WINHTTP_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"
DIRECT, NAMED_PROXY, SCRIPT, DETECT = 1, 2, 4, 8


def texts(*values):
    out = b""
    for value in values:
        data = value.encode("ascii")
        out += struct.pack("<I", len(data)) + data
    return out


def internet_options(proxy=None, bypass="", script=None, detect=False, counter=1):
    flags = DIRECT | (NAMED_PROXY if proxy else 0) | (SCRIPT if script else 0) | \
        (DETECT if detect else 0)
    return struct.pack("<III", 0x46, counter, flags) + \
        texts(proxy or "", bypass or "", script or "") + bytes(32)


def winhttp(proxy=None, bypass=""):
    if not proxy:  # netsh winhttp reset proxy
        return struct.pack("<III", 0x18, 0, DIRECT) + texts("", "")
    return struct.pack("<III", 0x28, 0, DIRECT | NAMED_PROXY) + texts(proxy, bypass or "")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=("internet-options", "winhttp"))
    parser.add_argument("--proxy")
    parser.add_argument("--bypass", default="")
    parser.add_argument("--script")
    parser.add_argument("--detect", action="store_true")
    args = parser.parse_args(argv)
    if args.kind == "winhttp":
        blob = winhttp(args.proxy, args.bypass)
    else:
        blob = internet_options(args.proxy, args.bypass, args.script, args.detect)
    print(blob.hex())
    return 0


if __name__ == "__main__":
    sys.exit(main())
