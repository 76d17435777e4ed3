#include "framework/UnfollowedFile.h"

#include "framework/FileRetry.h"
#include "framework/Paths.h"

namespace {

// An open fails when someone already has the file open for an access it does not share, so
// RemoveOwnFile shares all three.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool ReadInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION& info)
{
    return GetFileInformationByHandle(file, &info) != FALSE;
}

bool SetDeleteOnClose(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

}  // namespace

CFileHandle OpenUnfollowed(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flags)
{
    // The flag covers the last part of the path only; links among the folders before it are still
    // followed.
    return CFileHandle(CreateFileW(LongPathForm(path).c_str(), access, share, nullptr, disposition,
                                   flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// In doubt the answer is yes: a file whose information cannot be read counts as linked. So does
// one with a second hard link, since a write would show under its other name too.
bool IsLinkedFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    return !ReadInformation(file, info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
           info.nNumberOfLinks > 1;
}

CFileHandle HoldFolder(const std::wstring& path)
{
    // CreateFile opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    CFileHandle folder = OpenUnfollowed(path, FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION info;
    if (folder.IsValid() &&
        (!ReadInformation(folder, info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))) {
        // Closed before the error is set, so that closing cannot overwrite the cause the caller
        // reads.
        folder.Close();
        SetLastError(ERROR_DIRECTORY);
    }
    return folder;
}

bool MakePlain(HANDLE file)
{
    FILE_BASIC_INFO basic = {};  // times of 0 stay as they are
    // Not 0, which would leave the attributes as they are and keep a read-only mark.
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

Removal RemoveOwnFile(const std::wstring& path)
{
    CFileHandle file = OpenUnfollowed(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      kShareAll, OPEN_EXISTING);
    if (!file.IsValid()) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Removal::Gone;
        return error == ERROR_SHARING_VIOLATION ? Removal::InUse : Removal::Stays;
    }
    // Attributes belong to the file, not to one name, so clearing them on a hard link would change
    // the file under its other names.
    bool linked = IsLinkedFile(file);
    if (!linked) MakePlain(file);  // DeleteFile refuses read-only files
    // The file goes when its last handle closes, not at this call.
    if (SetDeleteOnClose(file)) return Removal::Gone;
    return linked ? Removal::LinkStays : Removal::Stays;
}

Removal RemoveOwnFileRetrying(const std::wstring& path)
{
    Removal removal = Removal::Gone;
    RetryWhileHeld(L"delete", path, [&] {
        removal = RemoveOwnFile(path);
        // RetryWhileHeld reads GetLastError after this; the cause is still there because
        // CFileHandle's destructor keeps it.
        return removal == Removal::Gone;
    });
    return removal;
}

CFileHandle OpenOwnFile(const std::wstring& path, DWORD access, DWORD share, bool* made)
{
    CFileHandle file = OpenUnfollowed(path, access, share, OPEN_ALWAYS);
    // OPEN_ALWAYS succeeds for an old and a new file alike, and only the last error tells them
    // apart, so it is read before any other call.
    bool existed = file.IsValid() && GetLastError() == ERROR_ALREADY_EXISTS;
    if (made) *made = !existed;
    if (file.IsValid() && (!existed || !IsLinkedFile(file))) return file;
    // A link, or a file this access cannot open (a read-only one): its name
    // is cleared and the file made afresh.
    file.Close();
    if (RemoveOwnFile(path) != Removal::Gone) return CFileHandle();
    if (made) *made = true;
    // CREATE_NEW fails if something has taken the name since the removal, so what is opened here
    // is a file just made.
    return OpenUnfollowed(path, access, share, CREATE_NEW);
}
