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

#include "install/FileWriters.h"
#include "platform/CriticalSection.h"
#include "platform/FileRetry.h"
#include "platform/Handle.h"
#include "platform/HeldFolder.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"
#include "install/InstallLocation.h"
#include "install/ZipWalk.h"
#include "log/LogWriter.h"

namespace {

// The path up to its last "\" (a final one is left out first).
std::wstring ParentOf(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    size_t cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// The folders the file of an entry is written into, from the install
// folder's parent down: the top held by its path, each level below opened
// relative to the held level above it (platform/HeldFolder.h), checked as
// it is reached (a junction or symbolic link is refused, never entered),
// made when missing, and held while entries are written below it. A level
// is never reached by path again, so a folder renamed away after its check
// and a link put in its place lead nowhere. Entries of one folder reach it
// once.
class CHeldFolders {
public:
    explicit CHeldFolders(const std::wstring& top) : m_top(top) {}
    // The held folder `folder`, every level from the top down held; null
    // (logged) when one is a link or cannot be made, or `folder` is not below
    // the top. A level stays held while a file still being written keeps it.
    std::shared_ptr<const CHeldFolder> Reach(const std::wstring& folder);

private:
    bool NamesBelowTop(const std::wstring& folder, std::vector<std::wstring>& names) const;
    bool HoldTop();
    bool HoldBelow(const std::wstring& name);
    static bool Checked(FolderReach reach, const CHeldFolder& level);

    std::wstring m_top;
    std::vector<std::wstring> m_names;  // of the levels held below the top
    std::vector<std::shared_ptr<CHeldFolder>> m_held;  // the top, then one level per name
};

std::shared_ptr<const CHeldFolder> CHeldFolders::Reach(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    if (!NamesBelowTop(folder, names)) return nullptr;
    if (m_held.empty() && !HoldTop()) return nullptr;
    size_t kept = 0;
    while (kept < m_names.size() && kept < names.size() && m_names[kept] == names[kept]) ++kept;
    m_names.resize(kept);  // lets go of the levels below the common ones
    m_held.resize(kept + 1);
    for (size_t i = kept; i < names.size(); ++i) {
        if (!HoldBelow(names[i])) {
            m_names.clear();
            m_held.clear();
            return nullptr;
        }
        m_names.push_back(names[i]);
    }
    return m_held.back();
}

// One name per level below the top ("\" between names).
bool CHeldFolders::NamesBelowTop(const std::wstring& folder, std::vector<std::wstring>& names) const
{
    if (m_top.empty() || folder.compare(0, m_top.size(), m_top) != 0 ||
        (folder.size() > m_top.size() && folder[m_top.size()] != L'\\'))
        return false;
    std::wstring name;
    for (size_t at = m_top.size(); at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != L'\\') {
            name += folder[at];
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    return true;
}

bool CHeldFolders::HoldTop()
{
    auto top = std::make_shared<CHeldFolder>();
    if (!Checked(CHeldFolder::Make(m_top, *top), *top)) return false;
    m_held.push_back(std::move(top));
    return true;
}

bool CHeldFolders::HoldBelow(const std::wstring& name)
{
    auto level = std::make_shared<CHeldFolder>();
    if (!Checked(m_held.back()->MakeChildFolder(name, *level), *level)) return false;
    m_held.push_back(std::move(level));
    return true;
}

bool CHeldFolders::Checked(FolderReach reach, const CHeldFolder& level)
{
    if (reach == FolderReach::Linked)
        WriteLog(LOG_ERROR, L"Install folder holds a link : " + level.Path());
    else if (reach != FolderReach::Held)
        WriteLog(LOG_ERROR, L"创建目录失败");
    return reach == FolderReach::Held;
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

// An entry's file, created (or emptied) in its held folder, a scanner's
// hold ridden out; and removed again when it was not written whole. Both
// take the file's full path for their log lines.
CFileHandle CreateEntryFile(const CHeldFolder& folder, const std::wstring& name,
                            const std::wstring& target)
{
    CFileHandle file;
    RetryWhileHeld(L"create", target, [&] {
        file = folder.CreateChildFile(name, GENERIC_WRITE);
        return file.IsValid();
    });
    return file;
}

bool WriteAll(HANDLE file, const char* data, size_t size)
{
    DWORD written = 0;
    return ::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

void RemoveEntryFile(const CHeldFolder& folder, const std::wstring& name,
                     const std::wstring& target)
{
    RetryWhileHeld(L"delete", target, [&] {
        return folder.RemoveChildFile(name, ReadOnlyFile::Cleared) == Removal::Gone;
    });
}

// An entry this size or smaller is kept in memory until it is whole, then
// written by the file writers; a larger one is written as it is inflated.
constexpr size_t kSmallEntry = 256 * 1024;
// The small files' bytes queued or being written at once.
constexpr size_t kWritersBudget = 1024 * 1024;
constexpr unsigned kWriterThreads = 2;

// Entries below destFolder as files, each created relative to its folder,
// reached (made, checked, held) through CHeldFolders on the walk's thread.
// Small entries are written whole by the file writers; a failure there is
// the extraction's outcome once the writers finished (Finish), and stops
// the walk at the next entry.
class CFileSink : public ExtractionSink {
public:
    CFileSink(const std::wstring& destFolder, const std::atomic<bool>* stop)
        : m_destFolder(destFolder),
          m_stop(stop),
          m_folders(ParentOf(destFolder)),
          m_writers(kWriterThreads, kWritersBudget)
    {}
    bool HasRoomFor(unsigned long long bytes) override
    {
        return DriveHasRoomFor(m_destFolder, bytes);
    }
    bool KeepGoing() override { return !Stopping() && !m_writers.Failed(); }
    bool BeginFile(const std::wstring& name) override;
    bool Write(const char* data, size_t size) override;
    bool EndFile(bool whole) override;
    // Waits for the files still being written (the queued ones dropped
    // after a close): the first failure among them, else the walk's outcome.
    WalkOutcome Finish(WalkOutcome walked);
    // The bytes of the files written whole so far.
    unsigned long long Unpacked() const { return m_unpacked; }

private:
    struct SmallFile {
        std::shared_ptr<const CHeldFolder> folder;
        std::wstring name;
        std::wstring target;
        std::vector<char> bytes;
    };
    bool Stopping() const { return m_stop != nullptr && m_stop->load(); }
    bool BeginWriting();
    bool WriteSmallFile(const SmallFile& file);
    void Fail(WalkOutcome outcome);

    std::wstring m_destFolder;
    const std::atomic<bool>* m_stop;
    CHeldFolders m_folders;
    // The entry begun last: its name in its held folder, its full path for
    // log lines, and its bytes until it is written as it comes (m_file).
    std::shared_ptr<const CHeldFolder> m_folder;
    std::wstring m_name;
    std::wstring m_target;
    std::vector<char> m_pending;
    CFileHandle m_file;
    unsigned long long m_fileBytes = 0;
    std::atomic<unsigned long long> m_unpacked{0};
    CriticalSection m_failureLock;
    WalkOutcome m_failure = WalkOutcome::Unpacked;  // the first, under m_failureLock
    FileWriters m_writers;  // last: its threads end before the members their jobs use
};

bool CFileSink::BeginFile(const std::wstring& name)
{
    m_target = m_destFolder + name;
    m_fileBytes = 0;
    m_pending.clear();
    std::replace(m_target.begin(), m_target.end(), L'/', L'\\');
    if (m_target.size() >= kLongPathLimit) return false;
    size_t cut = m_target.find_last_of(L'\\');
    m_folder = m_folders.Reach(m_target.substr(0, cut));
    if (m_folder == nullptr) return false;
    m_name = m_target.substr(cut + 1);
    return true;
}

// The entry outgrew kSmallEntry: its file is created now and takes what
// was kept so far.
bool CFileSink::BeginWriting()
{
    m_file = CreateEntryFile(*m_folder, m_name, m_target);
    if (!m_file.IsValid()) {
        Fail(WalkOutcome::TargetFailed);
        return false;
    }
    bool written = WriteAll(m_file, m_pending.data(), m_pending.size());
    m_pending = std::vector<char>();
    return written;
}

bool CFileSink::Write(const char* data, size_t size)
{
    m_fileBytes += size;
    if (!m_file.IsValid() && m_fileBytes <= kSmallEntry) {
        m_pending.insert(m_pending.end(), data, data + size);
        return true;
    }
    return (m_file.IsValid() || BeginWriting()) && WriteAll(m_file, data, size);
}

bool CFileSink::EndFile(bool whole)
{
    if (!m_file.IsValid()) {  // a small entry, or one whose file was never created
        if (!whole) return false;
        auto file = std::make_shared<SmallFile>(
            SmallFile{m_folder, m_name, m_target, std::move(m_pending)});
        m_pending = std::vector<char>();
        size_t bytes = file->bytes.size();
        return m_writers.Submit([this, file] { return WriteSmallFile(*file); }, bytes);
    }
    bool closed = m_file.Close() != FALSE;
    if (whole && closed) {
        m_unpacked += m_fileBytes;
        return true;
    }
    // No truncated file is left as if it were whole.
    RemoveEntryFile(*m_folder, m_name, m_target);
    return false;
}

bool CFileSink::WriteSmallFile(const SmallFile& file)
{
    CFileHandle out = CreateEntryFile(*file.folder, file.name, file.target);
    if (!out.IsValid()) {
        Fail(WalkOutcome::TargetFailed);
        return false;
    }
    if (WriteAll(out, file.bytes.data(), file.bytes.size()) && out.Close()) {
        m_unpacked += file.bytes.size();
        return true;
    }
    out.Close();
    RemoveEntryFile(*file.folder, file.name, file.target);
    Fail(WalkOutcome::EntryFailed);
    return false;
}

void CFileSink::Fail(WalkOutcome outcome)
{
    ScopedLock held(m_failureLock);
    if (m_failure == WalkOutcome::Unpacked) m_failure = outcome;
}

WalkOutcome CFileSink::Finish(WalkOutcome walked)
{
    if (Stopping()) m_writers.Abandon();
    m_writers.Finish();
    ScopedLock held(m_failureLock);
    return m_failure != WalkOutcome::Unpacked ? m_failure : walked;
}

// The package as a C stream over a duplicate of `archive` (the stream
// closes its own copy; the caller's handle stays open), from its start.
// Unbuffered for a streamed walk: a read ahead would keep bytes of a chunk
// from before it came.
FILE* OpenArchiveStream(HANDLE archive, bool unbuffered)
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
    if (stream == nullptr)
        _close(fd);
    else if (unbuffered)
        std::setvbuf(stream, nullptr, _IONBF, 0);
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
    case WalkOutcome::UnusableSize:
        WriteLog(LOG_ERROR,
                 "Package entry size unusable (2 GiB or more, or impossible for its method)");
        return;
    case WalkOutcome::NoRoom: WriteLog(LOG_ERROR, L"磁盘空间不足"); return;
    case WalkOutcome::TargetFailed: WriteLog(LOG_NORMAL, L"无法访问文件"); return;
    case WalkOutcome::Stopped: WriteLog(LOG_NORMAL, "Extraction stopped by the close"); return;
    case WalkOutcome::Refused:
        WriteLog(LOG_ERROR,
                 "Extraction stopped: a chunk of the package was refused or will not come");
        return;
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
                        const std::atomic<bool>* stop, unsigned long long* unpackedBytes,
                        ChunkGate* gate)
{
    std::unique_ptr<FILE, StreamClose> archive(OpenArchiveStream(archiveFile, gate != nullptr));
    if (!archive) {
        WriteLog(LOG_NORMAL, L"解压失败");
        return false;
    }
    size_t bufferSize = gate != nullptr ? kStreamedCopyBufferSize : kCopyBufferSize;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[bufferSize]);
    if (!buffer) {
        WriteLog(LOG_NORMAL, L"内存不足");
        return false;
    }
    CFileSink sink(destFolder, stop);
    WalkOutcome outcome =
        sink.Finish(WalkArchive(archive.get(), sink, buffer.get(), bufferSize, gate));
    if (unpackedBytes != nullptr) *unpackedBytes = sink.Unpacked();
    LogOutcome(outcome);
    return outcome == WalkOutcome::Unpacked;
}
