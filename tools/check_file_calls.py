#!/usr/bin/env python3
"""Checks that the program's sources create, write, rename and delete files
only through the file door. The program runs as administrator from a
user's folder, so any file call outside the door could be led by a link the
user planted (a junction, a symbolic link, a hard link) to a file anywhere.
The door (DOOR_FILES) opens every name as itself and checks it; everywhere
else under src/ a raw file-creating or deleting call (GUARDED) fails the
check, unless ALLOWED lists it by file, enclosing function and call, with why
no path a user can redirect reaches it. An entry that matches nothing any
more fails too, so the list stays true.

Comments, string and character literals are blanked before matching, so a
name in a comment or a log text is no call; every use of a guarded name
counts, its address taken as well as a call.

    check_file_calls.py [--src SRC_FOLDER]

Prints each finding as FILE:LINE: FUNCTION calls NAME; exits 1 on any.
"""
import argparse
import os
import re
import sys

# The door: the only files that may call the guarded functions.
DOOR_FILES = {
    "src/platform/UnfollowedFile.h", "src/platform/UnfollowedFile.cpp",
    "src/platform/FileRetry.h", "src/platform/FileRetry.cpp",
    "src/platform/ProtectedFolder.h", "src/platform/ProtectedFolder.cpp",
    "src/platform/HeldFolder.h", "src/platform/HeldFolder.cpp",
}

# The functions that create, open for writing, rename, copy, link or delete
# files or folders, or change their attributes, by path (and the C and C++
# libraries' file makers). Wide, narrow and unsuffixed (macro) names alike.
_WIN32 = ["CreateFile", "CreateFile2", "CreateFileTransacted", "ReOpenFile",
          "DeleteFile", "DeleteFileTransacted",
          "CreateDirectory", "CreateDirectoryEx", "CreateDirectoryTransacted",
          "RemoveDirectory", "RemoveDirectoryTransacted",
          "MoveFile", "MoveFileEx", "MoveFileWithProgress", "MoveFileTransacted",
          "CopyFile", "CopyFileEx", "CopyFile2", "CopyFileTransacted", "ReplaceFile",
          "SetFileAttributes", "SetFileAttributesTransacted",
          "CreateHardLink", "CreateHardLinkTransacted", "CreateSymbolicLink",
          "CreateSymbolicLinkTransacted", "GetTempFileName",
          "SHCreateDirectory", "SHCreateDirectoryEx", "SHFileOperation",
          "SHCreateStreamOnFile", "SHCreateStreamOnFileEx", "CreateStreamOnFile",
          "MakeSureDirectoryPathExists", "URLDownloadToFile", "URLDownloadToCacheFile",
          "WritePrivateProfileString", "WritePrivateProfileSection", "WritePrivateProfileStruct"]
GUARDED = sorted(
    {name + suffix for name in _WIN32 for suffix in ("", "W", "A")} |
    {"NtCreateFile", "ZwCreateFile", "NtOpenFile", "ZwOpenFile", "NtSetInformationFile",
     "ZwSetInformationFile", "NtDeleteFile", "ZwDeleteFile",
     # renames and deletions through a handle name their destination by path
     "SetFileInformationByHandle",
     # the shell writing a file by its path
     "IPersistFile", "IFileOperation",
     # the C and C++ libraries
     "fopen", "fopen_s", "_wfopen", "_wfopen_s", "freopen", "_wfreopen", "_tfopen", "_fsopen",
     "_wfsopen", "_open", "_wopen", "_sopen", "_wsopen", "_sopen_s", "_wsopen_s", "_creat",
     "_wcreat", "_unlink", "_wunlink", "unlink", "_wremove", "_rename", "_wrename", "_mkdir",
     "_wmkdir", "mkdir", "_rmdir", "_wrmdir", "rmdir", "_chmod", "_wchmod",
     "ofstream", "wofstream", "fstream", "wfstream", "basic_ofstream", "basic_fstream",
     "basic_filebuf", "filebuf", "wfilebuf", "filesystem"})
GUARDED_USE = re.compile(r"(?<![\w.>])(?:::)?(" + "|".join(GUARDED) + r")\b")
# std::remove and std::rename of <cstdio> share their names with algorithms
# and members; only the qualified C forms count.
C_REMOVE = re.compile(r"(?<![\w.>])(?:std)?::(remove|rename)\s*\(\s*(?!\w+\.begin)")

