// Package extraction: the zip entries into the install folder.
#include "install/PackageExtraction.h"

#include <windows.h>
#include <shlwapi.h>
#include <zzip/zzip.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "download/SplitString.h"
#include "install/InstallLocation.h"
#include "log/LogWriter.h"

namespace {

// ".." and what Windows turns into it by dropping trailing dots and blanks.
bool IsParentLevel(const std::string& piece)
{
    return piece.find_first_not_of(". ") == std::string::npos &&
           std::count(piece.begin(), piece.end(), '.') >= 2;
}

bool IsFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Copies `size` bytes of an open entry to `out` in reads of up to the buffer
// size. False when a read ends early or fails, or a write falls short.
bool CopyEntry(ZZIP_FILE* entry, FILE* out, long long size, char* buffer)
{
    long long written = 0;
    long long readSize = kCopyBufferSize;
    if (size - written < kCopyBufferSize) readSize = size - written;
    while (written < size) {
        zzip_ssize_t got = zzip_file_read(entry, buffer, static_cast<zzip_size_t>(readSize));
        if (got <= 0) return false;
        if (std::fwrite(buffer, 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
            return false;
        written += got;
        if (size - written < kCopyBufferSize) readSize = size - written;
    }
    return true;
}

// One entry from open to close. Returns the log line of its failure, or null.
const char* ExtractEntry(ZZIP_DIR* dir, const ZZIP_DIRENT& entry, const std::string& destFolder,
                         char* buffer)
{
    std::string name = entry.d_name;
    if (EntryNameLeavesDestination(name)) return "解压失败";
    ZZIP_FILE* file = zzip_file_open(dir, name.c_str(), ZZIP_CASELESS);
    if (file == nullptr) return "解压失败";
    ZZIP_STAT stat;
    if (zzip_dir_stat(dir, name.c_str(), &stat, ZZIP_CASEINSENSITIVE) != 0) {
        zzip_file_close(file);
        return "无法打开文件1-1";
    }
    // Some zip tools store "\" between levels: the folders are made alike.
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string target = destFolder + name;
    FILE* out = nullptr;
    // Paths of MAX_PATH characters or more do not fit the folder buffer.
    if (target.size() < MAX_PATH) {
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(target.c_str());
        CreateEntryFolders(target);
        out = std::fopen(target.c_str(), "wb");
    }
    if (out == nullptr) {
        zzip_file_close(file);
        return "无法访问文件";
    }
    bool copied = CopyEntry(file, out, stat.st_size, buffer);
    zzip_file_close(file);
    // The last buffered bytes reach the disk on close: a full disk shows there.
    bool closed = std::fclose(out) == 0;
    if (copied && closed) return nullptr;
    DeleteFileA(target.c_str());  // no truncated file is left as if it were whole
    return "解压失败";
}

}  // namespace

bool EntryNameLeavesDestination(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
    if (name.find(':') != std::string::npos) return true;
    for (const std::string& piece : SplitString(name, "/\\", 0))
        if (IsParentLevel(piece)) return true;
    return false;
}

void CreateEntryFolders(const std::string& targetPath)
{
    char folder[MAX_PATH] = {};
    if (targetPath.size() >= MAX_PATH) return;
    std::vector<std::string> pieces = SplitString(targetPath, "/", 10);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        bool added = i == 0 ? (lstrcpynA(folder, pieces[0].c_str(), MAX_PATH), true)
                            : PathAppendA(folder, pieces[i].c_str()) != FALSE;
        if (added && IsFolder(folder)) continue;
        if (!added || !CreateDirectoryA(folder, nullptr)) {
            WriteLog(LOG_ERROR, "创建目录失败");
            return;
        }
    }
}

namespace {

ZZIP_DIR* OpenArchive(const std::string& archivePath)
{
    zzip_error_t error = ZZIP_NO_ERROR;
    ZZIP_DIR* dir = zzip_dir_open(archivePath.c_str(), &error);
    if (dir == nullptr) WriteLog(LOG_NORMAL, "解压失败");
    return dir;
}

// The bytes all entries unpack to; -1 when an entry's size is negative, as
// zziplib's 32-bit fields show sizes of 2 GiB and more.
long long UnpackedSize(ZZIP_DIR* dir)
{
    long long total = 0;
    ZZIP_DIRENT entry;
    while (zzip_dir_read(dir, &entry)) {
        if (entry.st_size < 0 || entry.d_csize < 0) return -1;
        total += entry.st_size;
    }
    return total;
}

// False when the drive of `folder` answers with less free space than
// `bytes`. A drive that does not answer is tried: the writes tell then.
bool HasRoomFor(const std::string& folder, long long bytes)
{
    ULARGE_INTEGER freeToCaller = {};
    if (!InstallDriveQueries().diskFreeSpace(folder.c_str(), &freeToCaller, nullptr, nullptr))
        return true;
    return freeToCaller.QuadPart >= static_cast<unsigned long long>(bytes);
}

// Before anything is written: every entry's size is usable and the whole
// archive fits the destination's drive.
bool ArchiveFits(const std::string& archivePath, const std::string& destFolder)
{
    ZZIP_DIR* dir = OpenArchive(archivePath);
    if (dir == nullptr) return false;
    long long needed = UnpackedSize(dir);
    zzip_dir_close(dir);
    if (needed < 0) {
        WriteLog(LOG_ERROR, "文件大小错误");
        return false;
    }
    if (!HasRoomFor(destFolder, needed)) {
        WriteLog(LOG_ERROR, "磁盘空间不足");
        return false;
    }
    return true;
}

}  // namespace

bool ExtractArchive(const std::string& archivePath, const std::string& destFolder)
{
    if (!ArchiveFits(archivePath, destFolder)) return false;
    ZZIP_DIR* dir = OpenArchive(archivePath);
    if (dir == nullptr) return false;
    ZZIP_DIRENT entry;
    bool haveEntry = zzip_dir_read(dir, &entry) != 0;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBufferSize]);
    if (!buffer) {
        WriteLog(LOG_NORMAL, "内存不足");
        zzip_dir_close(dir);
        return false;
    }
    while (haveEntry) {
        // Folder entries and empty stored files make nothing of their own.
        while (haveEntry && entry.d_csize == 0 && entry.st_size == 0)
            haveEntry = zzip_dir_read(dir, &entry) != 0;
        if (!haveEntry) break;
        if (const char* failure = ExtractEntry(dir, entry, destFolder, buffer.get())) {
            WriteLog(LOG_NORMAL, failure);
            zzip_dir_close(dir);
            return false;
        }
        haveEntry = zzip_dir_read(dir, &entry) != 0;
    }
    zzip_dir_close(dir);
    WriteLog(LOG_NORMAL, "解压文件成功");
    return true;
}
