#!/usr/bin/env python3
"""Reads resources out of a PE file (PE32 or PE32+) without running it: the
version resource's fixed versions and strings, and the application
manifest. The bundle takes the product name it signs with from here; the
tests read back what the build put into both architectures' exes.

    pe_resources.py EXE   prints the version resource and the manifest's identity
"""
import re
import struct
import sys

RT_VERSION = 16
RT_MANIFEST = 24
RESOURCE_DIRECTORY = 2  # index of the resource table among the data directories
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


def _sections(data):
    """(image base offsets) -> file offsets: [(rva, size, raw offset)], and the resource table's RVA."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}[magic]
    resource_rva = struct.unpack_from("<I", data, directories + 8 * RESOURCE_DIRECTORY)[0]
    table = optional + optional_size
    sections = []
    for i in range(count):
        virtual_size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        sections.append((rva, max(virtual_size, raw_size), raw))
    return sections, resource_rva


def _offset(sections, rva):
    for start, size, raw in sections:
        if start <= rva < start + size:
            return raw + rva - start
    raise ValueError(f"RVA {rva:#x} in no section")


def resources(data):
    """{(type id, name id, language): bytes} of every resource named by number."""
    sections, root_rva = _sections(data)
    if not root_rva:
        return {}
    root = _offset(sections, root_rva)
    found = {}

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", data, root + directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, root + directory + 16 + 8 * i)
            yield name, target

    for type_id, type_dir in entries(0):
        for name_id, name_dir in entries(type_dir & 0x7FFFFFFF):
            for language, leaf in entries(name_dir & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, root + leaf)
                at = _offset(sections, rva)
                found[(type_id, name_id, language)] = data[at:at + size]
    return found


def _node(block, at):
    """One VS_VERSIONINFO node at `at`: (key, value, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", block, at)
    end = at + length
    key_end = at + 6
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    if kind == 1:  # text, its length in characters
        value = block[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        child = value_at + 2 * value_length
    else:
        value = block[value_at:value_at + value_length]
        child = value_at + value_length
    children = []
    child = (child + 3) & ~3
    while child < end:
        node = _node(block, child)
        children.append(node)
        child = (node[3] + 3) & ~3
    return key, value, children, end


def _version(ms, ls):
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def version_info(data):
    """The version resource: {"file version", "product version" (fixed, "a.b.c.d"),
    "strings": {name: text} of every string table}; None without one."""
    blocks = [v for (t, _, _), v in resources(data).items() if t == RT_VERSION]
    if not blocks:
        return None
    key, fixed, children, _ = _node(blocks[0], 0)
    if key != "VS_VERSION_INFO":
        raise ValueError("the version resource does not start with VS_VERSION_INFO")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise ValueError("the version resource has no fixed file information")
    strings = {}
    for child_key, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, values, _ in tables:
                strings.update({name: text for name, text, _, _ in values})
    return {"file version": _version(file_ms, file_ls),
            "product version": _version(product_ms, product_ls), "strings": strings}


def manifest_version(data):
    """The version of the application manifest's own assembly identity; None without one."""
    manifests = [v for (t, _, _), v in resources(data).items() if t == RT_MANIFEST]
    if not manifests:
        return None
    text = manifests[0].decode("utf-8")
    identity = re.search(r"<assemblyIdentity\b[^>]*>", text)
    version = identity and re.search(r'\bversion="([^"]*)"', identity.group(0))
    return version.group(1) if version else None


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    print(version_info(data))
    print("manifest version", manifest_version(data))


if __name__ == "__main__":
    main()