# Raw calls outside the door, by (file, enclosing function, call): why no path
# a user can redirect reaches each. Functions at file scope are "<file scope>".
ALLOWED = {
    ("src/log/LogFile.cpp", "LogFile::Open", "CreateFileW"):
        "the log file by path, for the tests' and the tools' writers: the program's one "
        "writer (RunLog) takes a file the door made (MakeRunLogFile), never a path",
    ("src/download/ResumeFile.cpp", "OpenFile", "CreateFileW"):
        "opens the resume files for reading only (ReadFileStart, OPEN_EXISTING, "
        "GENERIC_READ); their writes go through the door's OpenOwnFile",
    ("src/install/PackageExtraction.cpp", "ExtractArchive", "CreateFileW"):
        "opens a package for reading only (OPEN_EXISTING, GENERIC_READ); the program "
        "never calls it (it unpacks through the handle it checked), the tests do",
}

SOURCE_EXTENSIONS = (".cpp", ".h", ".hpp", ".cc", ".inl")
_RAW_STRING = re.compile(r'(?:u8|[uUL])?R"([^ ()\\\t\n]{0,16})\(')
_KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof",
             "decltype", "noexcept", "static_assert", "defined", "__attribute__"}


def blank(text):
    """`text` with comments and string and character literals made blanks,
    line ends kept (so line numbers stay)."""
    out, i, n = [], 0, len(text)

    def spaces(piece):
        return re.sub(r"[^\n]", " ", piece)

    while i < n:
        c = text[i]
        if c == "#" and (include := re.match(r"#\s*include\b[^\n]*", text[i:])) and \
                text[:i].rstrip(" \t").endswith(("\n", "")) and (i == 0 or text[i - 1] in "\n \t"):
            out.append(spaces(include.group(0)))  # a header's name is no call
            i += include.end()
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(spaces(text[i:end]))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(spaces(text[i:end]))
            i = end
        elif (raw := _RAW_STRING.match(text, i)) and (i == 0 or not (text[i - 1].isalnum() or
                                                                       text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, raw.end())
            end = n if end < 0 else end + len(close)
            out.append(spaces(text[i:end]))
            i = end
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            # a quote after a digit is a digit separator (1'000), not a literal
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + spaces(text[i + 1:j]) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(head):
    """The name of the function whose body a "{" after `head` opens, or None
    when it opens something else (a namespace, a class, an initializer)."""
    head = re.sub(r"\s+", " ", head).strip()
    if re.match(r"^(namespace|extern)\b", head) or re.search(r"\b(class|struct|union|enum)\b[^()]*$",
                                                              head) or head.endswith("="):
        return None
    for match in re.finditer(r"((?:\w+\s*::\s*)*~?\w+)\s*\(", head):
        name = re.sub(r"\s+", "", match.group(1))
        if name.split("::")[-1] not in _KEYWORDS:
            return name
    return None


def uses(path, text):
    """(line, enclosing function, guarded name) of every guarded use in a
    source text whose comments and literals are blanked."""
    found = []
    # The outermost function around each offset, by scanning the braces.
    stack, spans, last_stop = [], [], 0
    for match in re.finditer(r"[{};]", text):
        mark = match.start()
        if text[mark] == "{":
            head = text[last_stop:mark]
            name = function_name(head) if not any(kind for kind, _ in stack) else None
            stack.append((name, mark))
        elif text[mark] == "}" and stack:
            name, start = stack.pop()
            if name:
                spans.append((start, mark, name))
        last_stop = mark + 1

    def enclosing(offset):
        for start, end, name in spans:
            if start < offset < end:
                return name
        return "<file scope>"

    for pattern in (GUARDED_USE, C_REMOVE):
        for match in pattern.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            found.append((line, enclosing(match.start()), match.group(1)))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", default=os.path.join(os.path.dirname(__file__), "..", "src"))
    args = parser.parse_args()
    top = os.path.dirname(os.path.abspath(args.src))
    findings, matched = [], set()
    for folder, _, names in sorted(os.walk(args.src)):
        for name in sorted(names):
            if not name.endswith(SOURCE_EXTENSIONS):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, top).replace(os.sep, "/")
            if relative in DOOR_FILES:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = blank(f.read())
            for line, function, call in uses(relative, text):
                key = (relative, function, call)
                if key in ALLOWED:
                    matched.add(key)
                else:
                    findings.append(f"{relative}:{line}: {function} calls {call} outside the file "
                                    "door (src/platform/UnfollowedFile.h): go through the door, "
                                    "or list it in ALLOWED with why no path a user can redirect "
                                    "reaches it")
    for key in sorted(set(ALLOWED) - matched):
        findings.append("{}: {} no longer calls {}: remove its ALLOWED entry".format(*key))
    for finding in findings:
        print(finding)
    print(f"file calls: {len(findings)} finding(s), {len(matched)} allowed use(s) in "
          f"{len(set(k[0] for k in matched))} file(s)")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
