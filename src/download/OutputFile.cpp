// DownloadManager::OpenOutputFile: the pre-sized output file and its mapping.
#include <string>

#include "download/DownloadManager.h"
#include "download/PlainName.h"
#include "framework/Handle.h"
#include "framework/Paths.h"
#include "log/LogWriter.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"

DownloadManager::FreeSpaceFn DownloadManager::s_getDiskFreeSpace = ::GetDiskFreeSpaceExA;

namespace {

void ShowError(const char* text) { ShowTaskModalBox(text, kCaptionError, MB_ICONERROR); }

// False only when the query answered and the volume has less than twice the
// package size available; a failed query skips the check.
bool HasRoomFor(const std::string& directory, uint32_t size)
{
    ULARGE_INTEGER available = {};
    if (!DownloadManager::s_getDiskFreeSpace(directory.c_str(), &available, nullptr, nullptr))
        return true;
    return available.QuadPart >= 2ull * size;
}

// directory + "\" + name + ".tmp" in a buffer of MAX_PATH; false when it does
// not fit or the name is not a plain file name (logged).
bool BuildOutputPath(const std::string& directory, const std::string& name, std::string& path)
{
    path = directory;
    if (path.empty() || path.back() != '\\') path += '\\';
    path += name + ".tmp";
    if (path.size() < MAX_PATH && IsPlainAnsiName(name)) return true;
    WriteLog(LOG_ERROR, "Output file path refused : " + path);
    return false;
}

bool SetExactSize(HANDLE file, uint32_t size)
{
    LARGE_INTEGER end;
    end.QuadPart = size;
    return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool CreatePresizedFile(const std::string& path, uint32_t size)
{
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    SetExactSize(file, size);
    return true;
}

}  // namespace

bool DownloadManager::OpenOutputFile(DownloadJob* job)
{
    std::string directory = CurrentFolderPath();
    uint32_t size = job->task->size;
    if (!HasRoomFor(directory, size)) {
        ShowTaskModalBox(kDiskFull, kCaptionWarning, MB_ICONWARNING);
        return false;
    }
    std::string path;
    bool pathFits = !directory.empty() && BuildOutputPath(directory, job->task->fileName, path);
    if (!pathFits || (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
                      !CreatePresizedFile(path, size))) {
        ShowError(kFileNotCreated);
        return false;
    }
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    // A partial file kept from an earlier run is set to exactly the package
    // size: a longer leftover would keep bytes beyond the package.
    if (!file.IsValid() || !SetExactSize(file, size)) {
        ShowError(kFileNotOpened);
        return false;
    }
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
    file.Close();  // the mapping keeps the file open
    if (!mapping) {
        ShowError(kFileNotMapped);
        return false;
    }
    job->mapping = mapping;
    return true;
}
