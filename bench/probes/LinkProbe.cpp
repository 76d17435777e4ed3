// What a program sees of a link when it opens the name without following it
// (FILE_FLAG_OPEN_REPARSE_POINT): for each path given, the attributes by
// path, the attributes and link count of the opened handle, and the final
// path of that handle. A path given after --remove is then removed as a name
// (DeleteFile, RemoveDirectory for a folder), to see whether its target
// stays. On Windows a symbolic link or junction opened this way is the link
// itself (reparse attribute, its own path), a hard link shows its count, and
// removing a link's name leaves its target alone. Wine 8 shows a hard link's
// count and a linked folder's reparse attribute by name only; it opens a
// symbolic link as its target (its final path is the target's), and removing
// the link's name removes the target instead, or fails for a folder that is
// not empty, leaving the link. Plain Win32 calls only.
//   link_probe.exe PATH... [--remove PATH...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void Probe(const char* path)
{
    DWORD byPath = GetFileAttributesA(path);
    HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::printf("%s\n  by path:   attributes 0x%lx\n", path, byPath);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("  by handle: cannot open (%lu)\n", GetLastError());
        return;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    char finalPath[MAX_PATH * 2] = {};
    if (GetFileInformationByHandle(file, &info))
        std::printf("  by handle: attributes 0x%lx, links %lu\n", info.dwFileAttributes,
                    info.nNumberOfLinks);
    if (GetFinalPathNameByHandleA(file, finalPath, sizeof finalPath, FILE_NAME_NORMALIZED))
        std::printf("  final path: %s\n", finalPath);
    else
        std::printf("  final path: none (%lu)\n", GetLastError());
    CloseHandle(file);
}

void Remove(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    BOOL removed = folder ? RemoveDirectoryA(path) : DeleteFileA(path);
    std::printf("removed %s %s: %s\n", folder ? "folder" : "file", path,
                removed ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: link_probe.exe PATH...\n");
        return 2;
    }
    bool removing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--remove")
            removing = true;
        else if (removing)
            Remove(argv[i]);
        else
            Probe(argv[i]);
    }
    return 0;
}
