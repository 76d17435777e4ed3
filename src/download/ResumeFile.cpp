// The resume files on Windows: the table "DownloadFileflg.cfg" (1024 bytes as
// they are in memory, shared for reading and writing) and the identity file.
#include <windows.h>

#include <cstring>
#include <string>

#include "download/ChunkFlagTable.h"
#include "download/FileStart.h"
#include "download/ResumeIdentity.h"
#include "platform/FileRetry.h"
#include "platform/Handle.h"
#include "platform/UnfollowedFile.h"

namespace {

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The resume files' names are ASCII, relative to the current folder.
std::wstring WidenAscii(const char* name) { return std::wstring(name, name + std::strlen(name)); }

CFileHandle OpenFile(const char* path, DWORD access, DWORD share, DWORD disposition)
{
    return CFileHandle(CreateFileW(WidenAscii(path).c_str(), access, share, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Rewritten in place, never through a link: the start folder is the
// player's, and a link there could lead to any file. With `rideOutHolds` a
// short hold on the file is ridden out.
bool WriteWhole(const char* path, DWORD share, const void* data, DWORD size, bool rideOutHolds)
{
    const std::wstring widePath = WidenAscii(path);
    CFileHandle file;
    auto open = [&] {
        file = OpenOwnFile(widePath, GENERIC_WRITE, share);
        return file.IsValid();
    };
    if (!(rideOutHolds ? RetryWhileHeld(L"write", widePath, open) : open())) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, data, size, &written, nullptr);
    return ok && written == size && SetEndOfFile(file);
}

}  // namespace

long long ReadFileStart(const char* path, bool othersMayWrite, void* buffer, size_t limit)
{
    DWORD share = othersMayWrite ? kShareReadWrite : FILE_SHARE_READ;
    CFileHandle file = OpenFile(path, GENERIC_READ, share, OPEN_EXISTING);
    if (!file.IsValid()) return -1;
    char* bytes = static_cast<char*>(buffer);
    size_t filled = 0;
    DWORD got = 0;
    while (filled < limit &&
           ReadFile(file, bytes + filled, static_cast<DWORD>(limit - filled), &got, nullptr) &&
           got > 0)
        filled += got;
    return static_cast<long long>(filled);
}

bool SaveChunkFlags(const char* path, const ChunkFlagTable& table)
{
    // Rewritten on every tick: the next tick is its retry.
    return WriteWhole(path, kShareReadWrite, table.flags, MAX_CHUNKS, false);
}

bool SaveResumeIdentity(const char* path, const std::string& identity)
{
    return WriteWhole(path, 0, identity.data(), static_cast<DWORD>(identity.size()), true);
}

void DeleteResumeFiles()
{
    RemoveOwnFileRetrying(WidenAscii(kResumeTableFile));
    RemoveOwnFileRetrying(WidenAscii(kResumeIdentityFile));
}
