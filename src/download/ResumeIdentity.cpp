/*
 * Ties a partial download to its package through one line of text. ResumeIdentityText builds it,
 * SaveResumeIdentity stores it and ResumeIdentityMatches later compares the stored bytes with a
 * freshly built text, so a change in one field is enough to refuse the resume.
 */
#include <windows.h>

#include "download/ChunkFlagTable.h"
#include "download/ResumeIdentity.h"
#include "framework/Handle.h"

namespace {

// Larger than any identity: the manifest it comes from fits in 512 bytes.
constexpr DWORD kIdentityLimit = 1024;

}  // namespace

std::string ResumeIdentityText(const DownloadTask& task, const std::string& md5)
{
    return task.remoteFolder + "," + task.fileName + "," + std::to_string(task.size) + "," + md5;
}

bool ResumeIdentityMatches(const char* path, const std::string& identity)
{
    CFileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    char text[kIdentityLimit];
    DWORD got = 0;
    BOOL read = ReadFile(file, text, kIdentityLimit, &got, nullptr);
    // The text is built from the byte count, as the file holds no terminator; an empty file gives
    // an empty text.
    return read && std::string(text, got) == identity;
}

bool SaveResumeIdentity(const char* path, const std::string& identity)
{
    // CREATE_ALWAYS empties an older file first, so no tail of a longer identity remains.
    CFileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    DWORD written = 0;
    BOOL ok =
        WriteFile(file, identity.data(), static_cast<DWORD>(identity.size()), &written, nullptr);
    return ok && written == identity.size();
}

void DeleteResumeFiles()
{
    DeleteFileA(kResumeTableFile);
    DeleteFileA(kResumeIdentityFile);
}
