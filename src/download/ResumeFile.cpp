// The resume file "DownloadFileflg.cfg": the chunk table's 1024 bytes as they
// are in memory, shared for reading and writing.
#include <windows.h>

#include <cstring>

#include "download/ChunkFlagTable.h"
#include "framework/Handle.h"

namespace {

CFileHandle OpenShared(const char* path, DWORD access, DWORD disposition)
{
    return CFileHandle(CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

bool LoadChunkFlags(const char* path, ChunkFlagTable& table)
{
    std::memset(table.flags, 0, sizeof table.flags);
    CFileHandle file = OpenShared(path, GENERIC_READ, OPEN_EXISTING);
    if (!file.IsValid()) return false;
    DWORD filled = 0;
    DWORD got = 0;
    while (filled < MAX_CHUNKS &&
           ReadFile(file, table.flags + filled, MAX_CHUNKS - filled, &got, nullptr) && got > 0)
        filled += got;
    return true;
}

bool SaveChunkFlags(const char* path, const ChunkFlagTable& table)
{
    CFileHandle file = OpenShared(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file.IsValid()) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, table.flags, MAX_CHUNKS, &written, nullptr);
    return ok && written == MAX_CHUNKS;
}
