// Package extraction: the zip walk with a sink that writes through Win32.
#include "install/PackageExtraction.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>
#include <new>

#include "framework/FileRetry.h"
#include "framework/Handle.h"
#include "install/InstallLocation.h"
#include "install/ZipWalk.h"
#include "log/LogWriter.h"

namespace {

bool IsFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the file anew; a read-only or hidden file in the way is made
// plain first, as CREATE_ALWAYS refuses both.
HANDLE CreateTargetFile(const std::string& path)
{
    auto create = [&path] {
        return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE file = create();
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) return file;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return create();
}

// False when the drive of `folder` answers with less free space than
// `bytes`. A drive that does not answer is tried: the writes tell then.
bool DriveHasRoomFor(const std::string& folder, unsigned long long bytes)
{
    ULARGE_INTEGER freeToCaller = {};
    if (!InstallDriveQueries().diskFreeSpace(folder.c_str(), &freeToCaller, nullptr, nullptr))
        return true;
    return freeToCaller.QuadPart >= bytes;
}

// Entries below destFolder as files, folders made on the way. The folder of
// the last file is remembered: entries of one folder make it once.
class CFileSink : public ExtractionSink {
public:
    CFileSink(const std::string& destFolder, const std::atomic<bool>* stop)
        : m_destFolder(destFolder), m_stop(stop)
    {}
    bool HasRoomFor(unsigned long long bytes) override
    {
        return DriveHasRoomFor(m_destFolder, bytes);
    }
    bool KeepGoing() override { return m_stop == nullptr || !m_stop->load(); }
    bool BeginFile(const std::string& name) override;
    bool Write(const char* data, size_t size) override;
    bool EndFile(bool whole) override;

private:
    void MakeFoldersOf(const std::string& target);

    std::string m_destFolder;
    const std::atomic<bool>* m_stop;
    std::string m_target;
    std::string m_lastFolder;
    CFileHandle m_file;
};

bool CFileSink::BeginFile(const std::string& name)
{
    m_target = m_destFolder + name;
    // The ANSI calls take paths below MAX_PATH characters only.
    if (m_target.size() >= MAX_PATH) return false;
    MakeFoldersOf(m_target);
    return RetryWhileHeld(L"create", m_target, [this] {
        m_file.Attach(CreateTargetFile(m_target));
        return m_file.IsValid();
    });
}

void CFileSink::MakeFoldersOf(const std::string& target)
{
    std::string folder = target.substr(0, target.find_last_of('/') + 1);
    if (folder.empty() || folder == m_lastFolder) return;
    CreateEntryFolders(target);
    m_lastFolder = folder;
}

bool CFileSink::Write(const char* data, size_t size)
{
    DWORD written = 0;
    return ::WriteFile(m_file, data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

bool CFileSink::EndFile(bool whole)
{
    bool closed = m_file.Close() != FALSE;
    if (whole && closed) return true;
    DeleteFileRetrying(m_target);  // no truncated file is left as if it were whole
    return false;
}

// The package as a C stream over a duplicate of `archive` (the stream
// closes its own copy; the caller's handle stays open), from its start.
FILE* OpenArchiveStream(HANDLE archive)
{
    HANDLE process = GetCurrentProcess();
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (archive == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(process, archive, process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    CFileHandle file(copy);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return nullptr;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(static_cast<HANDLE>(file)),
                             _O_RDONLY | _O_BINARY);
    if (fd == -1) return nullptr;
    file.Detach();  // the descriptor owns it now
    FILE* stream = _fdopen(fd, "rb");
    if (stream == nullptr) _close(fd);
    return stream;
}

struct StreamClose {
    void operator()(FILE* stream) const { std::fclose(stream); }
};

void LogOutcome(WalkOutcome outcome)
{
    switch (outcome) {
    case WalkOutcome::Unpacked: WriteLog(LOG_NORMAL, "解压文件成功"); return;
    case WalkOutcome::Zip64:
        WriteLog(LOG_ERROR, "Package is a zip64 archive (over 65535 entries), not supported");
        return;
    case WalkOutcome::UnusableSize: WriteLog(LOG_ERROR, "文件大小错误"); return;
    case WalkOutcome::NoRoom: WriteLog(LOG_ERROR, "磁盘空间不足"); return;
    case WalkOutcome::TargetFailed: WriteLog(LOG_NORMAL, "无法访问文件"); return;
    case WalkOutcome::Stopped: WriteLog(LOG_NORMAL, "Extraction stopped by the close"); return;
    case WalkOutcome::Unreadable:
    case WalkOutcome::EntryFailed: WriteLog(LOG_NORMAL, "解压失败"); return;
    }
}

}  // namespace

void CreateEntryFolders(const std::string& targetPath)
{
    if (targetPath.size() >= MAX_PATH) return;
    // The destination plus each level of the entry name, up to each "/".
    for (size_t cut = targetPath.find('/'); cut != std::string::npos;
         cut = targetPath.find('/', cut + 1)) {
        std::string folder = targetPath.substr(0, cut);
        if (folder.empty() || folder.back() == '/' || IsFolder(folder.c_str())) continue;
        if (!CreateDirectoryA(folder.c_str(), nullptr)) {
            WriteLog(LOG_ERROR, "创建目录失败");
            return;
        }
    }
}

bool ExtractArchive(const std::string& archivePath, const std::string& destFolder,
                    const std::atomic<bool>* stop)
{
    CFileHandle file(CreateFileA(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return ExtractOpenArchive(file, destFolder, stop);
}

bool ExtractOpenArchive(HANDLE archiveFile, const std::string& destFolder,
                        const std::atomic<bool>* stop)
{
    std::unique_ptr<FILE, StreamClose> archive(OpenArchiveStream(archiveFile));
    if (!archive) {
        WriteLog(LOG_NORMAL, "解压失败");
        return false;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBufferSize]);
    if (!buffer) {
        WriteLog(LOG_NORMAL, "内存不足");
        return false;
    }
    CFileSink sink(destFolder, stop);
    WalkOutcome outcome = WalkArchive(archive.get(), sink, buffer.get(), kCopyBufferSize);
    LogOutcome(outcome);
    return outcome == WalkOutcome::Unpacked;
}
