#!/usr/bin/env python3
"""Checks that Windows exes are self-contained: they import only DLLs that
come with Windows, and name no libcurl, zziplib or zlib DLL anywhere in the
file (mingw's delay-load imports do not show in the import table, so the whole
file is searched, as ASCII and as UTF-16). The import table itself may name
only KnownDLLs (which the loader never takes from the program's folder) and
comctl32, which the application manifest binds to the system's side-by-side
copy: every other system DLL must be delay-loaded (cmake/DelayImports.cmake).
Every slot of the delay-load tables must start out pointing at the exe's own
code (its load stub): a slot that does not is a jump to nowhere on the first
call (GNU ld for i386 drops the load stub of a function that is only called
through its __imp_ pointer, leaving the slot 0).
Paths and texts are wide inside: the exe may import an ANSI (A-suffixed)
function only when it is listed in ANSI_ALLOWED with the reason no path or
user text reaches it. The ordinary import table lists the functions called;
the delay-load tables of the pei-x86-64 exe do too (built from the same
sources as the 32-bit one, whose tables keep every function of the DLL).

    check_imports.py [--objdump OBJDUMP] EXE:FORMAT [EXE:FORMAT ...]

FORMAT is objdump's file format the exe must have (pei-i386 for the shipping
32-bit exe, pei-x86-64). Prints one line per exe; exits 1 on any finding.
"""
import argparse
import os
import re
import struct
import subprocess
import sys

