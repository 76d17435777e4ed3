// The resume files on Windows: the table "DownloadFileflg.cfg" (1024 bytes as
// they are in memory, shared for reading and writing) and the identity file.
#include <windows.h>

#include "download/ChunkFlagTable.h"
#include "download/FileStart.h"
#include "download/ResumeIdentity.h"
#include "framework/FileRetry.h"
#include "framework/Handle.h"

namespace {

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

CFileHandle OpenFile(const char* path, DWORD access, DWORD share, DWORD disposition)
{
    return CFileHandle(
        CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteWhole(const char* path, DWORD share, const void* data, DWORD size)
{
    CFileHandle file;
    if (!RetryWhileHeld(L"write", std::string(path), [&] {
            file = OpenFile(path, GENERIC_WRITE, share, CREATE_ALWAYS);
            return file.IsValid();
        }))
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, data, size, &written, nullptr);
    return ok && written == size;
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
    return WriteWhole(path, kShareReadWrite, table.flags, MAX_CHUNKS);
}

bool SaveResumeIdentity(const char* path, const std::string& identity)
{
    return WriteWhole(path, 0, identity.data(), static_cast<DWORD>(identity.size()));
}

void DeleteResumeFiles()
{
    DeleteFileRetrying(std::string(kResumeTableFile));
    DeleteFileRetrying(std::string(kResumeIdentityFile));
}
