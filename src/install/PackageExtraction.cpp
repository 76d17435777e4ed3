// Package extraction: the zip walk with a sink that writes through Win32.
#include "install/PackageExtraction.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "framework/FileRetry.h"
#include "framework/Handle.h"
#include "framework/Paths.h"
#include "framework/UnfollowedFile.h"
#include "install/InstallLocation.h"
#include "install/ZipWalk.h"
#include "log/LogWriter.h"

namespace {

// Creates the file anew, never through a link: a link under its name (a
// user may write into the install folder) is removed and a new file made;
// a read-only or hidden file in the way is replaced as well.
HANDLE CreateTargetFile(const std::wstring& path)
{
    CFileHandle file = OpenOwnFile(path, GENERIC_WRITE, 0);
    if (file.IsValid() && !SetEndOfFile(file)) file.Close();
    return file.Detach();
}

// The path up to its last "\" (a final one is left out first).
std::wstring ParentOf(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// The folders the file of an entry is written into, from the install
// folder's parent down: each opened as itself and checked as it is reached
// (a junction or symbolic link is refused, never entered), made when
// missing, and held while entries are written below it. Held sharing no
// deletion, a folder can be neither renamed nor removed, so no link can take
// its place meanwhile. Entries of one folder reach it once.
class CHeldFolders {
public:
    explicit CHeldFolders(const std::wstring& top) : m_top(top) {}
    // Holds every level from the top down to `folder`; false (logged) when
    // one is a link or cannot be made, or `folder` is not below the top.
    bool Reach(const std::wstring& folder);

private:
    struct Level {
        std::wstring path;
        CFileHandle handle;
    };
    std::vector<std::wstring> LevelsOf(const std::wstring& folder) const;
    static CFileHandle HoldLevel(const std::wstring& path);

    std::wstring m_top;
    std::vector<Level> m_held;  // from the top down
};

bool CHeldFolders::Reach(const std::wstring& folder)
{
    std::vector<std::wstring> levels = LevelsOf(folder);
    if (levels.empty()) return false;
    size_t kept = 0;
    while (kept < m_held.size() && kept < levels.size() && m_held[kept].path == levels[kept])
        ++kept;
    m_held.resize(kept);  // lets go of the levels below the common ones
    for (size_t i = kept; i < levels.size(); ++i) {
        CFileHandle level = HoldLevel(levels[i]);
        if (!level.IsValid()) {
            m_held.clear();
            return false;
        }
        m_held.push_back(Level{levels[i], std::move(level)});
    }
    return true;
}

// The top, then one level per name below it ("\" between names).
std::vector<std::wstring> CHeldFolders::LevelsOf(const std::wstring& folder) const
{
    std::vector<std::wstring> levels;
    if (m_top.empty() || folder.compare(0, m_top.size(), m_top) != 0 ||
        (folder.size() > m_top.size() && folder[m_top.size()] != L'\\'))
        return levels;
    levels.push_back(m_top);
    std::wstring name;
    for (size_t at = m_top.size(); at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != L'\\') {
            name += folder[at];
        } else if (!name.empty()) {
            levels.push_back(levels.back() + L"\\" + name);
            name.clear();
        }
    }
    return levels;
}

CFileHandle CHeldFolders::HoldLevel(const std::wstring& path)
{
    CFileHandle level = HoldFolder(path);
    if (!level.IsValid() && GetLastError() == ERROR_FILE_NOT_FOUND &&
        CreateDirectoryW(LongPathForm(path).c_str(), nullptr))
        level = HoldFolder(path);
    if (!level.IsValid()) {
        WriteLog(LOG_ERROR, L"创建目录失败");
    } else if (IsLinkedFolder(level, path)) {
        WriteLog(LOG_ERROR, L"Install folder holds a link : " + path);
        level.Close();
    }
    return level;
}

// False when the drive of `folder` answers with less free space than
// `bytes`. A drive that does not answer is tried: the writes tell then.
bool DriveHasRoomFor(const std::wstring& folder, unsigned long long bytes)
{
    ULARGE_INTEGER freeToCaller = {};
    if (!InstallDriveQueries().diskFreeSpace(folder.c_str(), &freeToCaller, nullptr, nullptr))
        return true;
    return freeToCaller.QuadPart >= bytes;
}

// Entries below destFolder as files, each folder on the way reached (made,
// checked, held) through CHeldFolders.
class CFileSink : public ExtractionSink {
public:
    CFileSink(const std::wstring& destFolder, const std::atomic<bool>* stop)
        : m_destFolder(destFolder), m_stop(stop), m_folders(ParentOf(destFolder))
    {}
    bool HasRoomFor(unsigned long long bytes) override
    {
        return DriveHasRoomFor(m_destFolder, bytes);
    }
    bool KeepGoing() override { return m_stop == nullptr || !m_stop->load(); }
    bool BeginFile(const std::wstring& name) override;
    bool Write(const char* data, size_t size) override;
    bool EndFile(bool whole) override;
    // The bytes of the files written whole so far.
    unsigned long long Unpacked() const { return m_unpacked; }

private:
    std::wstring m_destFolder;
    const std::atomic<bool>* m_stop;
    std::wstring m_target;
    CHeldFolders m_folders;
    CFileHandle m_file;
    unsigned long long m_fileBytes = 0;
    unsigned long long m_unpacked = 0;
};

bool CFileSink::BeginFile(const std::wstring& name)
{
    m_target = m_destFolder + name;
    m_fileBytes = 0;
    std::replace(m_target.begin(), m_target.end(), L'/', L'\\');
    if (m_target.size() >= kLongPathLimit) return false;
    if (!m_folders.Reach(m_target.substr(0, m_target.find_last_of(L'\\')))) return false;
    return RetryWhileHeld(L"create", m_target, [this] {
        m_file.Attach(CreateTargetFile(m_target));
        return m_file.IsValid();
    });
}

bool CFileSink::Write(const char* data, size_t size)
{
    DWORD written = 0;
    m_fileBytes += size;
    return ::WriteFile(m_file, data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

bool CFileSink::EndFile(bool whole)
{
    bool closed = m_file.Close() != FALSE;
    if (whole && closed) {
        m_unpacked += m_fileBytes;
        return true;
    }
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
    case WalkOutcome::Unpacked: WriteLog(LOG_NORMAL, L"解压文件成功"); return;
    case WalkOutcome::Zip64:
        WriteLog(LOG_ERROR, "Package is a zip64 archive (over 65535 entries), not supported");
        return;
    case WalkOutcome::UnusableSize: WriteLog(LOG_ERROR, L"文件大小错误"); return;
    case WalkOutcome::NoRoom: WriteLog(LOG_ERROR, L"磁盘空间不足"); return;
    case WalkOutcome::TargetFailed: WriteLog(LOG_NORMAL, L"无法访问文件"); return;
    case WalkOutcome::Stopped: WriteLog(LOG_NORMAL, "Extraction stopped by the close"); return;
    case WalkOutcome::Unreadable:
    case WalkOutcome::EntryFailed: WriteLog(LOG_NORMAL, L"解压失败"); return;
    }
}

}  // namespace

bool ExtractArchive(const std::wstring& archivePath, const std::wstring& destFolder,
                    const std::atomic<bool>* stop)
{
    CFileHandle file(CreateFileW(LongPathForm(archivePath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return ExtractOpenArchive(file, destFolder, stop);
}

bool ExtractOpenArchive(HANDLE archiveFile, const std::wstring& destFolder,
                        const std::atomic<bool>* stop, unsigned long long* unpackedBytes)
{
    std::unique_ptr<FILE, StreamClose> archive(OpenArchiveStream(archiveFile));
    if (!archive) {
        WriteLog(LOG_NORMAL, L"解压失败");
        return false;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBufferSize]);
    if (!buffer) {
        WriteLog(LOG_NORMAL, L"内存不足");
        return false;
    }
    CFileSink sink(destFolder, stop);
    WalkOutcome outcome = WalkArchive(archive.get(), sink, buffer.get(), kCopyBufferSize);
    if (unpackedBytes != nullptr) *unpackedBytes = sink.Unpacked();
    LogOutcome(outcome);
    return outcome == WalkOutcome::Unpacked;
}