# DLLs every supported Windows has; the exe may import these and no others.
SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dbghelp.dll",
    "gdi32.dll", "gdiplus.dll", "imm32.dll", "iphlpapi.dll", "kernel32.dll", "msimg32.dll", "msvcrt.dll",
    "normaliz.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "secur32.dll",
    "shell32.dll", "shlwapi.dll", "urlmon.dll", "user32.dll", "userenv.dll", "uxtheme.dll",
    "version.dll", "winhttp.dll", "winmm.dll", "wintrust.dll", "ws2_32.dll",
}
# KnownDLLs on every supported Windows (7 to 11, 32- and 64-bit), and comctl32
# (side by side through the manifest): the only DLLs the import table may name.
LOADER_PINNED_DLLS = {
    "advapi32.dll", "clbcatq.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "imagehlp.dll",
    "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll",
    "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll",
    "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}
# The ANSI functions the exe may import, each with why no path and no user text
# goes through it.
ANSI_ALLOWED = {
    "CreateEventA": "winpthread's unnamed events",
    "CreateSemaphoreA": "winpthread's unnamed semaphores",
    "OutputDebugStringA": "winpthread's thread-naming message to a debugger",
    "LoadLibraryA": "the delay-load helper, with the ASCII DLL names of its tables "
                    "(loaded from the system folder only)",
    "GetModuleHandleA": "libcurl and the runtime, with ASCII system DLL names",
    "FormatMessageA": "libcurl's and the C++ runtime's system error texts, which go to "
                      "the log lines in the ANSI code page",
    "GetEnvironmentVariableA": "libcurl's proxy and configuration variables",
    "CryptAcquireContextA": "libcurl's digests, with no container name",
    "CreateFileA": "libcurl's own files (cookie jar, HSTS and alt-svc caches, .netrc, "
                   "file:// URLs): the launcher sets none and allows only http and https",
    "MoveFileExA": "libcurl's cookie, HSTS and alt-svc saves, which the launcher never asks for",
    "GetFileAttributesA": "the runtime's access() and opendir(), called only by libcurl's "
                          "file:// and .netrc code, which the launcher never reaches",
    "CertGetNameStringA": "libcurl's TLS: a server certificate's host names, compared as ASCII",
    "CryptStringToBinaryA": "libcurl's TLS: PEM certificate text, which the launcher never passes",
    "InitSecurityInterfaceA": "libcurl's TLS: the SSPI function table, no text at all",
}
ANSI_NAME = re.compile(r"^[A-Za-z_]\w*[a-z0-9]A$")
LIBRARY_DLL = re.compile(r"(libcurl|libzzip|zlib1)[\w.-]*\.dll", re.IGNORECASE)


def imported_dlls(objdump_output):
    return re.findall(r"^\s*DLL Name: (\S+)\s*$", objdump_output, re.MULTILINE)


def imported_functions(objdump_output):
    """(DLL, function) of every entry of the ordinary import table."""
    functions = []
    for block in re.split(r"^\s*DLL Name: ", objdump_output, flags=re.MULTILINE)[1:]:
        dll, _, entries = block.partition("\n")
        functions += [(dll.strip(), name) for name in
                      re.findall(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)\s*$", entries, re.MULTILINE)]
    return functions


def ansi_findings(functions):
    return [f"imports {function} from {dll}: an ANSI call takes paths and texts in the code "
            "page (use its W form, or list it in ANSI_ALLOWED with its reason)"
            for dll, function in sorted(set(functions))
            if ANSI_NAME.match(function) and function not in ANSI_ALLOWED]


def file_format(objdump_output):
    match = re.search(r"file format (\S+)", objdump_output)
    return match.group(1) if match else "unknown"


def names_in(data, pattern):
    """Matches of `pattern` written anywhere in the bytes, ASCII or UTF-16LE."""
    texts = (data.decode("latin-1"), data.decode("utf-16-le", "replace"),
             data[1:].decode("utf-16-le", "replace"))
    return sorted({m.group(0) for text in texts for m in pattern.finditer(text)})


def library_names_in(data):
    """Library DLL names written anywhere in the bytes."""
    return names_in(data, LIBRARY_DLL)


class PeImage:
    """The headers of a PE file (PE32 or PE32+) and reads by RVA."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        self.wide = struct.unpack_from("<H", data, optional)[0] == 0x20B
        self.slot = 8 if self.wide else 4
        self.base = struct.unpack_from("<Q" if self.wide else "<I", data,
                                       optional + (24 if self.wide else 28))[0]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<8xIIII12xI", data, table + 40 * i)
                         for i in range(sections)]  # size, rva, raw size, raw offset, flags

    def offset(self, rva):
        for size, start, raw_size, raw, _ in self.sections:
            if start <= rva < start + max(size, raw_size):
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} is in no section")

    def read(self, rva, fmt):
        return struct.unpack_from(fmt, self.data, self.offset(rva))[0]

    def in_code(self, address):
        rva = address - self.base
        return any(flags & 0x20000000 and start <= rva < start + size
                   for size, start, _, _, flags in self.sections)

    def delay_slots(self, descriptors):
        """(DLL name, function, initial value) of every slot of the delay-load
        descriptors at those RVAs."""
        slot_format = "<Q" if self.wide else "<I"
        for rva in descriptors:
            attributes, name, _, iat, names = struct.unpack_from("<IIIII", self.data, self.offset(rva))
            rvas = (lambda v: v) if attributes & 1 else (lambda v: v - self.base)
            dll = self.text(rvas(name))
            number = 0
            while True:
                entry = self.read(rvas(names) + number * self.slot, slot_format)
                if not entry:
                    break
                by_ordinal = entry >> (63 if self.wide else 31)
                function = f"#{entry & 0xFFFF}" if by_ordinal else self.text(rvas(entry) + 2)
                yield dll, function, self.read(rvas(iat) + number * self.slot, slot_format)
                number += 1

    def text(self, rva):
        return self.data[self.offset(rva):].split(b"\0", 1)[0].decode("latin-1")


# mingw's linker leaves the delay-load directory empty; its helper finds each
# DLL's descriptor through the descriptor's symbol.
DESCRIPTOR_SYMBOL = re.compile(r"\(sec\s+(\d+)\).*\s0x([0-9a-f]+) __DELAY_IMPORT_DESCRIPTOR_\S+$",
                               re.MULTILINE)


def delay_slots(objdump, exe, image):
    """(DLL name, function, initial value) of every delay-load slot."""
    symbols = subprocess.run([objdump, "-t", exe], capture_output=True, text=True).stdout
    descriptors = [image.sections[int(section) - 1][1] + int(value, 16)
                   for section, value in DESCRIPTOR_SYMBOL.findall(symbols)]
    return list(image.delay_slots(descriptors))


def broken_delay_slots(image, slots):
    """Delay-load slots that do not point into the exe's code."""
    if not slots:
        return ["no delay-load descriptor found"]
    return [f"delay-load slot of {dll}!{function} starts at {value:#x}, not in the exe's code"
            for dll, function, value in slots if not image.in_code(value)]


def findings(objdump, exe, expected_format):
    if not os.path.isfile(exe):
        return ["missing (scripts/build.sh builds both architectures)"]
    out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True)
    if out.returncode != 0:
        return [f"objdump failed: {out.stderr.strip()}"]
    found = []
    fmt = file_format(out.stdout)
    if fmt != expected_format:
        found.append(f"file format {fmt}, expected {expected_format}")
    dlls = imported_dlls(out.stdout)
    if not dlls:
        found.append("no import table read")
    found += [f"imports {dll}" for dll in dlls if dll.lower() not in SYSTEM_DLLS]
    found += [f"imports {dll} directly (not a KnownDLL: the program's folder is searched first)"
              for dll in dlls if dll.lower() in SYSTEM_DLLS - LOADER_PINNED_DLLS]
    with open(exe, "rb") as f:
        data = f.read()
    found += [f"names {name}" for name in library_names_in(data)]
    image = PeImage(data)
    slots = delay_slots(objdump, exe, image)
    found += broken_delay_slots(image, slots)
    functions = imported_functions(out.stdout)
    if image.wide:
        functions += [(dll, function) for dll, function, _ in slots]
    found += ansi_findings(functions)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("exes", nargs="+", metavar="EXE:FORMAT")
    args = parser.parse_args()
    failed = False
    for item in args.exes:
        exe, _, expected_format = item.rpartition(":")
        problems = findings(args.objdump, exe, expected_format)
        failed = failed or bool(problems)
        print(f"{exe}: " + ("; ".join(problems) if problems else "only system DLLs, no unlisted ANSI call"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
