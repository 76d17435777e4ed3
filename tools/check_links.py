#!/usr/bin/env python3
"""Fails on a broken relative link in README.md and docs/*.md.

A link's file must exist (relative to the page that names it), and its
#anchor must be a heading of the page it points into, spelt as GitHub
spells heading anchors. Links to other sites (a scheme such as https:) are
not followed.

    check_links.py [--root DIR] [PAGE.md ...]
"""
import argparse
import os
import re
import sys
from pathlib import Path

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"`[^`]*`")


def prose_lines(text):
    """(line number, line) of the text outside fenced code blocks."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def anchor_of(heading):
    """GitHub's anchor of a heading: lower case, punctuation dropped, blanks to hyphens."""
    text = CODE_SPAN.sub(lambda m: m.group(0)[1:-1], heading)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = text.strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(page):
    """Every heading anchor of a page, repeated headings numbered as GitHub does."""
    found = set()
    seen = {}
    for _, line in prose_lines(page.read_text(encoding="utf-8")):
        match = HEADING.match(line)
        if not match:
            continue
        base = anchor_of(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def broken_links(page, root):
    """(line number, target, reason) of each broken relative link of a page."""
    cache = {}
    for number, line in prose_lines(page.read_text(encoding="utf-8")):
        for target in LINK.findall(CODE_SPAN.sub("", line)):
            if SCHEME.match(target) or target.startswith("/"):
                continue
            path_part, _, anchor = target.partition("#")
            linked = (page.parent / path_part).resolve() if path_part else page.resolve()
            if not linked.exists():
                yield number, target, "no such file"
                continue
            if root.resolve() not in linked.parents and linked != root.resolve():
                yield number, target, "outside the repository"
                continue
            if anchor and linked.suffix == ".md":
                if linked not in cache:
                    cache[linked] = anchors(linked)
                if anchor not in cache[linked]:
                    yield number, target, "no such heading"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("pages", nargs="*", type=Path)
    args = parser.parse_args()
    pages = args.pages or [args.root / "README.md", *sorted((args.root / "docs").glob("*.md"))]
    failures = 0
    for page in pages:
        for number, target, reason in broken_links(page, args.root):
            print(f"{os.path.relpath(page, args.root)}:{number}: {target}: {reason}")
            failures += 1
    if failures:
        print(f"{failures} broken link(s)")
        return 1
    print(f"links checked in {len(pages)} page(s): none broken")
    return 0


if __name__ == "__main__":
    sys.exit(main())
