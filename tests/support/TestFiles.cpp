/*
 * Gives tests a scratch folder of their own and plain helpers to fill, inspect and clear it.
 * ScratchDir makes the folder on construction and runs RemoveTree on it at the end, so files
 * inside have to be closed by then. The file helpers use the narrow Windows calls and report
 * failure by return value or flag. ReadLogFile builds on ReadWholeFile and turns a UTF-8 log into
 * ANSI text that tests can compare.
 */
#include "TestFiles.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

#include "encoding/TextConversion.h"
#include "platform/FileFind.h"
#include "platform/Handle.h"

ScratchDir::ScratchDir(const std::string& tag)
{
    // Shared by all instances, so two folders with the same tag made within one clock tick still
    // differ, as in varnel-zip-1200-0-5000 and varnel-zip-1200-1-5000.
    static std::atomic<unsigned> serial{0};
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%svarnel-%s-%lu-%u-%lu", temp, tag.c_str(),
                  GetCurrentProcessId(), serial++, GetTickCount());
    m_path = name;
    RemoveTree(m_path);
    CreateDirectoryA(m_path.c_str(), nullptr);
}

ScratchDir::~ScratchDir() { RemoveTree(m_path); }

std::string ScratchDir::File(const std::string& name) const { return m_path + "\\" + name; }

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        // WriteFile counts in a DWORD, so the data goes out in pieces of at most 16 MiB: 40 MiB is
        // written as 16, 16 and 8. Empty input skips the loop and leaves an empty file.
        DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 24));
        DWORD written = 0;
        ok = WriteFile(file, bytes.data() + done, piece, &written, nullptr) && written == piece;
        done += written;
    }
    return ok;
}

std::string ReadWholeFile(const std::string& path, bool* ok)
{
    std::string bytes;
    // Sharing everything: a download holds its file open for writing and renaming.
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    bool good = file.IsValid();
    if (good) {
        char buffer[65536];
        DWORD got = 0;
        // A successful read of 0 bytes is the end of the file and leaves `good` true; a failed
        // read leaves it false, with the bytes so far still returned.
        while ((good = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0)
            bytes.append(buffer, got);
    }
    if (ok) *ok = good;
    return bytes;
}

bool FileExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

long long FileSizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // -1 keeps a missing file apart from an empty one, which gives 0.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void RemoveTree(const std::string& path)
{
    CFileFind found;
    BOOL more = found.FindFile(WideFromAnsi(path + "\\*").c_str());
    while (more) {
        // Moves on before the current entry is used: `more` already tells about the next one, so
        // the last entry is still handled when it turns false.
        more = found.FindNextFile();
        if (found.IsDots()) continue;
        std::string child = AnsiFromWide(found.GetFilePath());
        // A read-only file cannot be deleted until that attribute is cleared.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.IsDirectory())
            RemoveTree(child);
        else
            DeleteFileA(child.c_str());
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(path.c_str());
}

std::string ExeFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of('\\'));
}

std::string PatternBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so bits 23 to 30 are taken. Seed 0
        // starts at state 1, steps to 1103527590 and gives 0x83 first. Equal seeds give equal
        // bytes, and a longer result begins with the shorter one.
        bytes[i] = static_cast<char>(state >> 23);
    }
    return bytes;
}

std::string ReadLogFile(const std::string& path)
{
    const std::string bom = "\xEF\xBB\xBF";
    std::string utf8 = ReadWholeFile(path);
    // A log without the byte order mark reads as empty, just like a missing one.
    if (utf8.compare(0, bom.size(), bom) != 0) return std::string();
    utf8.erase(0, bom.size());
    int length = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<size_t>(length), L'\0');
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, &wide[0], length)));
    // Two bytes for each UTF-16 unit are enough in a double-byte code page such as 936; the resize
    // then cuts to the length really written.
    std::string ansi(wide.size() * 2, '\0');
    ansi.resize(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, wide.data(),
                                                        static_cast<int>(wide.size()), &ansi[0],
                                                        static_cast<int>(ansi.size()), nullptr,
                                                        nullptr)));
    return ansi;
}
