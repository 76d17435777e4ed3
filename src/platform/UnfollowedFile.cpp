/*
 * Opens, removes, renames and rewrites files and folders by the name itself, so a link at the last
 * level of a path is handled as a link. OpenUnfollowed is the base for files and HoldOwnFolder for
 * folders. Testing for a link, clearing attributes, marking for deletion and renaming then work on
 * the open handle, so they reach the object that was opened even if its name changes meanwhile.
 * Failures leave their cause in GetLastError, which is why several methods save it before cleaning
 * up.
 */
#include "platform/UnfollowedFile.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "platform/FileRetry.h"
#include "platform/HeldFolder.h"
#include "platform/Paths.h"

namespace {

// For removal only: an open fails with a sharing violation unless it shares what the programs
// already holding the file have been granted.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool ReadInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION& info)
{
    return GetFileInformationByHandle(file, &info) != FALSE;
}

// The handle needs DELETE access. This only marks the file or folder, and the name goes when the
// handle is closed.
bool SetDeleteOnClose(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

// Whether the folder held by `folder` (opened for listing) has no entries
// but "." and "..": listed through the handle, since a search by name could
// not share the handle's DELETE access.
bool IsHeldFolderEmpty(HANDLE folder)
{
    // Entries are read in place as structures, so the buffer needs their alignment.
    alignas(FILE_ID_BOTH_DIR_INFO) char buffer[4096];
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer)) {
        // Only the first call restarts the listing. Asking for a restart again would return the
        // first batch each time and never reach the end.
        kind = FileIdBothDirectoryInfo;
        for (const char* at = buffer;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            // FileNameLength counts bytes and the name has no terminator, so the length is divided
            // and passed along.
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") return false;
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    // The loop also ends when a call fails. Only ERROR_NO_MORE_FILES shows that the listing was
    // complete; after another error the folder counts as not empty and is kept.
    return GetLastError() == ERROR_NO_MORE_FILES;
}

// A name beside `path` that no earlier file of this process had.
std::wstring FreshNameBeside(const std::wstring& path)
{
    // In process 1234 the first name for "a.ini" is "a.ini.1234-0.new" and the next ends in
    // "1234-1.new". A leftover from an earlier process with the same id is not overwritten, since
    // the caller creates with CREATE_NEW.
    static std::atomic<unsigned> serial{0};
    return path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(serial++) + L".new";
}

}  // namespace

CFileHandle OpenUnfollowed(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flags)
{
    return CFileHandle(CreateFileW(LongPathForm(path).c_str(), access, share, nullptr, disposition,
                                   flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool IsLinkedFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    // The order matters: `info` is filled only when the read succeeds, and a failed read ends the
    // test as a link.
    return !ReadInformation(file, info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
           info.nNumberOfLinks > 1;
}

OwnFolder HoldOwnFolder(const std::wstring& path, bool make, DWORD access)
{
    OwnFolder folder;
    FolderReach reach = HoldFolderItself(path, access, folder.held);
    if (reach == FolderReach::Missing && make &&
        CreateDirectoryW(LongPathForm(path).c_str(), nullptr)) {
        folder.made = true;
        // The new folder is opened and checked like an existing one, because a link could have
        // taken its name since it was made.
        reach = HoldFolderItself(path, access, folder.held);
    }
    if (reach == FolderReach::Linked) {
        folder.linked = true;
        folder.held.Close();
        // Set after Close, so that closing cannot overwrite the error the caller reads.
        SetLastError(ERROR_CANT_ACCESS_FILE);
    }
    return folder;
}

bool RemoveOwnEmptyFolder(const std::wstring& path)
{
    OwnFolder folder = HoldOwnFolder(path, false, DELETE);
    // Windows refuses to mark a folder that holds something, so an entry added after the emptiness
    // check makes the removal fail and is not lost.
    return folder.held.IsValid() && IsHeldFolderEmpty(folder.held) &&
           SetDeleteOnClose(folder.held);
}

PathKind KindAt(const std::wstring& path)
{
    DWORD attributes = AttributesByName(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Nothing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool MakePlain(HANDLE file)
{
    FILE_BASIC_INFO basic = {};  // times of 0 stay as they are
    // Attributes of 0 would also mean "leave as they are", so clearing them takes
    // FILE_ATTRIBUTE_NORMAL.
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

Removal RemoveOwnFile(const std::wstring& path)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened here, so a plain folder at the
    // name ends as Stays.
    CFileHandle file = OpenUnfollowed(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      kShareAll, OPEN_EXISTING);
    if (!file.IsValid()) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Removal::Gone;
        return error == ERROR_SHARING_VIOLATION ? Removal::InUse : Removal::Stays;
    }
    bool linked = IsLinkedFile(file);
    // The result is not needed: if the read-only mark remains, the deletion below fails and
    // reports it.
    if (!linked) MakePlain(file);  // DeleteFile refuses read-only files
    if (SetDeleteOnClose(file)) return Removal::Gone;
    return linked ? Removal::LinkStays : Removal::Stays;
}

Removal RemoveOwnFileRetrying(const std::wstring& path)
{
    // Keeps the outcome of the last attempt, so the caller learns why the file stayed and not just
    // that it did.
    Removal removal = Removal::Gone;
    RetryWhileHeld(L"delete", path, [&] {
        removal = RemoveOwnFile(path);
        return removal == Removal::Gone;
    });
    return removal;
}

CFileHandle OpenOwnFile(const std::wstring& path, DWORD access, DWORD share, bool* made)
{
    CFileHandle file = OpenUnfollowed(path, access, share, OPEN_ALWAYS);
    // OPEN_ALWAYS succeeds either way and tells an existing file from a new one only through the
    // last error, so it must be read before another call changes it.
    bool existed = file.IsValid() && GetLastError() == ERROR_ALREADY_EXISTS;
    // Meaningful only together with a valid returned handle, as a failed open sets it too.
    if (made) *made = !existed;
    if (file.IsValid() && (!existed || !IsLinkedFile(file))) return file;
    // A link, or a file this access cannot open (a read-only one): its name
    // is cleared and the file made afresh.
    file.Close();
    // The first handle had to be closed before this: if `share` lacks FILE_SHARE_DELETE, it would
    // itself block the removal.
    if (RemoveOwnFile(path) != Removal::Gone) return CFileHandle();
    if (made) *made = true;
    // With CREATE_NEW, anything that has appeared at the name since the removal makes this fail
    // instead of being opened.
    return OpenUnfollowed(path, access, share, CREATE_NEW);
}

bool RenameHeldFile(HANDLE file, const std::wstring& newPath)
{
    const std::wstring name = LongPathForm(newPath);
    // The structure ends in the name's first character; the rest follows it.
    size_t bytes = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    // The structure already has room for one character, which leaves space for the terminator: a
    // name of 8 characters adds 16 bytes, and 18 are copied in below.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[bytes]());
    if (!buffer) return false;
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.get());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    // In bytes and without the terminator.
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes)) != FALSE;
}

CFileHandle CreateOwnFile(const std::wstring& path, DWORD access, DWORD share)
{
    CFileHandle file = OpenUnfollowed(path, access, share, CREATE_NEW);
    DWORD error = GetLastError();
    // Only a taken name leads to a removal. Other failures, such as a missing parent folder, go
    // back to the caller with nothing touched.
    if (file.IsValid() || (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)) return file;
    if (RemoveOwnFile(path) != Removal::Gone) return CFileHandle();
    return OpenUnfollowed(path, access, share, CREATE_NEW);
}

bool WriteWholeOwnFile(const std::wstring& path, const void* bytes, DWORD size, const wchar_t* what)
{
    // DELETE is needed both for the rename and for discarding the file on failure. Sharing nothing
    // keeps other programs from opening it half written.
    CFileHandle fresh =
        OpenUnfollowed(FreshNameBeside(path), GENERIC_WRITE | DELETE, 0, CREATE_NEW);
    if (!fresh.IsValid()) return false;
    DWORD written = 0;
    // The rename comes only after every byte is written, so a short or failed write leaves the old
    // file at `path` as it was.
    bool placed = WriteFile(fresh, bytes, size, &written, nullptr) && written == size &&
                  RetryWhileHeld(what, path, [&] {
                      if (RenameHeldFile(fresh, path)) return true;
                      // A read-only file refuses to be replaced: its name is cleared first.
                      DWORD error = GetLastError();
                      // Both conditions are required before the old file is given up: access can
                      // be denied for other reasons, and then the file stays in place.
                      if (error == ERROR_ACCESS_DENIED && IsReadOnlyByName(path) &&
                          RemoveOwnFile(path) == Removal::Gone)
                          return RenameHeldFile(fresh, path);
                      // Puts back the rename's own error, which the attribute check and the
                      // removal may have replaced.
                      SetLastError(error);
                      return false;
                  });
    if (!placed) {
        // Saved because marking the fresh file for deletion may change the error that explains the
        // failure.
        DWORD error = GetLastError();
        SetDeleteOnClose(fresh);
        SetLastError(error);
    }
    return placed;
}
