// DownloadManager::OpenOutputFile: the pre-sized output file and its mapping.

#include <string>

#include "download/DownloadManager.h"
#include "encoding/PlainName.h"
#include "platform/FileRetry.h"
#include "platform/Handle.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"
#include "log/LogWriter.h"

DownloadManager::FreeSpaceFn DownloadManager::s_getDiskFreeSpace = ::GetDiskFreeSpaceExW;

namespace {

// False only when the query answered and the volume has less than twice the
// package size available; a failed query skips the check.
bool HasRoomFor(const std::wstring& directory, uint32_t size)
{
    ULARGE_INTEGER available = {};
    if (!DownloadManager::s_getDiskFreeSpace(directory.c_str(), &available, nullptr, nullptr))
        return true;
    return available.QuadPart >= 2ull * size;
}

// directory + "\" + name + ".tmp"; false when the name is not a plain file
// name (logged). Past MAX_PATH in its "\\?\" form.
bool BuildOutputPath(const std::wstring& directory, const std::wstring& name, std::wstring& path)
{
    path = JoinPath(directory, name + L".tmp");
    if (path.size() < kLongPathLimit && IsPlainName(name)) {
        path = LongPathForm(path);
        return true;
    }
    WriteLog(LOG_ERROR, L"Output file path refused : " + path);
    return false;
}

bool SetExactSize(HANDLE file, uint32_t size)
{
    LARGE_INTEGER end;
    end.QuadPart = size;
    return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// The output file for the whole download, in one open: created when missing,
// else opened as kept from an earlier run. Others may only read it while it
// is open (our units write through views of our own mapping); a reader must
// share writing and deleting with us, since the DELETE right lets the
// finished file be renamed through this very handle. It is opened as
// itself: a link found under its name (put there since the resume was
// decided) is removed, never written through, and the round fails; the next
// one downloads afresh. A short hold on it is ridden out.
CFileHandle OpenExclusively(const std::wstring& path, bool exists)
{
    CFileHandle file;
    RetryWhileHeld(exists ? L"open" : L"create", path, [&] {
        file = OpenUnfollowed(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                              exists ? OPEN_EXISTING : CREATE_NEW);
        return file.IsValid();
    });
    if (!file.IsValid() || !IsLinkedFile(file)) return file;
    file.Close();
    WriteLog(LOG_ERROR, L"Partial file is a link, removed : " + path);
    RemoveOwnFileRetrying(path);
    return CFileHandle();
}

}  // namespace

OutputFileProblem DownloadManager::OpenOutputFile(DownloadJob* job)
{
    std::wstring directory = CurrentFolderPath();
    uint32_t size = job->task->size;
    if (!HasRoomFor(directory, size)) return OutputFileProblem::DiskFull;
    std::wstring path;
    if (directory.empty() || !BuildOutputPath(directory, job->task->fileName, path))
        return OutputFileProblem::NotCreated;
    bool exists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    CFileHandle file = OpenExclusively(path, exists);
    // A partial file kept from an earlier run is set to exactly the package
    // size: a longer leftover would keep bytes beyond the package.
    if (!file.IsValid() || !SetExactSize(file, size))
        return exists ? OutputFileProblem::NotOpened : OutputFileProblem::NotCreated;
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
    if (!mapping) return OutputFileProblem::NotMapped;
    job->mapping = mapping;
    job->file = file.Detach();
    return OutputFileProblem::None;
}
